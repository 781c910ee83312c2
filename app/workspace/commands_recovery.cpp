#include "workspace/commands_recovery.h"

#include "core/api_exception.h"
#include "sync/native_commands.h"

namespace brovana {

namespace {

// Runs a synchronous call on the pending-change file; a store failure reads as an ApiException,
// like a refused identity.
template <typename Call> auto asApiFailure(Call call) {
    try {
        return call();
    } catch (const ApiException&) {
        throw;
    } catch (const std::exception& error) {
        throw ApiException(error.what());
    }
}

} // namespace

CommandsRecovery::CommandsRecovery(NativeCommands& commands)
    : m_commands(commands) {}

QCoro::Task<std::vector<QueuedMutation>> CommandsRecovery::entries(std::string outletId) {
    co_return asApiFailure([&] { return m_commands.recoveryEntries(outletId); });
}

QCoro::Task<int> CommandsRecovery::replay(std::set<std::string> allowedOutlets) {
    co_return co_await m_commands.replayPending(std::move(allowedOutlets));
}

QCoro::Task<void> CommandsRecovery::acknowledge(std::string signature) {
    asApiFailure([&] { m_commands.acknowledgeRejection(signature); });
    co_return;
}

} // namespace brovana
