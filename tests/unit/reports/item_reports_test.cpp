/*
 * Checks the reports that count sold lines by dish, category, variant, add-on, combo or day, and
 * the one that lists the lines of each invoice. The grouped tests share one set of orders made
 * from three sample lines, while the invoice test builds its own order. Expected figures follow
 * from those lines, so changing a quantity or price in a sample alters several tests at once.
 */
#include "report_test_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace brovana;
using brovana::test::column;
using brovana::test::report;

namespace {

// Gross is 2 × 80 = 160, and the included tax of 8 brings the grouped net to 152. The text among
// the add-ons must be passed over.
const Json dosa = {{"name", "Dosa"},
                   {"qty", 2},
                   {"price", 80},
                   {"category", "Mains"},
                   {"foodType", "Veg"},
                   {"includedTax", 8},
                   {"variant", {{"name", "Large"}}},
                   {"addons", {{{"name", "Chutney"}, {"price", 10.5}}, "junk"}}};
// Gross is 3 × 20 = 60, and the discount of 6 leaves the stated net of 54.
const Json tea = {{"name", "Tea"},       {"qty", 3},  {"price", 20},
                  {"discountAmount", 6}, {"net", 54}, {"category", "Drinks"},
                  {"comboId", "c1"}};
// The quantity is text on purpose; reports must still count it as 1.
const Json chai = {{"name", "Chai"}, {"qty", "1"}, {"price", 25}, {"category", "Drinks"}};

// Tea is sold in two orders, Dosa and Chai in one each, and Upma in none. The cancelled order
// holds three more Chai lines, so counting it by mistake would raise Chai from 1 to 4.
Json collections() {
    return {
        {"orders",
         {{{"createdAt", "2025-03-01T10:00:00Z"}, {"items", {dosa, tea}}},
          {{"createdAt", "2025-03-02T10:00:00Z"}, {"items", {tea, "not a line"}}},
          {{"createdAt", "2025-03-02T10:00:00Z"},
           {"status", "Cancelled"},
           {"items", {chai, chai, chai}}},
          {{"createdAt", "2025-03-02T11:00:00Z"}, {"items", {chai}}}}},
        {"menu", {{{"name", "Dosa"}}, {{"name", "Upma"}}, {{"name", "Tea"}}}},
    };
}

} // namespace

TEST(ItemGroups, MetricsAndSortingByQuantity) {
    // Two Tea lines add up to 2 × 3 = 6 sold, 120 gross, 12 discount and 108 net. Rows run from
    // the largest quantity down: 6, 2, 1.
    const Json rows = report(collections(), "sales-by-item");
    EXPECT_EQ(
        rows,
        Json({{{"Group", "Tea"}, {"Quantity", 6}, {"Gross", 120}, {"Discount", 12}, {"Net", 108}},
              {{"Group", "Dosa"}, {"Quantity", 2}, {"Gross", 160}, {"Discount", 0}, {"Net", 152}},
              {{"Group", "Chai"}, {"Quantity", 1}, {"Gross", 25}, {"Discount", 0}, {"Net", 25}}}));
    for (const char* same : {"gross-report", "net-sales", "top-selling-items"})
        EXPECT_EQ(report(collections(), same), rows) << same;
}

TEST(ItemGroups, GroupKeysAndNarrowedLines) {
    // Lines without a food type fall under "Unspecified", which leads with 7 sold against 2. The
    // variant, combo and add-on reports leave out lines that lack the member they group by.
    const std::pair<const char*, Json> cases[] = {
        {"sales-by-category", {"Drinks", "Mains"}}, {"sales-by-dietary", {"Unspecified", "Veg"}},
        {"top-selling-variants", {"Dosa · Large"}}, {"combo-sales", {"Tea"}},
        {"top-selling-addons", {"Chutney"}},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(column(report(collections(), id), "Group"), expected) << id;

    // Equal quantities have no defined order, so compare the keys as a set.
    brovana::test::LocalZone zone("UTC");
    // Tea sells 3 on both days, which is the tie that leaves the order open; a multiset also
    // notices a key that appears twice.
    const Json days = column(report(collections(), "item-sales-day-wise"), "Group");
    EXPECT_EQ(std::multiset<std::string>(days.begin(), days.end()),
              (std::multiset<std::string>{"2025-03-01 · Dosa", "2025-03-01 · Tea",
                                          "2025-03-02 · Tea", "2025-03-02 · Chai"}));
}

TEST(ItemGroups, AddOnRowsUseTheLineQuantityAndTax) {
    // Chutney: 10.5 × 2 = 21 gross; net 21 − the line's included tax 8.
    EXPECT_EQ(report(collections(), "top-selling-addons"), Json({{{"Group", "Chutney"},
                                                                  {"Quantity", 2},
                                                                  {"Gross", 21},
                                                                  {"Discount", 0},
                                                                  {"Net", 13}}}));
}

TEST(ItemGroups, LowSellingListsUnsoldDishesFirst) {
    // The order is now ascending: 0, 1, 2, 6. Upma comes from the menu alone, while Chai is listed
    // from its sales although the menu lacks it.
    const Json rows = report(collections(), "low-selling-items");
    EXPECT_EQ(column(rows, "Group"), Json({"Upma", "Chai", "Dosa", "Tea"}));
    EXPECT_EQ(
        rows[0],
        Json({{"Group", "Upma"}, {"Quantity", 0}, {"Gross", 0}, {"Discount", 0}, {"Net", 0}}));
}

TEST(ItemGroups, InvoiceLines) {
    // The order has no date or status and is still reported when no period is asked for.
    Json order = {{"invoiceId", "INV-7"}, {"items", {dosa, tea}}};
    const Json rows = report({{"orders", {order}}}, "item-wise-invoice");
    // Rows follow the order of the lines, and a missing variant or add-on gives empty text. Dosa
    // keeps a net of 160 here, because this report does not take off the included tax as the
    // grouped ones do. Total equals gross, so Tea shows 60 beside a net of 54.
    EXPECT_EQ(rows, Json({{{"Invoice", "INV-7"},
                           {"Item", "Dosa"},
                           {"Variant", "Large"},
                           {"Addons", "Chutney"},
                           {"Quantity", 2},
                           {"Gross", 160},
                           {"Discount", 0},
                           {"Net", 160},
                           {"Total", 160}},
                          {{"Invoice", "INV-7"},
                           {"Item", "Tea"},
                           {"Variant", ""},
                           {"Addons", ""},
                           {"Quantity", 3},
                           {"Gross", 60},
                           {"Discount", 6},
                           {"Net", 54},
                           {"Total", 60}}}));
}
