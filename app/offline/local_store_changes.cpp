// Offline commands of the local store: applied in one transaction, answered again from what was
// stored when their key comes back, and taken by a push before they are sent.
#include "core/records.h"
#include "offline/local_store.h"

namespace brovana {

namespace {

// Parsing with exceptions off turns unreadable text into a discarded value, so callers test
// is_object() before they use the result.
Json decode(std::string_view text) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace

// The key is looked up first, then the basis is read, and only after that does anything get
// written. Both early returns therefore leave the store as it was. Everything from the device id
// to the print job is committed together, so an order number is not used up without its queued
// command.
std::optional<OfflineApplied> LocalStore::applyOffline(const OfflineCommand& command,
                                                       const DecideOffline& decide, Instant now) {
    Transaction transaction(*m_connection);
    if (std::optional<Json> stored = storedResult(command.idempotencyKey)) {
        // Answered as the first time, with the order it named as it stands now.
        OfflineApplied repeated{
            std::move(*stored), true, {}, revision(command.outletId).value_or(0)};
        const std::string orderId = label(repeated.result.value("orderId", Json()));
        if (!orderId.empty()) {
            // Only the local copy of the order is looked up. Once clearSyncedLocalRows has dropped
            // it, the repeat still carries the stored result but no records.
            if (std::optional<Json> order = localRow(command.outletId, "orders", orderId))
                repeated.records.emplace_back("orders", std::move(*order));
        }
        return repeated;
    }
    // Reads just the rows that command.reads names. An outlet without a stored row gives nullopt
    // here, before a device id is kept or a number drawn.
    const std::optional<Json> basis = selectedWorkspace(command.outletId, command.reads);
    if (!basis)
        return std::nullopt;
    const std::string deviceId = keptDeviceId(command.newDeviceId);
    std::string localNumber;
    // The counter moves only for commands that ask for a number. With device id "ab12" and a
    // stored counter of 7, localNumber becomes "OFF-ab12-7" and 8 is stored for the next draw.
    if (command.takesOrderNumber)
        localNumber = "OFF-" + deviceId + "-" + std::to_string(drawOrderNumber());

    OfflineEffect effect = decide(OfflineBasis{*basis, deviceId, localNumber});
    // This is the row that carries the command, which for a payment may be the row of the order
    // queued earlier.
    const std::int64_t seq = queueOffline(command, effect, now);
    // A payment that joined a queued order has no outbox row with its own key. Without this row
    // storedResult would not recognise the key, and a repeat would add the payment a second time.
    m_connection
        ->prepare("INSERT INTO offline_changes (idempotency_key, outlet_id, seq, result, "
                  "created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, command.idempotencyKey)
        .bind(2, command.outletId)
        .bind(3, seq)
        .bind(4, effect.result.dump())
        .bind(5, isoUtcMicros(now))
        .run();
    for (const auto& [collection, record] : effect.records)
        putLocal(command.outletId, collection, record, now);
    if (effect.ticket)
        addPrintJob({.id = kitchenJobId(effect.ticket->orderId),
                     .outletId = command.outletId,
                     .kind = "KOT",
                     .orderId = effect.ticket->orderId,
                     .body = effect.ticket->text,
                     .document = effect.ticket->document},
                    now);
    // Read before the commit, so the revision returned is the one this change was applied on.
    const std::int64_t storedRevision = revision(command.outletId).value_or(0);
    transaction.commit();
    return OfflineApplied{std::move(effect.result), false, std::move(effect.records),
                          storedRevision};
}

// Returns nullopt only when the key is in neither table, which is what lets applyOffline go on and
// run the command.
std::optional<Json> LocalStore::storedResult(const std::string& idempotencyKey) {
    {
        Statement stored =
            m_connection->prepare("SELECT result FROM offline_changes WHERE idempotency_key = ?1");
        stored.bind(1, idempotencyKey);
        if (stored.step()) {
            Json result = decode(stored.textView(0));
            // A stored result that cannot be read still counts as an answer, an empty object, so
            // the command is not applied again.
            return result.is_object() ? result : Json::object();
        }
    }
    // An entry queued before results were kept: what every offline acknowledgement says.
    Statement queued =
        m_connection->prepare("SELECT local_ref FROM outbox WHERE idempotency_key = ?1");
    queued.bind(1, idempotencyKey);
    if (!queued.step())
        return std::nullopt;
    // An entry with local_ref "L1" gives offline and queued as true and orderId "L1"; without a
    // local_ref the orderId is left out.
    Json result = {{"offline", true}, {"queued", true}};
    if (!queued.isNull(0))
        result["orderId"] = queued.text(0);
    return result;
}

// The first id stored wins, and newDeviceId is used only when none is stored or the stored one is
// empty. It reads and then writes, so it relies on the caller's transaction.
std::string LocalStore::keptDeviceId(const std::string& newDeviceId) {
    if (std::optional<std::string> stored = meta(meta_keys::deviceId); stored && !stored->empty())
        return *stored;
    setMeta(meta_keys::deviceId, newDeviceId);
    return newDeviceId;
}

// The same lookup for callers that have no transaction open; applyOffline calls keptDeviceId
// inside its own.
std::string LocalStore::deviceId(const std::string& newDeviceId) {
    Transaction transaction(*m_connection);
    std::string id = keptDeviceId(newDeviceId);
    transaction.commit();
    return id;
}

// The stored value is the number to hand out next: "7" returns 7 and leaves "8", and the first
// draw returns 1 and leaves "2". The caller's transaction keeps the read and the write together.
std::int64_t LocalStore::drawOrderNumber() {
    std::int64_t next = 1;
    if (const std::optional<std::string> stored = meta(meta_keys::nextLocalOrder)) {
        try {
            // stoll throws for text that does not start with a number or is too large, and the
            // count then begins at 1.
            next = std::stoll(*stored);
        } catch (const std::exception&) {
            next = 1;
        }
    }
    setMeta(meta_keys::nextLocalOrder, std::to_string(next + 1));
    return next;
}

std::int64_t LocalStore::queueOffline(const OfflineCommand& command, const OfflineEffect& effect,
                                      Instant now) {
    // A payment joins a queued order that no one has sent yet; one that may have reached the
    // server already, or that may have itself, is queued on its own.
    if (effect.paysOrder && !command.sentData) {
        std::optional<std::pair<std::int64_t, Json>> order;
        {
            // A row qualifies only while both pushed_at and sent_data are null. claimForPush sets
            // the first, and the end of this method sets the second.
            Statement open = m_connection->prepare(
                "SELECT seq, data FROM outbox WHERE outlet_id = ?1 AND status = 'pending' AND "
                "command = 'order.create' AND local_ref = ?2 AND pushed_at IS NULL AND "
                "sent_data IS NULL ORDER BY seq LIMIT 1");
            open.bind(1, command.outletId).bind(2, *effect.paysOrder);
            if (open.step())
                order.emplace(open.integer(0), decode(open.textView(1)));
        }
        if (order) {
            auto& [seq, data] = *order;
            if (!data.is_object())
                throw DatabaseError("Malformed outbox row.", 0);
            // Indexing adds a null member when the order has no payments yet, and the next check
            // turns it into an array. An order holding [p1] that is joined by [p2] is stored with
            // [p1, p2].
            Json& payments = data["payments"];
            if (!payments.is_array())
                payments = Json::array();
            for (const Json& payment : records(effect.queuedData.value("payments", Json())))
                payments.push_back(payment);
            replaceOutboxData(seq, data);
            return seq;
        }
    }
    enqueue(command.command, effect.queuedData, command.idempotencyKey, effect.localRef,
            command.outletId, command.recordedAt, now);
    // Must directly follow enqueue, because another insert on this connection would change the row
    // id returned.
    const std::int64_t seq = m_connection->lastInsertRowid();
    if (command.sentData) {
        m_connection->prepare("UPDATE outbox SET sent_data = ?1 WHERE seq = ?2")
            .bind(1, command.sentData->dump())
            .bind(2, seq)
            .run();
    }
    return seq;
}

// Setting pushed_at closes the entry to payments, so the data returned here is what stays queued
// while it is being sent. The flag taken is true only for the call that set the mark; a later
// claim of the same entry gets the data with taken false. An entry that is no longer pending gives
// nullopt.
std::optional<PushClaim> LocalStore::claimForPush(std::int64_t seq, Instant now) {
    Transaction transaction(*m_connection);
    PushClaim claim;
    {
        Statement entry = m_connection->prepare(
            "SELECT data, pushed_at IS NULL FROM outbox WHERE seq = ?1 AND status = 'pending'");
        entry.bind(1, seq);
        if (!entry.step())
            return std::nullopt;
        claim.data = decode(entry.textView(0));
        claim.taken = entry.integer(1) != 0;
    }
    // Checked before the mark is written, so a malformed row is not claimed by this call.
    if (!claim.data.is_object())
        throw DatabaseError("Malformed outbox row.", 0);
    if (claim.taken) {
        m_connection->prepare("UPDATE outbox SET pushed_at = ?1 WHERE seq = ?2")
            .bind(1, isoUtcMicros(now))
            .bind(2, seq)
            .run();
    }
    transaction.commit();
    return claim;
}

// Opens the entry to joining payments again. The status test leaves pushed_at as it is on entries
// that were sent or rejected in the meantime.
void LocalStore::releaseClaim(std::int64_t seq) {
    m_connection
        ->prepare("UPDATE outbox SET pushed_at = NULL WHERE seq = ?1 AND status = 'pending'")
        .bind(1, seq)
        .run();
}

} // namespace brovana
