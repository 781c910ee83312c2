/*
 * Turns the process's UTF-16 command line into UTF-8 arguments.
 */
#include "command_line.h"

#include <climits>
#include <windows.h>
// Win32 headers that need windows.h first.
#include <shellapi.h>

namespace brovana {

std::string utf8FromUtf16(std::wstring_view text) {
    // The Win32 call takes its length as an int.
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures: "é" is one UTF-16 unit and gives size 2. With an explicit
    // length no terminator is counted.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), size,
                            nullptr, nullptr) != size)
        return {};
    return utf8;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(commandLine, &count);
    if (!words)
        return {};
    std::vector<std::string> arguments;
    // Starts after the program path: "app.exe x y" has count 3 and gives two arguments. An
    // unconvertible one still takes its place, so later positions do not shift.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(words[i]));
    // The array and its words are one block, released by a single call.
    LocalFree(words);
    return arguments;
}

std::vector<std::string> processArguments() {
    return argumentsFromCommandLine(GetCommandLineW());
}

} // namespace brovana
