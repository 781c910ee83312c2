/*
 * Checks that reports find members by key wherever they stand in a record, and that long lists are
 * read to the end. A generated outlet of 40 orders is copied with its members reordered, and each
 * report must give the same rows for the copies as for the original. A second test counts rows
 * against numbers that follow from the generator's cycles, so changing a cycle changes those
 * counts.
 */
#include "report_test_support.h"
#include "reports/restaurant_report.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace brovana;
using brovana::test::LocalZone;
using brovana::test::report;

namespace {

// Enough orders of every kind that reports read records well ahead of the one they work on.
Json busyOutlet() {
    Json orders = Json::array();
    Json payments = Json::array();
    // Of every five orders three are completed, one is cancelled and one is voided.
    const char* statuses[] = {"Completed", "Completed", "Cancelled", "Completed", "Voided"};
    for (int i = 0; i < 40; ++i) {
        const std::string id = "o" + std::to_string(i);
        // Days run from 10 to 13 and hours from 10 to 19. Order 13, for example, gets day 10 + 1 =
        // 11 and hour 13.
        const std::string at =
            "2025-03-" + std::to_string(10 + i % 4) + "T1" + std::to_string(i % 10) + ":00:00Z";
        const Json line = {{"name", "Dish " + std::to_string(i % 4)},
                           {"qty", 1 + i % 3},
                           {"price", 10 + i},
                           {"category", i % 2 ? "Mains" : "Drinks"},
                           {"variant", {{"name", "Half"}}},
                           {"addons", {{{"name", "Ghee"}, {"price", 5}}}}};
        Json order = {{"id", id},
                      {"invoiceId", "INV-" + id},
                      {"createdAt", at},
                      {"status", statuses[i % 5]},
                      {"type", i % 3 ? "Dine In" : "Takeaway"},
                      {"total", 100 + i},
                      {"discountAmount", i % 4},
                      {"items", {line, line}},
                      {"taxes",
                       {{{"name", "GST"},
                         {"rate", 5},
                         {"type", i % 2 ? "Interstate" : "Local"},
                         {"taxable", 90 + i},
                         {"amount", 4.5 + i}}}},
                      {"ingredientUsage", {{{"ingredientId", "rice"}, {"quantity", 0.5}}}}};
        // Orders 0, 6, 12 and so on have no paid amount, so neighbouring records differ in which
        // members they have as well as in their values.
        if (i % 6 != 0)
            order["paidAmount"] = 50 + i;
        orders.push_back(std::move(order));
        // Six pieces of text end up between the orders, and reports must step over them without
        // losing their place.
        if (i % 7 == 0)
            orders.push_back("not a record");
        // Odd orders get two payments and even ones get one, which makes 20 × 2 + 20 × 1 = 60.
        for (int part = 0; part < 1 + i % 2; ++part)
            payments.push_back({{"orderId", id},
                                {"invoiceId", "INV-" + id},
                                {"at", at},
                                {"kind", i % 2 ? "Cash" : "Card"},
                                {"methodName", i % 2 ? "Cash" : "Visa"},
                                {"amount", 25 + i}});
    }
    return {{"orders", orders},
            {"payments", payments},
            {"inventory", {{{"id", "rice"}, {"name", "Rice"}, {"quantity", 9}, {"cost", 2}}}},
            {"menu", {{{"name", "Dish 0"}}, {{"name", "Dish 9"}}}}};
}

// A copy whose records have their members in reverse order: all of them, or every other record
// of each list.
Json relaid(const Json& value, bool everyOther, bool reverse = true) {
    // List elements keep their positions; only members inside records move. With everyOther set,
    // flip alternates from true, so elements 0, 2, 4 are reversed and 1, 3, 5 are not; otherwise
    // it stays true.
    if (value.is_array()) {
        Json list = Json::array();
        bool flip = true;
        for (const auto& element : value) {
            list.push_back(relaid(element, everyOther, flip));
            flip = !everyOther || !flip;
        }
        return list;
    }
    if (!value.is_object())
        return value;
    // Nested values are rebuilt first, even in a record that keeps its own order, so lists inside
    // it still get their reversed records.
    std::vector<std::pair<std::string, Json>> members;
    for (const auto& [key, member] : value.items())
        members.emplace_back(key, relaid(member, everyOther));
    if (reverse)
        std::reverse(members.begin(), members.end());
    // Members are inserted in the new order, which has an effect only as long as Json keeps
    // insertion order.
    Json record = Json::object();
    for (auto& [key, member] : members)
        record[key] = std::move(member);
    return record;
}

} // namespace

TEST(RecordLayouts, MemberOrderOfTheRecordsChangesNoReport) {
    // The zone is 5:30 ahead of UTC, so an order at 19:00Z on 13 March is already on 14 March
    // there, past the last day requested below.
    LocalZone zone("Asia/Kolkata");
    const Json outlet = busyOutlet();
    // The first copy mixes both layouts within a list, and the second reverses all records alike.
    const Json layouts[] = {relaid(outlet, true), relaid(outlet, false)};
    for (const auto id : reportIds()) {
        const Json expected = report(outlet, id, "2025-03-11", "2025-03-13");
        for (const Json& relaidOutlet : layouts)
            EXPECT_EQ(report(relaidOutlet, id, "2025-03-11", "2025-03-13"), expected) << id;
    }
}

TEST(RecordLayouts, EveryRecordOfALongListIsRead) {
    LocalZone zone("UTC");
    const Json outlet = busyOutlet();
    const Json invoices = report(outlet, "invoice-detail");
    ASSERT_EQ(invoices.size(), 24u); // 40 orders less 8 cancelled and 8 voided
    EXPECT_EQ(invoices.front()["Order"], "o0");
    // Order 39 is voided, which makes 38 the last one to be listed.
    EXPECT_EQ(invoices.back()["Order"], "o38");
    // Each of the 24 valid orders has two lines and one tax entry, giving 48 and 24 rows.
    EXPECT_EQ(report(outlet, "item-wise-invoice").size(), 48u);
    EXPECT_EQ(report(outlet, "tax-detail-report").size(), 24u);
    // Payments are listed whatever the status of their order, so all 60 appear.
    EXPECT_EQ(report(outlet, "cashier-collections").size(), 60u);
    EXPECT_EQ(report(outlet, "summary")[0]["Orders"], 24);
}
