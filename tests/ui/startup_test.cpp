/*
 * Runs the application widget from its splash to either the failure screen or the home screen,
 * with the start-up made to fail in a controlled way. Each test hands TovikApp a factory that
 * produces the service object asynchronously, and the app calls that factory again when "Try
 * again" is pressed. The tests follow progress by the object name of the page on top of the app's
 * stack. What the factory uses is declared before the app, so it is destroyed after it.
 */
#include "offline/db_encryption.h"
#include "offline/local_database.h"
#include "offline/sqlite_connection.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "shell/app_services.h"
#include "shell/sign_in_controller.h"
#include "shell/tovik_app.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace brovana {
namespace {

using test::eventually;

// The start-up of the terminal's service object, as the application root runs it.
QCoro::Task<std::unique_ptr<OfflineFirstApi>> openFacade(test::Terminal& terminal) {
    // The services come from the terminal the caller owns, which must stay alive as long as the
    // opened object.
    return OfflineFirstApi::open(OfflineServices{terminal.preferences, terminal.secureStorage,
                                                 terminal.folders, terminal.clock, terminal.random,
                                                 terminal.server.origin().toStdString()});
}

// Pages are told apart by their object name. The result is an empty string while there is no stack
// or no current page, so polling it early is harmless.
QString currentPage(const TovikApp& app) {
    const auto* stack = app.findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// The user's folders, but the documents folder cannot be determined until it is made available.
class UndeterminedDocuments final : public UserFolders {
public:
    explicit UndeterminedDocuments(const UserFolders& folders)
        : m_folders(folders) {}
    // The flag is looked at on each call, so setting it between two attempts changes the outcome
    // of the next one without rebuilding anything.
    QString documents() const override { return available ? m_folders.documents() : QString(); }
    QString applicationSupport() const override { return m_folders.applicationSupport(); }

    bool available = false;

private:
    // Only a reference is kept, so the wrapped folders must outlive this object.
    const UserFolders& m_folders;
};

// The documents folder cannot be determined on the first start; "Try again" repeats the whole
// start-up, which then opens the database and reaches the sign-in screen.
TEST(Startup, FailureScreenThenTryAgainReachesTheSignInScreen) {
    test::Terminal terminal;
    // Any request gets the same answer, a session with nobody signed in, which leads the app to
    // its sign-in screen once the database is open.
    terminal.server.setHandler([](const test::RecordedRequest&) {
        return test::ScriptedResponse::json(200, test::anonymousSession());
    });
    // Wraps the terminal's folders, so the support folder checked below is the very one the
    // start-up uses.
    UndeterminedDocuments folders(terminal.folders);
    int attempts = 0;
    TovikApp app(
        [&] {
            // Counts the runs of the factory, to show later that one press of the button caused
            // exactly one more attempt.
            ++attempts;
            return AppServices::createApi(OfflineServices{
                terminal.preferences, terminal.secureStorage, folders, terminal.clock,
                terminal.random, terminal.server.origin().toStdString()});
        },
        terminal.preferences, terminal.clock);
    app.resize(1280, 720);
    app.show();
    ASSERT_TRUE(eventually([&] { return currentPage(app) == QStringLiteral("startup-failure"); }));
    EXPECT_EQ(app.home(), nullptr);
    test::saveScreenshot(&app, QStringLiteral("startup-failure"));

    // The failed attempt must stop before it creates a database file. The same check is reversed
    // after the second attempt.
    EXPECT_FALSE(QDir(terminal.folders.applicationSupport())
                     .exists(QString::fromUtf8(LocalDatabase::fileName)));
    folders.available = true;
    app.findChild<QPushButton*>(QStringLiteral("startup-try-again"))->click();
    ASSERT_TRUE(eventually([&] { return app.home() != nullptr; }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(currentPage(app), QStringLiteral("tovik-home"));
    EXPECT_TRUE(QDir(terminal.folders.applicationSupport())
                    .exists(QString::fromUtf8(LocalDatabase::fileName)));
    // The controller may still be restoring the session when the home page appears, so the test
    // waits for that before the app and the terminal are destroyed.
    ASSERT_TRUE(eventually([&] { return !app.home()->controller().restoring(); }));
}

// Another program holds the offline database locked: the start-up fails saying why in plain
// words, moves nothing aside, and "Try again" opens the database once it is free.
TEST(Startup, LockedDatabaseIsNamedAndLeftInPlace) {
    test::Terminal terminal;
    terminal.server.setHandler([](const test::RecordedRequest&) {
        return test::ScriptedResponse::json(200, test::anonymousSession());
    });
    // Opening and closing once creates the database file and stores its key, both of which the
    // competing connection needs.
    terminal.openApi()->close();
    const QDir support(terminal.folders.applicationSupport());
    auto holder =
        std::make_unique<SqliteConnection>(support.filePath(LocalDatabase::fileName).toStdString());
    // The file is encrypted, so the key is applied before the first statement touches the data.
    DbEncryption::applyKey(*holder, terminal.secureStorage.entries.at(DbEncryption::keyEntry));
    // In exclusive locking mode SQLite keeps its lock after the COMMIT until the connection
    // closes. The write makes the connection really take the lock, and the finished transaction
    // leaves nothing to roll back.
    holder->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                 "INSERT OR REPLACE INTO meta VALUES ('held', '1'); COMMIT");

    TovikApp app([&] { return openFacade(terminal); }, terminal.preferences, terminal.clock);
    app.resize(1280, 720);
    app.show();
    ASSERT_TRUE(eventually([&] { return currentPage(app) == QStringLiteral("startup-failure"); }));
    auto* detail = app.findChild<QLabel*>(QStringLiteral("startup-failure-detail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->text(), QStringLiteral("The offline database is in use by another program. "
                                             "Close other Brovana windows and try again."));
    test::saveScreenshot(&app, QStringLiteral("startup-database-locked"));
    // A locked file is not a damaged one, so no copy with the "unreadable" marker may appear
    // beside it.
    EXPECT_TRUE(support.entryList({QStringLiteral("*.unreadable-*")}).isEmpty());

    // Destroying the connection gives up the lock, so the next attempt finds the database free.
    holder.reset();
    app.findChild<QPushButton*>(QStringLiteral("startup-try-again"))->click();
    ASSERT_TRUE(eventually([&] { return app.home() != nullptr; }));
    ASSERT_TRUE(eventually([&] { return !app.home()->controller().restoring(); }));
}

TEST(Startup, SplashShowsTheLogoWhileTheServiceObjectIsBuilt) {
    test::MemoryPreferenceStore preferences;
    test::FakeClock clock;
    // This timer is not started, so waiting for its signal can end only through the time limit
    // given to the wait.
    QTimer never;
    TovikApp app(
        [&]() -> QCoro::Task<std::unique_ptr<OfflineFirstApi>> {
            // The timer is passed as a parameter because parameters are kept in the coroutine
            // frame. A capture would live in the lambda object, a temporary that is gone before
            // the coroutine resumes.
            return [](QTimer* timer) -> QCoro::Task<std::unique_ptr<OfflineFirstApi>> {
                // Holds the start-up open for 300 ms, long enough to look at the splash, and then
                // lets it fail.
                co_await qCoro(timer, &QTimer::timeout, std::chrono::milliseconds(300));
                throw std::runtime_error("no database");
            }(&never);
        },
        preferences, clock);
    app.resize(1280, 720);
    app.show();
    // Checked without waiting: the splash has to be the current page as soon as the window is
    // shown.
    EXPECT_EQ(currentPage(app), QStringLiteral("startup-splash"));
    const auto* logo = app.findChild<QLabel*>(QStringLiteral("startup-logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->pixmap().height(), 72);
    test::saveScreenshot(&app, QStringLiteral("startup-splash"));
    // The exception thrown in the factory's coroutine ends on the failure screen instead of
    // leaving the splash up.
    ASSERT_TRUE(eventually([&] { return currentPage(app) == QStringLiteral("startup-failure"); }));
}

} // namespace
} // namespace brovana
