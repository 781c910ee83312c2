/*
 * Holds the whole catalogue of reports to one table of ids and columns, and checks how reports
 * behave on unknown ids, on badly shaped data and on a reduced set of inputs. A fixture supplies a
 * small workspace of linked records, a report is run over it by id, and the rows or their column
 * names are compared. The table and the registered ids must agree in content and order, so a
 * report added, removed or moved on one side needs the same change on the other.
 */
#include "core/api_exception.h"
#include "report_test_support.h"
#include "reports/restaurant_report.h"

#include <gtest/gtest.h>
#include <set>

using namespace brovana;
using brovana::test::columnsOf;
using brovana::test::report;

namespace {

// One record of every kind a report reads, so that every report has at least one row.
Json everyKindOfRecord() {
    // The variant, the add-on and the combo id are here so that the reports grouping by those
    // members find a line to count.
    const Json line = {{"name", "Dosa"},
                       {"qty", 1},
                       {"price", 80},
                       {"comboId", "c1"},
                       {"variant", {{"name", "Large"}}},
                       {"addons", {{{"name", "Ghee"}, {"price", 10}}}}};
    // With a total of 90 and 50 paid, 40 stays open, which gives the unpaid list a row; the
    // discount, tax, offer and ingredient members feed their own reports in the same way.
    const Json order = {{"id", "o1"},
                        {"invoiceId", "INV-1"},
                        {"createdAt", "2025-03-01T10:00:00Z"},
                        {"status", "Completed"},
                        {"total", 90},
                        {"paidAmount", 50},
                        {"discountAmount", 5},
                        {"items", {line}},
                        {"taxes", {{{"name", "GST"}, {"rate", 5}, {"taxable", 80}, {"amount", 4}}}},
                        {"offerApplications", {{{"name", "Lunch"}, {"discount", 5}}}},
                        {"ingredientUsage", {{{"ingredientId", "rice"}, {"quantity", 1}}}}};
    // Both copies differ from the first order in status alone, and keep its id and invoice number.
    // The reports on cancelled and voided orders depend on them for their rows.
    Json cancelled = order;
    cancelled["status"] = "Cancelled";
    Json voided = order;
    voided["status"] = "Voided";
    // The kind doubles as the method name, and each payment points at order o1, so that order ends
    // up with three payments of 25 made by different methods.
    const auto payment = [](const char* kind) {
        return Json{{"orderId", "o1"},
                    {"kind", kind},
                    {"methodName", kind},
                    {"amount", 25},
                    {"at", "2025-03-01T10:00:00Z"}};
    };
    // Some values are chosen to trigger a report: a stock quantity of 1 lies below the minimum of
    // 5, so Rice needs reordering, and Upma is on the menu though no order contains it. Lookup
    // collections such as customers and vendors are left out, since reports must give rows without
    // them.
    return {
        {"orders", {order, cancelled, voided}},
        {"payments", {payment("Cash"), payment("Card"), payment("UPI")}},
        {"walletLedger", {{{"at", "2025-03-01T10:00:00Z"}, {"customerId", "c1"}, {"amount", 5}}}},
        {"cashSessions", {{{"id", "s1"}, {"openedAt", "2025-03-01T09:00:00Z"}, {"opening", 100}}}},
        {"menu", {{{"name", "Dosa"}, {"price", 80}}, {{"name", "Upma"}, {"price", 60}}}},
        {"inventory",
         {{{"id", "rice"}, {"name", "Rice"}, {"quantity", 1}, {"minimum", 5}, {"cost", 2}}}},
        {"stockMovements",
         {{{"at", "2025-03-01T10:00:00Z"},
           {"ingredientId", "rice"},
           {"type", "consume"},
           {"quantity", 1}}}},
        {"stocktakes",
         {{{"at", "2025-03-01T10:00:00Z"}, {"lines", {{{"itemId", "rice"}, {"variance", 1}}}}}}},
        {"batches",
         {{{"id", "b1"}, {"itemId", "rice"}, {"quantity", 1}, {"expiry", "2025-12-31"}}}},
    };
}

using Columns = std::vector<std::string>;

// These lists are shared by several table entries, so a column changed here changes what is
// expected of each report that uses the list.
const Columns orderRowColumns{"Invoice", "Order",     "Date",     "Customer", "Type",
                              "Status",  "Payment",   "Subtotal", "Discount", "Tax",
                              "Total",   "Collected", "Refunded", "Balance"};
const Columns orderMetricColumns{"Group",    "Orders",   "Sales", "Collected",
                                 "Refunded", "Discount", "Tax"};
const Columns itemColumns{"Group", "Quantity", "Gross", "Discount", "Net"};
const Columns methodColumns{"Group", "Transactions", "Collected"};
const Columns movementColumns{"Date", "Item", "Type", "Change", "Unit", "Cost", "Reference"};

// Takes the list by value, so the extra columns go onto a copy at the end and the shared list
// keeps its own length.
Columns with(Columns columns, std::initializer_list<std::string> more) {
    columns.insert(columns.end(), more);
    return columns;
}

// The order of entries matters as much as their content, because the ids are compared with
// reportIds() as a sequence. The table copies the column lists while it is being initialised, so
// those lists must stay defined above it.
const std::pair<const char*, Columns> catalogueColumns[] = {
    {"summary",
     {"Orders", "Invoiced", "Collected", "Refunded", "Average order", "Outstanding", "Tax"}},
    {"sales-report",
     {"Orders", "Invoiced", "Collected", "Refunded", "Average order", "Outstanding", "Tax"}},
    {"aov-report",
     {"Orders", "Invoiced", "Collected", "Refunded", "Average order", "Outstanding", "Tax"}},
    {"invoice-detail", orderRowColumns},
    {"discounts", orderRowColumns},
    {"unpaid-orders", orderRowColumns},
    {"split-payment", orderRowColumns},
    {"payment-reconciliation", with(orderRowColumns, {"Payment ledger", "Ledger difference"})},
    {"cancelled-invoices", orderRowColumns},
    {"void-payments", orderRowColumns},
    {"item-wise-invoice",
     {"Invoice", "Item", "Variant", "Addons", "Quantity", "Gross", "Discount", "Net", "Total"}},
    {"sales-by-hour", orderMetricColumns},
    {"sales-by-day", orderMetricColumns},
    {"sales-by-month", orderMetricColumns},
    {"sales-by-order-type", orderMetricColumns},
    {"sales-by-table", orderMetricColumns},
    {"growth-report-day-wise", with(orderMetricColumns, {"Growth %"})},
    {"menu-price-audit", {"Item", "Category", "Price", "Available", "SKU", "Variants", "Taxes"}},
    {"offer-usage", {"Group", "Applications", "Discount", "Order sales"}},
    {"gross-report", itemColumns},
    {"net-sales", itemColumns},
    {"sales-by-item", itemColumns},
    {"top-selling-items", itemColumns},
    {"sales-by-category", itemColumns},
    {"sales-by-dietary", itemColumns},
    {"low-selling-items", itemColumns},
    {"top-selling-addons", itemColumns},
    {"top-selling-variants", itemColumns},
    {"item-sales-day-wise", itemColumns},
    {"combo-sales", itemColumns},
    {"cashier-collections", {"Date", "Invoice", "Cashier", "Method", "Collected"}},
    {"cash-report", methodColumns},
    {"card-report", methodColumns},
    {"upi-report", methodColumns},
    {"payment-summary", methodColumns},
    {"wallet-report", {"Date", "Customer", "Type", "Amount", "Order", "Reason"}},
    {"cash-drawer", {"Opened", "Closed", "Status", "Opening", "Expected", "Counted", "Difference"}},
    {"tax-report", {"Group", "Taxable", "Tax"}},
    {"tax-detail-report", {"Invoice", "Tax", "Rate", "Type", "Taxable", "Amount"}},
    {"gst-slab-report",
     {"Group", "Taxable Amount", "CGST (Central)", "SGST (State)", "IGST (Integrated)",
      "Total GST"}},
    {"gstr1-summary",
     {"Invoice Number", "Invoice Date", "Customer GSTIN", "Place of Supply", "Taxable Value",
      "CGST", "SGST", "IGST", "Total Invoice Value"}},
    {"stock-value", {"Item", "Category", "Quantity", "Unit", "Average cost", "Value"}},
    {"stock-movement", movementColumns},
    {"consumption", movementColumns},
    {"reorder-list", {"Item", "OnHand", "Minimum", "OrderQuantity", "Unit", "Vendor"}},
    {"stock-take-variance", {"Date", "Item", "Expected", "Counted", "Variance", "Value", "Reason"}},
    {"expiry-batches", {"Item", "Batch", "Remaining", "Expiry", "Status", "Value"}},
    {"opening-closing-stock", {"Item", "Unit", "Opening", "In", "Out", "Closing"}},
    {"usage-variance", {"Item", "Unit", "Sales recipe usage", "Net stock out", "Variance"}},
};

} // namespace

