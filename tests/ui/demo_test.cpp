/*
 * Plays a sale through the demo as a person would, with mouse clicks and typed keys on a real
 * TovikHome window. The fixture brings the window to its sign-in form against a server that
 * reports nobody signed in; the test then enters the demo, sells, pays, moves the order through
 * the kitchen and leaves again. Widgets are found by object name, and dialogs are waited for
 * because they open and close asynchronously. The closing checks compare the server's request
 * count and the local database with an untouched terminal.
 */
#include "core/records.h"
#include "offline/local_database.h"
#include "pos/menu_grid.h"
#include "pos/register_view.h"
#include "public/demo_view.h"
#include "register_driver.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// A record form must already be open, since its result is used without a check; callers wait for
// openRecordForm() first.
void submitForm() {
    QTest::mouseClick(
        test::openRecordForm()->findChild<QPushButton*>(QStringLiteral("record-form-submit")),
        Qt::LeftButton);
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the window exists, so that the first session request already gets an answer.
        terminal.server.setHandler([](const test::RecordedRequest&) {
            return test::ScriptedResponse::json(200, test::anonymousSession());
        });
        home =
            std::make_unique<TovikHome>(terminal.openApi(), terminal.preferences, terminal.clock);
        ui::applyTheme(home.get());
        home->resize(1280, 800);
        // The window has to be shown before the wait below: a child of a hidden window is never
        // visible, so the wait would end at once without the session having been restored.
        home->show();
        ASSERT_TRUE(
            eventually([&] { return !home->findChild<QWidget*>("login-restoring")->isVisible(); }));
    }

    void TearDown() override {
        // The home holds the API client, so the client is settled while the home still exists.
        QCoro::waitFor(home->api().settle());
        home.reset();
    }

    template <typename T> T* find(const char* name) const {
        // Widgets released with deleteLater() stay in the tree until their event is delivered.
        // Sending those events first keeps a replaced widget from being found under the same name.
        // A miss is recorded as a failure but does not end the test, so the caller still gets
        // null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        T* widget = home->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Looks for the common base class, so push buttons and tool buttons both match.
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }

    void clickDish(const char* id) {
        ASSERT_TRUE(test::clickDish(home->demo()->registerView(), QString::fromLatin1(id))) << id;
    }

    test::Terminal terminal;
    std::unique_ptr<TovikHome> home;
};

