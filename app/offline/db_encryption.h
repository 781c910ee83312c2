#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <string>

namespace brovana {

class SecureRandom;
class SecureStorage;
class SqliteConnection;

// The local database's key and the one-time encryption of a plain database file.
class DbEncryption {
public:
    // Secure storage entry holding the key.
    static constexpr const char* keyEntry = "brovana-offline-db-key";
    // SQLCipher 3 defaults to 1 KiB pages, which makes bulk writes several times slower.
    static constexpr int pageSize = 4096;

    DbEncryption(SecureStorage& storage, SecureRandom& random);

    // The stored key (64 lower-case hexadecimal digits); a missing or malformed one is replaced
    // by a new random key, unless an encrypted database at databasePath may need the old one.
    // Throws SecureStorageError when the storage cannot be used or no key may be made.
    QCoro::Task<std::string> obtainKey(std::string databasePath);

    // True for exactly 64 lower-case hexadecimal digits.
    static bool isWellFormedKey(const std::string& key);
    // Keys a fresh connection; must run before any other statement on it.
    static void applyKey(SqliteConnection& connection, const std::string& key);
    // Attaches the database file at path to connection as schema, opened with key (plain
    // without one).
    static void attach(SqliteConnection& connection, const std::string& path,
                       const std::string& schema, const std::optional<std::string>& key);
    // True when the file exists, has at least 16 bytes and starts with the plain SQLite header.
    static bool isPlain(const std::string& path);
    // True when the file exists, has at least 16 bytes and is not plain: a database only its
    // key opens.
    static bool isEncrypted(const std::string& path);
    // Encrypts a plain file in place: the encrypted copy replaces it only once it checks out.
    // False when the file is not plain, true when it was encrypted. Throws std::runtime_error
    // when it could not be, leaving the file untouched.
    // afterExport, when given, sees the encrypted copy before it is checked (fault injection).
    static bool migrate(const std::string& path, const std::string& key,
                        const std::function<void(const std::string&)>& afterExport = {});

private:
    SecureStorage& m_storage;
    SecureRandom& m_random;
};

} // namespace brovana
