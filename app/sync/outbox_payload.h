#pragma once

#include "offline/local_records.h"
#include "sync/identifier_map.h"

namespace brovana {

// What an outbox entry sends as its command's data: the data a direct attempt may already have
// sent under its key, as it was; else its queued data with the time the change was taken. Orders
// sent meanwhile are named by the server's ids (a direct attempt named every sent order so).
Json outboxPayload(const OutboxEntry& entry, const Json& queuedData,
                   const IdentifierMap& identifiers);

} // namespace brovana
