#pragma once

#include "sync/queued_mutation.h"

#include <QCoro/QCoroTask>
#include <set>
#include <string>
#include <vector>

namespace brovana {

// The signed-in user's changes that were recorded before sending and never confirmed by the
// server, as the workspace needs them: which wait for an outlet, sending them again, and
// acknowledging the ones the server refused.
class ChangeRecovery {
public:
    virtual ~ChangeRecovery() = default;
    // Unfinished and rejected changes of this user for the outlet, oldest first. Throws
    // ApiException.
    virtual QCoro::Task<std::vector<QueuedMutation>> entries(std::string outletId) = 0;
    // Sends the unfinished changes of the allowed outlets again with their stored keys; the
    // number that succeeded. Throws ApiException.
    virtual QCoro::Task<int> replay(std::set<std::string> allowedOutlets) = 0;
    // Keeps the refused change with this signature for audit and stops offering it for review.
    // Throws ApiException.
    virtual QCoro::Task<void> acknowledge(std::string signature) = 0;
};

} // namespace brovana
