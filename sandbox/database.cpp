/*
 * Wraps the SQLite C interface so that failures become DatabaseError and handles are released by
 * destructors. Database owns the connection and prepares Statements, which are bound, stepped and
 * reset for reuse; Transaction brackets several writes. Statements and transactions use the
 * connection and must not outlive their Database.
 */
#include "sandbox/database.h"

namespace brovana::sandbox {

namespace {

// Call it directly after the failing call: SQLite keeps only the latest error of a connection.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

} // namespace

Database::Database(const std::filesystem::path& file) {
    if (sqlite3_open_v2(file.string().c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message. It must be closed
        // here, because the destructor does not run when a constructor throws.
        std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw DatabaseError("Could not open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(m_db, 5000);
    // One connection under one lock: a rollback journal writes bulk inserts once, where a
    // write-ahead log would write them twice. A development server need not wait for the disk
    // on every command: a crash of the server still leaves the file whole (only a power cut
    // could damage it, and --reset starts a new one).
    exec("PRAGMA synchronous=OFF");
}

Database::~Database() {
    sqlite3_close_v2(m_db);
}

void Database::exec(std::string_view sql) {
    char* error = nullptr;
    // The copy supplies the terminating zero that a string_view may lack.
    if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(message);
    }
}

Statement Database::prepare(std::string_view sql) {
    return Statement(m_db, sql);
}

Statement::Statement(sqlite3* db, std::string_view sql)
    : m_db(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
        SQLITE_OK)
        fail(db, "prepare");
}

Statement::~Statement() {
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(other.m_statement) {
    // Leaves one owner; finalizing a null statement does nothing.
    other.m_statement = nullptr;
}

Statement& Statement::bind(int index, std::string_view value) {
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so value may be a
    // temporary.
    if (sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        fail(m_db, "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The message is saved first, since the reset may replace it.
    const std::string message = sqlite3_errmsg(m_db);
    sqlite3_reset(m_statement);
    throw DatabaseError("step: " + message);
}

void Statement::run() {
    while (step()) {
    }
    // Also clears the bindings, so bind every parameter again before the next run.
    reset();
}

void Statement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::string Statement::text(int column) const {
    // Text first, then size: the call may convert the value, and the size must be that of the
    // result. NULL reads as an empty string; isNull tells them apart.
    const auto* data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db)
    : m_db(db) {
    // Takes the write lock at once rather than at the first write. SQLite does not nest BEGIN, so
    // only one Transaction may be open per connection.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const DatabaseError&) {
        }
    }
}

void Transaction::commit() {
    m_db.exec("COMMIT");
    // Set only after COMMIT succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace brovana::sandbox
