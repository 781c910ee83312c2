/*
 * Checks the stock reports, which join inventory items with movements, stocktakes, batches,
 * vendors and order usage by id. Each test builds its collections in memory, calls report() and
 * compares the rows. The data mixes complete records with ones that lack a field or point to an
 * unknown item, which fixes what is shown as null, as 0 or as the bare id. Stock levels of a past
 * period are worked back from the current quantity, so the movements after the range matter too.
 */
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace brovana;
using brovana::test::column;
using brovana::test::report;

namespace {

// Leaves out delta, so the sign of the change comes from the type. The quantity is given as a
// positive number even for consume.
Json movement(const char* at, const char* type, double quantity, const char* item = "rice") {
    return {{"at", at}, {"ingredientId", item}, {"type", type}, {"quantity", quantity}};
}

} // namespace

TEST(StockReports, ValueAndMovementRows) {
    brovana::test::LocalZone zone("UTC");
    const Json collections = {
        {"inventory",
         {{{"id", "rice"},
           {"name", "Rice"},
           {"category", "Grains"},
           {"quantity", 12.5},
           {"unit", "kg"},
           {"cost", 3.1}},
          {{"id", "oil"}, {"name", "Oil"}}}},
        {"stockMovements",
         {{{"at", "2025-03-01T10:00:00Z"},
           {"ingredientId", "rice"},
           {"type", "receive"},
           {"quantity", 5},
           {"unit", "kg"},
           {"cost", 3},
           {"source", "PO-1"},
           {"orderId", "o1"}},
          {{"at", "2025-03-01T11:00:00Z"},
           {"ingredientId", "oil"},
           {"name", "Sunflower oil"},
           {"type", "consume"},
           {"quantity", 2},
           {"orderId", "o2"}},
          {{"at", "2025-03-01T12:00:00Z"},
           {"ingredientId", "gone"},
           {"type", "adjust"},
           {"delta", -1.5}}}},
    };
    // Value is quantity times cost, 12.5 * 3.1 = 38.75. For an item that lacks both, the cells
    // stay null but the value is 0, so the column can still be added up.
    EXPECT_EQ(report(collections, "stock-value"), Json({{{"Item", "Rice"},
                                                         {"Category", "Grains"},
                                                         {"Quantity", 12.5},
                                                         {"Unit", "kg"},
                                                         {"Average cost", 3.1},
                                                         {"Value", 38.75}},
                                                        {{"Item", "Oil"},
                                                         {"Category", nullptr},
                                                         {"Quantity", nullptr},
                                                         {"Unit", nullptr},
                                                         {"Average cost", nullptr},
                                                         {"Value", 0}}}));

    const Json moves = report(collections, "stock-movement");
    // Date is the stored timestamp, not the local day that range filtering uses.
    EXPECT_EQ(moves[0], Json({{"Date", "2025-03-01T10:00:00Z"},
                              {"Item", "Rice"},
                              {"Type", "receive"},
                              {"Change", 5},
                              {"Unit", "kg"},
                              {"Cost", 3},
                              {"Reference", "PO-1"}}));
    // The name comes from the movement itself if it has one, then from the inventory item, and
    // last from the bare id. That is why the second row says Sunflower oil and not Oil.
    EXPECT_EQ(column(moves, "Item"), Json({"Rice", "Sunflower oil", "gone"}));
    // The consume quantity of 2 turns negative, while the adjustment's delta of -1.5 is taken as
    // it is.
    EXPECT_EQ(column(moves, "Change"), Json({5, -2, -1.5}));
    // The source comes before the order id: the first movement has both and shows PO-1. With
    // neither, the cell is empty text.
    EXPECT_EQ(column(moves, "Reference"), Json({"PO-1", "o2", ""}));
    // A missing cost is 0 here, whereas the stock-value report shows null for it.
    EXPECT_EQ(column(moves, "Cost"), Json({3, 0, 0}));
    // Selected by type and not by sign: the adjustment also lowers stock but is no consumption.
    EXPECT_EQ(column(report(collections, "consumption"), "Item"), Json({"Sunflower oil"}));
}

