/*
 * Tests reading, naming, saving and restoring a company backup with a scripted server and
 * temporary folders. The BackupFile tests need no server: they check the size limit, the required
 * shape and the texts derived from a snapshot or a clock. The CompanyBackupTest cases share a
 * server whose answer to GET can be changed, and a send callback that records a change before
 * passing it to the client. Together they hold a restore to one order: confirmation, then fetching
 * and writing a copy of the current data, then sending the snapshot.
 */
#include "api/tovik_api.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "support/task_outcome.h"
#include "workspace/company_backup.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace brovana;
using namespace brovana::test;

namespace {

// The platform member is neither the version nor one of the four lists, so comparing whole
// documents also shows that extra content survives reading, saving and sending.
const Json snapshot = Json::parse(R"({"version": 1, "users": [{"id": "u1"}],
    "outlets": [{"id": "o1"}, {"id": "o2"}], "sessions": [], "attempts": [], "platform": {"x": 1}})");

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its next line.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, which never equals the dumped snapshot.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string failureOf(const QString& path) {
    const auto outcome = outcomeOf(readBackupFile(path));
    EXPECT_FALSE(outcome.value) << path.toStdString();
    // Without an error the text in unexpected is returned, so a failure of another kind shows up
    // in the caller's comparison.
    return outcome.error ? outcome.error->message() : outcome.unexpected;
}

// A company server that answers GET /api/backup with the snapshot (or a refusal) and takes
// restores, and a client of it.
class CompanyBackupTest : public ::testing::Test {
protected:
    CompanyBackupTest() {
        server.setHandler([this](const RecordedRequest& request) {
            if (QUrl(QString::fromUtf8(request.target)).path() != "/api/backup")
                return ScriptedResponse::json(404, {{"error", "Not found."}});
            if (request.method == "POST")
                return ScriptedResponse::json(200, {{"ok", true}});
            // The status is read at each request, so a test can turn later backups into refusals
            // by assigning backupStatus.
            return backupStatus == 200
                       ? ScriptedResponse::json(200, snapshot)
                       : ScriptedResponse::json(backupStatus,
                                                {{"error", "Only a platform administrator can "
                                                           "take backups."}});
        });
        api = std::make_unique<TovikApi>(preferences, secureStorage, clock,
                                         server.origin().toStdString());
        // Connecting adds nothing to the server's request list; the tests that expect exactly two
        // requests, or none, rely on that.
        QCoro::waitFor(api->connectToAppServer());
        send = [this](std::string path, Json body) {
            // The body is copied before the move below takes it, and before the request goes out,
            // so sent also holds changes that the server refuses.
            sent.push_back(body);
            RequestOptions options;
            options.body = std::move(body);
            return api->request(std::move(path), std::move(options));
        };
    }

    int backupRequests(const QByteArray& method) const {
        return static_cast<int>(std::ranges::count_if(
            server.requests(), [&](const RecordedRequest& r) { return r.method == method; }));
    }

    Outcome<RestoreOutcome> restore(const QString& beforeRestore, std::string confirmation) {
        return outcomeOf(restoreCompanyBackup(*api, send, beforeRestore,
                                              std::make_shared<const Json>(snapshot),
                                              std::move(confirmation)));
    }

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    ScriptedHttpServer server;
    std::unique_ptr<TovikApi> api;
    QTemporaryDir dir;
    int backupStatus = 200;
    SendChange send;
    std::vector<Json> sent;
};

} // namespace

TEST(BackupFile, SizeIsLimitedTo50MiBToTheByte) {
    QTemporaryDir dir;
    const QByteArray text = QByteArray::fromStdString(snapshot.dump());
    const QString exact = dir.filePath("exact.json");
    const QString over = dir.filePath("over.json");
    // JSON allows white space after the value, so padding sets the length without changing what is
    // parsed. For a text of n bytes, 52,428,800 - n spaces reach the limit exactly, and one more
    // makes 52,428,801.
    writeFile(exact, text + QByteArray(maxBackupBytes - text.size(), ' '));
    writeFile(over, text + QByteArray(maxBackupBytes - text.size() + 1, ' '));
    // Stops here if the padded file was not written in full or the limit is no longer 50 * 1024 *
    // 1024 bytes.
    ASSERT_EQ(QFileInfo(exact).size(), 52'428'800);

    const auto accepted = outcomeOf(readBackupFile(exact));
    expectNoFailure(accepted);
    EXPECT_EQ(accepted.value.value_or(Json()), snapshot);
    EXPECT_EQ(failureOf(over), "Choose a backup under 50 MB.");
}

