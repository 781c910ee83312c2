/*
 * Declares the report builders, which take the shared context and return their result as JSON by
 * value. Where one builder covers several reports, a second argument picks the variant. The
 * context is passed by non-const reference because lookups through it may add to its id indexes,
 * so one context should not be used from several threads at once.
 */
#pragma once

#include "core/json.h"
#include "reports/report_context.h"

namespace brovana::reports {

// Sales
enum class OrderSelection {
    all,
    discounted,
    unpaid,
    splitPayment,
    reconciliation,
    cancelled,
    voided
};
enum class OrderGrouping { hour, day, month, orderType, table, dayWithGrowth };

Json salesSummary(ReportContext& context);
Json orderRows(ReportContext& context, OrderSelection selection);
Json invoiceLines(ReportContext& context);
Json orderGroups(ReportContext& context, OrderGrouping grouping);
Json menuPriceAudit(ReportContext& context);
Json offerUsage(ReportContext& context);

// Items
enum class ItemGrouping {
    item,
    category,
    dietary,
    lowSelling,
    addons,
    variants,
    itemByDay,
    combos
};

Json itemGroups(ReportContext& context, ItemGrouping grouping);

// Payments and cash
Json cashierCollections(ReportContext& context);
// Payments in range grouped by method; an empty kind keeps every payment.
Json paymentMethods(ReportContext& context, std::string_view kind);
// The std::string_view above comes in through report_context.h, which this header relies on for
// it.
Json walletLedger(ReportContext& context);
Json cashDrawer(ReportContext& context);

// Taxes
Json taxGroups(ReportContext& context);
Json taxRows(ReportContext& context);
Json gstSlabs(ReportContext& context);
Json gstInvoices(ReportContext& context);

// Stock
Json stockValue(ReportContext& context);
Json stockMovements(ReportContext& context, bool consumptionOnly);
Json reorderList(ReportContext& context);
Json stockTakeVariance(ReportContext& context);
Json expiryBatches(ReportContext& context);
Json openingClosingStock(ReportContext& context);
Json usageVariance(ReportContext& context);

} // namespace brovana::reports
