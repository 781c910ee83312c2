/*
 * Exercises DbEncryption against real SQLite files: getting the database key from secure storage,
 * telling a plain file from an encrypted one, encrypting a plain file in place, and keying a
 * connection. The key tests use in-memory storage and a predictable random source, so a generated
 * key has known bytes. The migration tests write a plain file, call migrate, then reopen the
 * result through their own connection, keying it before the first read. After a failed migration
 * the original must be unchanged, with no helper files left beside it.
 */
#include "offline/db_encryption.h"
#include "offline/sqlite_connection.h"
#include "offline_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

namespace fs = std::filesystem;

// The length is given because the 16-byte SQLite header string ends in a zero byte; built from the
// bare literal, the string would stop at 15.
const std::string signature("SQLite format 3\0", 16);
const std::string noDatabase = "/nonexistent/selvaro_offline.db";

// A plain SQLite file with a table of rows and a schema version, as an older build left it.
void writePlainDatabase(const std::string& path) {
    SqliteConnection plain(path);
    plain.exec("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
               "INSERT INTO meta VALUES ('deviceId', '1A2B'), ('nextLocalOrder', '7');"
               "PRAGMA user_version = 1;");
}

std::string valueOf(SqliteConnection& connection, const std::string& key) {
    Statement row = connection.prepare("SELECT value FROM meta WHERE key = ?1");
    row.bind(1, key);
    return row.step() ? row.text(0) : std::string();
}

TEST(DbEncryption, ObtainKeyKeepsOnlyWellFormedKeys) {
    const std::string valid(testKey);
    // A key is 64 lower-case hex digits. The malformed values break that form with upper-case
    // digits, 63 or 65 characters, a letter that is no hex digit, or nothing at all.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false},
        {valid, true},
        {"00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF", false},
        {valid.substr(1), false},
        {valid + "0", false},
        {valid.substr(0, 63) + "g", false},
        {"", false},
    };
    for (const auto& [stored, kept] : cases) {
        SCOPED_TRACE(stored.value_or("<none>"));
        MemorySecureStorage storage;
        // A new source for each case starts again at byte 0, so a generated key is the 32 bytes 00
        // to 1f written in hex.
        SequenceRandom random;
        if (stored)
            storage.entries[DbEncryption::keyEntry] = *stored;
        const std::string key =
            OfflineFixture::await(DbEncryption(storage, random).obtainKey(noDatabase));
        EXPECT_TRUE(DbEncryption::isWellFormedKey(key));
        if (kept)
            EXPECT_EQ(key, *stored);
        else
            EXPECT_EQ(key, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        EXPECT_EQ(storage.entries[DbEncryption::keyEntry], key);
    }
}

// Without its key an encrypted database cannot be read; a new key would only make way for an
// empty database, so none is made while one exists.
TEST(DbEncryption, NoNewKeyWhileAnEncryptedDatabaseMayNeedTheOldOne) {
    OfflineFixture f;
    f.open();
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>(), std::optional<std::string>("not a key")}) {
        SCOPED_TRACE(stored.value_or("<none>"));
        MemorySecureStorage storage;
        SequenceRandom random;
        if (stored)
            storage.entries[DbEncryption::keyEntry] = *stored;
        EXPECT_THROW(OfflineFixture::await(DbEncryption(storage, random).obtainKey(f.path())),
                     SecureStorageError);
        EXPECT_EQ(storage.entries.contains(DbEncryption::keyEntry), stored.has_value());
        if (stored) {
            EXPECT_EQ(storage.entries[DbEncryption::keyEntry], *stored);
        }
    }
    // A plain database (or none) needs no old key.
    OfflineFixture plain;
    plain.open(std::nullopt);
    MemorySecureStorage storage;
    SequenceRandom random;
    EXPECT_TRUE(DbEncryption::isWellFormedKey(
        OfflineFixture::await(DbEncryption(storage, random).obtainKey(plain.path()))));
}

TEST(DbEncryption, ObtainKeyFailsWhenStorageFails) {
    for (const bool failReads : {true, false}) {
        MemorySecureStorage storage;
        SequenceRandom random;
        storage.failReads = failReads;
        // With writes failing, a new key can be made but not stored; handing it out anyway would
        // encrypt a database with a key that is lost at the next start.
        storage.failWrites = !failReads;
        EXPECT_THROW(OfflineFixture::await(DbEncryption(storage, random).obtainKey(noDatabase)),
                     SecureStorageError);
    }
}

TEST(DbEncryption, PlainHeaderTest) {
    OfflineFixture f;
    const std::string path = f.path();
    // The check needs all 16 bytes: the first 15 are too few, exactly 16 suffice, and a different
    // digit just before the zero byte does not match.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false},
        {signature.substr(0, 15), false},
        {signature, true},
        {signature + "rest of the page", true},
        {"SQLite format 4" + std::string(1, '\0'), false},
        {std::string(32, '\x7f'), false},
    };
    for (const auto& [content, plain] : cases) {
        SCOPED_TRACE(content ? std::to_string(content->size()) + " bytes" : "missing");
        fs::remove(path);
        if (content)
            std::ofstream(path, std::ios::binary) << *content;
        EXPECT_EQ(DbEncryption::isPlain(path), plain);
    }
}