// Walks the table once, collecting the ids on the way, and then compares them with the registered
// ids.
TEST(ReportCatalogue, EveryReportHasItsColumnsInOrder) {
    const Json collections = everyKindOfRecord();
    std::vector<std::string_view> listed;
    for (const auto& [id, columns] : catalogueColumns) {
        listed.push_back(id);
        const Json rows = report(collections, id);
        // Without this check a report with no rows would pass, as the loop below would compare
        // nothing. The assertion ends the test at the first empty report.
        ASSERT_FALSE(rows.empty()) << id;
        // Each row is wrapped in an array of its own, so one row with missing or reordered columns
        // shows up even when the rows around it are right.
        for (const auto& row : rows)
            EXPECT_EQ(columnsOf(Json::array({row})), columns) << id;
    }
    // Comparing whole sequences catches a report missing from the table, an entry with no
    // registered report, and a difference in order.
    const auto known = reportIds();
    EXPECT_EQ(std::vector<std::string_view>(known.begin(), known.end()), listed);
}

// Covers an empty id, a known id in the wrong case and an id that looks plausible; matching is
// exact, so "Summary" does not find "summary".
TEST(ReportCatalogue, UnknownIdFails) {
    for (const char* id : {"", "Summary", "sales-by-week"}) {
        try {
            report(everyKindOfRecord(), id);
            // Reached when report() returns normally, which would otherwise let the test pass
            // without checking anything.
            ADD_FAILURE() << id;
        } catch (const ApiException& error) {
            // The message must repeat the id as it was given, and with an empty id it ends after
            // the colon and space.
            EXPECT_EQ(error.message(), std::string("Unknown report: ") + id);
            EXPECT_FALSE(error.statusCode());
        }
    }
}

