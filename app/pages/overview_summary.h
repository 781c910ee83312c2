#pragma once

#include "core/json.h"
#include "records/row_list.h"

#include <string>
#include <vector>

namespace brovana {

// One group of the overview's breakdown.
struct BreakdownGroup {
    std::string name;
    double value = 0;
};

// The sales of one local calendar day.
struct DaySales {
    std::string day;
    double sales = 0;
};

// The figures above an analytics overview, from the rows its record table selects.
struct OverviewSummary {
    // Rows whose status is neither "Cancelled" nor "Voided".
    std::size_t records = 0;
    // Order pages: sums of "total" and "paidAmount" over the counted rows, and of "amount" over
    // all refunds.
    double sales = 0;
    double collected = 0;
    double refunds = 0;
    // The counted rows by the label of "type", else "status", else "Other", in order of first
    // appearance; the value is the sum of "total" on order pages, else the number of rows.
    std::vector<BreakdownGroup> breakdown;
    // Order pages: the sum of "total" of the counted rows per local day of their date, by day.
    std::vector<DaySales> salesByDay;
};

OverviewSummary summarizeOverview(const RowList& rows, const Json& refunds, bool orderPage);

// The length of a bar for `value`, as a fraction of the largest value (and at least of 1).
double barFraction(double value, double largest);

} // namespace brovana
