#include "offline/db_encryption.h"

#include "offline/sqlite_connection.h"
#include "platform/secure_random.h"
#include "platform/secure_storage.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace brovana {

Q_LOGGING_CATEGORY(logEncryption, "brovana.offline.encryption", QtWarningMsg)

namespace {

namespace fs = std::filesystem;

constexpr std::array<char, 16> plainSignature{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                              'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::vector<std::uint8_t> keyBytes(const std::string& key) {
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(key));
    return {bytes.begin(), bytes.end()};
}

// Copies the plain database into a new encrypted file at target under key.
void exportEncrypted(const std::string& source, const std::string& target, const std::string& key) {
    SqliteConnection plain(source);
    const std::string version = plain.scalarText("PRAGMA user_version");
    // A 32-byte blob key is taken as the raw key, the same one "PRAGMA hexkey" gives a
    // connection (a text "x'<hex>'" would be taken as a passphrase here).
    plain.prepare("ATTACH DATABASE ?1 AS encrypted KEY ?2")
        .bind(1, std::string_view(target))
        .bindBlob(2, keyBytes(key))
        .run();
    plain.exec("PRAGMA encrypted.cipher_page_size = " + std::to_string(DbEncryption::pageSize));
    plain.scalarText("SELECT sqlcipher_export('encrypted')");
    plain.exec("PRAGMA encrypted.user_version = " + std::to_string(std::stoll(version)));
    plain.exec("DETACH DATABASE encrypted");
}

void checkEncrypted(const std::string& path, const std::string& key) {
    try {
        SqliteConnection encrypted(path);
        DbEncryption::applyKey(encrypted, key);
        if (encrypted.scalarText("PRAGMA quick_check") == "ok")
            return;
    } catch (const DatabaseError&) {
    }
    throw std::runtime_error("Encrypted database failed its check.");
}

} // namespace

DbEncryption::DbEncryption(SecureStorage& storage, SecureRandom& random)
    : m_storage(storage)
    , m_random(random) {}

QCoro::Task<std::string> DbEncryption::obtainKey(std::string databasePath) {
    if (const auto stored = m_storage.read(keyEntry); stored && isWellFormedKey(*stored))
        co_return *stored;
    // A new key would not open it: the database would be set aside with its unsynced sales.
    if (isEncrypted(databasePath))
        throw SecureStorageError("The key of the encrypted offline database is missing.");
    const std::string key = m_random.hex(id_sizes::databaseKey);
    m_storage.write(keyEntry, key);
    co_return key;
}

bool DbEncryption::isWellFormedKey(const std::string& key) {
    return key.size() == 64 && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void DbEncryption::applyKey(SqliteConnection& connection, const std::string& key) {
    // The key is checked to be hexadecimal digits only, so it cannot change the statement.
    if (!isWellFormedKey(key))
        throw std::invalid_argument("Malformed database key.");
    connection.exec("PRAGMA hexkey = '" + key + "'");
    connection.exec("PRAGMA cipher_page_size = " + std::to_string(pageSize));
}

void DbEncryption::attach(SqliteConnection& connection, const std::string& path,
                          const std::string& schema, const std::optional<std::string>& key) {
    if (key && !isWellFormedKey(*key))
        throw std::invalid_argument("Malformed database key.");
    // The schema name is ours, never outside input; an empty key attaches a plain file. An
    // existing file is read while it is attached, before its page size could be set on it: the
    // default is ours for that moment.
    const std::string defaultPageSize = connection.scalarText("PRAGMA cipher_default_page_size");
    connection.exec("PRAGMA cipher_default_page_size = " + std::to_string(pageSize));
    try {
        Statement attaching = connection.prepare("ATTACH DATABASE ?1 AS " + schema + " KEY ?2");
        attaching.bind(1, std::string_view(path));
        if (key)
            attaching.bindBlob(2, keyBytes(*key));
        else
            attaching.bind(2, std::string_view());
        attaching.run();
    } catch (const DatabaseError&) {
        connection.exec("PRAGMA cipher_default_page_size = " + defaultPageSize);
        throw;
    }
    connection.exec("PRAGMA cipher_default_page_size = " + defaultPageSize);
}

bool DbEncryption::isPlain(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, plainSignature.size()> head{};
    if (!file.read(head.data(), head.size()))
        return false;
    return head == plainSignature;
}

bool DbEncryption::isEncrypted(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return !error && size >= plainSignature.size() && !isPlain(path);
}

bool DbEncryption::migrate(const std::string& path, const std::string& key,
                           const std::function<void(const std::string&)>& afterExport) {
    if (!isPlain(path))
        return false;
    if (!isWellFormedKey(key))
        throw std::invalid_argument("Malformed database key.");
    const fs::path original(path);
    const fs::path backup(path + ".plain-backup");
    const fs::path encrypted(path + ".encrypting");
    // Commits still in a write-ahead log beside the file (left by a crash) go into the file
    // first, so that the backup holds them too.
    SqliteConnection(path).exec("PRAGMA journal_mode = DELETE");
    fs::copy_file(original, backup, fs::copy_options::overwrite_existing);
    removeQuietly(encrypted);
    try {
        exportEncrypted(path, encrypted.string(), key);
        if (afterExport)
            afterExport(encrypted.string());
        checkEncrypted(encrypted.string(), key);
        if (isPlain(encrypted.string()))
            throw std::runtime_error("Database was not encrypted.");
        fs::rename(encrypted, original);
    } catch (const std::exception& failure) {
        // The original was never written: only the copies go.
        qCWarning(logEncryption) << "database encryption failed:" << failure.what();
        removeQuietly(encrypted);
        removeQuietly(backup);
        throw;
    }
    removeQuietly(backup);
    return true;
}

} // namespace brovana
