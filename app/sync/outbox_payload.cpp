/*
 * Works on a copy, so the entry and the queued data stay unchanged; recordedAt replaces any value
 * already queued.
 */
#include "sync/outbox_payload.h"

namespace brovana {

Json outboxPayload(const OutboxEntry& entry, const Json& queuedData,
                   const IdentifierMap& identifiers) {
    if (entry.sentData)
        return replaceIdentifiers(*entry.sentData, identifiers);
    Json payload = queuedData;
    payload["recordedAt"] = entry.recordedAt;
    return replaceIdentifiers(payload, identifiers);
}

} // namespace brovana
