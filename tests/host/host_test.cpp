/*
 * Checks the host program in two ways: as a copied executable run in a child process, which must
 * fail with a message, and as a window opened in the test's own process over the real library.
 * Both tests move the home folder through environment variables first, because the child inherits
 * them when it starts and the library shares them with the test.
 */
#include "app_library.h"
#include "host_window.h"
#include "start.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// Gives this process and the programs it starts a home folder of their own, so that nothing the
// program keeps (preferences, databases, secrets) lands in the real one.
void useHome(const QString& home) {
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.toLocal8Bit());
    // The two XDG folders would take precedence over HOME if they stayed set. Without a bus
    // address, and with the runtime folder moved too, the session bus of the real desktop is not
    // found either.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "DBUS_SESSION_BUS_ADDRESS"})
        qunsetenv(name);
}

TEST(HostProgram, WithoutTheApplicationLibraryItSaysSoAndEndsWithCodeOne) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("brovana"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(BROVANA_PROGRAM), program));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("home")));
    useHome(folder.filePath(QStringLiteral("home")));

    // The child takes its environment from this process at start, so useHome has to come before
    // it.
    QProcess process;
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("Failed to create view controller.\n"));
}

// The real libapp in this process, against a server where nobody is signed in.
TEST(HostProgram, OpensTheBrovanaWindowOverTheRealLibrary) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    useHome(home.path());
    test::ScriptedHttpServer server;
    // Every request gets this same answer, whatever its path.
    server.setHandler([](const test::RecordedRequest&) {
        return test::ScriptedResponse::json(
            200, {{"user", nullptr}, {"outlets", Json::array()}, {"expiresAt", 0}});
    });
    qputenv("BROVANA_SERVER", server.origin().toUtf8());

    test::MemorySecureStorage secureStorage;
    AppLibrary library(QStringLiteral(BROVANA_PROGRAM_FOLDER));
    std::unique_ptr<HostWindow> window = openMainWindow(library, {}, secureStorage);
    ASSERT_NE(window, nullptr) << library.errorString().toStdString();
    // The wait counts only signals emitted while it runs, so presented has to arrive through the
    // event loop after openMainWindow has returned.
    QSignalSpy presented(window.get(), &HostWindow::presented);
    ASSERT_TRUE(presented.wait(10000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brovana"));
    EXPECT_EQ(window->size(), QSize(1280, 720));
    QWidget* root = window->findChild<QWidget*>(QStringLiteral("tovik-app"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->size(), window->size());

    // Start-up ends on the sign-in form, ready for the e-mail address.
    window->activateWindow();
    // A widget has keyboard focus only inside the active window, so the focus check below needs
    // this first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* email = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, since the field may not exist yet when polling begins.
            email = window->findChild<QLineEdit*>(QStringLiteral("login-email"));
            return email && email->isVisible() && email->hasFocus();
        },
        10000));
    qunsetenv("BROVANA_SERVER");
}

} // namespace
} // namespace brovana
