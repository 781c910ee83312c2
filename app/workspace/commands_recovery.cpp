#include "workspace/commands_recovery.h"

#include "core/api_exception.h"
#include "sync/native_commands.h"

namespace brovana {

CommandsRecovery::CommandsRecovery(NativeCommands& commands)
    : m_commands(commands) {}

QCoro::Task<int> CommandsRecovery::pendingCount(std::string outletId) {
    try {
        co_return static_cast<int>(m_commands.recoveryEntries(outletId).size());
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& error) {
        // A store failure counts as an unreadable list, like a refused identity.
        throw ApiException(error.what());
    }
}

QCoro::Task<int> CommandsRecovery::replay(std::set<std::string> allowedOutlets) {
    co_return co_await m_commands.replayPending(std::move(allowedOutlets));
}

} // namespace brovana
