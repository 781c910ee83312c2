#pragma once

#include "cli/command.h"

#include <span>

namespace brovana::cli {

// Every command of brovanactl.
std::span<const Command> commands();

// One function per command file, giving its row of the table.
Command reportCommand();

} // namespace brovana::cli
