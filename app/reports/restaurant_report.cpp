#include "reports/restaurant_report.h"

#include "core/api_exception.h"
#include "reports/report_context.h"
#include "reports/report_families.h"

#include <algorithm>
#include <array>

namespace brovana {

namespace {

using reports::ItemGrouping;
using reports::OrderGrouping;
using reports::OrderSelection;
using reports::ReportContext;

struct CatalogueEntry {
    std::string_view id;
    Json (*build)(ReportContext&);
};

constexpr auto catalogue = std::to_array<CatalogueEntry>({
    {"summary", reports::salesSummary},
    {"sales-report", reports::salesSummary},
    {"aov-report", reports::salesSummary},
    {"invoice-detail", [](ReportContext& c) { return orderRows(c, OrderSelection::all); }},
    {"discounts", [](ReportContext& c) { return orderRows(c, OrderSelection::discounted); }},
    {"unpaid-orders", [](ReportContext& c) { return orderRows(c, OrderSelection::unpaid); }},
    {"split-payment", [](ReportContext& c) { return orderRows(c, OrderSelection::splitPayment); }},
    {"payment-reconciliation",
     [](ReportContext& c) { return orderRows(c, OrderSelection::reconciliation); }},
    {"cancelled-invoices",
     [](ReportContext& c) { return orderRows(c, OrderSelection::cancelled); }},
    {"void-payments", [](ReportContext& c) { return orderRows(c, OrderSelection::voided); }},
    {"item-wise-invoice", reports::invoiceLines},
    {"sales-by-hour", [](ReportContext& c) { return orderGroups(c, OrderGrouping::hour); }},
    {"sales-by-day", [](ReportContext& c) { return orderGroups(c, OrderGrouping::day); }},
    {"sales-by-month", [](ReportContext& c) { return orderGroups(c, OrderGrouping::month); }},
    {"sales-by-order-type",
     [](ReportContext& c) { return orderGroups(c, OrderGrouping::orderType); }},
    {"sales-by-table", [](ReportContext& c) { return orderGroups(c, OrderGrouping::table); }},
    {"growth-report-day-wise",
     [](ReportContext& c) { return orderGroups(c, OrderGrouping::dayWithGrowth); }},
    {"menu-price-audit", reports::menuPriceAudit},
    {"offer-usage", reports::offerUsage},
    {"gross-report", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); }},
    {"net-sales", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); }},
    {"sales-by-item", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); }},
    {"top-selling-items", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); }},
    {"sales-by-category", [](ReportContext& c) { return itemGroups(c, ItemGrouping::category); }},
    {"sales-by-dietary", [](ReportContext& c) { return itemGroups(c, ItemGrouping::dietary); }},
    {"low-selling-items", [](ReportContext& c) { return itemGroups(c, ItemGrouping::lowSelling); }},
    {"top-selling-addons", [](ReportContext& c) { return itemGroups(c, ItemGrouping::addons); }},
    {"top-selling-variants",
     [](ReportContext& c) { return itemGroups(c, ItemGrouping::variants); }},
    {"item-sales-day-wise",
     [](ReportContext& c) { return itemGroups(c, ItemGrouping::itemByDay); }},
    {"combo-sales", [](ReportContext& c) { return itemGroups(c, ItemGrouping::combos); }},
    {"cashier-collections", reports::cashierCollections},
    {"cash-report", [](ReportContext& c) { return paymentMethods(c, "Cash"); }},
    {"card-report", [](ReportContext& c) { return paymentMethods(c, "Card"); }},
    {"upi-report", [](ReportContext& c) { return paymentMethods(c, "UPI"); }},
    {"payment-summary", [](ReportContext& c) { return paymentMethods(c, ""); }},
    {"wallet-report", reports::walletLedger},
    {"cash-drawer", reports::cashDrawer},
    {"tax-report", reports::taxGroups},
    {"tax-detail-report", reports::taxRows},
    {"gst-slab-report", reports::gstSlabs},
    {"gstr1-summary", reports::gstInvoices},
    {"stock-value", reports::stockValue},
    {"stock-movement", [](ReportContext& c) { return stockMovements(c, false); }},
    {"consumption", [](ReportContext& c) { return stockMovements(c, true); }},
    {"reorder-list", reports::reorderList},
    {"stock-take-variance", reports::stockTakeVariance},
    {"expiry-batches", reports::expiryBatches},
    {"opening-closing-stock", reports::openingClosingStock},
    {"usage-variance", reports::usageVariance},
});

constexpr auto catalogueIds = [] {
    std::array<std::string_view, catalogue.size()> ids{};
    for (size_t i = 0; i < catalogue.size(); ++i)
        ids[i] = catalogue[i].id;
    return ids;
}();

} // namespace

Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from, std::optional<CalendarDate> until,
                      Instant now) {
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const CatalogueEntry& e) { return e.id == reportId; });
    if (entry == catalogue.end())
        throw ApiException("Unknown report: " + std::string(reportId));
    ReportContext context(collections, from, until, now);
    return entry->build(context);
}

Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from, std::optional<CalendarDate> until) {
    const Instant now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    return restaurantReport(collections, reportId, from, until, now);
}

std::span<const std::string_view> reportIds() {
    return catalogueIds;
}

} // namespace brovana