TEST(StockReports, ReorderQuantities) {
    const Json collections = {
        {"inventory",
         {{{"name", "Rice"}, {"quantity", 3}, {"minimum", 5}, {"unit", "kg"}, {"vendorId", "v1"}},
          {{"name", "Dal"}, {"quantity", 3}, {"minimum", 5}, {"restockTo", 2}},
          {{"name", "Salt"}, {"quantity", 3}, {"minimum", 5}, {"restockTo", 10.004}},
          {{"name", "Oil"}, {"quantity", 6}, {"minimum", 5}},
          {{"name", "Unknown"}}}},
        {"vendors", {{{"id", "v1"}, {"name", "Agro Foods"}}}},
    };
    const Json rows = report(collections, "reorder-list");
    // Items at or below their minimum are listed. Oil with 6 against 5 is not; Unknown is, because
    // its missing quantity and minimum both count as 0.
    EXPECT_EQ(column(rows, "Item"), Json({"Rice", "Dal", "Salt", "Unknown"}));
    // The quantity fills up to restockTo, or to the minimum without one: Rice needs 5 - 3 = 2.
    // Dal's target of 2 is below the 3 on hand, so it gets 0 instead of -1. Salt gets 10.004 - 3,
    // rounded to 7.
    EXPECT_EQ(column(rows, "OrderQuantity"), Json({2, 0, 7, 0}));
    EXPECT_EQ(rows[0], Json({{"Item", "Rice"},
                             {"OnHand", 3},
                             {"Minimum", 5},
                             {"OrderQuantity", 2},
                             {"Unit", "kg"},
                             {"Vendor", "Agro Foods"}}));
    // An item without a vendor gives an empty string, not null.
    EXPECT_EQ(rows[3]["Vendor"], "");
}

TEST(StockReports, StockTakeVarianceAndExpiryBatches) {
    const Json collections = {
        {"inventory", {{{"id", "rice"}, {"name", "Rice"}, {"cost", 2.5}}}},
        {"stocktakes",
         {{{"at", "2025-03-01T10:00:00Z"},
           {"reason", "Month end"},
           {"lines",
            {{{"itemId", "rice"},
              {"name", "Rice"},
              {"expected", 10},
              {"counted", 8},
              {"variance", -2}},
             {{"itemId", "other"}, {"name", "Other"}, {"variance", 4}}}}},
          {{"at", "2025-01-01T10:00:00Z"}, {"lines", {{{"itemId", "rice"}, {"variance", 1}}}}}}},
        {"batches",
         {{{"id", "b1"}, {"itemId", "rice"}, {"quantity", 4}, {"expiry", "2025-06-14"}},
          {{"id", "b2"}, {"itemId", "rice"}, {"quantity", 4}, {"expiry", "2025-06-15"}},
          {{"id", "b3"}, {"itemId", "lost"}, {"quantity", 4}}}},
    };
    // Each line of a stocktake becomes a row that repeats its date and reason. Value is variance
    // times the inventory cost, -2 * 2.5 = -5, and 0 for an item that inventory does not know. The
    // January stocktake is out of range. The dates are weeks away from the bound, so this part
    // needs no fixed zone.
    EXPECT_EQ(report(collections, "stock-take-variance", "2025-02-01"),
              Json({{{"Date", "2025-03-01T10:00:00Z"},
                     {"Item", "Rice"},
                     {"Expected", 10},
                     {"Counted", 8},
                     {"Variance", -2},
                     {"Value", -5},
                     {"Reason", "Month end"}},
                    {{"Date", "2025-03-01T10:00:00Z"},
                     {"Item", "Other"},
                     {"Expected", nullptr},
                     {"Counted", nullptr},
                     {"Variance", 4},
                     {"Value", 0},
                     {"Reason", "Month end"}}}));

    // The report clock is 2025-06-15 12:00 UTC: today's batch is still good.
    brovana::test::LocalZone zone("UTC");
    // The zone matters because at UTC+12 the clock would already show 16 June and b2 would have
    // expired. The lower bound lies years after the batches, yet all three are listed, so this
    // report does not filter by range.
    const Json batches = report(collections, "expiry-batches", "2030-01-01");
    // A batch without an expiry date is reported as Expired.
    EXPECT_EQ(column(batches, "Status"), Json({"Expired", "Unexpired", "Expired"}));
    EXPECT_EQ(column(batches, "Item"), Json({"Rice", "Rice", "lost"}));
    // The batch quantity is multiplied by the item's cost, 4 * 2.5 = 10; the unknown item has no
    // cost and gives 0.
    EXPECT_EQ(column(batches, "Value"), Json({10, 10, 0}));
}

