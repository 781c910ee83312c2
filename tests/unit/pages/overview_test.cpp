/*
 * Checks the overview page at two levels: summarizeOverview and barFraction on small hand-made
 * input, and a whole OverviewPageView shown in a window over the outlet data of the page fixture.
 * The view computes its figures asynchronously, so a test changes a filter on the workspace or in
 * the search box, calls settle, and only then reads the cards, bars and table. Widgets are found
 * by object name or type, and the same pointers are used again after a filter or size change.
 */
#include "page_fixture.h"
#include "pages/breakdown_bars.h"
#include "pages/overview_page.h"
#include "pages/overview_page_view.h"
#include "pages/overview_summary.h"
#include "pages/sales_chart.h"
#include "ui/metric_card.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::waitFor;

// Turns the groups into plain pairs, which GoogleTest can compare and print as a whole list, order
// included. The values are compared with ==, without the tolerance of EXPECT_DOUBLE_EQ.
std::vector<std::pair<std::string, double>> pairs(const std::vector<BreakdownGroup>& groups) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& group : groups)
        out.emplace_back(group.name, group.value);
    return out;
}

std::vector<std::pair<std::string, double>> pairs(const std::vector<DaySales>& days) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& day : days)
        out.emplace_back(day.day, day.sales);
    return out;
}

TEST(OverviewSummary, CountsSumsAndBreaksDownTheCountedRows) {
    // Four of the seven rows count: the cancelled one, the voided one and the bare string drop
    // out. Amounts may be numbers or text, so sales are 100.1 + 20.2 + 5 + 0.2 = 125.5 and
    // collected is 50 + 0.1 = 50.1.
    const Json rows = {
        {{"type", "Dine-in"},
         {"total", 100.1},
         {"paidAmount", 50},
         {"createdAt", "2025-03-02T12:00:00Z"}},
        {{"type", ""},
         {"status", "Ready"},
         {"total", "20.2"},
         {"createdAt", "2025-03-01T12:00:00Z"}},
        {{"type", "Dine-in"}, {"status", "Cancelled"}, {"total", 999}},
        {{"status", "Voided"}, {"total", 999}},
        {{"total", 5}, {"createdAt", "not a date"}},
        {{"type", "Dine-in"},
         {"total", 0.2},
         {"paidAmount", "0.1"},
         {"createdAt", "2025-03-02T13:00:00Z"}},
        "not a record",
    };
    // The bare 3 is not a refund record and adds nothing: 7.5 + 2.5 = 10.
    const Json refunds = {{{"amount", 7.5}}, {{"amount", "2.5"}}, 3};

    const OverviewSummary orders = summarizeOverview(RowList::owning(rows), refunds, true);
    EXPECT_EQ(orders.records, 4u);
    EXPECT_DOUBLE_EQ(orders.sales, 125.5);
    EXPECT_DOUBLE_EQ(orders.collected, 50.1);
    EXPECT_DOUBLE_EQ(orders.refunds, 10);
    // A row is grouped by its type, by its status when the type is empty or absent, and under
    // Other when it has neither. Dine-in is 100.1 + 0.2.
    EXPECT_EQ(pairs(orders.breakdown), (std::vector<std::pair<std::string, double>>{
                                           {"Dine-in", 100.3}, {"Ready", 20.2}, {"Other", 5}}));
    // Days come out in ascending order although the rows start with the later one. The row with
    // the unreadable date counts in sales but belongs to no day, so these add up to 5 less.
    EXPECT_EQ(pairs(orders.salesByDay), (std::vector<std::pair<std::string, double>>{
                                            {"2025-03-01", 20.2}, {"2025-03-02", 100.3}}));

    // Task pages count rows and show no money.
    const OverviewSummary tasks = summarizeOverview(RowList::owning(rows), refunds, false);
    EXPECT_EQ(tasks.records, 4u);
    EXPECT_EQ(pairs(tasks.breakdown), (std::vector<std::pair<std::string, double>>{
                                          {"Dine-in", 2}, {"Ready", 1}, {"Other", 1}}));
    EXPECT_EQ(tasks.sales, 0);
    EXPECT_EQ(tasks.refunds, 0);
    EXPECT_TRUE(tasks.salesByDay.empty());
}

