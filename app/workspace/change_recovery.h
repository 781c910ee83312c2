#pragma once

#include <QCoro/QCoroTask>
#include <set>
#include <string>

namespace brovana {

// The signed-in user's changes that were recorded before sending and never confirmed by the
// server, as the workspace needs them: how many wait for an outlet, and sending them again.
class ChangeRecovery {
public:
    virtual ~ChangeRecovery() = default;
    // Unfinished and rejected changes of this user for the outlet. Throws ApiException.
    virtual QCoro::Task<int> pendingCount(std::string outletId) = 0;
    // Sends the unfinished changes of the allowed outlets again with their stored keys; the
    // number that succeeded. Throws ApiException.
    virtual QCoro::Task<int> replay(std::set<std::string> allowedOutlets) = 0;
};

} // namespace brovana
