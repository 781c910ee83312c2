#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace brovana {

// An SQLite failure, with the engine's result code.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code);
    int code() const { return m_code; }
    // The file is not a database this key opens, or it is damaged.
    bool unreadableFile() const;
    // Another connection held the file locked for longer than the busy timeout.
    bool busy() const;
    // The disk is full.
    bool diskFull() const;

private:
    int m_code;
};

// One prepared statement in use: bind, step, read columns; reset and unbound when released.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters are numbered from 1.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);
    Statement& bindOptional(int index, const std::optional<std::string>& text);
    Statement& bindBlob(int index, std::span<const std::uint8_t> bytes);
    Statement& bindNull(int index);

    // Advances to the next row; false when there is none.
    bool step();
    // Runs the statement to its end and resets it, keeping the bindings.
    void run();
    // Ends the current run, keeping the bindings, so that the statement can be bound again.
    void reset();

    bool isNull(int column) const;
    bool isInteger(int column) const;
    bool isText(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    // The column's text without a copy; valid until the next step or reset.
    std::string_view textView(int column) const;
    std::optional<std::string> optionalText(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
};

// An SQLite (SQLCipher) connection with a cache of prepared statements keyed by their SQL.
// Not thread-safe: use it from one thread at a time.
class SqliteConnection {
public:
    // How long a statement waits for another connection's lock before it fails as busy.
    static constexpr int busyTimeoutMs = 5000;

    // Opens (creating when missing) the file; throws DatabaseError.
    explicit SqliteConnection(const std::string& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one or more statements without parameters.
    void exec(const std::string& sql);
    // A cached prepared statement; only one use of the same SQL may be active at a time.
    Statement prepare(const std::string& sql);
    // The first column of the first row of sql as text (empty when there is no row).
    std::string scalarText(const std::string& sql);
    // The rowid of the row the last successful INSERT made.
    std::int64_t lastInsertRowid() const;
    // Throws DatabaseError with SQLITE_CORRUPT when a quick check of the file finds damage.
    void checkIntegrity();
    // Rows changed by the last statement.
    std::int64_t changes() const;

    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

// Runs a group of writes as one transaction: committed by commit(), rolled back otherwise.
class Transaction {
public:
    explicit Transaction(SqliteConnection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    SqliteConnection& m_connection;
    bool m_done = false;
};

} // namespace brovana
