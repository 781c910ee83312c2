/*
 * Keeps one constant table that ties each report id to a builder function and to the collections
 * that builder reads. A report call looks its id up first, then makes a fresh ReportContext over
 * the caller's collections, dates and time, and passes it to the builder, so nothing is kept
 * between calls. Several ids share a builder and differ only in the argument a small lambda
 * passes. The id list and the input list are derived from the same table, so both follow it when
 * an entry is added or moved.
 */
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

// The collections a report reads, as bits.
namespace Input {
// The enum is unscoped with an unsigned base, so flags combine with | into a plain unsigned mask
// without casts. A flag's bit position is also its index in inputNames: vendors is 1u << 10 and
// its name stands at index 10. A new flag therefore needs its name at the same position.
enum : unsigned {
    orders = 1u << 0,
    payments = 1u << 1,
    refunds = 1u << 2,
    inventory = 1u << 3,
    stockMovements = 1u << 4,
    stocktakes = 1u << 5,
    batches = 1u << 6,
    menu = 1u << 7,
    taxes = 1u << 8,
    tables = 1u << 9,
    vendors = 1u << 10,
    customers = 1u << 11,
    walletLedger = 1u << 12,
    cashSessions = 1u << 13,
    cashMovements = 1u << 14,
    settings = 1u << 15,
};
} // namespace Input

// Collection names in the order of the Input bits.
constexpr std::array<std::string_view, 16> inputNames = {
    "orders",       "payments",     "refunds",       "inventory", "stockMovements", "stocktakes",
    "batches",      "menu",         "taxes",         "tables",    "vendors",        "customers",
    "walletLedger", "cashSessions", "cashMovements", "settings"};

// The builder is a plain function pointer, so a lambda in the table cannot capture anything and
// must spell out its own arguments. The inputs mask is written by hand and has to cover whatever
// the builder reads, because callers may load only the collections that reportInputs names.
struct CatalogueEntry {
    std::string_view id;
    Json (*build)(ReportContext&);
    unsigned inputs;
};

// Entry order is visible outside, since reportIds returns the ids in this order. Ids must be
// unique: the lookup stops at the first match, so a second entry with the same id would never run.
// The lambdas can call orderRows or itemGroups without a namespace because argument-dependent
// lookup finds them through the ReportContext argument.
constexpr auto catalogue = std::to_array<CatalogueEntry>({
    {"summary", reports::salesSummary, Input::orders | Input::refunds},
    {"sales-report", reports::salesSummary, Input::orders | Input::refunds},
    {"aov-report", reports::salesSummary, Input::orders | Input::refunds},
    {"invoice-detail", [](ReportContext& c) { return orderRows(c, OrderSelection::all); },
     Input::orders},
    {"discounts", [](ReportContext& c) { return orderRows(c, OrderSelection::discounted); },
     Input::orders},
    {"unpaid-orders", [](ReportContext& c) { return orderRows(c, OrderSelection::unpaid); },
     Input::orders},
    {"split-payment", [](ReportContext& c) { return orderRows(c, OrderSelection::splitPayment); },
     Input::orders | Input::payments},
    {"payment-reconciliation",
     [](ReportContext& c) { return orderRows(c, OrderSelection::reconciliation); },
     Input::orders | Input::payments},
    {"cancelled-invoices", [](ReportContext& c) { return orderRows(c, OrderSelection::cancelled); },
     Input::orders},
    {"void-payments", [](ReportContext& c) { return orderRows(c, OrderSelection::voided); },
     Input::orders},
    {"item-wise-invoice", reports::invoiceLines, Input::orders},
    {"sales-by-hour", [](ReportContext& c) { return orderGroups(c, OrderGrouping::hour); },
     Input::orders},
    {"sales-by-day", [](ReportContext& c) { return orderGroups(c, OrderGrouping::day); },
     Input::orders},
    {"sales-by-month", [](ReportContext& c) { return orderGroups(c, OrderGrouping::month); },
     Input::orders},
    {"sales-by-order-type",
     [](ReportContext& c) { return orderGroups(c, OrderGrouping::orderType); }, Input::orders},
    {"sales-by-table", [](ReportContext& c) { return orderGroups(c, OrderGrouping::table); },
     Input::orders | Input::tables},
    {"growth-report-day-wise",
     [](ReportContext& c) { return orderGroups(c, OrderGrouping::dayWithGrowth); }, Input::orders},
    {"menu-price-audit", reports::menuPriceAudit, Input::menu | Input::taxes},
    {"offer-usage", reports::offerUsage, Input::orders},
    {"gross-report", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); },
     Input::orders},
    {"net-sales", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); },
     Input::orders},
    {"sales-by-item", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); },
     Input::orders},
    {"top-selling-items", [](ReportContext& c) { return itemGroups(c, ItemGrouping::item); },
     Input::orders},
    {"sales-by-category", [](ReportContext& c) { return itemGroups(c, ItemGrouping::category); },
     Input::orders},
    {"sales-by-dietary", [](ReportContext& c) { return itemGroups(c, ItemGrouping::dietary); },
     Input::orders},
    {"low-selling-items", [](ReportContext& c) { return itemGroups(c, ItemGrouping::lowSelling); },
     Input::orders | Input::menu},
    {"top-selling-addons", [](ReportContext& c) { return itemGroups(c, ItemGrouping::addons); },
     Input::orders},
    {"top-selling-variants", [](ReportContext& c) { return itemGroups(c, ItemGrouping::variants); },
     Input::orders},
    {"item-sales-day-wise", [](ReportContext& c) { return itemGroups(c, ItemGrouping::itemByDay); },
     Input::orders},
    {"combo-sales", [](ReportContext& c) { return itemGroups(c, ItemGrouping::combos); },
     Input::orders},
    {"cashier-collections", reports::cashierCollections, Input::payments},
    {"cash-report", [](ReportContext& c) { return paymentMethods(c, "Cash"); }, Input::payments},
    {"card-report", [](ReportContext& c) { return paymentMethods(c, "Card"); }, Input::payments},
    {"upi-report", [](ReportContext& c) { return paymentMethods(c, "UPI"); }, Input::payments},
    {"payment-summary", [](ReportContext& c) { return paymentMethods(c, ""); }, Input::payments},
    {"wallet-report", reports::walletLedger, Input::walletLedger | Input::customers},
    {"cash-drawer", reports::cashDrawer,
     Input::cashSessions | Input::payments | Input::refunds | Input::cashMovements},
    {"tax-report", reports::taxGroups, Input::orders},
    {"tax-detail-report", reports::taxRows, Input::orders},
    {"gst-slab-report", reports::gstSlabs, Input::orders},
    {"gstr1-summary", reports::gstInvoices, Input::orders | Input::settings},
    {"stock-value", reports::stockValue, Input::inventory},
    {"stock-movement", [](ReportContext& c) { return stockMovements(c, false); },
     Input::stockMovements | Input::inventory},
    {"consumption", [](ReportContext& c) { return stockMovements(c, true); },
     Input::stockMovements | Input::inventory},
    {"reorder-list", reports::reorderList, Input::inventory | Input::vendors},
    {"stock-take-variance", reports::stockTakeVariance, Input::stocktakes | Input::inventory},
    {"expiry-batches", reports::expiryBatches, Input::batches | Input::inventory},
    {"opening-closing-stock", reports::openingClosingStock,
     Input::inventory | Input::stockMovements},
    {"usage-variance", reports::usageVariance,
     Input::inventory | Input::orders | Input::stockMovements},
});

