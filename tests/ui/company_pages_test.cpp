/*
 * Drives the page controllers and free functions behind the connections, backup, assistant and
 * discovery pages, and finally the assistant page as a visible widget. PagesTest supplies the
 * workspace, the fake platform and the record of requests sent. A test opens a page, queues in
 * robot.plans what will be typed, runs the controller's task to its end, and then compares forms,
 * requests, page data and files. Each entry in plans serves one form and lists its attempts in
 * order, so plans must be queued before the task runs.
 */
#include "core/records.h"
#include "pages/assistant_question.h"
#include "pages/backup_controller.h"
#include "pages/connections_controller.h"
#include "pages/listing_search.h"
#include "pages/prompt_controller.h"
#include "pages_fixture.h"
#include "screenshots.h"
#include "support/task_outcome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace brovana {
namespace {

using test::FormRobot;
using test::PagesTest;

// Writes a form's fields as short text that can be compared in one line: a field with key "model"
// and required true becomes "model*". A missing required member, or one that is not the boolean
// true, adds no star.
std::vector<std::string> fieldKeys(const RecordFormRequest& request) {
    std::vector<std::string> keys;
    for (const Json& field : request.fields)
        keys.push_back(label(atPath(field, "key")) +
                       (atPath(field, "required") == true ? "*" : ""));
    return keys;
}

// Every file under the folder whose bytes hold the text.
QStringList filesHolding(const QString& folder, const QByteArray& text) {
    QStringList found;
    // Hidden files and subfolders are included, so a copy left in a settings or cache file would
    // be found as well.
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

TEST(ConnectionForms, TheKeyIsRequiredOnlyUntilTheConnectionIsConfigured) {
    const Json fresh = Json::object();
    // The key member plays a server answer that carries a key; the checks on initial below show
    // that it is dropped.
    const Json configured = {{"configured", true}, {"provider", "groq"}, {"key", "leaked"}};
    EXPECT_EQ(fieldKeys(connectionForm("ai", fresh)),
              (std::vector<std::string>{"provider*", "model*", "key*"}));
    EXPECT_EQ(fieldKeys(connectionForm("ai", configured)),
              (std::vector<std::string>{"provider*", "model*", "key"}));
    EXPECT_EQ(fieldKeys(connectionForm("gtm", fresh)), (std::vector<std::string>{"key*"}));
    // Only the boolean true counts as configured. The text "yes" does not, so the key stays
    // required.
    EXPECT_EQ(fieldKeys(connectionForm("gtm", {{"configured", "yes"}})),
              (std::vector<std::string>{"key*"}));
    EXPECT_EQ(fieldKeys(connectionForm("gtm", configured)), (std::vector<std::string>{"key"}));

    EXPECT_EQ(connectionForm("ai", fresh).initial,
              Json({{"provider", "gemini"}, {"model", "gemini-flash-lite-latest"}}));
    // The connection overlays the defaults, but a key never comes back into the form.
    EXPECT_EQ(
        connectionForm("ai", configured).initial,
        Json({{"provider", "groq"}, {"model", "gemini-flash-lite-latest"}, {"configured", true}}));
    // Unlike the AI form, this one starts empty even when the connection has members.
    EXPECT_EQ(connectionForm("gtm", configured).initial, Json::object());
    EXPECT_EQ(connectionForm("ai", fresh).title, QStringLiteral("Configure personal AI"));
    EXPECT_EQ(connectionForm("gtm", fresh).title, QStringLiteral("Connect GTM"));
}

TEST_F(PagesTest, ConnectingTheAiProviderKeepsTheKeyNowhere) {
    open("connections");
    FormRobot robot;
    ConnectionsController controller(*workspace, robot.opener());
    const std::string key = "sk-live-4f9a2c77e1";
    // A refused key keeps the form open; the second attempt goes through.
    robot.plans.push_back({{{"key", "wrong"}}, {{"provider", "groq"}, {"key", key}}});
    test::run(controller.verify("ai"));

    // Both attempts happen in one form: one opened form, one error and two POSTs.
    ASSERT_EQ(robot.opened.size(), 1u);
    EXPECT_EQ(robot.errors, (std::vector<std::string>{"The provider refused this key."}));
    const auto saves = requestsFor("/api/integrations", "POST");
    ASSERT_EQ(saves.size(), 2u);
    // The form started from the defaults overlaid with the connection's members.
    EXPECT_EQ(saves[1].json(), Json({{"action", "ai.save"},
                                     {"provider", "groq"},
                                     {"model", "gemini-flash-lite-latest"},
                                     {"configured", false},
                                     {"key", key}}));
    // The answer is the page's data now.
    EXPECT_TRUE(isConfigured(connectionOf(workspace->pageData(), "ai")));
    // The answer replaces the page data, so its whole text is searched for the key, and after it
    // every file under the temporary root.
    EXPECT_EQ(workspace->pageData().dump().find(key), std::string::npos);
    EXPECT_TRUE(filesHolding(terminal.folders.root(), QByteArray::fromStdString(key)).isEmpty());

    // Configured: the key may be left empty, and the next form does not hold the typed one.
    robot.plans.push_back({{{"model", "llama-3"}}});
    test::run(controller.verify("ai"));
    ASSERT_EQ(robot.opened.size(), 2u);
    EXPECT_EQ(robot.opened[1].initial.dump().find(key), std::string::npos);
    // The member must be absent, not sent as empty text, when the key field is left alone.
    EXPECT_FALSE(requestsFor("/api/integrations", "POST").back().json().contains("key"));

    // An empty object confirms a form without typing anything into it. This is the third form of
    // the test, hence index 2 below.
    robot.plans.push_back({Json::object()});
    test::run(controller.disconnect("ai"));
    EXPECT_EQ(robot.opened[2].title, QStringLiteral("Disconnect connection?"));
    EXPECT_EQ(robot.opened[2].submitLabel, QStringLiteral("Disconnect"));
    EXPECT_EQ(requestsFor("/api/integrations", "POST").back().json(),
              Json({{"action", "ai.disconnect"}}));
    EXPECT_FALSE(isConfigured(connectionOf(workspace->pageData(), "ai")));
}

TEST_F(PagesTest, ChoosingTheLinkedInAccount) {
    // Set before open(), so that the page starts with GTM already configured.
    connections["gtm"] = {{"configured", true}};
    open("connections");
    FormRobot robot;
    ConnectionsController controller(*workspace, robot.opener());
    robot.plans.push_back({{{"accountSid", "li-1"}}});
    test::run(controller.chooseAccount());
    ASSERT_EQ(robot.opened.size(), 1u);
    EXPECT_EQ(robot.opened[0].title, QStringLiteral("Choose LinkedIn account"));
    EXPECT_EQ(atPath(robot.opened[0].fields[0], "options"),
              Json::parse(R"([{"id": "li-1", "name": "Brovana"}])"));
    // Choosing from the list sends the option's id, not its name.
    EXPECT_EQ(requestsFor("/api/integrations", "POST").back().json(),
              Json({{"action", "gtm.select"}, {"accountSid", "li-1"}}));
    EXPECT_EQ(atPath(workspace->pageData(), "gtm.accountSid"), "li-1");
}

// The restore, as the page runs it: choose the file, review, type the confirmation.
class BackupFlow : public PagesTest {
protected:
    // The base set-up has to come first, since open() and the folders used below depend on it. The
    // backup lies in the root and not in the documents folder, so documents() does not count it.
    // The local QFile closes when this function ends, which puts the bytes on disk before a test
    // reads them. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        PagesTest::SetUp();
        open("backup");
        file = QDir(terminal.folders.root()).filePath("company.json");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(snapshot().dump()));
    }

