/*
 * Turns page data into the values a dashboard shows, without touching a widget. One pass over the
 * orders fills both the recent list and the order figures, a second pass counts low stock, and the
 * caller's money function formats the sales total.
 */
#include "pages/dashboard_state.h"

#include "core/records.h"
#include "pages/outlet_figures.h"

#include <algorithm>
#include <string_view>

namespace brovana {

namespace {

constexpr std::array<std::string_view, 7> quickActionIds = {
    "pos", "orders", "kitchen", "tables", "inventory", "reports", "dispatch"};
constexpr std::size_t recentOrderCount = 15;

} // namespace

DashboardState dashboardState(const Json& pageData, const std::vector<NativePage>& pages,
                              const std::function<std::string(const Json&)>& money) {
    DashboardState state;
    state.heading = QString::fromStdString(label(atPath(pageData, "settings.name")));

    int orders = 0;
    int open = 0;
    double sales = 0;
    forEachRecord(pageData, "orders", [&](const Json& order) {
        // This runs before the validity check, so stored orders Completed 10, Pending 5 and
        // Cancelled 7 give three recent orders but two counted ones, sales of 15 and one open
        // order.
        if (state.recentOrders.size() < recentOrderCount)
            state.recentOrders.push_back(order);
        if (!isValidOrder(order))
            return;
        ++orders;
        sales += number(order.value("total", Json()));
        if (label(order.value("status", Json())) != "Completed")
            ++open;
    });
    int lowStock = 0;
    forEachRecord(pageData, "inventory", [&lowStock](const Json& item) {
        if (isLowStock(item))
            ++lowStock;
    });
    state.metrics = {{
        {QStringLiteral("Orders"), QString::number(orders), "receipt"},
        {QStringLiteral("Sales"), QString::fromStdString(money(sales)), "trend"},
        {QStringLiteral("Open orders"), QString::number(open), "pending"},
        {QStringLiteral("Low stock"), QString::number(lowStock), "boxes"},
    }};

    // Walking the user's pages instead of the ids leaves out ids the user has no page for.
    for (const NativePage& page : pages)
        if (std::ranges::find(quickActionIds, page.id) != quickActionIds.end())
            state.quickActions.push_back(page);
    return state;
}

} // namespace brovana