// A sale in the demo, followed through the kitchen, without a request to the server or a row in
// the local database.
TEST_F(DemoTest, SaleThroughTheKitchenTouchesNeitherServerNorDatabase) {
    // Counted after SetUp, so the requests made while restoring the session are not held against
    // the demo.
    const std::size_t requestsBefore = terminal.server.requests().size();
    click("login-demo");
    ASSERT_NE(home->demo(), nullptr);
    EXPECT_TRUE(home->demo()->isVisible());
    EXPECT_EQ(find<QLabel>("demo-title")->text(), QStringLiteral("Demo · Home"));
    EXPECT_EQ(find<QLabel>("demo-order-count")->text(), QStringLiteral("1 orders"));
    EXPECT_NE(find<QWidget>("demo-order-DEMO-1"), nullptr);
    test::saveScreenshot(home.get(), QStringLiteral("demo-home"));

    click("demo-new-order");
    EXPECT_EQ(find<QLabel>("demo-title")->text(), QStringLiteral("Demo · POS"));
    clickDish("chai");
    clickDish("chai");
    clickDish("lassi");
    click("pos-details");
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    QLineEdit* discount = test::openRecordForm()->findChild<QLineEdit*>(QStringLiteral("discount"));
    ASSERT_NE(discount, nullptr);
    QTest::keyClicks(discount, QStringLiteral("10"));
    submitForm();
    ASSERT_TRUE(eventually([] { return test::openRecordForm() == nullptr; }));
    click("pos-review");
    ASSERT_TRUE(eventually([&] { return find<QWidget>("pos-quote-total") != nullptr; }));
    // Two chai and one lassi come to 220; the 10 typed as discount is a percentage, so 22 comes
    // off and 198 remains.
    EXPECT_EQ(find<QLabel>("pos-quote-subtotal-amount")->text(), QStringLiteral("₹220.00"));
    EXPECT_EQ(find<QLabel>("pos-quote-discountAmount-amount")->text(), QStringLiteral("₹22.00"));
    EXPECT_EQ(find<QLabel>("pos-quote-total-amount")->text(), QStringLiteral("₹198.00"));
    EXPECT_EQ(home->findChild<QWidget*>("pos-quote-taxAmount"), nullptr);
    test::saveScreenshot(home.get(), QStringLiteral("demo-pos-review"));

    click("pos-collect");
    ASSERT_TRUE(eventually([] { return test::openRecordForm() != nullptr; }));
    auto* method = test::openRecordForm()->findChild<QComboBox*>(QStringLiteral("method"));
    ASSERT_NE(method, nullptr);
    method->setCurrentIndex(method->findData(QStringLiteral("cash")));
    // Changing the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it itself.
    emit method->activated(method->currentIndex());
    submitForm();
    ASSERT_TRUE(eventually([] { return test::openConfirmation() != nullptr; }));
    EXPECT_EQ(
        test::openConfirmation()->findChild<QLabel*>(QStringLiteral("pos-confirm-text"))->text(),
        QStringLiteral("3 order lines · ₹198.00\nRecord the selected payment and send to "
                       "kitchen."));
    QTest::mouseClick(
        test::openConfirmation()->findChild<QPushButton*>(QStringLiteral("pos-confirm-place")),
        Qt::LeftButton);
    ASSERT_TRUE(eventually([&] {
        // Uses findChild because the label may not exist on the early polls, and find would record
        // each miss as a failure.
        auto* placed = home->findChild<QLabel*>(QStringLiteral("pos-order-placed"));
        return placed && placed->isVisible();
    }));
    EXPECT_EQ(find<QLabel>("pos-order-placed")->text(), QStringLiteral("Order DEMO-2 placed."));

    click("demo-tab-kitchen");
    EXPECT_EQ(find<QLabel>("demo-title")->text(), QStringLiteral("Demo · Kitchen"));
    // The button carries the name of the next step, so it is looked up again on each pass. After
    // the third click the order has no step left and the button must be gone.
    for (const char* label : {"Start preparing", "Mark ready", "Complete order"}) {
        auto* advance = find<QPushButton>("demo-advance-DEMO-2");
        ASSERT_NE(advance, nullptr);
        EXPECT_EQ(advance->text(), QString::fromUtf8(label));
        QTest::mouseClick(advance, Qt::LeftButton);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(home->findChild<QWidget*>("demo-advance-DEMO-2"), nullptr);
    // The order the demo starts with was not advanced and keeps its button, which shows that the
    // clicks moved DEMO-2 alone.
    EXPECT_NE(home->findChild<QWidget*>("demo-advance-DEMO-1"), nullptr);
    test::saveScreenshot(home.get(), QStringLiteral("demo-kitchen"));
    click("demo-tab-orders");
    EXPECT_EQ(find<QLabel>("demo-order-count")->text(), QStringLiteral("2 orders"));

    EXPECT_EQ(terminal.server.requests().size(), requestsBefore);
    LocalDatabase& database = home->api().database();
    EXPECT_EQ(QCoro::waitFor(database.count("pending")), 0);
    EXPECT_TRUE(QCoro::waitFor(database.unprintedJobs()).empty());
    EXPECT_FALSE(QCoro::waitFor(database.meta("nextLocalOrder")).has_value());

    click("demo-close");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(home->demo(), nullptr);
    EXPECT_TRUE(find<QWidget>("login-email")->isVisible());
}

} // namespace
} // namespace brovana
