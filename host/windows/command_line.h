#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brovana {

// The UTF-8 form of a UTF-16 text; the empty text when the input is not valid UTF-16 (an
// unpaired surrogate).
std::string utf8FromUtf16(std::wstring_view text);

// The arguments of a command line split by the system's rules, without the first one (the
// program path), each in UTF-8; an argument that is not valid UTF-16 becomes the empty text.
std::vector<std::string> argumentsFromCommandLine(const wchar_t* commandLine);

// The arguments of this process, as argumentsFromCommandLine gives them.
std::vector<std::string> processArguments();

} // namespace brovana
