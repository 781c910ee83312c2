/*
 * Checks the dashboard at two levels. The plain tests call dashboardState and ui::metricCardWidth
 * directly and compare figures, lists and widths; the PagesTest ones load a workspace from the
 * scripted server and look at the widgets built from it at a wide and a narrow size. The headline
 * figures at both levels come from PagesTest::outletData, so a change to its orders or stock moves
 * the expected numbers here.
 */
#include "core/records.h"
#include "pages/dashboard_state.h"
#include "pages_fixture.h"
#include "screenshots.h"
#include "ui/metric_card.h"
#include "workspace_view/workspace_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace brovana {
namespace {

using test::PagesTest;

NativePage page(std::string id, std::string group = "Service") {
    NativePage p;
    p.id = std::move(id);
    p.title = p.id;
    p.group = std::move(group);
    return p;
}

// Prints whole hundredths without a decimal point, so 410.5 becomes "INR 41050". The cast cuts off
// anything below a hundredth instead of rounding it.
std::string fixedMoney(const Json& amount) {
    return "INR " + std::to_string(static_cast<int>(number(amount) * 100));
}

QStringList metricValues(const DashboardState& state) {
    QStringList values;
    for (const DashboardMetric& metric : state.metrics)
        values << metric.label + "=" + metric.value;
    return values;
}

TEST(DashboardFigures, CancelledAndVoidedOrdersAreListedButNotCounted) {
    // Sales is 250 + 120.5 + 40 = 410.5, so the total stored as a string has to be read as a
    // number. Low stock is Rice (2 against 5), Salt (nothing stored) and Dal ("4" against "4");
    // Ghee, with 9 against 4, stays out.
    const DashboardState state = dashboardState(PagesTest::outletData(), {}, fixedMoney);
    // Completed 250, Preparing "120.50" and one without a status (40) count; the cancelled 1000
    // and the voided 80 do not. Only the completed one is not open.
    EXPECT_EQ(metricValues(state),
              (QStringList{"Orders=3", "Sales=INR 41050", "Open orders=2", "Low stock=3"}));
    EXPECT_EQ(state.heading, QStringLiteral("Dosa Corner"));
    ASSERT_EQ(state.recentOrders.size(), 5u);
    EXPECT_EQ(state.recentOrders[1]["status"], "Cancelled");
}

TEST(DashboardFigures, LowStockReadsQuantityAndMinimumAsNumbers) {
    const struct {
        const char* item;
        bool low;
    } cases[] = {
        {R"({"name": "Salt"})", true}, // neither: 0 is at most 0
        {R"({"quantity": 4, "minimum": 4})", true},
        {R"({"quantity": "3.5", "minimum": 4})", true},
        {R"({"quantity": 5, "minimum": 4})", false},
        {R"({"quantity": 1})", false},
        {R"({"minimum": "2"})", true},
    };
    // Each item is the whole inventory, so the figure is 1 or 0. A missing field counts as 0: a
    // quantity of 1 alone is 1 against 0 and not low, while a minimum of "2" alone is 0 against 2
    // and low.
    for (const auto& c : cases) {
        const Json data = {{"inventory", Json::array({Json::parse(c.item)})}};
        EXPECT_EQ(dashboardState(data, {}, fixedMoney).metrics[3].value,
                  c.low ? QStringLiteral("1") : QStringLiteral("0"))
            << c.item;
    }
}

TEST(DashboardFigures, TheFirstFifteenOrdersAsStoredAreRecent) {
    Json orders = Json::array();
    for (int i = 0; i < 20; ++i)
        orders.push_back({{"id", "ord-" + std::to_string(i)}, {"status", "Cancelled"}});
    // Lands between ord-2 and ord-3 and must be skipped without using up one of the fifteen
    // places. If it took one, the last entry would be ord-13 instead of ord-14.
    orders.insert(orders.begin() + 3, "not an order");
    const DashboardState state = dashboardState({{"orders", orders}}, {}, fixedMoney);
    ASSERT_EQ(state.recentOrders.size(), 15u);
    EXPECT_EQ(state.recentOrders[14]["id"], "ord-14");
    EXPECT_EQ(state.metrics[0].value, QStringLiteral("0"));
}

TEST(DashboardFigures, QuickActionsFollowThePagesOrder) {
    // The group does not decide what becomes a quick action: dispatch is in another group and
    // still counts, while menu and overview drop out.
    const std::vector<NativePage> pages = {page("dispatch", "Management"), page("menu"),
                                           page("pos"), page("overview"), page("reports")};
    std::vector<std::string> ids;
    for (const NativePage& p : dashboardState({}, pages, fixedMoney).quickActions)
        ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"dispatch", "pos", "reports"}));
    EXPECT_TRUE(dashboardState({}, {page("menu")}, fixedMoney).quickActions.empty());
}

