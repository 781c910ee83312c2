/*
 * Keeps one SQLite row per change signature, so that a repeated attempt at the same change finds
 * the same idempotency key. acquireKey comes before sending and either finds the row or inserts it
 * as 'in_flight'; the outcome then goes to markCompleted, which deletes the row, or to markFailed,
 * which keeps it as 'failed' or 'rejected'. The file is reached through database(), which keeps
 * the open connection in m_db for later calls. Outcome writes share update(), and reads share
 * list(), which turns rows into QueuedMutation by way of a JSON map.
 */
#include "sync/offline_mutation_queue.h"

#include "core/api_exception.h"
#include "offline/sqlite_connection.h"
#include "platform/clock.h"
#include "platform/secure_random.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logQueue, "brovana.sync.mutations", QtWarningMsg)

constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS pending_mutations (
  id TEXT PRIMARY KEY,
  signature TEXT UNIQUE NOT NULL,
  path TEXT NOT NULL,
  outlet_id TEXT,
  table_token TEXT,
  body TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  status TEXT NOT NULL,
  retry_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  last_attempt_at TEXT
);
PRAGMA user_version = 1;
)sql";

// The column order must match names in fromRow, which pairs the two by index. The trailing space
// lets list() append its clause.
constexpr const char* selectColumns =
    "SELECT id, signature, path, outlet_id, table_token, body, idempotency_key, status, "
    "retry_count, created_at, last_attempt_at FROM pending_mutations ";

const std::string unavailable = "Persistent mutation storage is unavailable.";

// Keeps NULL as JSON null instead of empty text, so that fromMap can tell an absent outlet_id from
// an empty one. Integers such as retry_count stay numbers.
Json column(const Statement& statement, int index) {
    if (statement.isNull(index))
        return nullptr;
    if (statement.isInteger(index))
        return statement.integer(index);
    return statement.text(index);
}

QueuedMutation fromRow(const Statement& statement) {
    static constexpr const char* names[] = {"id",
                                            "signature",
                                            "path",
                                            "outlet_id",
                                            "table_token",
                                            "body",
                                            "idempotency_key",
                                            "status",
                                            "retry_count",
                                            "created_at",
                                            "last_attempt_at"};
    Json map = Json::object();
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        map[names[i]] = column(statement, i);
    return QueuedMutation::fromMap(map);
}

std::optional<std::string> keyFor(SqliteConnection& db, const std::string& signature) {
    Statement select =
        db.prepare("SELECT idempotency_key FROM pending_mutations WHERE signature = ?");
    select.bind(1, signature);
    if (!select.step())
        return std::nullopt;
    return select.text(0);
}

// user_version decides the work: 0, the value of a new file, skips the integrity check and gets
// the schema; 1 is checked and used as it is; any other value is checked and then given the
// schema. CREATE TABLE IF NOT EXISTS leaves an existing table and its rows alone.
std::unique_ptr<SqliteConnection> connect(const std::string& path) {
    auto db = std::make_unique<SqliteConnection>(path);
    const std::string version = db->scalarText("PRAGMA user_version");
    if (version != "0")
        db->checkIntegrity();
    if (version != "1")
        db->exec(schema);
    return db;
}

} // namespace

OfflineMutationQueue::OfflineMutationQueue(QString filePath, const Clock& clock,
                                           SecureRandom& random)
    : m_filePath(std::move(filePath))
    , m_clock(clock)
    , m_random(random) {}

OfflineMutationQueue::~OfflineMutationQueue() = default;

bool OfflineMutationQueue::available() {
    return database() != nullptr;
}

SqliteConnection* OfflineMutationQueue::database() {
    if (m_db)
        return m_db.get();
    try {
        // SQLite creates a missing file but not a missing folder.
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        m_db = connect(m_filePath.toStdString());
    } catch (const DatabaseError& error) {
        qCWarning(logQueue) << "pending-change file unavailable:" << error.what();
        // Other errors leave the file where it is. m_setAside limits the move to once in the life
        // of this object.
        if (error.unreadableFile() && !m_setAside)
            reopenAfterSettingAside();
    }
    return m_db.get();
}

void OfflineMutationQueue::reopenAfterSettingAside() {
    const QString aside =
        m_filePath + QStringLiteral(".unreadable-") + QString::number(epochMillis(m_clock.now()));
    // SQLite finds its journal, WAL and shared-memory files by the database's name. Left behind,
    // they would be taken for those of the new file; moved under the same new name, they still
    // belong to the old one.
    for (const QString& companion :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // Companions that do not exist are skipped. A failed rename ends the attempt with m_db
        // still null and m_setAside still empty.
        if (QFileInfo::exists(m_filePath + companion) &&
            !QFile::rename(m_filePath + companion, aside + companion)) {
            qCWarning(logQueue) << "the damaged pending-change file could not be set aside";
            return;
        }
    }
    // Set before connecting, so that a failure of the new file cannot lead to a second move.
    m_setAside = aside;
    try {
        m_db = connect(m_filePath.toStdString());
    } catch (const DatabaseError& error) {
        qCWarning(logQueue) << "pending-change file unavailable:" << error.what();
    }
}

