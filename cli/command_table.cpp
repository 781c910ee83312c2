/*
 * Gathers the rows of the separate command functions into one table, in the order written here.
 */
#include "cli/command_table.h"

namespace brovana::cli {

std::span<const Command> commands() {
    // Static, so the table is built once, on the first call, and the returned span stays valid
    // afterwards.
    static const std::vector<Command> table{
        reportCommand(),         signInCommand(),   signOutCommand(),    sessionCommand(),
        workspaceCommand(),      quoteCommand(),    sendCommand(),       syncCommand(),
        outboxCommand(),         dismissCommand(),  pendingCommand(),    replayCommand(),
        ticketsCommand(),        estimateCommand(), backupCommand(),     restoreCommand(),
        exportCommand(),         printersCommand(), printerAddCommand(), printerRemoveCommand(),
        kitchenTicketsCommand(), printCommand(),
    };
    return table;
}

} // namespace brovana::cli