TEST(DashboardFigures, MetricCardsShareANarrowWindowTwoByTwo) {
    // The narrow widths fit half of what is left after 44 pixels, capped at 210: 464 gives 210,
    // 400 gives 178 and 320 gives 138. For 30 that would be negative, so the width stops at 0.
    const std::pair<int, int> cases[] = {{1280, 210}, {841, 210}, {840, 210}, {464, 210},
                                         {400, 178},  {320, 138}, {30, 0}};
    for (const auto& [window, width] : cases)
        EXPECT_EQ(ui::metricCardWidth(window), width) << window;
}

TEST_F(PagesTest, DashboardWideAndNarrow) {
    open("overview");
    WorkspaceView& screen = showView({1280, 800});
    auto* orders = screen.findChild<ui::MetricCard*>(QStringLiteral("metric-orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->value(), QStringLiteral("3"));
    EXPECT_EQ(screen.findChild<ui::MetricCard*>(QStringLiteral("metric-sales"))->value(),
              QStringLiteral("INR 410.50"));
    EXPECT_EQ(orders->width(), 210);
    EXPECT_NE(screen.findChild<QPushButton*>(QStringLiteral("quick-action-pos")), nullptr);
    auto* recent = screen.findChild<QTableWidget*>(QStringLiteral("records-table"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->rowCount(), 5);
    test::saveScreenshot(&screen, QStringLiteral("dashboard-1280x800"));

    screen.resize(400, 900);
    // The cards get their new width only when the layout events are handled. The orders pointer
    // was found at the wide size, so the resize has to keep that card and not rebuild it.
    QCoreApplication::processEvents();
    EXPECT_EQ(orders->width(), 178);
    EXPECT_EQ(screen.findChild<ui::MetricCard*>(QStringLiteral("metric-low-stock"))->width(), 178);
    // Two cards side by side.
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("metric-sales"))->y(), orders->y());
    // Orders and Sales fill the first row, which puts the third card on the second.
    EXPECT_GT(screen.findChild<QWidget*>(QStringLiteral("metric-open-orders"))->y(), orders->y());
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("record-cards")), nullptr);
    test::saveScreenshot(&screen, QStringLiteral("dashboard-400x900"));

    // A quick action opens its page.
    screen.resize(1280, 800);
    screen.findChild<QPushButton*>(QStringLiteral("quick-action-orders"))->click();
    EXPECT_EQ(workspace->page()->id, "orders");
}

// A user who may read reports but open none of the other quick-action pages.
TEST_F(PagesTest, DashboardWithoutOrders) {
    // Data and user must be set before open(): the server handler answers with db and session as
    // they are at the time of a request, and open() copies session into the workspace.
    db = {{"revision", 1}, {"settings", {{"name", "Quiet Cafe"}}}};
    session["user"]["role"] = "staff";
    session["user"]["permissions"] = Json::array({"reports"});
    open("overview");
    WorkspaceView& screen = showView({1280, 800});
    auto* heading = screen.findChild<QLabel*>(QStringLiteral("dashboard-quick-actions-heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->isVisible());
    const auto actions = screen.findChild<QWidget*>(QStringLiteral("dashboard-quick-actions"))
                             ->findChildren<QPushButton*>();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("quick-action-reports"));
    EXPECT_TRUE(screen.findChild<QWidget*>(QStringLiteral("dashboard-no-orders"))->isVisible());
    test::saveScreenshot(&screen, QStringLiteral("dashboard-empty"));
}

} // namespace
} // namespace brovana
