#include "offline/db_encryption.h"
#include "offline/local_database.h"
#include "offline/sqlite_connection.h"
#include "screenshots.h"
#include "server_fixture.h"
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
    return OfflineFirstApi::open(OfflineServices{terminal.preferences, terminal.secureStorage,
                                                 terminal.folders, terminal.clock, terminal.random,
                                                 terminal.server.origin().toStdString()});
}

QString currentPage(const TovikApp& app) {
    const auto* stack = app.findChild<QStackedWidget*>();
    return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
}

// The documents folder cannot be determined on the first start; "Try again" repeats the whole
// start-up, which then opens the database and reaches the sign-in screen.
TEST(Startup, FailureScreenThenTryAgainReachesTheSignInScreen) {
    test::Terminal terminal;
    terminal.server.setHandler([](const test::RecordedRequest&) {
        return test::ScriptedResponse::json(200, test::anonymousSession());
    });
    int attempts = 0;
    bool documentsAvailable = false;
    TovikApp app(
        [&]() -> QCoro::Task<std::unique_ptr<OfflineFirstApi>> {
            ++attempts;
            if (!documentsAvailable)
                throw std::runtime_error("The documents folder could not be determined.");
            return openFacade(terminal);
        },
        terminal.preferences, terminal.clock);
    app.resize(1280, 720);
    app.show();
    ASSERT_TRUE(eventually([&] { return currentPage(app) == QStringLiteral("startup-failure"); }));
    EXPECT_EQ(app.home(), nullptr);
    test::saveScreenshot(&app, QStringLiteral("startup-failure"));

    documentsAvailable = true;
    app.findChild<QPushButton*>(QStringLiteral("startup-try-again"))->click();
    ASSERT_TRUE(eventually([&] { return app.home() != nullptr; }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(currentPage(app), QStringLiteral("tovik-home"));
    ASSERT_TRUE(eventually([&] { return !app.home()->controller().restoring(); }));
}

// Another program holds the offline database locked: the start-up fails saying why in plain
// words, moves nothing aside, and "Try again" opens the database once it is free.
TEST(Startup, LockedDatabaseIsNamedAndLeftInPlace) {
    test::Terminal terminal;
    terminal.server.setHandler([](const test::RecordedRequest&) {
        return test::ScriptedResponse::json(200, test::anonymousSession());
    });
    terminal.openApi()->close();
    const QDir support(terminal.folders.applicationSupport());
    auto holder =
        std::make_unique<SqliteConnection>(support.filePath(LocalDatabase::fileName).toStdString());
    DbEncryption::applyKey(*holder, terminal.secureStorage.entries.at(DbEncryption::keyEntry));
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
    EXPECT_TRUE(support.entryList({QStringLiteral("*.unreadable-*")}).isEmpty());

    holder.reset();
    app.findChild<QPushButton*>(QStringLiteral("startup-try-again"))->click();
    ASSERT_TRUE(eventually([&] { return app.home() != nullptr; }));
    ASSERT_TRUE(eventually([&] { return !app.home()->controller().restoring(); }));
}

TEST(Startup, SplashShowsTheLogoWhileTheServiceObjectIsBuilt) {
    test::MemoryPreferenceStore preferences;
    test::FakeClock clock;
    QTimer never;
    TovikApp app(
        [&]() -> QCoro::Task<std::unique_ptr<OfflineFirstApi>> {
            return [](QTimer* timer) -> QCoro::Task<std::unique_ptr<OfflineFirstApi>> {
                co_await qCoro(timer, &QTimer::timeout, std::chrono::milliseconds(300));
                throw std::runtime_error("no database");
            }(&never);
        },
        preferences, clock);
    app.resize(1280, 720);
    app.show();
    EXPECT_EQ(currentPage(app), QStringLiteral("startup-splash"));
    const auto* logo = app.findChild<QLabel*>(QStringLiteral("startup-logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->pixmap().height(), 72);
    test::saveScreenshot(&app, QStringLiteral("startup-splash"));
    ASSERT_TRUE(eventually([&] { return currentPage(app) == QStringLiteral("startup-failure"); }));
}

} // namespace
} // namespace brovana