TEST(OverviewSummary, BarsAreTheShareOfTheLargestValueAndAtLeastOfOne) {
    // Each case is value, largest, expected share. The divisor is never below one, so 0.5 of 0.5
    // fills half a bar and 0 of 0 gives 0 instead of a division by zero. The share stops at one: 3
    // of 0.2 is a full bar.
    const std::tuple<double, double, double> cases[] = {
        {50, 200, 0.25}, {200, 200, 1}, {0.5, 0.5, 0.5}, {0, 0, 0}, {3, 0.2, 1}};
    for (const auto& [value, largest, fraction] : cases)
        EXPECT_DOUBLE_EQ(barFraction(value, largest), fraction) << value << " of " << largest;
}

class OverviewPageTest : public ::testing::Test {
protected:
    // Tests may change page and the page data, but only before open, which builds the view from
    // them.
    OverviewPageTest() {
        fixture.setPageData(test::marchOutlet());
        page.id = "reports";
        page.title = "Analytics";
        page.collection = "orders";
        page.kind = "reports";
    }

    // The window's layout takes ownership of the view, so no test deletes it. The first
    // computation has finished when this returns.
    OverviewPageView* open(QSize size) {
        auto* view = new OverviewPageView(fixture.workspace, page);
        fixture.show(view, size);
        settle(view);
        return view;
    }

    // Returns void because ASSERT needs that. A timeout here ends only this function: the calling
    // test is marked failed but goes on.
    static void settle(OverviewPageView* view) {
        ASSERT_TRUE(waitFor([view] { return !view->controller().computing(); }));
    }

    // The card must exist, as the lookup result is used unchecked. To test that a card is absent,
    // call findChild directly.
    static QString metric(QWidget* view, const char* name) {
        return view->findChild<ui::MetricCard*>(QString::fromLatin1(name))->value();
    }

    test::PageFixture fixture;
    NativePage page;
};

TEST_F(OverviewPageTest, FiguresChartAndTableFollowTheRecordTablesFilters) {
    OverviewPageView* view = open({1280, 900});
    // Orders o1, o2, o4 and o6 count: 120 + 80.5 + 45.25 + 60 = 305.75 in sales. Only 20 of o4 is
    // paid, so 280.50 is collected.
    EXPECT_EQ(metric(view, "metric-records"), QStringLiteral("4"));
    EXPECT_EQ(metric(view, "metric-sales"), QStringLiteral("INR 305.75"));
    EXPECT_EQ(metric(view, "metric-collected"), QStringLiteral("INR 280.50"));
    EXPECT_EQ(metric(view, "metric-refunds"), QStringLiteral("INR 15.50"));
    auto* bars = view->findChild<BreakdownBars*>();
    // Groups stand in the order in which they first appear in the rows, not by size: Takeaway is
    // the largest but comes second.
    EXPECT_EQ(pairs(bars->groups()),
              (std::vector<std::pair<std::string, double>>{
                  {"Dine-in", 120}, {"Takeaway", 140.5}, {"Delivery", 45.25}}));
    EXPECT_EQ(bars->accessibleDescription(),
              QStringLiteral("Dine-in: INR 120.00; Takeaway: INR 140.50; Delivery: INR 45.25"));
    auto* chart = view->findChild<SalesChart*>();
    // March 1, 3 and 4. The only order of March 2 is cancelled, so that day is missing.
    EXPECT_EQ(chart->days().size(), 3u);
    // The table holds every row, cancelled and voided ones too.
    auto* table = view->findChild<QTableView*>(QStringLiteral("overview-table"));
    ASSERT_TRUE(table && table->isVisible());
    EXPECT_EQ(table->model()->rowCount(), 6);
    EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("records-count"))->text(),
              QStringLiteral("6 records"));
    fixture.screenshot(QStringLiteral("overview-orders-wide"));

    // Search, status and dates narrow the counted rows and the table alike.
    QTest::keyClicks(view->findChild<QLineEdit*>(QStringLiteral("records-search")),
                     QStringLiteral("takeaway"));
    settle(view);
    // The search leaves o2 and o6, 80.5 + 60.
    EXPECT_EQ(metric(view, "metric-records"), QStringLiteral("2"));
    EXPECT_EQ(metric(view, "metric-sales"), QStringLiteral("INR 140.50"));
    EXPECT_EQ(table->model()->rowCount(), 2);
    view->findChild<QLineEdit*>(QStringLiteral("records-search"))->clear();
    fixture.workspace.setStatusFilter(QStringLiteral("Cancelled"));
    settle(view);
    // The one cancelled order is listed in the table but not counted, so the page shows a row
    // while the figures are zero.
    EXPECT_EQ(metric(view, "metric-records"), QStringLiteral("0"));
    EXPECT_EQ(table->model()->rowCount(), 1);
    fixture.workspace.setStatusFilter({});
    fixture.workspace.setDateRange(QDate(2025, 3, 3), QDate(2025, 3, 3));
    settle(view);
    // March 3 has o4 and the voided o5: two rows in the table, one of them counted.
    EXPECT_EQ(metric(view, "metric-records"), QStringLiteral("1"));
    EXPECT_EQ(metric(view, "metric-sales"), QStringLiteral("INR 45.25"));
    // Refunds are the outlet's, whatever the range.
    EXPECT_EQ(metric(view, "metric-refunds"), QStringLiteral("INR 15.50"));
    EXPECT_EQ(table->model()->rowCount(), 2);

    fixture.workspace.setDateRange(QDate(2024, 1, 1), QDate(2024, 1, 1));
    settle(view);
    auto* empty = view->findChild<QWidget*>(QStringLiteral("overview-empty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(table->isVisible());
    QStringList texts;
    for (auto* label : empty->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No matching records")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Change the date range or record new activity.")));
}

