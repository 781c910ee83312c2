#pragma once

#include "core/json.h"
#include "model/native_page.h"

#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace brovana {

// One figure of the dashboard.
struct DashboardMetric {
    QString label;
    QString value;
    const char* icon;
};

// What the dashboard of an outlet shows, computed from the page data and the user's pages.
struct DashboardState {
    // The restaurant's name from its settings; empty when absent.
    QString heading;
    // "Orders", "Sales", "Open orders" and "Low stock": cancelled and voided orders are left out
    // of the first three.
    std::array<DashboardMetric, 4> metrics;
    // The pages among "pos", "orders", "kitchen", "tables", "inventory", "reports" and "dispatch",
    // in the order of `pages`.
    std::vector<NativePage> quickActions;
    // The first 15 orders as stored, whatever their status.
    Json recentOrders = Json::array();
};

DashboardState dashboardState(const Json& pageData, const std::vector<NativePage>& pages,
                              const std::function<std::string(const Json&)>& money);

} // namespace brovana