TEST(ReportCatalogue, MalformedCollectionsNeverFail) {
    // Each collection is wrong in its own way: an object or text in place of a list, numbers and
    // null among the records, text and lists in place of numbers, a numeric date, and a list in
    // place of the settings object.
    const Json malformed = {
        {"orders", {{"not", "a list"}}},
        {"payments", "text"},
        {"inventory", {1, "two", nullptr, {{"quantity", "lots"}, {"minimum", {1, 2}}}}},
        {"menu", {{{"variants", "none"}, {"taxIds", Json::array({Json{{"k", 1}}})}}}},
        {"stockMovements", {{{"ingredientId", nullptr}, {"at", 5}}}},
        {"settings", Json::array()},
    };
    // The whole workspace may also be null or plain text, and each report must cope with that too.
    for (const Json& collections : {malformed, Json(), Json("text")}) {
        for (const auto id : reportIds())
            EXPECT_NO_THROW(report(collections, id)) << id << " over " << collections.dump();
    }
    // A first row still comes out, with 0 to order, although the inventory holds no usable
    // quantity or minimum.
    EXPECT_EQ(report(malformed, "reorder-list")[0]["OrderQuantity"], 0);
    // A tax id that is not text appears as its JSON text, so the column is filled rather than
    // dropped.
    EXPECT_EQ(report(malformed, "menu-price-audit")[0]["Taxes"], R"({"k":1})");
}

// A report over only the collections it names as its inputs gives the rows it gives over the
// whole workspace; every collection of the fixture changes some report when it is missing.
TEST(ReportCatalogue, InputsHoldEverythingAReportReads) {
    // The members added to the fixture are links, such as table t1 or vendor v1, and the
    // collections added after them hold the records with those ids. A report that resolves a link
    // can then give another result when the linked collection is absent.
    Json all = everyKindOfRecord();
    all["orders"][0]["table"] = "t1";
    all["menu"][0]["taxIds"] = {"g5"};
    all["inventory"][0]["vendorId"] = "v1";
    // Iterates by reference, since the session id has to land in the fixture's own payments for
    // the cash session s1 to have any.
    for (Json& payment : all["payments"])
        payment["sessionId"] = "s1";
    all["tables"] = {{{"id", "t1"}, {"name", "Patio"}}};
    all["taxes"] = {{{"id", "g5"}, {"name", "GST 5%"}}};
    all["vendors"] = {{{"id", "v1"}, {"name", "Rice Traders"}}};
    all["customers"] = {{{"id", "c1"}, {"name", "Asha"}}};
    all["refunds"] = {
        {{"amount", 10}, {"method", "Cash"}, {"sessionId", "s1"}, {"at", "2025-03-01T11:00:00Z"}}};
    all["cashMovements"] = {{{"sessionId", "s1"}, {"amount", -20}}};
    all["settings"] = {{"city", "Pune"}};

    // Holds views and not copies, so the names given by reportInputs() must outlive the loop that
    // collects them.
    std::set<std::string_view> used;
    for (const auto id : reportIds()) {
        Json inputs = Json::object();
        for (const auto name : reportInputs(id)) {
            // Indexing the non-const fixture with a name it lacks would insert a null there, and
            // the reduced workspace would get the same null.
            inputs[std::string(name)] = all[std::string(name)];
            used.insert(name);
        }
        // Any collection that a report reads but does not declare is missing on the left and
        // present on the right, so a difference in the rows reveals it.
        EXPECT_EQ(report(inputs, id), report(all, id)) << id;
    }
    // Works in the other direction: a collection in the fixture that no report declares fails
    // here. This loop checks declarations only, not whether the collection affects a result.
    for (const auto& [name, collection] : all.items())
        EXPECT_TRUE(used.contains(name)) << name;
    // Asking for the inputs of an unknown id fails with the same exception type as running it.
    EXPECT_THROW(reportInputs("sales-by-week"), ApiException);
}