// The ids are copied out at compile time into an array of their own, because a span needs the
// views side by side and the catalogue holds them inside larger entries.
constexpr auto catalogueIds = [] {
    std::array<std::string_view, catalogue.size()> ids{};
    for (size_t i = 0; i < catalogue.size(); ++i)
        ids[i] = catalogue[i].id;
    return ids;
}();

// Searches the table from the start and compares the whole id, case included, so "Summary" does
// not match "summary". The reference points into the constant table and stays valid for the whole
// run.
const CatalogueEntry& entryFor(std::string_view reportId) {
    const auto entry = std::find_if(catalogue.begin(), catalogue.end(),
                                    [&](const CatalogueEntry& e) { return e.id == reportId; });
    // Both restaurantReport and reportInputs come through here, so an unknown id gives the same
    // error from either. Without this check the end iterator would be dereferenced.
    if (entry == catalogue.end())
        throw ApiException("Unknown report: " + std::string(reportId));
    return *entry;
}

} // namespace

Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from, std::optional<CalendarDate> until,
                      Instant now) {
    // The id is resolved before the context is built, so an unknown id fails before work on the
    // collections starts.
    const CatalogueEntry& entry = entryFor(reportId);
    ReportContext context(collections, from, until, now);
    return entry.build(context);
}

Json restaurantReport(const Json& collections, std::string_view reportId,
                      std::optional<CalendarDate> from, std::optional<CalendarDate> until) {
    // The tick of the system clock differs between platforms, so the time is cast to microseconds
    // explicitly; finer digits are dropped.
    const Instant now =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Passing now selects the five-argument overload. Without it the call would resolve to this
    // same function and recurse without end.
    return restaurantReport(collections, reportId, from, until, now);
}

// The span refers to an array with static lifetime, so callers may keep it.
std::span<const std::string_view> reportIds() {
    return catalogueIds;
}

std::vector<std::string_view> reportInputs(std::string_view reportId) {
    const unsigned inputs = entryFor(reportId).inputs;
    std::vector<std::string_view> names;
    // Names come out in bit order, not in the order the table entry lists its flags. The
    // "cash-drawer" entry begins with cashSessions, yet the result is payments, refunds,
    // cashSessions, cashMovements.
    for (std::size_t bit = 0; bit < inputNames.size(); ++bit)
        if (inputs & (1u << bit))
            names.push_back(inputNames[bit]);
    return names;
}

} // namespace brovana
