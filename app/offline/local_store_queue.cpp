// Outbox, print jobs and credentials of the local store.
#include "offline/local_store.h"

#include <algorithm>

namespace brovana {

namespace {

// Ends in a space so that callers can append their WHERE clause. outboxEntry reads the columns by
// these positions.
constexpr const char* outboxColumns =
    "SELECT seq, outlet_id, command, data, idempotency_key, recorded_at, local_ref, last_error, "
    "status, attempts, server_ref, sent_data FROM outbox ";

OutboxEntry outboxEntry(const Statement& row) {
    // SQLite can store a value of another type than its column declares, so the types are tested
    // before the values are used.
    const bool wellTyped =
        row.isInteger(0) && row.isText(8) && row.isInteger(9) && (row.isNull(10) || row.isText(10));
    Json data = Json::parse(row.text(3), nullptr, false);
    std::optional<Json> sentData;
    if (!row.isNull(11))
        sentData = Json::parse(row.text(11), nullptr, false);
    // Throws rather than skipping the row, so a queued command does not silently vanish from the
    // list. One malformed row therefore fails the whole outbox() call.
    if (!wellTyped || !data.is_object() || (sentData && !sentData->is_object()))
        throw DatabaseError("Malformed outbox row.", 0);
    return {row.integer(0), row.text(1),         row.text(2),         std::move(data),
            row.text(4),    row.text(5),         row.optionalText(6), row.optionalText(7),
            row.integer(9), std::move(sentData), row.text(8)};
}

} // namespace

// Entries start as pending. From there markSent or markRejected moves them on, and dismiss closes
// a rejected one. No transaction is opened here: queueOffline runs it inside its own and reads the
// new row id right after.
void LocalStore::enqueue(const std::string& command, const Json& data,
                         const std::string& idempotencyKey,
                         const std::optional<std::string>& localRef, const std::string& outletId,
                         const std::string& recordedAt, Instant now) {
    m_connection
        ->prepare("INSERT INTO outbox (outlet_id, command, data, idempotency_key, recorded_at, "
                  "local_ref, status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'pending', ?7)")
        .bind(1, outletId)
        .bind(2, command)
        .bind(3, data.dump())
        .bind(4, idempotencyKey)
        .bind(5, recordedAt)
        .bindOptional(6, localRef)
        .bind(7, isoUtcMicros(now))
        .run();
}

std::vector<OutboxEntry> LocalStore::outbox(const std::optional<std::string>& outletId,
                                            const std::string& status) {
    // The status is ?1 in both forms, so its bind holds either way, and ?2 exists only when an
    // outlet is given. Ordering by seq returns commands in the order they were queued.
    Statement rows = m_connection->prepare(
        std::string(outboxColumns) + (outletId ? "WHERE outlet_id = ?2 AND status = ?1 ORDER BY seq"
                                               : "WHERE status = ?1 ORDER BY seq"));
    rows.bind(1, status);
    if (outletId)
        rows.bind(2, *outletId);
    std::vector<OutboxEntry> entries;
    while (rows.step())
        entries.push_back(outboxEntry(rows));
    return entries;
}

// Has three answers: the outbox entry when the key has its own, an empty change when the command
// was applied but has no entry under its key, and nullopt when the key is unknown.
std::optional<AppliedOfflineChange> LocalStore::appliedOffline(const std::string& idempotencyKey) {
    Statement own =
        m_connection->prepare(std::string(outboxColumns) + "WHERE idempotency_key = ?1");
    own.bind(1, idempotencyKey);
    if (own.step())
        return AppliedOfflineChange{outboxEntry(own)};
    // Reached for a payment that queueOffline added to a queued order: its key was recorded in
    // offline_changes, while the outbox row bears the order's key.
    Statement applied =
        m_connection->prepare("SELECT 1 FROM offline_changes WHERE idempotency_key = ?1");
    applied.bind(1, idempotencyKey);
    if (applied.step())
        return AppliedOfflineChange{};
    return std::nullopt;
}

std::int64_t LocalStore::count(const std::string& status) {
    Statement statement =
        m_connection->prepare("SELECT COUNT(*) AS n FROM outbox WHERE status = ?1");
    statement.bind(1, status);
    return statement.step() && !statement.isNull(0) ? statement.integer(0) : 0;
}

// Does not look at the status or the claim. queueOffline picks an unclaimed pending row first and
// calls this in the same transaction.
void LocalStore::replaceOutboxData(std::int64_t seq, const Json& data) {
    m_connection->prepare("UPDATE outbox SET data = ?1 WHERE seq = ?2")
        .bind(1, data.dump())
        .bind(2, seq)
        .run();
}

// The limit is inclusive: with 5, a pending entry that failed five times counts and one that
// failed four times does not.
std::int64_t LocalStore::countStalled(std::int64_t attempts) {
    Statement statement = m_connection->prepare(
        "SELECT COUNT(*) FROM outbox WHERE status = 'pending' AND attempts >= ?1");
    statement.bind(1, attempts);
    return statement.step() ? statement.integer(0) : 0;
}

// The count is read back in the same transaction as the increment, so it includes this attempt and
// no later one. It is 0 when there is no such entry.
std::int64_t LocalStore::markAttempt(std::int64_t seq, const std::string& error) {
    Transaction transaction(*m_connection);
    m_connection
        ->prepare("UPDATE outbox SET attempts = attempts + 1, last_error = ?1 WHERE seq = ?2")
        .bind(1, error)
        .bind(2, seq)
        .run();
    std::int64_t count = 0;
    {
        Statement attempts = m_connection->prepare("SELECT attempts FROM outbox WHERE seq = ?1");
        attempts.bind(1, seq);
        count = attempts.step() ? attempts.integer(0) : 0;
    }
    transaction.commit();
    return count;
}

// The error of an earlier failed attempt is cleared. Without a server_ref the entry is left out of
// sentOrderReferences.
void LocalStore::markSent(std::int64_t seq, const std::optional<std::string>& serverRef) {
    m_connection
        ->prepare("UPDATE outbox SET status = 'sent', server_ref = ?1, last_error = NULL "
                  "WHERE seq = ?2")
        .bindOptional(1, serverRef)
        .bind(2, seq)
        .run();
}

// Leaving the pending state takes the entry out of pushes that claim it. The row keeps its error,
// and clearSyncedLocalRows keeps the local rows it refers to until it is dismissed.
void LocalStore::markRejected(std::int64_t seq, const std::string& error) {
    m_connection
        ->prepare("UPDATE outbox SET status = 'rejected', attempts = attempts + 1, "
                  "last_error = ?1 WHERE seq = ?2")
        .bind(1, error)
        .bind(2, seq)
        .run();
}

// The status test means a pending or sent entry cannot be dismissed. Afterwards
// clearSyncedLocalRows no longer keeps local rows on its account.
void LocalStore::dismiss(std::int64_t seq) {
    m_connection
        ->prepare("UPDATE outbox SET status = 'dismissed' WHERE seq = ?1 AND status = 'rejected'")
        .bind(1, seq)
        .run();
}

// Maps the local id of each sent order to the id the server gave it. If a local_ref occurs twice,
// the entry with the higher seq is written last and wins.
OrderReferences LocalStore::sentOrderReferences() {
    Statement rows = m_connection->prepare(
        "SELECT local_ref, server_ref FROM outbox WHERE status = 'sent' AND command = "
        "'order.create' AND local_ref IS NOT NULL AND server_ref IS NOT NULL ORDER BY seq");
    OrderReferences references;
    while (rows.step())
        references[rows.text(0)] = rows.text(1);
    return references;
}

// A credential that clashes with a stored one replaces the whole row, so the salt, hash and
// iterations stay a matching set.
void LocalStore::putCredential(const StoredCredential& credential) {
    m_connection
        ->prepare("INSERT OR REPLACE INTO credentials (email, kind, salt, hash, iterations, "
                  "session, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, credential.email)
        .bind(2, credential.kind)
        .bind(3, credential.salt)
        .bind(4, credential.hash)
        .bind(5, credential.iterations)
        .bind(6, credential.session.dump())
        .bind(7, credential.updatedAt)
        .run();
}

std::optional<StoredCredential> LocalStore::credential(const std::string& email,
                                                       const std::string& kind) {
    Statement row = m_connection->prepare(
        "SELECT email, kind, salt, hash, iterations, session, updated_at FROM credentials "
        "WHERE email = ?1 AND kind = ?2 LIMIT 1");
    row.bind(1, email).bind(2, kind);
    if (!row.step())
        return std::nullopt;
    // A session that does not parse comes back as a discarded value without an exception, while
    // the other fields are still filled.
    return StoredCredential{row.text(0), row.text(1),    row.text(2),
                            row.text(3), row.integer(4), Json::parse(row.text(5), nullptr, false),
                            row.text(6)};
}

// True for a credential of any kind, unlike credential(), which needs the kind as well.
bool LocalStore::knowsEmail(const std::string& email) {
    Statement row = m_connection->prepare("SELECT 1 FROM credentials WHERE email = ?1 LIMIT 1");
    row.bind(1, email);
    return row.step();
}

} // namespace brovana
