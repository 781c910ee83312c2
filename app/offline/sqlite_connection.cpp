/*
 * Ties an SQLCipher handle, its compiled statements and its transactions to C++ scopes, and
 * reports failing calls as DatabaseError. A connection compiles an SQL text on first use and keeps
 * the result until it closes; a Statement merely borrows it and hands it back reset and unbound.
 * Statements and transactions must therefore end before their connection does.
 */
#include "offline/sqlite_connection.h"

#include <sqlcipher/sqlite3.h>

namespace brovana {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
    throw DatabaseError(db ? sqlite3_errmsg(db) : sqlite3_errstr(code), code);
}

} // namespace

DatabaseError::DatabaseError(const std::string& message, int code)
    : std::runtime_error(message)
    , m_code(code) {}

bool DatabaseError::unreadableFile() const {
    return m_code == SQLITE_NOTADB || m_code == SQLITE_CORRUPT;
}

bool DatabaseError::busy() const {
    // Comparing with primary codes is enough because the connection turns extended codes off:
    // SQLITE_BUSY_SNAPSHOT (517) arrives as its low byte, SQLITE_BUSY (5).
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

bool DatabaseError::diskFull() const {
    return m_code == SQLITE_FULL;
}

Statement::Statement(sqlite3* db, sqlite3_stmt* statement)
    : m_db(db)
    , m_statement(statement) {}

// The reset ends an unfinished run, which could otherwise keep its lock, and clearing the bindings
// stops the next user of the cached statement from inheriting old values. The connection owns the
// statement, so it is not finalized here.
Statement::~Statement() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // away before step().
    const int rc = sqlite3_bind_text64(m_statement, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(m_statement, index, value);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindOptional(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

Statement& Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
    const int rc =
        sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

Statement& Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(m_statement, index);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc);
}

void Statement::run() {
    while (step()) {
    }
    sqlite3_reset(m_statement);
}

void Statement::reset() {
    sqlite3_reset(m_statement);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool Statement::isInteger(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_INTEGER;
}

bool Statement::isText(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_TEXT;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const {
    return std::string(textView(column));
}

std::string_view Statement::textView(int column) const {
    // The order matters: sqlite3_column_text may convert the value, and sqlite3_column_bytes then
    // gives the size of the converted text.
    const auto* data = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

SqliteConnection::SqliteConnection(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                       SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // A failed open usually still yields a handle to close, and the destructor does not run after
    // a throwing constructor. The message is copied first because its memory belongs to the
    // handle.
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        throw DatabaseError(message, rc);
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    // sqlite3_close refuses with SQLITE_BUSY while statements remain, so they are finalized first.
    for (auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    sqlite3_close(m_db);
}

void SqliteConnection::exec(const std::string& sql) {
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
}

// Pass values through bind() and not inside the SQL: each distinct text adds a cache entry that
// stays until the connection closes.
Statement SqliteConnection::prepare(const std::string& sql) {
    auto cached = m_statements.find(sql);
    if (cached == m_statements.end()) {
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                          &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(m_db, rc);
        cached = m_statements.emplace(sql, statement).first;
    }
    return Statement(m_db, cached->second);
}

std::string SqliteConnection::scalarText(const std::string& sql) {
    Statement statement = prepare(sql);
    return statement.step() ? statement.text(0) : std::string();
}

void SqliteConnection::checkIntegrity() {
    const std::string verdict = scalarText("PRAGMA quick_check(1)");
    if (verdict != "ok")
        throw DatabaseError("Database damaged: " + verdict, SQLITE_CORRUPT);
}

std::int64_t SqliteConnection::changes() const {
    return sqlite3_changes(m_db);
}

std::int64_t SqliteConnection::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(m_db);
}

Transaction::Transaction(SqliteConnection& connection)
    : m_connection(connection) {
    // IMMEDIATE takes the write lock at once, so the wait for another writer happens here and not
    // halfway through the group.
    m_connection.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Bypasses exec() because a destructor must not throw. The result is ignored, as SQLite may
    // already have rolled back by itself after an error such as a full disk.
    if (!m_done)
        sqlite3_exec(m_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    m_connection.exec("COMMIT");
    // Set only after COMMIT succeeds, so a commit that fails as busy is still rolled back by the
    // destructor.
    m_done = true;
}

} // namespace brovana
