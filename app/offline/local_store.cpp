#include "offline/local_store.h"

#include "offline/db_encryption.h"
#include "offline/workspace_rows.h"

#include <QLoggingCategory>
#include <filesystem>

namespace brovana {

Q_LOGGING_CATEGORY(logLocalStore, "brovana.offline.database", QtWarningMsg)

namespace {

constexpr int schemaVersion = 1;

constexpr const char* schema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE outlets (
    outlet_id TEXT PRIMARY KEY,
    envelope TEXT NOT NULL,
    revision INTEGER NOT NULL DEFAULT 0,
    pulled_at TEXT NOT NULL);
CREATE TABLE records (
    outlet_id TEXT NOT NULL,
    collection TEXT NOT NULL,
    id TEXT NOT NULL,
    origin TEXT NOT NULL,
    position INTEGER NOT NULL,
    data TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (outlet_id, collection, id, origin));
CREATE TABLE outbox (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    outlet_id TEXT NOT NULL,
    command TEXT NOT NULL,
    data TEXT NOT NULL,
    idempotency_key TEXT NOT NULL UNIQUE,
    recorded_at TEXT NOT NULL,
    local_ref TEXT,
    status TEXT NOT NULL DEFAULT 'pending',
    attempts INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    server_ref TEXT,
    created_at TEXT NOT NULL);
CREATE TABLE credentials (
    email TEXT NOT NULL,
    kind TEXT NOT NULL,
    salt TEXT NOT NULL,
    hash TEXT NOT NULL,
    iterations INTEGER NOT NULL,
    session TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    PRIMARY KEY (email, kind));
CREATE TABLE print_jobs (
    id TEXT PRIMARY KEY,
    outlet_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    order_id TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL,
    printed_at TEXT);
CREATE INDEX outbox_status ON outbox (outlet_id, status, seq);
)sql";

// Moves the database and any journal beside it out of the way, so that a new file at path
// cannot pick up a stale journal of the old one.
void setAside(const std::string& path, Instant now) {
    const std::string suffix = ".unreadable-" + std::to_string(epochMillis(now));
    for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
        const std::filesystem::path from(path + companion);
        std::error_code error;
        if (std::filesystem::exists(from, error))
            std::filesystem::rename(from, path + suffix + companion);
    }
}

Json decode(const std::string& text) {
    return Json::parse(text, nullptr, false);
}

} // namespace

LocalStore::LocalStore(std::unique_ptr<SqliteConnection> connection, bool encrypted)
    : m_connection(std::move(connection))
    , m_encrypted(encrypted) {}

std::unique_ptr<SqliteConnection> LocalStore::connect(const std::string& path,
                                                      const std::optional<std::string>& key) {
    auto connection = std::make_unique<SqliteConnection>(path);
    if (key)
        DbEncryption::applyKey(*connection, *key);
    // The first read is where a wrong key or a damaged file shows.
    const std::string version = connection->scalarText("PRAGMA user_version");
    // A whole workspace fits the page cache, and its rows are sorted in memory on load.
    connection->exec("PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY");
    if (version == "0") {
        Transaction transaction(*connection);
        connection->exec(schema);
        connection->exec("PRAGMA user_version = " + std::to_string(schemaVersion));
        transaction.commit();
    }
    return connection;
}

std::unique_ptr<LocalStore> LocalStore::open(const std::string& path,
                                             std::optional<std::string> key, Instant now) {
    if (key && DbEncryption::isPlain(path)) {
        try {
            DbEncryption::migrate(path, *key);
        } catch (const std::exception&) {
            qCWarning(logLocalStore) << "keeping the local database unencrypted";
            key.reset();
        }
    }
    if (!key)
        return std::unique_ptr<LocalStore>(new LocalStore(connect(path, key), false));
    try {
        return std::unique_ptr<LocalStore>(new LocalStore(connect(path, key), true));
    } catch (const DatabaseError& error) {
        qCWarning(logLocalStore) << "setting aside a local database the key cannot open:"
                                 << error.what();
    }
    setAside(path, now);
    return std::unique_ptr<LocalStore>(new LocalStore(connect(path, key), true));
}

