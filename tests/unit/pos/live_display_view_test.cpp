/*
 * Shows a kitchen order display in a real window and feeds it HTTP answers from a scripted server.
 * A test queues an answer, lets the event loop run until the display reports a refresh or an
 * error, then reads the label texts the view produced. Widgets are looked up by object name under
 * the view, so those names are part of what is checked. Full screen is observed on the surrounding
 * window, not on the view.
 */
#include "api/tovik_api.h"
#include "pos/live_display.h"
#include "pos/live_display_view.h"
#include "pos/public_paths.h"
#include "screenshots.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using Response = ScriptedResponse;

// A kitchen display on a themed window, polling a scripted server.
class LiveDisplayViewTest : public ::testing::Test {
protected:
    LiveDisplayViewTest()
        : api(preferences, secureStorage, clock, server.origin().toStdString()) {
        ui::applyTheme(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The display is created without a parent because the view needs it first; the setParent
        // call below then ties its lifetime to the view, so deleting the view deletes both.
        auto* display = new LiveNativeDisplay(
            api, clock, {kitchenDevicePath, QStringLiteral("Kitchen display"), "tok-1"});
        view = new LiveDisplayView(*display);
        display->setParent(view);
        layout->addWidget(view);
        window.resize(1100, 700);
    }

    // Widgets released with deleteLater stay in the tree until their deferred deletion is
    // processed, so this is flushed first; otherwise replaced labels could still be counted. A
    // default-constructed name matches labels of every name.
    QStringList visibleTexts(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (auto* label : view->findChildren<QLabel*>(name))
            if (label->isVisibleTo(view))
                texts << label->text();
        return texts;
    }

    // The declaration order matters: api is built from the four members above it, and window,
    // destroyed before them, takes the view and display down while the api and clock still exist.
    // The view pointer owns nothing.
    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    ScriptedHttpServer server;
    TovikApi api;
    QWidget window;
    LiveDisplayView* view;
};

TEST_F(LiveDisplayViewTest, ShowsTicketsInLargeTypeKeepsThemUnderAnErrorAndGoesFullScreen) {
    const Json payload = {
        {"db",
         {{"settings", {{"name", "Sandbox Bistro · Main Street"}}},
          {"revision", 3},
          {"orders", Json::array({{{"id", "ord-1"},
                                   {"status", "New"},
                                   {"items", Json::array({{{"qty", 2.0}, {"name", "Samosa"}}})},
                                   {"notes", "Extra chutney"}}})}}}};
    server.enqueue(Response::json(200, payload));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->display().lastRefreshed().has_value(); }));
    // The refresh time shows that data arrived; the short extra wait lets pending events reach the
    // widgets before the labels are read.
    QTest::qWait(20);
    EXPECT_TRUE(visibleTexts({}).contains("2 × Samosa"));
    EXPECT_TRUE(visibleTexts({}).contains("ord-1 · New"));
    EXPECT_EQ(visibleTexts(QStringLiteral("display-restaurant")),
              QStringList{"Sandbox Bistro · Main Street"});
    EXPECT_TRUE(visibleTexts(QStringLiteral("display-updated")).at(0).startsWith("Updated "));
    EXPECT_GE(view->findChild<QLabel*>(QStringLiteral("display-restaurant"))->font().pixelSize(),
              30);

    // The second answer is a refusal, so the ticket text checked after it must come from the first
    // answer.
    server.enqueue(Response::json(401, {{"error", "This kitchen device is not paired."}}));
    view->findChild<QPushButton*>(QStringLiteral("display-refresh"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->display().error().empty(); }));
    QTest::qWait(20);
    EXPECT_EQ(visibleTexts(QStringLiteral("display-error")),
              QStringList{"This kitchen device is not paired."});
    EXPECT_TRUE(visibleTexts({}).contains("2 × Samosa"));
    saveScreenshot(&window, QStringLiteral("live-display-kitchen-error"));

    // Key events need an active window, so activation is awaited before F11 is sent.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(view, Qt::Key_F11);
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("display-full-screen"))->text(),
              "Exit full screen");
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    view->findChild<QPushButton*>(QStringLiteral("display-full-screen"))->click();
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    // The view is deleted while full screen to check that it restores the window. Deleting it also
    // removes it from its parent, so the window does not delete it again, but the pointer must not
    // be used afterwards.
    delete view;
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
}

} // namespace
} // namespace brovana::test
