#pragma once

#include "cli/command.h"

#include <span>
#include <string>
#include <vector>

namespace brovana::cli {

// Parses "[global options] COMMAND [--name value ...]" (global options may also follow the
// command) against the command table. Throws UsageError for a missing or unknown command, a
// flag without a value, a repeated or undeclared option, or a missing required option.
Invocation parseArguments(const std::vector<std::string>& arguments,
                          std::span<const Command> commands);

// The command word of a command line (the first token that is neither a flag nor a flag's
// value), or "" when there is none; for usage messages of lines that do not parse.
std::string commandWord(const std::vector<std::string>& arguments);

} // namespace brovana::cli
