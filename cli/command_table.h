#pragma once

#include "cli/command.h"

#include <span>

namespace brovana::cli {

// Every command of brovanactl.
std::span<const Command> commands();

// One function per command file, giving its row of the table.
Command reportCommand();
Command signInCommand();
Command signOutCommand();
Command sessionCommand();
Command workspaceCommand();
Command quoteCommand();
Command sendCommand();
Command syncCommand();
Command outboxCommand();
Command dismissCommand();
Command pendingCommand();
Command replayCommand();
Command ticketsCommand();
Command estimateCommand();
Command backupCommand();
Command restoreCommand();
Command exportCommand();
Command printersCommand();
Command printerAddCommand();
Command printerRemoveCommand();
Command kitchenTicketsCommand();
Command printCommand();

} // namespace brovana::cli
