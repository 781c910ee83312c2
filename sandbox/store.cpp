/*
 * Keeps the sandbox's state in one SQLite file, with JSON values stored as text: `dump()` on the
 * way in and `Json::parse` on the way out. The constructor creates the tables and then prepares
 * the three statements that are kept as members; the other queries are prepared on each call. None
 * of the SQL here begins a transaction, so a caller that needs several writes to hold together has
 * to open one through `database()`. Reads that rebuild lists sort by the insertion number `seq`,
 * which updates leave alone.
 */
#include "sandbox/store.h"

namespace brovana::sandbox {

namespace {

// Run on each open: IF NOT EXISTS leaves tables already in the file as they are, so a column added
// here does not reach an existing file by itself. The UNIQUE and PRIMARY KEY constraints are what
// the ON CONFLICT and OR REPLACE clauses below act on; without them a second write would add a row
// instead of updating one.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS records(
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    scope TEXT NOT NULL, collection TEXT NOT NULL, id TEXT NOT NULL, json TEXT NOT NULL,
    UNIQUE(scope, collection, id));
CREATE TABLE IF NOT EXISTS scalars(
    scope TEXT NOT NULL, key TEXT NOT NULL, json TEXT NOT NULL, PRIMARY KEY(scope, key));
CREATE TABLE IF NOT EXISTS accounts(
    seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, profile TEXT NOT NULL,
    password_hash TEXT NOT NULL, pin_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
    token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS idempotency_keys(
    scope TEXT NOT NULL, idempotency_key TEXT NOT NULL, status INTEGER NOT NULL,
    body TEXT NOT NULL, PRIMARY KEY(scope, idempotency_key));
CREATE TABLE IF NOT EXISTS idempotency_requests(
    scope TEXT NOT NULL, idempotency_key TEXT NOT NULL, request TEXT NOT NULL,
    PRIMARY KEY(scope, idempotency_key));
CREATE TABLE IF NOT EXISTS idempotency_conflicts(
    seq INTEGER PRIMARY KEY AUTOINCREMENT, scope TEXT NOT NULL, idempotency_key TEXT NOT NULL,
    request TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS device_tokens(
    token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL, scope TEXT NOT NULL, ref TEXT NOT NULL);
)sql";

} // namespace

// The comma operator runs the schema and then yields the prepared statement. Members are
// initialized in the order the class declares them, so `m_db` must stay declared first and
// `m_putRecord` before the other statements. DO UPDATE changes the row in place and keeps its
// `seq`, so an edited record stays where it was in its list; OR REPLACE would move it to the end.
Store::Store(const std::filesystem::path& file)
    : m_db(file)
    // The schema is created before the first statement is prepared against it.
    , m_putRecord(
          (m_db.exec(kSchema), m_db.prepare("INSERT INTO records(scope, collection, id, json) "
                                            "VALUES(?, ?, ?, ?) ON CONFLICT(scope, collection, id) "
                                            "DO UPDATE SET json = excluded.json")))
    , m_removeRecord(
          m_db.prepare("DELETE FROM records WHERE scope = ? AND collection = ? AND id = ?"))
    , m_putScalar(m_db.prepare("INSERT INTO scalars(scope, key, json) VALUES(?, ?, ?) "
                               "ON CONFLICT(scope, key) DO UPDATE SET json = excluded.json")) {}

// Looks at scalars alone: a file that holds records or accounts but no scalar still counts as
// empty.
bool Store::isEmpty() {
    auto query = m_db.prepare("SELECT COUNT(*) FROM scalars");
    return query.step() && query.integer(0) == 0;
}

void Store::clear() {
    // The AUTOINCREMENT counters are not reset, so rows added later get higher `seq` values than
    // before; only their order matters to the loads.
    m_db.exec(
        "DELETE FROM records; DELETE FROM scalars; DELETE FROM accounts; "
        "DELETE FROM sessions; DELETE FROM idempotency_keys; DELETE FROM idempotency_requests; "
        "DELETE FROM idempotency_conflicts; DELETE FROM device_tokens;");
}

// Scalar keys and collection names become members of the same object for each scope. A collection
// without rows leaves no trace in `records`, so it is missing from the result rather than an empty
// array, unless a scalar of that name supplies one.
std::map<std::string, Json> Store::loadScopes() {
    std::map<std::string, Json> scopes;
    auto scalars = m_db.prepare("SELECT scope, key, json FROM scalars ORDER BY rowid");
    while (scalars.step())
        scopes[scalars.text(0)][scalars.text(1)] = Json::parse(scalars.text(2));
    auto rows = m_db.prepare("SELECT scope, collection, json FROM records ORDER BY seq");
    while (rows.step()) {
        Json& list = scopes[rows.text(0)][rows.text(1)];
        // A member seen for the first time is null and becomes an array here. A scalar of the same
        // name is replaced too, unless it is itself an array, in which case the records are
        // appended to it.
        if (!list.is_array())
            list = Json::array();
        list.push_back(Json::parse(rows.text(2)));
    }
    return scopes;
}

// The row is keyed by the `id` argument, not by a member of `record`, so the caller has to keep
// the two in agreement.
void Store::putRecord(const std::string& scope, const std::string& collection,
                      const std::string& id, const Json& record) {
    m_putRecord.bind(1, scope).bind(2, collection).bind(3, id).bind(4, record.dump()).run();
}

// Removing an absent record changes nothing. A record removed and put again gets a new `seq` and
// so loads at the end of its list.
void Store::removeRecord(const std::string& scope, const std::string& collection,
                         const std::string& id) {
    m_removeRecord.bind(1, scope).bind(2, collection).bind(3, id).run();
}

void Store::removeCollection(const std::string& scope, const std::string& collection) {
    m_db.prepare("DELETE FROM records WHERE scope = ? AND collection = ?")
        .bind(1, scope)
        .bind(2, collection)
        .run();
}

void Store::putScalar(const std::string& scope, const std::string& key, const Json& value) {
    m_putScalar.bind(1, scope).bind(2, key).bind(3, value.dump()).run();
}

// The `id` column is not read because the profile carries the id itself.
std::vector<Account> Store::loadAccounts() {
    std::vector<Account> accounts;
    auto query = m_db.prepare("SELECT profile, password_hash, pin_hash FROM accounts ORDER BY seq");
    while (query.step())
        accounts.push_back({Json::parse(query.text(0)), query.text(1), query.text(2)});
    return accounts;
}

// The key comes from the profile's `id`; a profile without one is stored under the empty string,
// so two such accounts would share a row. An update keeps `seq` and with it the account's place in
// `loadAccounts()`.
void Store::putAccount(const Account& account) {
    m_db.prepare("INSERT INTO accounts(id, profile, password_hash, pin_hash) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(id) DO UPDATE SET profile = excluded.profile, "
                 "password_hash = excluded.password_hash, pin_hash = excluded.pin_hash")
        .bind(1, account.profile.value("id", std::string()))
        .bind(2, account.profile.dump())
        .bind(3, account.passwordHash)
        .bind(4, account.pinHash)
        .run();
}

void Store::putSession(const std::string& tokenHash, const SessionRow& session) {
    m_db.prepare("INSERT OR REPLACE INTO sessions(token_hash, user_id, expires_at) VALUES(?, ?, ?)")
        .bind(1, tokenHash)
        .bind(2, session.userId)
        .bind(3, session.expiresAt)
        .run();
}

// Returns the row whether or not it has expired; comparing `expiresAt` with the clock is left to
// the caller.
std::optional<SessionRow> Store::session(const std::string& tokenHash) {
    auto query = m_db.prepare("SELECT user_id, expires_at FROM sessions WHERE token_hash = ?");
    query.bind(1, tokenHash);
    if (!query.step())
        return std::nullopt;
    return SessionRow{query.text(0), query.integer(1)};
}

void Store::removeSession(const std::string& tokenHash) {
    m_db.prepare("DELETE FROM sessions WHERE token_hash = ?").bind(1, tokenHash).run();
}

// The outer join still finds an answer that has no recorded request and gives it an empty
// `request`; an inner join would report such an answer as missing.
std::optional<StoredAnswer> Store::answer(const std::string& scope, const std::string& key) {
    auto query =
        m_db.prepare("SELECT k.status, k.body, COALESCE(r.request, '') FROM idempotency_keys k "
                     "LEFT JOIN idempotency_requests r USING (scope, idempotency_key) "
                     "WHERE k.scope = ? AND k.idempotency_key = ?");
    query.bind(1, scope).bind(2, key);
    if (!query.step())
        return std::nullopt;
    return StoredAnswer{static_cast<int>(query.integer(0)), Json::parse(query.text(1)),
                        query.text(2)};
}

void Store::putAnswer(const std::string& scope, const std::string& key,
                      const StoredAnswer& answer) {
    m_db.prepare("INSERT OR REPLACE INTO idempotency_keys(scope, idempotency_key, status, body) "
                 "VALUES(?, ?, ?, ?)")
        .bind(1, scope)
        .bind(2, key)
        .bind(3, std::int64_t{answer.status})
        .bind(4, answer.body.dump())
        .run();
    // An empty request writes no row, and `answer()` reads a missing row back as an empty string.
    if (!answer.request.empty())
        m_db.prepare("INSERT OR REPLACE INTO idempotency_requests(scope, idempotency_key, request) "
                     "VALUES(?, ?, ?)")
            .bind(1, scope)
            .bind(2, key)
            .bind(3, answer.request)
            .run();
}

std::int64_t Store::answerCount() {
    auto query = m_db.prepare("SELECT COUNT(*) FROM idempotency_keys");
    return query.step() ? query.integer(0) : 0;
}

// A plain insert under a fresh `seq`: the same key refused twice counts twice in
// `keyConflictCount()`, and the stored answer is not touched.
void Store::putKeyConflict(const std::string& scope, const std::string& key,
                           const std::string& request) {
    m_db.prepare(
            "INSERT INTO idempotency_conflicts(scope, idempotency_key, request) VALUES(?, ?, ?)")
        .bind(1, scope)
        .bind(2, key)
        .bind(3, request)
        .run();
}

std::int64_t Store::keyConflictCount() {
    auto query = m_db.prepare("SELECT COUNT(*) FROM idempotency_conflicts");
    return query.step() ? query.integer(0) : 0;
}

// The hash alone is the primary key, so storing it again under another kind replaces the earlier
// row.
void Store::putDeviceToken(const std::string& tokenHash, const std::string& kind,
                           const DeviceToken& token) {
    m_db.prepare(
            "INSERT OR REPLACE INTO device_tokens(token_hash, kind, scope, ref) VALUES(?, ?, ?, ?)")
        .bind(1, tokenHash)
        .bind(2, kind)
        .bind(3, token.scope)
        .bind(4, token.ref)
        .run();
}

// The kind has to match as well, so a token stored for one kind is not found when asked for as
// another.
std::optional<DeviceToken> Store::deviceToken(const std::string& tokenHash,
                                              const std::string& kind) {
    auto query =
        m_db.prepare("SELECT scope, ref FROM device_tokens WHERE token_hash = ? AND kind = ?");
    query.bind(1, tokenHash).bind(2, kind);
    if (!query.step())
        return std::nullopt;
    return DeviceToken{query.text(0), query.text(1)};
}

} // namespace brovana::sandbox