TEST(StockReports, OpeningAndClosingBalances) {
    brovana::test::LocalZone zone("UTC");
    const Json collections = {
        {"inventory",
         {{{"id", "rice"}, {"name", "Rice"}, {"unit", "kg"}, {"quantity", 10}},
          {{"id", "oil"}, {"name", "Oil"}, {"quantity", 4}}}},
        {"stockMovements",
         {movement("2025-03-02T10:00:00Z", "receive", 5),
          movement("2025-03-03T10:00:00Z", "consume", 3),
          movement("2025-03-05T10:00:00Z", "consume", 2),
          movement("2025-02-20T10:00:00Z", "receive", 50),
          movement("2025-03-02T10:00:00Z", "receive", 9, "flour")}},
    };
    // Closing undoes what happened after Until: the current 10 plus the 2 consumed on 5 March
    // gives 12. Opening then takes back the range itself, 12 - 5 + 3 = 10. The February receipt is
    // already part of the opening stock. There is one row per inventory item, so oil appears
    // without movements and flour does not appear at all.
    EXPECT_EQ(report(collections, "opening-closing-stock", "2025-03-01", "2025-03-04"),
              Json({{{"Item", "Rice"},
                     {"Unit", "kg"},
                     {"Opening", 10},
                     {"In", 5},
                     {"Out", 3},
                     {"Closing", 12}},
                    {{"Item", "Oil"},
                     {"Unit", nullptr},
                     {"Opening", 4},
                     {"In", 0},
                     {"Out", 0},
                     {"Closing", 4}}}));
    // Without Until nothing counts as later: closing is the current quantity.
    EXPECT_EQ(report(collections, "opening-closing-stock", "2025-03-01")[0]["Closing"], 10);
}

TEST(StockReports, UsageVarianceAgainstRecipes) {
    brovana::test::LocalZone zone("UTC");
    // Oil is used by the orders but is not in inventory, so it must not get a row.
    const Json usage = {{{"ingredientId", "rice"}, {"quantity", 1.5}},
                        {{"ingredientId", "oil"}, {"quantity", 9}}};
    const Json collections = {
        {"inventory", {{{"id", "rice"}, {"name", "Rice"}, {"unit", "kg"}}}},
        {"orders",
         {{{"createdAt", "2025-03-02T10:00:00Z"}, {"ingredientUsage", usage}},
          {{"createdAt", "2025-03-02T11:00:00Z"},
           {"ingredientUsage", {{{"ingredientId", "rice"}, {"quantity", "2.5"}}}}},
          {{"createdAt", "2025-03-02T11:00:00Z"}, {"status", "Voided"}, {"ingredientUsage", usage}},
          {{"createdAt", "2025-02-02T11:00:00Z"}, {"ingredientUsage", usage}}}},
        {"stockMovements",
         {movement("2025-03-02T12:00:00Z", "consume", 5),
          movement("2025-03-02T12:00:00Z", "receive", 10),
          movement("2025-01-02T12:00:00Z", "consume", 7)}},
    };
    // Recipe usage is 1.5 + 2.5 = 4, with the text quantity included and the voided and February
    // orders left out. Stock out is the 5 consumed in range; the receipt of 10 does not reduce it.
    // Variance is 5 - 4 = 1, positive when more left the stock than the recipes explain.
    EXPECT_EQ(report(collections, "usage-variance", "2025-03-01"), Json({{{"Item", "Rice"},
                                                                          {"Unit", "kg"},
                                                                          {"Sales recipe usage", 4},
                                                                          {"Net stock out", 5},
                                                                          {"Variance", 1}}}));
}
