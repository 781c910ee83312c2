#include "console.h"

#include <cstdio>
#include <iostream>
#include <windows.h>

namespace brovana {

namespace {

// A program of the Windows subsystem starts with standard streams that lead nowhere unless its
// parent redirected them; those are pointed at the console. Redirected streams stay as they are.
void writeStandardStreamsToConsole() {
    for (FILE* stream : {stdout, stderr}) {
        FILE* reopened = nullptr;
        if (_fileno(stream) < 0)
            _wfreopen_s(&reopened, L"CONOUT$", L"w", stream);
    }
    std::ios::sync_with_stdio(true);
}

} // namespace

void attachToConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS) || (IsDebuggerPresent() && AllocConsole()))
        writeStandardStreamsToConsole();
}

} // namespace brovana
