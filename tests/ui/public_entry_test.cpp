/*
 * Follows the restaurant button on the sign-in form, once with a server that answers and once with
 * an address that fails. Each test opens a TovikHome over its own terminal, waits for the session
 * restore to end and then clicks. Opening the public tools is asynchronous, so the results are
 * polled for: either the tools appear over the form, or the controller holds an error and the form
 * shows it.
 */
#include "screenshots.h"
#include "server_fixture.h"
#include "shell/sign_in_controller.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;
using test::RecordedRequest;
using test::ScriptedResponse;

// Takes over the client, while the terminal stays with the caller. Tests declare the terminal
// first so that it is destroyed after the home. The window is shown here because the tests check
// visibility, which is false for children of a hidden window.
std::unique_ptr<TovikHome> openHome(std::unique_ptr<OfflineFirstApi> api,
                                    test::Terminal& terminal) {
    auto home = std::make_unique<TovikHome>(std::move(api), terminal.preferences, terminal.clock);
    ui::applyTheme(home.get());
    home->resize(1100, 760);
    home->show();
    return home;
}

// "Browse restaurants" on the sign-in form opens the public tools on the restaurant directory;
// their back button returns to the form.
TEST(PublicEntry, BrowseRestaurantsOpensTheDirectoryOverTheSignInForm) {
    test::Terminal terminal;
    terminal.server.setHandler([](const RecordedRequest& request) {
        // Compares the whole target, so the same path with a query would fall through to the 404.
        if (request.target == "/api/session")
            return ScriptedResponse::json(200, test::anonymousSession());
        if (request.target == "/api/customer/restaurants")
            return ScriptedResponse::json(
                200, {{"restaurants", Json::array({{{"name", "Sandbox Bistro · Main Street"},
                                                    {"slug", "sandbox-bistro-main"},
                                                    {"address", "12 Main Street"},
                                                    {"open", true}}})}});
        return ScriptedResponse::json(404, {{"error", "Not found."}});
    });
    auto home = openHome(terminal.openApi(), terminal);
    ASSERT_TRUE(eventually([&] { return !home->controller().restoring(); }));
    test::saveScreenshot(home.get(), QStringLiteral("sign-in-browse-restaurants"));

    auto* browse = home->findChild<QPushButton*>(QStringLiteral("login-browse-restaurants"));
    ASSERT_NE(browse, nullptr);
    EXPECT_TRUE(browse->isVisible());
    browse->click();
    ASSERT_TRUE(
        eventually([&] { return home->publicTools() && home->publicTools()->isVisible(); }));
    // This reference belongs to the open tools and must not be used after the back button closes
    // them.
    NativePublicTools& tools = home->publicTools()->controller();
    ASSERT_TRUE(eventually([&] { return !tools.loading(); }));
    EXPECT_EQ(tools.tab(), NativePublicTools::Restaurants);
    EXPECT_EQ(tools.restaurants().size(), 1u);
    // Gives the window a moment to paint the loaded list before the picture is taken.
    QTest::qWait(30);
    test::saveScreenshot(home.get(), QStringLiteral("public-tools-over-sign-in"));

    home->publicTools()->findChild<QToolButton*>(QStringLiteral("screen-back"))->click();
    ASSERT_TRUE(eventually([&] { return home->publicTools() == nullptr; }));
    EXPECT_TRUE(browse->isVisible());
    // There is no fixture to do this, so the client is settled before the home goes out of scope.
    QCoro::waitFor(home->api().settle());
}

// A server address that cannot be used: the failure to connect goes to the error box and the
// tools stay closed.
TEST(PublicEntry, AFailureToConnectIsShownOnTheForm) {
    test::Terminal terminal;
    // Opens the client directly because the test needs its own server address; the other services
    // still come from the terminal.
    auto api = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
        terminal.preferences, terminal.secureStorage, terminal.folders, terminal.clock,
        terminal.random, std::string("http://restaurant.example")}));
    auto home = openHome(std::move(api), terminal);
    ASSERT_TRUE(eventually([&] { return !home->controller().restoring(); }));
    home->findChild<QPushButton*>(QStringLiteral("login-browse-restaurants"))->click();
    ASSERT_TRUE(eventually([&] { return home->controller().error().has_value(); }));
    // The error alone does not prove that the tools stay closed, so this leaves time for them to
    // appear before checking that they have not.
    QTest::qWait(30);
    EXPECT_EQ(home->publicTools(), nullptr);
    auto* text = home->findChild<QLabel*>(QStringLiteral("login-error-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    // The label must show the controller's text unchanged. The error is known to be set, since the
    // wait above would have ended the test otherwise.
    EXPECT_EQ(text->text().toStdString(), *home->controller().error());
}

} // namespace
} // namespace brovana
