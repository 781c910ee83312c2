/*
 * Feeds small hand-made collections to report() and compares whole rows or single columns with
 * expected values. The order() helper builds a complete order, and each test then changes, adds or
 * erases fields to reach one rule. Tests whose orders carry a time of day set the zone first;
 * those with plain dates or no dates do not need one. The amounts are chosen so that a record
 * counted by mistake would change a total.
 */
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace brovana;
using brovana::test::column;
using brovana::test::LocalZone;
using brovana::test::report;

namespace {

// By default an order is completed and nothing is paid. paidAmount is written even when it is 0,
// so a test about the missing field has to erase it.
Json order(const char* id, const char* createdAt, double total, double paid = 0,
           const char* status = "Completed") {
    return {{"id", id},
            {"invoiceId", std::string("INV-") + id},
            {"createdAt", createdAt},
            {"status", status},
            {"total", total},
            {"paidAmount", paid}};
}

} // namespace

TEST(SalesSummary, TotalsOfValidOrdersAndRefundsInRange) {
    LocalZone zone("UTC");
    // Large amounts on a cancelled order that lies inside the range: counting it anywhere would
    // visibly spoil the totals.
    Json cancelled = order("c", "2025-03-01T10:00:00Z", 999, 999, "Cancelled");
    Json first = order("a", "2025-03-01T10:00:00Z", 100.1, 50.05);
    first["taxAmount"] = 4.5;
    // One of the two tax fields is text, and it still has to be added: 4.5 + 0.5 gives the Tax of
    // 5.
    first["includedTax"] = "0.5";
    const Json collections = {
        {"orders",
         {first, order("b", "2025-03-01T11:00:00Z", 200, 200), cancelled,
          order("v", "2025-03-01T11:00:00Z", 50, 0, "Voided")}},
        {"refunds",
         {{{"amount", 20}, {"at", "2025-03-01T12:00:00Z"}},
          {{"amount", 70}, {"at", "2025-02-01T12:00:00Z"}}}},
    };
    const Json rows = report(collections, "summary", "2025-03-01");
    ASSERT_EQ(rows.size(), 1u);
    // Only orders a and b count: 100.1 + 200 = 300.1 invoiced, 50.05 + 200 = 250.05 collected, and
    // half of 300.1 is the average. Outstanding is 300.1 - 250.05 = 50.05, so the refund of 20
    // does not change it. The February refund is before the range.
    EXPECT_EQ(rows[0], Json({{"Orders", 2},
                             {"Invoiced", 300.1},
                             {"Collected", 250.05},
                             {"Refunded", 20},
                             {"Average order", 150.05},
                             {"Outstanding", 50.05},
                             {"Tax", 5}}));
    // Three report ids share one result, so a change to the summary has to suit all of them.
    EXPECT_EQ(report(collections, "aov-report", "2025-03-01"), rows);
    EXPECT_EQ(report(collections, "sales-report", "2025-03-01"), rows);
}

TEST(SalesSummary, NoValidOrdersGivesOneRowOfZeros) {
    // A collection of the wrong type counts as empty. The summary still has its one row, and the
    // average over no orders is 0 rather than the result of a division by zero.
    const Json rows = report({{"orders", "not a list"}}, "summary");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Orders"], 0);
    EXPECT_EQ(rows[0]["Average order"], 0);
}

TEST(OrderRows, OrderRowKeysAndValues) {
    LocalZone zone("UTC");
    Json o = order("a", "2025-03-01T10:00:00Z", 110, 60);
    o.update({{"customerName", "Asha"},
              {"type", "Delivery"},
              {"payment", "Card"},
              {"subtotal", 100},
              {"discountAmount", 0},
              {"taxAmount", 9.995},
              {"includedTax", 0}});
    // Without the field, Collected becomes 0 and the Balance stays at the full total of 110.
    o.erase("paidAmount");
    const Json rows = report({{"orders", {o}}}, "invoice-detail");
    ASSERT_EQ(rows.size(), 1u);
    // JSON numbers compare by value, so the integer 100 here matches a double 100.0 in the row.
    EXPECT_EQ(rows[0], Json({{"Invoice", "INV-a"},
                             {"Order", "a"},
                             {"Date", "2025-03-01"},
                             {"Customer", "Asha"},
                             {"Type", "Delivery"},
                             {"Status", "Completed"},
                             {"Payment", "Card"},
                             {"Subtotal", 100},
                             {"Discount", 0},
                             {"Tax", 9.99}, // 9.995 is stored just below the halfway point
                             {"Total", 110},
                             {"Collected", 0},
                             {"Refunded", 0},
                             {"Balance", 110}}));
}

