#include "offline/local_store.h"

#include "offline/close_stamp.h"
#include "offline/database_salvage.h"
#include "offline/db_encryption.h"

#include <QLoggingCategory>
#include <filesystem>

namespace brovana {

Q_LOGGING_CATEGORY(logLocalStore, "brovana.offline.database", QtWarningMsg)

namespace {

constexpr int schemaVersion = 5;
// 64 MiB of 4 KiB pages: a few saves of a 10,000-order workspace.
constexpr int walCheckpointPages = 16384;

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

// Version 2: the result of every change applied offline, under its idempotency key, so that a
// replay is answered from it; and the time at which a push first took an outbox entry, after
// which no payment joins it.
constexpr const char* upgradeToVersion2 = R"sql(
CREATE TABLE offline_changes (
    idempotency_key TEXT PRIMARY KEY,
    outlet_id TEXT NOT NULL,
    seq INTEGER NOT NULL,
    result TEXT NOT NULL,
    created_at TEXT NOT NULL);
ALTER TABLE outbox ADD COLUMN pushed_at TEXT;
)sql";

// Version 3: the data a direct attempt sent under the entry's key, when it may have reached the
// server; the entry is then sent again exactly so.
constexpr const char* upgradeToVersion3 = R"sql(
ALTER TABLE outbox ADD COLUMN sent_data TEXT;
)sql";

// Version 4: server rows found by their place, so that a record the server adds is appended and a
// page of rows is read without sorting the collection.
constexpr const char* upgradeToVersion4 = R"sql(
CREATE INDEX records_position ON records (outlet_id, collection, origin, position);
)sql";

// Version 5: print jobs for several printers: the printer a person chose, the layout for
// receipt printers, failed attempts, and whether bytes of the job may have reached a printer
// (a later copy then says REPRINT).
constexpr const char* upgradeToVersion5 = R"sql(
ALTER TABLE print_jobs ADD COLUMN printer TEXT;
ALTER TABLE print_jobs ADD COLUMN document TEXT;
ALTER TABLE print_jobs ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0;
ALTER TABLE print_jobs ADD COLUMN last_error TEXT;
ALTER TABLE print_jobs ADD COLUMN sent_at TEXT;
ALTER TABLE print_jobs ADD COLUMN reprint INTEGER NOT NULL DEFAULT 0;
)sql";

// A plain copy left by an encryption that stopped before it could remove it.
std::string plainBackup(const std::string& path) {
    return path + ".plain-backup";
}

// Moves the database and any journal or plain copy beside it out of the way, so that a new file
// at path cannot pick up a stale journal of the old one. Answers the new path of the database.
std::string moveAside(const std::string& path, Instant now) {
    const std::string aside = path + ".unreadable-" + std::to_string(epochMillis(now));
    for (const char* companion : {"", "-journal", "-wal", "-shm", ".plain-backup"}) {
        const std::filesystem::path from(path + companion);
        std::error_code error;
        if (std::filesystem::exists(from, error))
            std::filesystem::rename(from, aside + companion);
    }
    // The note of how a program of ours closed it no longer stands for anything.
    std::error_code ignored;
    std::filesystem::remove(path + ".closed", ignored);
    return aside;
}

} // namespace

LocalStore::LocalStore(std::string path, std::unique_ptr<SqliteConnection> connection,
                       bool encrypted)
    : m_path(std::move(path))
    , m_connection(std::move(connection))
    , m_encrypted(encrypted) {}

LocalStore::~LocalStore() {
    m_connection.reset();
    close_stamp::note(m_path);
}

std::unique_ptr<SqliteConnection> LocalStore::connect(const std::string& path,
                                                      const std::optional<std::string>& key) {
    auto connection = std::make_unique<SqliteConnection>(path);
    if (key)
        DbEncryption::applyKey(*connection, *key);
    // The first read is where a wrong key or a damaged file shows.
    const std::string version = connection->scalarText("PRAGMA user_version");
    // A file cut short or overwritten past its first page reads until a query meets the damage;
    // one left as a program of ours closed it is not read whole for that.
    if (version != "0" && !close_stamp::matches(path))
        connection->checkIntegrity();
    // A whole workspace fits the page cache, and its rows are sorted in memory on load.
    connection->exec("PRAGMA cache_size = -32768; PRAGMA temp_store = MEMORY");
    // A write-ahead log writes each changed page once; every commit waits for the disk, so that
    // a sale recorded offline survives a power cut as well as a crash. Copying the log back
    // after several saves of a large workspace rather than after each writes a page rewritten
    // by each of them once.
    connection->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                     "PRAGMA wal_autocheckpoint = " +
                     std::to_string(walCheckpointPages));
    if (version == "0" || version == "1" || version == "2" || version == "3" || version == "4") {
        Transaction transaction(*connection);
        if (version == "0")
            connection->exec(schema);
        if (version == "0" || version == "1")
            connection->exec(upgradeToVersion2);
        if (version == "0" || version == "1" || version == "2")
            connection->exec(upgradeToVersion3);
        if (version != "4")
            connection->exec(upgradeToVersion4);
        connection->exec(upgradeToVersion5);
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
    // Only a file that cannot be read is set aside; a locked or full one is an error, and the
    // file, with the sales it may hold, stays where it is.
    try {
        auto store =
            std::unique_ptr<LocalStore>(new LocalStore(path, connect(path, key), key.has_value()));
        std::error_code ignored;
        if (key)
            std::filesystem::remove(plainBackup(path), ignored);
        return store;
    } catch (const DatabaseError& error) {
        if (!error.unreadableFile())
            throw;
        qCWarning(logLocalStore) << "setting aside a local database that cannot be read:"
                                 << error.what();
    }
    SetAsideDatabase aside{moveAside(path, now), 0};
    auto store =
        std::unique_ptr<LocalStore>(new LocalStore(path, connect(path, key), key.has_value()));
    aside.changesRecovered = salvageDatabase(*store->m_connection, aside.path, key);
    store->m_setAside = std::move(aside);
    return store;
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
