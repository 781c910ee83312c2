#include "offline/db_encryption.h"
#include "offline/print_queue.h"
#include "offline/sqlite_connection.h"
#include "sync/offline_mutation_queue.h"
#include "sync_fixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <set>
#include <sys/mount.h>
#include <unistd.h>

namespace brovana::test {
namespace {

// A terminal that sold offline, was closed, and finds something damaged when it starts again.
class DamagedTerminal : public FacadeTest {
public:
    using FacadeTest::api;
    using FacadeTest::draft;
    using FacadeTest::folders;
    using FacadeTest::outbox;
    using FacadeTest::restaurant;
    using FacadeTest::secureStorage;
    using FacadeTest::send;
    using FacadeTest::tickets;

    void TestBody() override {}

    // Two offline sales waiting to be sent, each with its kitchen ticket.
    void sellOfflineAndClose() {
        pull("o1");
        restaurant.setReachable(false);
        for (const char* key : {"sale-1", "sale-2"}) {
            const auto sold = send("order.create", {{"draft", draft()}}, "o1", key);
            ASSERT_TRUE(sold.value) << failureOf(sold);
        }
        ASSERT_EQ(outbox().size(), 2u);
        api->close();
        api.reset();
    }

    Outcome<std::unique_ptr<OfflineFirstApi>> startAgain() {
        return outcomeOf(OfflineFirstApi::open(services()));
    }

    QString support(const QString& name = QString()) const {
        return QDir(folders.applicationSupport()).filePath(name);
    }
    QString databasePath() const { return support(LocalDatabase::fileName); }
    QStringList besideDatabase(const char* suffix) const {
        return QDir(support()).entryList({QString::fromUtf8(LocalDatabase::fileName) + suffix},
                                         QDir::Files);
    }

    // Sends what is waiting and answers the idempotency keys the server received, in order.
    std::vector<std::string> syncAndListSentKeys() {
        restaurant.setReachable(true);
        run(api->sync().syncNow("o1"));
        std::vector<std::string> keys;
        for (const auto& command : restaurant.commands)
            keys.push_back(command.idempotencyKey);
        return keys;
    }