TEST(OrderRows, FiltersOfTheOrderReports) {
    LocalZone zone("UTC");
    Json discounted = order("d", "2025-03-02T10:00:00Z", 90, 90);
    // The discount is text to show that the discounts filter reads its numeric value.
    discounted["discountAmount"] = "10";
    const Json collections = {
        {"orders",
         {order("paid", "2025-03-02T10:00:00Z", 100, 100),
          order("part", "2025-03-02T10:00:00Z", 100, 40), discounted,
          order("x", "2025-03-02T10:00:00Z", 30, 0, "Cancelled"),
          order("y", "2025-03-02T10:00:00Z", 30, 0, "Voided"),
          order("old", "2025-02-01T10:00:00Z", 30, 0, "Cancelled")}},
        {"payments",
         {{{"orderId", "paid"}, {"amount", 60}, {"at", "2025-03-02T10:00:00Z"}},
          {{"orderId", "paid"},
           {"amount", 40.004},
           {"at", "2025-01-01T10:00:00Z"}}, // outside range
          {{"orderId", "part"}, {"amount", 40}, {"at", "2025-03-02T10:00:00Z"}},
          {{"amount", 5}, {"at", "2025-03-02T10:00:00Z"}}}},
    };
    // Cancelled and voided orders each have their own report and are left out of the others, even
    // though x and y still owe 30. Only part is unpaid, with 40 of 100 collected. The order paid
    // is a split payment because it has two payments, although one of them is dated before the
    // range.
    const std::pair<const char*, Json> cases[] = {
        {"invoice-detail", {"paid", "part", "d"}},
        {"discounts", {"d"}},
        {"unpaid-orders", {"part"}},
        {"split-payment", {"paid"}},
        {"cancelled-invoices", {"x"}},
        {"void-payments", {"y"}},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(column(report(collections, id, "2025-03-01"), "Order"), expected) << id;

    const Json reconciled = report(collections, "payment-reconciliation", "2025-03-01");
    // Payments are matched by order whatever their date, then rounded: 60 + 40.004 gives 100. The
    // payment without an orderId is added to no order, and d has no payments at all.
    EXPECT_EQ(column(reconciled, "Payment ledger"), Json({100, 40, 0}));
    // The difference is paidAmount minus the ledger, not total minus the ledger: part gives 40 -
    // 40 = 0, and d gives 90 - 0 = 90.
    EXPECT_EQ(column(reconciled, "Ledger difference"), Json({0, 0, 90}));
}

TEST(OrderGroups, GroupKeysAndSorting) {
    LocalZone zone("Asia/Kolkata");
    Json late = order("a", "2025-03-01T04:00:00Z", 10); // 09:30 local
    late["type"] = "Takeaway";
    late["table"] = "t1";
    Json noon = order("b", "2025-03-02T07:00:00Z", 20); // 12:30 local
    noon["type"] = "";
    // A numeric table reference has to find the table whose id is the integer 5, so 5.0 and 5 must
    // give the same key.
    noon["table"] = 5.0;
    Json night = order("c", "2025-04-02T18:45:00Z", 30); // 00:15 local, 3 April
    night["table"] = "t9";
    // A date that cannot be read does not drop the order: "soon" becomes its own day and month
    // group.
    Json undated = {{"id", "d"}, {"status", "Completed"}, {"total", 1}, {"createdAt", "soon"}};
    const Json collections = {
        {"orders", {late, noon, night, undated}},
        {"tables",
         {{{"id", "t1"}, {"name", "Patio"}}, {{"id", 5}, {"name", "Five"}}, {{"name", "No id"}}}},
    };
    // Groups are sorted as text, which puts 12:00 before 9:00 and capital letters before t9. An
    // empty type and a missing one both become Unspecified. A table id with no matching table is
    // shown as it is.
    const std::pair<const char*, Json> cases[] = {
        {"sales-by-hour", {"0:00", "12:00", "9:00"}},
        {"sales-by-day", {"2025-03-01", "2025-03-02", "2025-04-03", "soon"}},
        {"sales-by-month", {"2025-03", "2025-04", "soon"}},
        {"sales-by-order-type", {"Takeaway", "Unspecified"}},
        {"sales-by-table", {"Five", "Patio", "Unspecified", "t9"}},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(column(report(collections, id), "Group"), expected) << id;

    const Json hours = report(collections, "sales-by-hour");
    // The order with the unreadable date is counted at hour 0 beside the one at 00:15, which makes
    // two orders and 30 + 1 = 31 in sales.
    EXPECT_EQ(hours[0], Json({{"Group", "0:00"},
                              {"Orders", 2},
                              {"Sales", 31},
                              {"Collected", 0},
                              {"Refunded", 0},
                              {"Discount", 0},
                              {"Tax", 0}}));
}

TEST(OrderGroups, RoundsAfterEveryAddition) {
    const Json tenth = {{"status", "Completed"}, {"total", 0.1}, {"createdAt", "2025-03-01"}};
    const Json rows = report({{"orders", {tenth, tenth, tenth}}}, "sales-by-order-type");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["Group"], "Unspecified");
    // Adding 0.1 three times in doubles gives 0.30000000000000004, so this exact comparison passes
    // only if the sum is rounded.
    EXPECT_EQ(rows[0]["Sales"].get<double>(), 0.3);
}

TEST(OrderGroups, GrowthAgainstThePreviousDay) {
    const Json collections = {
        {"orders",
         {{{"total", 50}, {"createdAt", "2025-03-03"}},
          {{"total", 100}, {"createdAt", "2025-03-01"}},
          {{"total", 0}, {"createdAt", "2025-03-02"}},
          {{"total", 75}, {"createdAt", "2025-03-04"}}}},
    };
    const Json rows = report(collections, "growth-report-day-wise");
    // The input is out of order, and rows follow the date: 100, 0, 50, 75. The first day has
    // nothing to compare with and the third follows a day of 0, so both show a dash. The others
    // are (0 - 100) / 100 = -100% and (75 - 50) / 50 = 50%. Orders without a status count as
    // valid.
    EXPECT_EQ(column(rows, "Growth %"), Json({"—", -100, "—", 50}));
    // The growth column is added after the columns of the group row.
    EXPECT_EQ(test::columnsOf(rows).back(), "Growth %");
}

TEST(MenuAndOffers, MenuAuditAndOfferGroups) {
    const Json collections = {
        {"menu",
         {{{"name", "Dosa"},
           {"category", "Mains"},
           {"price", 80},
           {"available", true},
           {"variants", {{{"name", "Large"}}, "junk"}},
           {"taxIds", {"g5", "gone"}}},
          {{"name", "Idli"}, {"available", "yes"}, {"sku", "ID-1"}}}},
        {"taxes", {{{"id", "g5"}, {"name", "GST 5%"}}}},
        {"orders",
         {{{"total", 200}, {"offerApplications", {{{"name", "Happy hour"}, {"discount", 20}}}}},
          {{"total", 100},
           {"offerApplications", {{{"name", "Happy hour"}, {"discount", 10}}, {{"discount", 5}}}}},
          {{"total", 999},
           {"status", "Cancelled"},
           {"offerApplications", {{{"name", "Happy hour"}, {"discount", 99}}}}}}},
    };
    const Json menu = report(collections, "menu-price-audit");
    // Only variants that are objects are counted, so "junk" is ignored. Tax ids become names where
    // a tax is found, and an unknown id is kept as text.
    EXPECT_EQ(menu[0], Json({{"Item", "Dosa"},
                             {"Category", "Mains"},
                             {"Price", 80},
                             {"Available", "Yes"},
                             {"SKU", ""},
                             {"Variants", 1},
                             {"Taxes", "GST 5%, gone"}}));
    // Only a real true means available; the text "yes" does not.
    EXPECT_EQ(menu[1]["Available"], "No");
    EXPECT_EQ(menu[1]["SKU"], "ID-1");
    // A missing category stays null, while a missing SKU becomes an empty string.
    EXPECT_EQ(menu[1]["Category"], nullptr);

    // Each application adds the whole order total to its group: Happy hour gets 200 + 100, and the
    // second order's 100 is counted again under Unspecified. Order sales can therefore add up to
    // more than was sold. The cancelled order adds nothing.
    EXPECT_EQ(
        report(collections, "offer-usage"),
        Json(
            {{{"Group", "Happy hour"}, {"Applications", 2}, {"Discount", 30}, {"Order sales", 300}},
             {{"Group", "Unspecified"},
              {"Applications", 1},
              {"Discount", 5},
              {"Order sales", 100}}}));
}
