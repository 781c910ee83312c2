#include "offline/database_salvage.h"

#include "offline/db_encryption.h"
#include "offline/sqlite_connection.h"

#include <QLoggingCategory>
#include <algorithm>
#include <vector>

namespace brovana {

namespace {

Q_LOGGING_CATEGORY(logSalvage, "brovana.offline.salvage", QtWarningMsg)

struct SalvagedTable {
    const char* name;
    // Which rows are worth keeping; the workspace's server rows come again with the next pull.
    const char* rows;
};

constexpr SalvagedTable salvagedTables[] = {
    {"meta", "1"},
    {"outbox", "1"},
    {"offline_changes", "1"},
    {"records", "origin = 'local'"},
    {"credentials", "1"},
    {"print_jobs", "printed_at IS NULL"},
};

// The row ids of the wanted rows, as far as the table reads.
std::vector<std::int64_t> readableRowIds(SqliteConnection& db, const SalvagedTable& table) {
    std::vector<std::int64_t> ids;
    try {
        Statement select = db.prepare(std::string("SELECT rowid FROM damaged.") + table.name +
                                      " WHERE " + table.rows);
        while (select.step())
            ids.push_back(select.integer(0));
    } catch (const DatabaseError& error) {
        qCWarning(logSalvage) << "table" << table.name
                              << "read up to a damaged page:" << error.what();
    }
    return ids;
}

std::vector<std::string> columnNames(SqliteConnection& db, const std::string& schema,
                                     const char* table) {
    std::vector<std::string> names;
    Statement columns = db.prepare("PRAGMA " + schema + ".table_info(" + table + ")");
    while (columns.step())
        names.push_back(columns.text(1));
    return names;
}

// The columns both tables have, quoted: a file of an earlier layout lacks the newer ones.
std::string sharedColumns(SqliteConnection& db, const SalvagedTable& table) {
    const std::vector<std::string> damaged = columnNames(db, "damaged", table.name);
    std::string list;
    for (const std::string& name : columnNames(db, "main", table.name)) {
        if (std::find(damaged.begin(), damaged.end(), name) == damaged.end())
            continue;
        if (!list.empty())
            list += ", ";
        list += '"' + name + '"';
    }
    return list;
}

// Copies each readable row on its own, so that a damaged page costs only its rows.
std::int64_t copyRows(SqliteConnection& db, const SalvagedTable& table) {
    std::string columns;
    try {
        columns = sharedColumns(db, table);
    } catch (const DatabaseError& error) {
        qCWarning(logSalvage) << "the columns of" << table.name
                              << "could not be read:" << error.what();
    }
    if (columns.empty())
        return 0;
    const std::string copy = std::string("INSERT OR IGNORE INTO main.") + table.name + " (" +
                             columns + ") SELECT " + columns + " FROM damaged." + table.name +
                             " WHERE rowid = ?1";
    std::int64_t copied = 0;
    for (const std::int64_t id : readableRowIds(db, table)) {
        try {
            db.prepare(copy).bind(1, id).run();
            copied += db.changes();
        } catch (const DatabaseError& error) {
            qCWarning(logSalvage) << "row" << id << "of" << table.name << "lost:" << error.what();
        }
    }
    return copied;
}

} // namespace

std::int64_t salvageDatabase(SqliteConnection& fresh, const std::string& damagedPath,
                             const std::optional<std::string>& key) {
    try {
        DbEncryption::attach(fresh, damagedPath, "damaged", key);
    } catch (const DatabaseError& error) {
        qCWarning(logSalvage) << "nothing could be read from the damaged database:" << error.what();
        return 0;
    }
    // Each row commits on its own: a damaged page can end the transaction it is read in.
    std::int64_t changes = 0;
    for (const SalvagedTable& table : salvagedTables) {
        const std::int64_t copied = copyRows(fresh, table);
        if (std::string_view(table.name) == "outbox")
            changes = copied;
    }
    fresh.exec("DETACH DATABASE damaged");
    return changes;
}

} // namespace brovana