    // Returns bare file names, so a caller that needs a path must join them with the folder again.
    QStringList documents(const QString& pattern) const {
        return QDir(terminal.folders.documents()).entryList({pattern}, QDir::Files);
    }

    QString file;
    FormRobot robot;
};

TEST_F(BackupFlow, SavingABackupWritesTheSnapshotToTheDocumentsFolder) {
    BackupController controller(*workspace, robot.opener());
    QSignalSpy saved(&controller, &BackupController::backupSaved);
    test::run(controller.saveBackup());
    ASSERT_EQ(saved.size(), 1);
    const QString path = saved[0][0].toString();
    // The number is the fake clock's start in epoch milliseconds, so the name can be known in
    // advance.
    EXPECT_EQ(path, QDir::toNativeSeparators(terminal.folders.documents() +
                                             "/Brovana-backup-1767225600000.json"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a change in formatting would fail as well as a change in content.
    EXPECT_EQ(written.readAll(), QByteArray::fromStdString(snapshot().dump()));
    EXPECT_FALSE(workspace->busy());

    backupStatus = 503;
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    // Moves the time in the name from 1767225600000 to 1767225601000. A file written by the
    // failing second attempt would then stand beside the first and be counted below, instead of
    // replacing it unnoticed.
    terminal.clock.advance(std::chrono::seconds(1));
    test::run(controller.saveBackup());
    // The spy keeps counting across both runs, so 1 means that the second one did not signal a
    // save.
    EXPECT_EQ(saved.size(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Backups are paused."));
    EXPECT_EQ(documents("Brovana-backup-*").size(), 1);
}

TEST_F(BackupFlow, RestoreAsksForTheExactConfirmationAndSavesACopyFirst) {
    BackupController controller(*workspace, robot.opener());
    QSignalSpy restored(&controller, &BackupController::restored);
    // The first plan answers the file form, the second the confirmation form, with one refused and
    // one accepted attempt.
    robot.plans.push_back({{{"path", file.toStdString()}}});
    robot.plans.push_back({{{"confirm", "restore"}}, {{"confirm", "RESTORE"}}});
    test::run(controller.restore());

    ASSERT_EQ(robot.opened.size(), 2u);
    EXPECT_EQ(robot.opened[0].title, QStringLiteral("Select backup"));
    EXPECT_EQ(robot.opened[0].submitLabel, QStringLiteral("Review"));
    // Two account records: the text entry among the users is not counted.
    EXPECT_EQ(robot.opened[1].title, QStringLiteral("Replace 1 outlets and 2 accounts?"));
    EXPECT_EQ(robot.opened[1].submitLabel, QStringLiteral("Save current backup & restore"));
    // Lower case is refused and the form stays open for the next attempt.
    EXPECT_EQ(robot.errors, (std::vector<std::string>{"Type RESTORE to confirm."}));

    const QStringList copies = documents("Brovana-before-restore-*.json");
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(restored.size(), 1);
    // The signal carries the path of the copy made before the restore, not that of the chosen
    // file.
    EXPECT_EQ(restored[0][0].toString(),
              QDir::toNativeSeparators(QDir(terminal.folders.documents()).filePath(copies[0])));
    const auto restores = requestsFor("/api/backup", "POST");
    // One POST for two attempts: the lower-case one was refused before anything was sent.
    ASSERT_EQ(restores.size(), 1u);
    EXPECT_EQ(restores[0].json(), Json({{"confirm", "RESTORE"}, {"snapshot", snapshot()}}));
    EXPECT_FALSE(workspace->busy());
}

TEST_F(BackupFlow, ABadFileIsANoticeAndOpensNoConfirmation) {
    BackupController controller(*workspace, robot.opener());
    QSignalSpy notices(workspace.get(), &NativeWorkspace::noticeRequested);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(R"({"version": 2, "users": [], "outlets": [], "sessions": [], "attempts": []})");
    // Closed by hand because out is still in scope while restore() reads the file, and buffered
    // bytes might not be written yet.
    out.close();
    robot.plans.push_back({{{"path", file.toStdString()}}});
    test::run(controller.restore());
    // Only the file form was opened; the second one, which asks for RESTORE, did not follow.
    EXPECT_EQ(robot.opened.size(), 1u);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Choose a complete server backup."));
    // The file is rejected before the current backup is fetched for the copy.
    EXPECT_TRUE(requestsFor("/api/backup", "GET").empty());
    EXPECT_FALSE(workspace->busy());
}

TEST_F(BackupFlow, ACopyThatCannotBeWrittenSendsNothing) {
    BackupController controller(*workspace, robot.opener());
    // The documents folder became a file: no copy can be written into it.
    ASSERT_TRUE(QDir(terminal.folders.documents()).removeRecursively());
    QFile blocker(terminal.folders.documents());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    robot.plans.push_back({{{"path", file.toStdString()}}});
    robot.plans.push_back({{{"confirm", "RESTORE"}}});
    test::run(controller.restore());
    // The copy is written in the confirmation form's save step, so its failure appears as an error
    // in that form and not as a notice.
    ASSERT_EQ(robot.errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the message may vary.
    EXPECT_EQ(robot.errors[0].rfind("Could not write ", 0), 0u) << robot.errors[0];
    EXPECT_TRUE(requestsFor("/api/backup", "POST").empty());
}

TEST(PromptPanelState, BlankTextRunsNothingAndFailuresBecomeTheAnswer) {
    int runs = 0;
    // This lambda is not a coroutine itself, so for "fail" it throws during the call, before there
    // is a task to await. submit() has to turn that into the answer too.
    PromptController prompt([&runs](QString text) -> QCoro::Task<QString> {
        ++runs;
        if (text == "fail")
            throw ApiException("The assistant is not available.");
        // The inner coroutine takes the text as a parameter, which is kept in its frame; a capture
        // would be lost with the temporary lambda.
        return [](QString answer) -> QCoro::Task<QString> { co_return answer; }("Re: " + text);
    });
    test::run(prompt.submit(QStringLiteral("   \n\t ")));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(prompt.answer().isEmpty());
    test::run(prompt.submit(QStringLiteral("  sales today?\n")));
    // The text is trimmed before it is passed on: the spaces in front and the line break are gone
    // from the reply.
    EXPECT_EQ(prompt.answer(), QStringLiteral("Re: sales today?"));
    test::run(prompt.submit(QStringLiteral("fail")));
    EXPECT_EQ(prompt.answer(), QStringLiteral("The assistant is not available."));
    EXPECT_FALSE(prompt.working());
    // Two runs, for the sales question and for "fail"; the blank text added none.
    EXPECT_EQ(runs, 2);
}

TEST(AssistantQuestion, SummarySalesIncludeEveryOrder) {
    const Json body = assistantRequest(PagesTest::outletData(), "How are we doing?");
    EXPECT_EQ(body["question"], "How are we doing?");
    EXPECT_EQ(body["summary"]["orders"], 5);
    // Cancelled and voided orders count here, unlike on the dashboard.
    EXPECT_DOUBLE_EQ(body["summary"]["sales"].get<double>(), 1490.5);
    std::vector<std::string> low;
    for (const Json& item : body["summary"]["lowStock"])
        low.push_back(label(item["name"]));
    EXPECT_EQ(low, (std::vector<std::string>{"Rice", "Salt", "Dal"}));
    // Data without any members still gives a full summary with zeros and an empty list, so no
    // member is missing from the request.
    EXPECT_EQ(assistantRequest(Json::object(), "?")["summary"],
              Json({{"orders", 0}, {"sales", 0.0}, {"lowStock", Json::array()}}));
}

TEST_F(PagesTest, TheAssistantAsksForTheCurrentOutlet) {
    open("assistant");
    const QString answer = test::valueOf(askAssistant(workspace.get(), QStringLiteral("Stock?")));
    EXPECT_EQ(answer, QStringLiteral("Sales look steady; reorder Rice, Salt and Dal."));
    const auto asked = requestsFor("/api/gemini/assistant", "POST");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].header("X-Outlet-Id"), "o1");
    // Building the expected body from the fixture's db ties the request to the outlet's whole
    // data, not just to the question.
    EXPECT_EQ(asked[0].json(), assistantRequest(db, "Stock?"));
}

TEST(ListingSearch, LeadsComeBeforeRestaurants) {
    // When leads is a list, restaurants are left out entirely rather than appended, and entries
    // that are not objects, like "x", are dropped.
    EXPECT_EQ(listingsOf(Json::parse(R"({"leads": [{"id": 1}, "x"], "restaurants": [{"id": 2}]})")),
              Json::parse(R"([{"id": 1}])"));
    EXPECT_EQ(listingsOf(Json::parse(R"({"restaurants": [{"id": 2}]})")),
              Json::parse(R"([{"id": 2}])"));
    // A null leads member counts as absent, so the restaurants are used.
    EXPECT_EQ(listingsOf(Json::parse(R"({"leads": null, "restaurants": [{"id": 2}]})")),
              Json::parse(R"([{"id": 2}])"));
    // With neither list, the result is an empty array and not null.
    EXPECT_EQ(listingsOf(Json::parse(R"({"count": 3})")), Json::array());
}

TEST_F(PagesTest, DiscoverySearchBecomesThePageData) {
    open("platform/discovery");
    // The starting state is checked first, so that the two restaurants below can only come from
    // the search.
    EXPECT_EQ(workspace->pageData(), Json({{"restaurants", Json::array()}}));
    const QString answer =
        test::valueOf(searchListings(workspace.get(), QStringLiteral("Bengaluru")));
    EXPECT_EQ(answer, QStringLiteral("2 listings found."));
    EXPECT_EQ(workspace->pageData()["restaurants"].size(), 2u);
    const auto searches = requestsFor("/api/platform/maps", "POST");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].json(), Json({{"action", "search"}, {"query", "Bengaluru"}}));
    // The search belongs to the platform and not to an outlet, so it must go out without the
    // header that the assistant's request carries.
    EXPECT_FALSE(searches[0].hasHeader("X-Outlet-Id"));
}

} // namespace
} // namespace brovana

