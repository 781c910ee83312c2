#pragma once

#include <string>
#include <string_view>

namespace brovana::sandbox {

// A receipt printer job (ESC/POS) as plain text: bold text between "**", double size with a
// space after every letter, a cut as a line of scissors, a drawer pulse as "[drawer]".
// Commands it does not know are skipped.
std::string escposText(std::string_view job, int columns = 48);

// Where the first status query (DLE EOT n) of bytes ends, reading command by command so that
// a command's parameters are never taken for one; std::string_view::npos when there is none.
std::size_t statusQueryEnd(std::string_view bytes);

} // namespace brovana::sandbox