std::string OfflineMutationQueue::acquireKey(const std::string& signature, const std::string& path,
                                             const Json& body,
                                             const std::optional<std::string>& outletId,
                                             const std::optional<std::string>& tableToken) {
    SqliteConnection* db = database();
    if (!db)
        throw ApiException(unavailable);
    try {
        // An existing row gives its key whatever its status, and its path, body and status stay as
        // they are.
        if (auto existing = keyFor(*db, signature))
            return *existing;
        const std::string id = m_random.hex(id_sizes::mutationId);
        const std::string key = m_random.hex(id_sizes::idempotencyKey);
        Transaction transaction(*db);
        // Another connection may insert the same signature after the lookup above. OR IGNORE then
        // drops this row instead of failing on the UNIQUE signature, and reading the key back
        // returns the one that was stored, not necessarily the one made here.
        db->prepare("INSERT OR IGNORE INTO pending_mutations (id, signature, path, outlet_id, "
                    "table_token, body, idempotency_key, status, retry_count, created_at) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'in_flight', 0, ?)")
            .bind(1, id)
            .bind(2, signature)
            .bind(3, path)
            .bindOptional(4, outletId)
            .bindOptional(5, tableToken)
            .bind(6, body.dump())
            .bind(7, key)
            .bind(8, isoUtcMillis(m_clock.now()))
            .run();
        const std::optional<std::string> stored = keyFor(*db, signature);
        transaction.commit();
        if (!stored)
            throw ApiException(unavailable);
        return *stored;
    } catch (const DatabaseError& error) {
        qCWarning(logQueue) << "could not record a change:" << error.what();
        throw ApiException(unavailable);
    }
}

void OfflineMutationQueue::markCompleted(const std::string& signature) {
    update([&](SqliteConnection& db) {
        db.prepare("DELETE FROM pending_mutations WHERE signature = ?").bind(1, signature).run();
    });
}

void OfflineMutationQueue::markFailed(const std::string& signature, std::optional<int> statusCode) {
    const std::string now = isoUtcMillis(m_clock.now());
    // No code or 503 keeps the row in listPending and counts a retry; 404 moves it to listRejected
    // with its count unchanged. Both statements take the time and the signature in the same order,
    // so one set of binds serves either.
    const bool retry = !statusCode || *statusCode >= 500;
    update([&](SqliteConnection& db) {
        db.prepare(retry ? "UPDATE pending_mutations SET retry_count = retry_count + 1, "
                           "status = 'failed', last_attempt_at = ? WHERE signature = ?"
                         : "UPDATE pending_mutations SET status = 'rejected', last_attempt_at = ? "
                           "WHERE signature = ?")
            .bind(1, now)
            .bind(2, signature)
            .run();
    });
}

// change runs before this returns, so the callers' lambdas can capture their arguments by
// reference.
void OfflineMutationQueue::update(const std::function<void(SqliteConnection&)>& change) {
    SqliteConnection* db = database();
    if (!db)
        return;
    try {
        change(*db);
    } catch (const DatabaseError& error) {
        qCWarning(logQueue) << "could not record the outcome of a change:" << error.what();
        throw ApiException(unavailable);
    }
}

// sql is pasted straight after the SELECT, so it has to be a fixed clause such as those passed
// below. Unlike update(), this does not turn a DatabaseError into an ApiException.
std::vector<QueuedMutation> OfflineMutationQueue::list(const char* sql) {
    std::vector<QueuedMutation> mutations;
    SqliteConnection* db = database();
    if (!db)
        return mutations;
    Statement select = db->prepare(std::string(selectColumns) + sql);
    while (select.step())
        mutations.push_back(fromRow(select));
    return mutations;
}

std::vector<QueuedMutation> OfflineMutationQueue::listPending() {
    // created_at is ISO text in UTC, so sorting it as text gives time order; rowid settles rows of
    // the same millisecond.
    return list(
        "WHERE status IN ('pending', 'in_flight', 'failed') ORDER BY created_at ASC, rowid ASC");
}

std::vector<QueuedMutation> OfflineMutationQueue::listRejected() {
    return list("WHERE status = 'rejected' ORDER BY last_attempt_at DESC, rowid DESC");
}

void OfflineMutationQueue::acknowledgeRejection(const std::string& signature) {
    update([&](SqliteConnection& db) {
        // The status test makes this do nothing for a row that is not rejected, a second
        // acknowledgement included. Neither list selects 'reviewed', so the row leaves both but
        // still holds its signature and key.
        db.prepare("UPDATE pending_mutations SET status = 'reviewed' "
                   "WHERE signature = ? AND status = 'rejected'")
            .bind(1, signature)
            .run();
    });
}

} // namespace brovana