TEST(DbEncryption, MigrateEncryptsAPlainFileInPlace) {
    OfflineFixture f;
    const std::string path = f.path();
    writePlainDatabase(path);

    EXPECT_TRUE(DbEncryption::migrate(path, testKey));

    EXPECT_FALSE(fs::exists(path + ".plain-backup"));
    EXPECT_FALSE(fs::exists(path + ".encrypting"));
    EXPECT_FALSE(DbEncryption::isPlain(path));
    EXPECT_EQ(OfflineFixture::bytesOf(path).find("nextLocalOrder"), std::string::npos);

    SqliteConnection encrypted(path);
    DbEncryption::applyKey(encrypted, testKey);
    EXPECT_EQ(valueOf(encrypted, "deviceId"), "1A2B");
    EXPECT_EQ(valueOf(encrypted, "nextLocalOrder"), "7");
    // user_version sits in the database header, not in a table, so copying tables and rows alone
    // would leave it at 0.
    EXPECT_EQ(encrypted.scalarText("PRAGMA user_version"), "1");
    EXPECT_EQ(encrypted.scalarText("PRAGMA page_size"), "4096");

    // A second run finds nothing plain to migrate.
    EXPECT_FALSE(DbEncryption::migrate(path, testKey));
}

TEST(DbEncryption, EncryptedFileDoesNotOpenWithoutTheKey) {
    OfflineFixture f;
    const std::string path = f.path();
    writePlainDatabase(path);
    ASSERT_TRUE(DbEncryption::migrate(path, testKey));

    // Opening and keying do not fail by themselves; the error comes with the first statement that
    // reads a page.
    SqliteConnection keyless(path);
    EXPECT_THROW(keyless.scalarText("SELECT COUNT(*) FROM meta"), DatabaseError);
    SqliteConnection wrongKey(path);
    // Well formed but wrong, so applyKey accepts it and the read is what fails.
    DbEncryption::applyKey(wrongKey, std::string(64, 'a'));
    EXPECT_THROW(wrongKey.scalarText("SELECT COUNT(*) FROM meta"), DatabaseError);
}

TEST(DbEncryption, FailedMigrationLeavesTheOriginalUntouched) {
    struct Case {
        const char* name;
        bool damaged;
        // Passed to migrate, which hands it the path of the encrypted copy once that is written;
        // empty means no interference.
        std::function<void(const std::string&)> afterExport;
        const char* message;
    };
    const auto corruptCopy = [](const std::string& copy) {
        // Opening for both reading and writing keeps the existing content; bytes 1024 to 3071 are
        // replaced, inside the first 4096-byte page.
        std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(1024);
        file << std::string(2048, 'x');
    };
    // The backup is only a copy: a failure never writes it over the untouched original.
    const auto damageBackupThenFail = [](const std::string& copy) {
        std::ofstream(copy.substr(0, copy.size() - std::string(".encrypting").size()) +
                          ".plain-backup",
                      std::ios::binary | std::ios::trunc)
            << "half a copy";
        throw std::runtime_error("No space left on device.");
    };
    const Case cases[] = {
        {"check fails on a corrupted copy", false, corruptCopy,
         "Encrypted database failed its check."},
        {"export of a damaged plain file", true, {}, nullptr},
        {"disk full after the backup was damaged", false, damageBackupThenFail,
         "No space left on device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfflineFixture f;
        const std::string path = f.path();
        writePlainDatabase(path);
        if (c.damaged) {
            // Starts at byte 100, behind the SQLite file header, so the file still counts as plain
            // and the migration gets under way before it meets the damage.
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(100);
            file << std::string(3000, '\x01');
        }
        // Taken after the damage: the damaged bytes are what must be left in place.
        const std::string before = OfflineFixture::bytesOf(path);

        try {
            DbEncryption::migrate(path, testKey, c.afterExport);
            // Records the failure without throwing, so the catch below does not swallow it.
            ADD_FAILURE() << "expected the migration to fail";
        } catch (const std::exception& failure) {
            if (c.message) {
                EXPECT_STREQ(failure.what(), c.message);
            }
        }
        EXPECT_EQ(OfflineFixture::bytesOf(path), before);
        EXPECT_FALSE(fs::exists(path + ".plain-backup"));
        EXPECT_FALSE(fs::exists(path + ".encrypting"));
    }
}

// A plain file whose last commits are still in its write-ahead log, as a stopped terminal left
// it, keeps them whether the encryption succeeds or is undone.
TEST(DbEncryption, CommitsStillInTheWriteAheadLogSurviveTheMigration) {
    const auto corruptCopy = [](const std::string& copy) {
        std::fstream file(copy, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(1024);
        file << std::string(2048, 'x');
    };
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "undone" : "encrypted");
        OfflineFixture f;
        const std::string path = f.path();
        const std::string stopped = path + ".stopped";
        writePlainDatabase(path);
        {
            SqliteConnection running(path);
            // With automatic checkpoints off, the update stays in the -wal file and the main file
            // still says 7.
            running.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
            running.exec("UPDATE meta SET value = '8' WHERE key = 'nextLocalOrder'");
            // Copied while the connection is open, because closing the last connection checkpoints
            // the log and deletes it. The log must carry the name of the copied database, or
            // SQLite would not find it.
            fs::copy_file(path, stopped);
            fs::copy_file(path + "-wal", stopped + "-wal");
        }

        if (fails)
            EXPECT_THROW(DbEncryption::migrate(stopped, testKey, corruptCopy), std::runtime_error);
        else
            EXPECT_TRUE(DbEncryption::migrate(stopped, testKey));

        // After a failed run the file is still plain and is read without a key.
        SqliteConnection reopened(stopped);
        if (!fails)
            DbEncryption::applyKey(reopened, testKey);
        EXPECT_EQ(valueOf(reopened, "nextLocalOrder"), "8");
    }
}

TEST(DbEncryption, ApplyKeyRefusesAnythingButHexDigits) {
    OfflineFixture f;
    SqliteConnection connection(f.path());
    EXPECT_THROW(DbEncryption::applyKey(connection, std::string(60, 'a') + "'; --"),
                 std::invalid_argument);
}

} // namespace
} // namespace brovana::test
