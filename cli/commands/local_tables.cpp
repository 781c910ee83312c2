/*
 * Reads the outbox and print_jobs tables straight from the local database file and turns each row
 * into a JSON object. Both listings open their own connection through openReader, run one prepared
 * statement and step through it, so the array keeps the order of the query. The connection closes
 * when the call returns, and the result is plain JSON that no longer depends on it.
 */
#include "cli/commands/local_tables.h"

#include "cli/commands/client_context.h"
#include "offline/db_encryption.h"
#include "offline/local_database.h"
#include "offline/sqlite_connection.h"
#include "sync/offline_first_api.h"

#include <QDir>

namespace brovana::cli {

namespace {

// A second, read-only look at the local database file, keyed like the facade's connection.
std::unique_ptr<SqliteConnection> openReader(ClientContext& client) {
    const std::string path = QDir(client.folders().applicationSupport())
                                 .filePath(QString::fromUtf8(LocalDatabase::fileName))
                                 .toStdString();
    auto connection = std::make_unique<SqliteConnection>(path);
    if (client.api().database().encrypted()) {
        const auto key = client.secureStorage().read(DbEncryption::keyEntry);
        if (!key)
            throw std::runtime_error("The local database key is not available.");
        DbEncryption::applyKey(*connection, *key);
    }
    // From here on SQLite refuses statements on this connection that would change the database.
    connection->exec("PRAGMA query_only = ON");
    return connection;
}

// Keeps the SQL type where JSON has one: NULL becomes null and an integer stays a number. Anything
// else is given as text.
Json column(const Statement& row, int index) {
    if (row.isNull(index))
        return nullptr;
    if (row.isInteger(index))
        return row.integer(index);
    return row.text(index);
}

} // namespace

Json outboxRows(ClientContext& client, const std::optional<std::string>& status,
                const std::optional<std::string>& outletId) {
    auto connection = openReader(client);
    // Each numbered parameter is used twice but bound once. A filter that is not given is NULL and
    // lets every row through, so status "pending" without an outlet lists the pending rows of all
    // outlets.
    Statement rows = connection->prepare(
        "SELECT seq, outlet_id, command, data, idempotency_key, recorded_at, local_ref, status, "
        "attempts, last_error, server_ref FROM outbox "
        "WHERE (?1 IS NULL OR status = ?1) AND (?2 IS NULL OR outlet_id = ?2) ORDER BY seq");
    rows.bindOptional(1, status);
    rows.bindOptional(2, outletId);
    Json list = Json::array();
    while (rows.step()) {
        // The seq stays an integer here, which runDismiss relies on to find its row by number.
        list.push_back(Json{
            {"seq", column(rows, 0)},
            {"outlet", column(rows, 1)},
            {"command", column(rows, 2)},
            {"data", Json::parse(rows.text(3), nullptr, false, true)},
            {"idempotencyKey", keyFingerprint(rows.text(4))},
            {"recordedAt", column(rows, 5)},
            {"localRef", column(rows, 6)},
            {"status", column(rows, 7)},
            {"attempts", column(rows, 8)},
            {"lastError", column(rows, 9)},
            {"serverRef", column(rows, 10)},
        });
    }
    return list;
}

Json printJobRows(ClientContext& client) {
    auto connection = openReader(client);
    // The id settles the order of jobs that share a created_at, so repeated listings agree.
    Statement rows = connection->prepare("SELECT id, order_id, outlet_id, created_at, printed_at "
                                         "FROM print_jobs ORDER BY created_at, id");
    Json list = Json::array();
    while (rows.step()) {
        list.push_back(Json{
            {"id", column(rows, 0)},
            {"orderId", column(rows, 1)},
            {"outletId", column(rows, 2)},
            {"createdAt", column(rows, 3)},
            {"printedAt", column(rows, 4)},
        });
    }
    return list;
}

} // namespace brovana::cli
