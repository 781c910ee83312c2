#include "cli/command_table.h"

namespace brovana::cli {

std::span<const Command> commands() {
    static const std::vector<Command> table{
        reportCommand(),
    };
    return table;
}

} // namespace brovana::cli
