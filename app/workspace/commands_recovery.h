#pragma once

#include "workspace/change_recovery.h"

namespace brovana {

class NativeCommands;

// Change recovery over the user's change sender and its pending-change file.
class CommandsRecovery final : public ChangeRecovery {
public:
    explicit CommandsRecovery(NativeCommands& commands);
    QCoro::Task<std::vector<QueuedMutation>> entries(std::string outletId) override;
    QCoro::Task<int> replay(std::set<std::string> allowedOutlets) override;
    QCoro::Task<void> acknowledge(std::string signature) override;

private:
    NativeCommands& m_commands;
};

} // namespace brovana
