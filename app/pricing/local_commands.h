#pragma once

#include "core/json.h"
#include "core/time.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brovana {

// What applying a queued command to the local copy of the workspace produces.
struct LocalChange {
    // The command result handed back in the local acknowledgement.
    Json result;
    // (collection, record) pairs to write into the local layer, in order.
    std::vector<std::pair<std::string, Json>> records;
    // The identifier the outbox entry records as its local_ref.
    std::optional<std::string> localRef;
    // A new order to print a kitchen ticket for.
    std::optional<Json> kitchenOrder;
};

// The order that "order.pay", "order.status" and "order.cancel" name: the data's "orderId", else
// its "id".
const Json& commandOrderId(const Json& data);

// Applies an order command ("order.create", "order.pay", "order.status", "order.cancel") to a
// copy of the local workspace data; any other command is acknowledged as queued with no local
// change. localOrderNumber is only used by "order.create". Refuses with std::invalid_argument
// when the draft of a new order cannot be priced locally.
LocalChange applyOfflineCommand(const std::string& command, const Json& data, const Json& db,
                                const std::string& localOrderNumber, Instant at, const Json& user);

} // namespace brovana
