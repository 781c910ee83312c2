/*
 * Reduces the rows and refunds to a few figures in a single pass over the rows. A row that passes
 * the status check adds to the record count and to its breakdown group. On order pages it also
 * adds to the money sums and to a map of days, which is copied out as a list at the end.
 */
#include "pages/overview_summary.h"

#include "core/records.h"
#include "reports/local_calendar.h"
#include "reports/report_rules.h"

#include <algorithm>
#include <map>

namespace brovana {

namespace {

bool isCounted(const Json& row) {
    const std::string status = label(reports::member(row, "status"));
    return status != "Cancelled" && status != "Voided";
}

std::string breakdownKey(const Json& row) {
    for (const auto key : {"type", "status"}) {
        std::string text = label(reports::member(row, key));
        if (!text.empty())
            return text;
    }
    return "Other";
}

// A day key that is a date, not the text of a record without one.
bool isDate(const std::string& day) {
    return day.size() == 10 && day[4] == '-' && day[7] == '-';
}

} // namespace

OverviewSummary summarizeOverview(const RowList& rows, const Json& refunds, bool orderPage) {
    OverviewSummary summary;
    reports::LocalCalendar calendar;
    std::map<std::string, double> byDay;
    for (const Json& row : rows) {
        if (!isCounted(row))
            continue;
        ++summary.records;
        const double total = number(reports::member(row, "total"));
        const std::string key = breakdownKey(row);
        // A search through the vector, not a map, keeps the groups in order of first appearance.
        auto group = std::ranges::find(summary.breakdown, key, &BreakdownGroup::name);
        if (group == summary.breakdown.end())
            group = summary.breakdown.insert(summary.breakdown.end(), {key, 0});
        group->value += orderPage ? total : 1;
        if (!orderPage)
            continue;
        summary.sales += total;
        summary.collected += number(reports::member(row, "paidAmount"));
        // A row without a usable date still counts in sales, so the days can add up to less than
        // that sum.
        if (const std::string day = calendar.dayKey(row); isDate(day))
            byDay[day] += total;
    }
    if (orderPage) {
        if (refunds.is_array())
            for (const Json& refund : refunds)
                summary.refunds += number(reports::member(refund, "amount"));
        for (const auto& [day, sales] : byDay)
            summary.salesByDay.push_back({day, sales});
    }
    return summary;
}

// The divisor is at least 1, so a largest value of 0 divides safely: 0.5 of 0.5 gives 0.5, 30 of
// 40 gives 0.75, and a negative value gives 0.
double barFraction(double value, double largest) {
    return std::clamp(value / std::max(largest, 1.0), 0.0, 1.0);
}

} // namespace brovana