void LocalStore::saveWorkspace(const std::string& outletId, Json envelope, Instant now) {
    const SplitWorkspace split = splitWorkspace(std::move(envelope));
    const std::string at = isoUtcMicros(now);
    Transaction transaction(*m_connection);
    m_connection->prepare("DELETE FROM records WHERE outlet_id = ?1 AND origin = 'server'")
        .bind(1, outletId)
        .run();
    {
        Statement insert = m_connection->prepare(
            "INSERT OR REPLACE INTO records (outlet_id, collection, id, origin, position, data, "
            "updated_at) VALUES (?1, ?2, ?3, 'server', ?4, ?5, ?6)");
        insert.bind(1, outletId).bind(6, at);
        for (const RecordRow& row : split.rows) {
            insert.bind(2, row.collection)
                .bind(3, row.id)
                .bind(4, row.position)
                .bind(5, row.data.dump())
                .run();
        }
    }
    m_connection
        ->prepare("INSERT OR REPLACE INTO outlets (outlet_id, envelope, revision, pulled_at) "
                  "VALUES (?1, ?2, ?3, ?4)")
        .bind(1, outletId)
        .bind(2, split.envelope.dump())
        .bind(3, split.revision)
        .bind(4, at)
        .run();
    transaction.commit();
}

std::optional<Json> LocalStore::loadWorkspace(const std::string& outletId) {
    Statement outlet = m_connection->prepare("SELECT envelope FROM outlets WHERE outlet_id = ?1");
    outlet.bind(1, outletId);
    if (!outlet.step())
        return std::nullopt;
    Json envelope = decode(outlet.text(0));

    std::vector<RecordRow> server;
    std::vector<RecordRow> local;
    Statement rows = m_connection->prepare(
        "SELECT collection, origin, id, position, data FROM records WHERE outlet_id = ?1 "
        "ORDER BY collection, origin DESC, position");
    rows.bind(1, outletId);
    while (rows.step()) {
        Json data = decode(rows.text(4));
        if (data.is_discarded())
            continue;
        (rows.text(1) == "local" ? local : server)
            .push_back({rows.text(0), rows.text(2), rows.integer(3), std::move(data)});
    }
    return mergeWorkspace(std::move(envelope), std::move(server), local);
}

std::optional<std::int64_t> LocalStore::revision(const std::string& outletId) {
    Statement statement =
        m_connection->prepare("SELECT revision FROM outlets WHERE outlet_id = ?1");
    statement.bind(1, outletId);
    if (!statement.step())
        return std::nullopt;
    return statement.integer(0);
}

void LocalStore::touchOutlet(const std::string& outletId, Instant now) {
    m_connection->prepare("UPDATE outlets SET pulled_at = ?1 WHERE outlet_id = ?2")
        .bind(1, isoUtcMicros(now))
        .bind(2, outletId)
        .run();
}

void LocalStore::putLocal(const std::string& outletId, const std::string& collection,
                          const Json& record, Instant now) {
    m_connection
        ->prepare("INSERT OR REPLACE INTO records (outlet_id, collection, id, origin, position, "
                  "data, updated_at) VALUES (?1, ?2, ?3, 'local', ?4, ?5, ?6)")
        .bind(1, outletId)
        .bind(2, collection)
        .bind(3, recordId(record))
        .bind(4, -epochMicros(now))
        .bind(5, record.dump())
        .bind(6, isoUtcMicros(now))
        .run();
}

std::optional<Json> LocalStore::localRow(const std::string& outletId, const std::string& collection,
                                         const std::string& id) {
    Statement statement = m_connection->prepare(
        "SELECT data FROM records WHERE outlet_id = ?1 AND collection = ?2 AND id = ?3 "
        "AND origin = 'local'");
    statement.bind(1, outletId).bind(2, collection).bind(3, id);
    if (!statement.step())
        return std::nullopt;
    Json data = decode(statement.text(0));
    if (data.is_discarded())
        return std::nullopt;
    return data;
}

void LocalStore::clearSyncedLocalRows(const std::string& outletId) {
    m_connection
        ->prepare("DELETE FROM records WHERE outlet_id = ?1 AND origin = 'local' AND id NOT IN "
                  "(SELECT local_ref FROM outbox WHERE outlet_id = ?1 AND status IN "
                  "('pending', 'rejected') AND local_ref IS NOT NULL)")
        .bind(1, outletId)
        .run();
}

std::optional<std::string> LocalStore::meta(const std::string& key) {
    Statement statement = m_connection->prepare("SELECT value FROM meta WHERE key = ?1");
    statement.bind(1, key);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

void LocalStore::setMeta(const std::string& key, const std::string& value) {
    m_connection->prepare("INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)")
        .bind(1, key)
        .bind(2, value)
        .run();
}

} // namespace brovana
