#pragma once

#include "core/json.h"

#include <optional>
#include <string>

namespace brovana::cli {

class ClientContext;

// Read-only listings of the local database for support staff, with every column the listing
// shows (the store's own operations carry only what the engine needs).
// Outbox rows: seq, outlet, command, data, idempotencyKey (as a fingerprint), recordedAt,
// localRef, status, attempts, lastError, serverRef; ordered by seq.
Json outboxRows(ClientContext& client, const std::optional<std::string>& status,
                const std::optional<std::string>& outletId);
// Print jobs: id, orderId, outletId, createdAt, printedAt; oldest first.
Json printJobRows(ClientContext& client);

} // namespace brovana::cli