TEST_F(OverviewPageTest, MetricCardsFollowTheWindowWidth) {
    OverviewPageView* view = open({400, 1400});
    const auto cards = view->findChildren<ui::MetricCard*>();
    ASSERT_EQ(cards.size(), 4);
    // The 400 px window has side margins of 14 each, which leaves 372. Two cards of 178 fill that
    // with a gap of 16.
    for (auto* card : cards)
        EXPECT_EQ(card->width(), 178);
    // y() is relative to the parent widget, so these comparisons hold only for widgets with the
    // same parent.
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[1]->y(), cards[2]->y());
    fixture.screenshot(QStringLiteral("overview-orders-narrow"));
    // A resize can post further layout events while it is being handled, so the loop runs a few
    // rounds before positions are read.
    const auto resize = [this](QSize size) {
        fixture.window.resize(size);
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
    };
    // Widened, all four share one line and the breakdown stands beside the sales.
    resize({1280, 900});
    for (auto* card : cards) {
        EXPECT_EQ(card->width(), 210);
        EXPECT_EQ(card->y(), cards[0]->y());
    }
    auto* breakdown = view->findChild<QWidget*>(QStringLiteral("overview-breakdown"));
    auto* sales = view->findChild<QWidget*>(QStringLiteral("overview-sales"));
    EXPECT_EQ(breakdown->y(), sales->y());
    EXPECT_LT(breakdown->x(), sales->x());
    // And narrowed again, they go back to two to a line.
    resize({400, 1400});
    EXPECT_EQ(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[1]->y(), cards[2]->y());
    EXPECT_LT(breakdown->y(), sales->y());
}

TEST_F(OverviewPageTest, TaskPagesCountRecordsWithoutMoney) {
    // Replaces the outlet data that the constructor set. The draft does not count, which leaves
    // two records.
    fixture.setPageData({{"tasks",
                          {{{"title", "Call supplier"}, {"status", "Open"}},
                           {{"title", "Fix fryer"}, {"type", "Repair"}, {"status", "Done"}},
                           {{"title", "Draft"}, {"draft", true}, {"status", "Open"}}}}});
    page.id = "platform/tasks/reports";
    page.source = "platform";
    page.collection = "tasks";
    OverviewPageView* view = open({1280, 900});
    EXPECT_EQ(metric(view, "metric-records"), QStringLiteral("2"));
    EXPECT_EQ(view->findChild<ui::MetricCard*>(QStringLiteral("metric-sales")), nullptr);
    EXPECT_EQ(view->findChild<SalesChart*>(), nullptr);
    // The first task has no type and falls back to its status, Open. The second has both, and its
    // type Repair wins over Done.
    EXPECT_EQ(pairs(view->findChild<BreakdownBars*>()->groups()),
              (std::vector<std::pair<std::string, double>>{{"Open", 1}, {"Repair", 1}}));
}

} // namespace
} // namespace brovana