TEST(BackupFile, RefusesWhatIsNotACompleteReadableSnapshot) {
    QTemporaryDir dir;
    // The first four rows each break one rule: a wrong version number, a missing list, a version
    // given as text, a list that is an object. An empty message stands for the text about invalid
    // JSON, which contains the path and so is built in the loop.
    const struct {
        const char* name;
        QByteArray content;
        std::string message;
    } cases[] = {
        {"version-2.json",
         R"({"version": 2, "users": [], "outlets": [], "sessions": [], "attempts": []})",
         "Choose a complete server backup."},
        {"no-sessions.json", R"({"version": 1, "users": [], "outlets": [], "attempts": []})",
         "Choose a complete server backup."},
        {"text-version.json",
         R"({"version": "1", "users": [], "outlets": [], "sessions": [], "attempts": []})",
         "Choose a complete server backup."},
        {"sessions-object.json",
         R"({"version": 1, "users": [], "outlets": [], "sessions": {}, "attempts": []})",
         "Choose a complete server backup."},
        // A value that is not an object counts as an empty one.
        {"list.json", R"([{"version": 1}])", "Choose a complete server backup."},
        {"notes.json", "version 1, all outlets", ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        writeFile(path, c.content);
        const std::string expected =
            c.message.empty() ? path.toStdString() + " is not valid JSON." : c.message;
        EXPECT_EQ(failureOf(path), expected) << c.name;
    }

    // A folder exists but cannot be read as a file, while the path after it does not exist at all.
    // Only the start of each message is compared, because the reason after the colon comes from
    // the system.
    const QString folder = dir.filePath("folder.json");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(failureOf(folder).rfind("Could not read " + folder.toStdString() + ": ", 0), 0u)
        << failureOf(folder);
    const QString missing = dir.filePath("missing.json");
    EXPECT_EQ(failureOf(missing).rfind("Could not read " + missing.toStdString() + ": ", 0), 0u)
        << failureOf(missing);
}

TEST(BackupFile, TitleCountsOnlyTheRecordsOfOutletsAndUsers) {
    const Json mixed = Json::parse(R"({"version": 1, "sessions": [], "attempts": [],
        "outlets": [{"id": "o1"}, "o2", 3, null, {"id": "o4"}, []],
        "users": [{"id": "u1"}, "u2", {"id": "u3"}, {"id": "u4"}]})");
    // Only objects count as records. Of the six outlets entries these are o1 and o4, and of the
    // four users entries u1, u3 and u4, hence 2 and 3.
    EXPECT_EQ(restoreTitle(mixed), "Replace 2 outlets and 3 accounts?");
    // Lists that are absent count as zero instead of failing.
    EXPECT_EQ(restoreTitle(Json::object()), "Replace 0 outlets and 0 accounts?");
}

TEST(BackupFile, NamedByKindAndTimeInTheDocumentsFolder) {
    // The number in the name is the fake clock's time in milliseconds, so the expected names hold
    // only while the clock keeps its starting time.
    const FakeClock clock;
    EXPECT_EQ(backupFilePath("/home/a/Documents", BackupFile::Saved, clock),
              QDir::toNativeSeparators("/home/a/Documents/Brovana-backup-1767225600000.json"));
    EXPECT_EQ(
        backupFilePath("/home/a/Documents", BackupFile::BeforeRestore, clock),
        QDir::toNativeSeparators("/home/a/Documents/Brovana-before-restore-1767225600000.json"));
}

TEST_F(CompanyBackupTest, SavesTheServerSnapshotAsCompactJson) {
    const QString path = dir.filePath("Brovana-backup-1.json");
    const SavedBackup saved = valueOf(saveCompanyBackup(*api, path));
    EXPECT_EQ(saved.path, path);
    // The bytes are compared, not the parsed value, so indentation or a line break at the end
    // would fail here.
    EXPECT_EQ(readFile(path), QByteArray::fromStdString(snapshot.dump()));
    EXPECT_EQ(saved.bytes, static_cast<std::int64_t>(snapshot.dump().size()));

    // A refused fetch passes the server's own error text to the caller and must not leave a file
    // behind, not even an empty one.
    backupStatus = 403;
    const QString refused = dir.filePath("Brovana-backup-2.json");
    const auto outcome = outcomeOf(saveCompanyBackup(*api, refused));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), "Only a platform administrator can take backups.");
    EXPECT_FALSE(QFile::exists(refused));
}

TEST_F(CompanyBackupTest, RestoreSavesTheCurrentDataBeforeItSendsTheSnapshot) {
    const QString before = dir.filePath("Brovana-before-restore-1.json");
    const auto outcome = restore(before, "RESTORE");
    expectNoFailure(outcome);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->beforeRestore.path, before);
    EXPECT_EQ(readFile(before), QByteArray::fromStdString(snapshot.dump()));
    EXPECT_EQ(outcome.value->acknowledgement, Json({{"ok", true}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Json({{"confirm", "RESTORE"}, {"snapshot", snapshot}}));
    // The copy was fetched before the restore went out.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[1].method, "POST");
}

TEST_F(CompanyBackupTest, NothingIsSentWithoutTheExactConfirmation) {
    // Case and surrounding spaces count, so the typed text must not be trimmed or folded first.
    // The empty request list shows that the check also comes before the copy is fetched.
    for (const char* typed : {"restore", " RESTORE", "RESTORE ", "", "Restore"}) {
        const auto outcome = restore(dir.filePath("before.json"), typed);
        ASSERT_TRUE(outcome.error) << typed;
        EXPECT_EQ(outcome.error->message(), "Type RESTORE to confirm.");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("before.json")));
}

TEST_F(CompanyBackupTest, NothingIsSentWhenTheCopyCannotBeWritten) {
    // The documents "folder" is a file: the copy cannot be created in it.
    const QString blocked = dir.filePath("documents");
    writeFile(blocked, "not a folder");
    const QString before = QDir(blocked).filePath("Brovana-before-restore-1.json");
    const auto outcome = restore(before, "RESTORE");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message().rfind("Could not write " + before.toStdString() + ": ", 0),
              0u)
        << outcome.error->message();
    // The two checks differ: sent would show a change handed to the callback, the POST count also
    // one that went to the server without it.
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(backupRequests("POST"), 0);

    // Here the copy fails earlier, at the fetch: there is nothing to write, and the restore has to
    // stop just the same.
    backupStatus = 500;
    const auto unreachable = restore(dir.filePath("before.json"), "RESTORE");
    ASSERT_TRUE(unreachable.error);
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("before.json")));
}