namespace brovana {
namespace {

TEST_F(PagesTest, TheAssistantPageShowsTheAnswerUnderTheQuestion) {
    open("assistant");
    WorkspaceView& screen = showView({1280, 800});
    auto* input = screen.findChild<QPlainTextEdit*>(QStringLiteral("prompt-input"));
    auto* submit = screen.findChild<QPushButton*>(QStringLiteral("prompt-submit"));
    auto* answer = screen.findChild<QLabel*>(QStringLiteral("prompt-answer"));
    // A missing widget ends the test here, before a null pointer is used.
    ASSERT_TRUE(input && submit && answer);
    EXPECT_EQ(input->accessibleName(), QStringLiteral("Question"));
    EXPECT_FALSE(answer->isVisible());
    // The height of the empty input, which the typed lines are compared with.
    const int twoLines = input->height();
    QTest::keyClicks(input, QStringLiteral("One"));
    // Return alone must add a line and not submit. With "One" this makes six lines.
    for (const char* line : {"Two", "Three", "Four", "Five", "Six"}) {
        QTest::keyClick(input, Qt::Key_Return);
        QTest::keyClicks(input, QString::fromLatin1(line));
    }
    EXPECT_GT(input->height(), twoLines);
    const int fiveLines = input->height();
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClicks(input, QStringLiteral("Seven"));
    // A seventh line leaves the height as it was after six, which shows that growth has a limit.
    EXPECT_EQ(input->height(), fiveLines);
    // Ctrl+Enter asks as the button does.
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    // The key press only starts the request; the answer arrives through the event loop, so the
    // test has to wait for the label to appear.
    ASSERT_TRUE(test::eventually([&] { return answer->isVisible(); }));
    EXPECT_EQ(answer->text(), QStringLiteral("Sales look steady; reorder Rice, Salt and Dal."));
    EXPECT_EQ(submit->text(), QStringLiteral("Ask assistant"));
    test::saveScreenshot(&screen, QStringLiteral("assistant-answer"));
}

} // namespace
} // namespace brovana