    std::string noticesText() const {
        std::string all;
        for (const std::string& notice : api->startupNotices())
            all += notice + "\n";
        return all;
    }
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray noise(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The 4 KiB page of the encrypted file that holds the root of table.
qsizetype rootPageOffset(const QString& path, const std::string& key, const std::string& table) {
    SqliteConnection connection(path.toStdString());
    DbEncryption::applyKey(connection, key);
    const std::string page =
        connection.scalarText("SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'");
    return (std::stoll(page) - 1) * DbEncryption::pageSize;
}

void damageRecordsRoot(DamagedTerminal& t) {
    const std::string key = t.secureStorage.entries.at(DbEncryption::keyEntry);
    QByteArray bytes = readAll(t.databasePath());
    const qsizetype at = rootPageOffset(t.databasePath(), key, "records");
    bytes.replace(at, DbEncryption::pageSize, noise(DbEncryption::pageSize));
    writeAll(t.databasePath(), bytes);
}

// Gives the database the outbox and print jobs of version 2, which lacked their newest columns.
void useEarlierOutboxLayout(DamagedTerminal& t) {
    SqliteConnection connection(t.databasePath().toStdString());
    DbEncryption::applyKey(connection, t.secureStorage.entries.at(DbEncryption::keyEntry));
    const char* columns = "seq, outlet_id, command, data, idempotency_key, recorded_at, local_ref, "
                          "status, attempts, last_error, server_ref, created_at, pushed_at";
    connection.exec(std::string("BEGIN; CREATE TABLE earlier (seq INTEGER PRIMARY KEY "
                                "AUTOINCREMENT, outlet_id TEXT NOT NULL, command TEXT NOT NULL, "
                                "data TEXT NOT NULL, idempotency_key TEXT NOT NULL UNIQUE, "
                                "recorded_at TEXT NOT NULL, local_ref TEXT, status TEXT NOT NULL "
                                "DEFAULT 'pending', attempts INTEGER NOT NULL DEFAULT 0, "
                                "last_error TEXT, server_ref TEXT, created_at TEXT NOT NULL, "
                                "pushed_at TEXT); INSERT INTO earlier (") +
                    columns + ") SELECT " + columns +
                    " FROM outbox; DROP TABLE outbox; ALTER TABLE earlier RENAME TO outbox; "
                    "CREATE INDEX outbox_status ON outbox (outlet_id, status, seq); "
                    "CREATE TABLE earlier_jobs (id TEXT PRIMARY KEY, outlet_id TEXT NOT NULL, "
                    "kind TEXT NOT NULL, order_id TEXT NOT NULL, body TEXT NOT NULL, "
                    "created_at TEXT NOT NULL, printed_at TEXT); INSERT INTO earlier_jobs "
                    "SELECT id, outlet_id, kind, order_id, body, created_at, printed_at FROM "
                    "print_jobs; DROP TABLE print_jobs; "
                    "ALTER TABLE earlier_jobs RENAME TO print_jobs; "
                    "DROP INDEX records_position; PRAGMA user_version = 2; COMMIT;");
}

// The local database is damaged in several ways. Each time the terminal starts, says what
// happened, keeps the damaged file aside unchanged, carries over every sale it can still read,
// and sends no change twice.
TEST(DamagedStartup, DamagedDatabaseIsSetAsideAndWhatStillReadsIsKept) {
    struct Case {
        const char* name;
        std::function<void(DamagedTerminal&)> damage;
        // Sales still sent after the start: all of them, or none when nothing could be read.
        std::size_t salesKept;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"overwritten with noise",
         [](DamagedTerminal& t) {
             writeAll(t.databasePath(), noise(readAll(t.databasePath()).size()));
         },
         0, "No changes could be recovered"},
        {"cut short after its first page",
         [](DamagedTerminal& t) {
             ASSERT_TRUE(QFile::resize(t.databasePath(), DbEncryption::pageSize));
         },
         0, "No changes could be recovered"},
        {"a damaged page of the workspace records", damageRecordsRoot, 2,
         "2 changes were recovered"},
        {"a damaged page, in a file of an earlier version",
         [](DamagedTerminal& t) {
             useEarlierOutboxLayout(t);
             damageRecordsRoot(t);
         },
         2, "2 changes were recovered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedTerminal t;
        t.sellOfflineAndClose();
        c.damage(t);
        const QByteArray damaged = readAll(t.databasePath());

        auto started = t.startAgain();
        ASSERT_TRUE(started.value) << failureOf(started);
        t.api = std::move(*started.value);
        EXPECT_NE(t.noticesText().find("The offline database was damaged"), std::string::npos)
            << t.noticesText();
        EXPECT_NE(t.noticesText().find(c.notice), std::string::npos) << t.noticesText();
        const QStringList aside = t.besideDatabase(".unreadable-*");
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_EQ(readAll(t.support(aside[0])), damaged);

        const std::vector<std::string> sent = t.syncAndListSentKeys();
        EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()).size(), sent.size());
        EXPECT_EQ(sent.size(), c.salesKept);
        EXPECT_TRUE(t.outbox().empty());
    }
}

// Sales waiting in a database of the earlier version are sent as they were taken, with the time
// they were taken; the upgraded file takes new sales as before.
TEST(EarlierDatabase, WaitingSalesAreSentAsTakenAfterTheUpgrade) {
    DamagedTerminal t;
    t.sellOfflineAndClose();
    useEarlierOutboxLayout(t);

    auto started = t.startAgain();
    ASSERT_TRUE(started.value) << failureOf(started);
    t.api = std::move(*started.value);
    EXPECT_TRUE(t.api->startupNotices().empty()) << t.noticesText();
    EXPECT_TRUE(t.besideDatabase(".unreadable-*").empty());
    const auto sale = t.send("order.create", {{"draft", t.draft()}}, "o1", "sale-3");
    ASSERT_TRUE(sale.value) << failureOf(sale);

    EXPECT_EQ(t.syncAndListSentKeys(), (std::vector<std::string>{"sale-1", "sale-2", "sale-3"}));
    for (const auto& command : t.restaurant.commands) {
        EXPECT_TRUE(command.data.contains("recordedAt")) << command.data.dump();
        EXPECT_EQ(command.data["offlineEstimate"], true) << command.data.dump();
    }
    EXPECT_TRUE(t.outbox().empty());
}

// The key of the encrypted database is gone from the secure storage, or the storage cannot be
// read at all: the database is set aside, never deleted or overwritten, and the terminal
// starts on an empty one.
TEST(DamagedStartup, DatabaseWithoutItsKeyIsSetAsideAndTheTerminalStarts) {
    struct Case {
        const char* name;
        std::function<void(MemorySecureStorage&)> loseKey;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"key removed", [](MemorySecureStorage& s) { s.entries.clear(); }, "key"},
        {"key malformed",
         [](MemorySecureStorage& s) { s.entries[DbEncryption::keyEntry] = "not a key"; }, "key"},
        {"storage unreadable",
         [](MemorySecureStorage& s) {
             s.failReads = true;
             s.failWrites = true;
         },
         "Secure storage could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DamagedTerminal t;
        t.sellOfflineAndClose();
        const QByteArray before = readAll(t.databasePath());
        c.loseKey(t.secureStorage);

        auto started = t.startAgain();
        ASSERT_TRUE(started.value) << failureOf(started);
        t.api = std::move(*started.value);
        EXPECT_NE(t.noticesText().find("could not be opened without its key"), std::string::npos)
            << t.noticesText();
        EXPECT_NE(t.noticesText().find(c.notice), std::string::npos) << t.noticesText();
        const QStringList aside = t.besideDatabase(".unreadable-*");
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_EQ(readAll(t.support(aside[0])), before);
        EXPECT_TRUE(t.outbox().empty());
        EXPECT_TRUE(t.syncAndListSentKeys().empty());
        t.api->close();
        t.api.reset();

        // Once the storage works again, the next start makes a key for the new database and
        // has nothing more to report.
        t.secureStorage.failReads = false;
        t.secureStorage.failWrites = false;
        auto again = t.startAgain();
        ASSERT_TRUE(again.value) << failureOf(again);
        EXPECT_TRUE((*again.value)->startupNotices().empty());
        EXPECT_TRUE((*again.value)->database().encrypted());
        EXPECT_EQ(t.besideDatabase(".unreadable-*").size(), 1);
        (*again.value)->close();
    }
}

// The file of changes whose answer is not known yet is damaged: it is set aside, a new one
// takes its place, and the sales in the local database are sent once each.
TEST(DamagedStartup, DamagedPendingChangeFileIsSetAside) {
    DamagedTerminal t;
    t.sellOfflineAndClose();
    const QString pending = t.support(pendingMutationFileName);
    writeAll(pending, noise(8192));

    auto started = t.startAgain();
    ASSERT_TRUE(started.value) << failureOf(started);
    t.api = std::move(*started.value);
    EXPECT_NE(t.noticesText().find("The record of changes waiting for the server's answer was "
                                   "damaged"),
              std::string::npos)
        << t.noticesText();
    const QStringList aside =
        QDir(t.support())
            .entryList({QString::fromUtf8(pendingMutationFileName) + ".unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(t.support(aside[0])).size(), 8192);
    EXPECT_TRUE(t.api->mutationQueue().available());
    EXPECT_NO_THROW(t.api->mutationQueue().acquireKey("sig", "/api/restaurant", Json::object(),
                                                      "o1", std::nullopt));
    EXPECT_EQ(t.syncAndListSentKeys(), (std::vector<std::string>{"sale-1", "sale-2"}));
}

// Kitchen tickets cannot be written: the terminal starts and says so, an offline sale is still
// taken, and its ticket waits in the database until the folder can be written.
TEST(DamagedStartup, UnwritableTicketFolderKeepsTicketsWaiting) {
    DamagedTerminal t;
    t.sellOfflineAndClose();
    const QString documents = t.folders.documents();
    ASSERT_TRUE(QDir(documents).removeRecursively());
    writeAll(documents, "a file where the documents folder was");

    auto started = t.startAgain();
    ASSERT_TRUE(started.value) << failureOf(started);
    t.api = std::move(*started.value);
    EXPECT_NE(t.noticesText().find("Kitchen tickets cannot be saved in"), std::string::npos)
        << t.noticesText();
    const auto sold = t.send("order.create", {{"draft", t.draft()}}, "o1", "sale-3");
    ASSERT_TRUE(sold.value) << failureOf(sold);
    const auto waiting = valueOf(t.api->database().unprintedJobs());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(t.tickets().isEmpty());

    ASSERT_TRUE(QFile::remove(documents));
    run(t.api->printing().flush());
    EXPECT_TRUE(valueOf(t.api->database().unprintedJobs()).empty());
    const QStringList written = t.tickets();
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].contains(QString::fromStdString(waiting[0].orderId)))
        << written[0].toStdString();
}

// A tmpfs of fixed size mounted over a folder, holding a copy of what the folder held; root only.
class SmallDisk {
public:
    SmallDisk(const QString& folder, std::size_t bytes)
        : m_folder(folder) {
        QTemporaryDir saved;
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::rename(QDir(folder).filePath(name), QDir(saved.path()).filePath(name));
        const std::string options = "size=" + std::to_string(bytes);
        m_mounted = ::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, options.c_str()) == 0;
        for (const QString& name : QDir(saved.path()).entryList(QDir::Files))
            QFile::copy(QDir(saved.path()).filePath(name), QDir(folder).filePath(name));
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.toUtf8().constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Takes every free byte.
    void fill() {
        QFile filler(QDir(m_folder).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void freeUp() { QFile::remove(QDir(m_folder).filePath(QStringLiteral("filler"))); }

private:
    QString m_folder;
    bool m_mounted = false;
};

// The disk holding the database is full: the start fails with plain words and "Try again", or
// goes on without writing; the database is neither set aside nor changed, and once there is room
// again its sales are sent once each.
TEST(DamagedStartup, FullDiskKeepsTheDatabaseAsItIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    DamagedTerminal t;
    t.sellOfflineAndClose();
    SmallDisk disk(t.support(), 4 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    disk.fill();
    const QByteArray before = readAll(t.databasePath());
    ASSERT_FALSE(before.isEmpty());

    auto started = t.startAgain();
    if (started.error) {
        EXPECT_NE(started.error->message().find("The disk is full"), std::string::npos)
            << started.error->message();
    } else {
        t.api = std::move(*started.value);
        const auto sold = t.send("order.create", {{"draft", t.draft()}}, "o1", "sale-3");
        ASSERT_TRUE(sold.error) << "a sale was answered on a full disk";
        EXPECT_NE(sold.error->message().find("could not be read or written"), std::string::npos)
            << sold.error->message();
        t.api->close();
        t.api.reset();
    }
    EXPECT_TRUE(t.besideDatabase(".unreadable-*").isEmpty());
    EXPECT_EQ(readAll(t.databasePath()), before);

    disk.freeUp();
    auto again = t.startAgain();
    ASSERT_TRUE(again.value) << failureOf(again);
    t.api = std::move(*again.value);
    EXPECT_TRUE(t.api->startupNotices().empty()) << t.noticesText();
    EXPECT_EQ(t.syncAndListSentKeys(), (std::vector<std::string>{"sale-1", "sale-2"}));
    t.api->close();
    t.api.reset();
}

} // namespace
} // namespace brovana::test
