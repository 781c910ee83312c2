/*
 * Loads a large order list into a window 400 pixels wide and checks that the cards are built in
 * batches of 50 as the list is scrolled. The fixture creates the orders and starts the workspace
 * on their page; the test reads the count, scrolls to the end for the second batch and opens one
 * of its cards.
 */
#include "records/record_cards.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"
#include "workspace_screen.h"
#include "workspace_view/workspace_view.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// The Orders page of an outlet with 10,000 orders, one in seven of them cancelled, on the
// workspace screen in a narrow window.
class NarrowOrdersScreen : public test::WorkspaceScreenFixture {
protected:
    void SetUp() override {
        Json list = Json::array();
        // Multiples of 7 are cancelled, which makes 1,428 of the 10,000 and leaves the 8,572 that
        // the page counts.
        for (int i = 1; i <= 10'000; ++i)
            list.push_back({{"id", "ord-" + std::to_string(i)},
                            {"invoiceId", "INV-" + std::to_string(i)},
                            {"customerName", "Guest " + std::to_string(i % 40)},
                            {"status", i % 7 ? "Paid" : "Cancelled"},
                            {"total", 120.5 + i},
                            {"createdAt", "2026-12-03T09:00:00.000Z"}});
        start({{"revision", 3},
               {"settings", {{"name", "Dosa Corner"}, {"currency", "INR"}}},
               {"orders", list}},
              "orders");
        view->resize(400, 800);
        QCoreApplication::processEvents();
    }
};

TEST_F(NarrowOrdersScreen, ListsTheOrdersABatchAtATime) {
    auto* cards = find<RecordCards>(QStringLiteral("record-cards"));
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(cards->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("records-count"))->text(),
              QStringLiteral("8572 records"));
    EXPECT_EQ(cards->cardCount(), 50u);
    EXPECT_EQ(cards->accessibleDescription(), QStringLiteral("Showing 50 of 8,572 records"));
    test::saveScreenshot(view.get(), QStringLiteral("workspace-orders-narrow-10000"));

    auto* bar = find<QScrollArea>(QStringLiteral("workspace-body"))->verticalScrollBar();
    // Reaching the end of the scroll range is what asks for the next batch. It arrives later,
    // hence the wait.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::eventually([&] { return cards->cardCount() == 100; }));
    EXPECT_EQ(cards->accessibleDescription(), QStringLiteral("Showing 100 of 8,572 records"));

    // A card of the second batch opens its order (the 80th not cancelled is order 93).
    QCoreApplication::processEvents();
    const auto list = cards->findChildren<RecordCard*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(list.size(), 100);
    // Index 79 is the 80th card. Each run of seven orders keeps six, so orders 1 to 91 give 78
    // cards; 92 is the 79th and 93 the 80th. Had cancelled orders been given cards, this would
    // open another invoice.
    QTest::mouseClick(list[79], Qt::LeftButton);
    auto* dialog = view->findChild<QDialog*>(QStringLiteral("record-details-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("INV-93"));
}

} // namespace
} // namespace brovana
