/*
 * Checks how a placed order's balance is divided equally, by items or by amounts, in whole cents.
 * The helpers price a small menu through estimateQuote and add what was paid, so the splits work
 * on estimated bills. A table of cases then runs through one loop, which compares the dues with
 * expected cents and holds them against the balance. Further tests look at a single share amount
 * by amount, at the rounding of apportion and at the refusal texts.
 */
#include "pricing/bill_split.h"
#include "pricing/offline_quote.h"

#include <functional>
#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace brovana::pricing {
namespace {

// An order as placed: the local estimate of a draft, with what was paid on it so far.
Json order(const Json& settings, const std::vector<Json>& items,
           const Json& discount = Json::object(), double paid = 0) {
    const Json db = {{"settings", settings}, {"menu", Json::parse(R"([
            {"id": "thali", "name": "Thali", "price": 100},
            {"id": "biryani", "name": "Biryani", "price": 55.5,
             "addonGroups": [{"options": [{"id": "raita", "price": 10}]}]},
            {"id": "soda", "name": "Lime Soda", "price": 1},
            {"id": "wine", "name": "Wine", "price": 105},
            {"id": "bread", "name": "Bread", "price": 3.33}
        ])")}};
    // Discount fields sit at the top level of the draft, beside the items. A caller that passes {}
    // hands over a null Json, which turns into an object when items is assigned.
    Json draft = discount;
    draft["items"] = Json(items);
    Json placed = estimateQuote(db, draft);
    placed["paidAmount"] = paid;
    return placed;
}

Json line(const char* id, const char* productId, double qty, Json extra = Json::object()) {
    extra["lineId"] = id;
    extra["productId"] = productId;
    extra["qty"] = qty;
    return extra;
}

// Tax and service come on top of the price, and roundBills takes an INR total to the nearest 10.
const Json gst = {{"taxRegime", "India GST"},
                  {"taxRate", 5},
                  {"service", 5},
                  {"roundBills", true},
                  {"currency", "INR"}};
// The tax is contained in the price: wine at 105.00 holds 105 * 10 / 110 = 9.55 and still costs
// 105.00.
const Json inclusiveVat = {
    {"taxRegime", "EU VAT"}, {"taxRate", 10}, {"taxMode", "Inclusive"}, {"currency", "EUR"}};
const Json plain = {{"currency", "USD"}};

// 2 thalis and a biryani with raita, 10 % off, GST, service and rounding: lines of 189.00 and
// 61.90, total 260.00.
Json worked(double paid = 0) {
    // The discount leaves nets of 180.00 and 58.95. Tax adds 9.00 and 2.95, service 11.95, and the
    // sum of 262.85 is rounded by -2.85.
    return order(gst, {line("a", "thali", 2), line("b", "biryani", 1, {{"addonIds", {"raita"}}})},
                 {{"discount", 10}}, paid);
}

// The split is held as a function so that the three ways of dividing share one loop. Dues are
// cents in the order of the parts; unassigned is the value of items given to nobody.
struct SplitCase {
    const char* name;
    Json order;
    std::function<BillSplit(const Json&)> split;
    std::vector<std::int64_t> dues;
    std::int64_t unassigned = 0;
};

// An item split names the line, the part counted from 0, and the quantity given. Line totals after
// discount and tax are the weights: with 18900 and 6190, a balance of 26000 gives 19585.49, so
// 19585, and the other part gets 6415. After a payment of 100.00 the same weights divide 16000
// into 12053 and 3947.
std::vector<SplitCase> cases() {
    const Json three = order(plain, {line("s", "soda", 100)});
    const Json twoCents = order(plain, {line("s", "soda", 0.02)});
    return {
        {"EquallyOddCentsGoToTheLast",
         three,
         [](const Json& o) { return splitEqually(o, 3); },
         {3333, 3333, 3334}},
        {"EquallyTwoCentsAmongThree",
         twoCents,
         [](const Json& o) { return splitEqually(o, 3); },
         {1, 1, 0}},
        {"EquallyThePartPaidBalance",
         order(plain, {line("s", "soda", 100.01)}, {}, 40),
         [](const Json& o) { return splitEqually(o, 4); },
         {1500, 1500, 1500, 1501}},
        {"ItemsWithDiscountTaxServiceAndRounding",
         worked(),
         [](const Json& o) {
             return splitByItems(o, 2, {{"a", 0, 2}, {"b", 1, 1}});
         },
         {19585, 6415}},
        {"ItemsOfAPartPaidOrderShareWhatIsLeft",
         worked(100),
         [](const Json& o) {
             return splitByItems(o, 2, {{"a", 0, 2}, {"b", 1, 1}});
         },
         {12053, 3947}},
        {"QuantitiesOfOneLine",
         order(plain, {line("s", "soda", 3)}),
         [](const Json& o) {
             return splitByItems(o, 3, {{"s", 0, 2}, {"s", 2, 1}});
         },
         {200, 0, 100}},
        {"ALineSharedByThree",
         order(plain, {line("b", "bread", 1), line("s", "soda", 1)}),
         [](const Json& o) {
             return splitByItems(
                 o, 3, {{"b", 0, 1.0 / 3}, {"b", 1, 1.0 / 3}, {"b", 2, 1.0 / 3}, {"s", 0, 1}});
         },
         {211, 111, 111}},
        {"InclusiveTax",
         order(inclusiveVat, {line("w", "wine", 1), line("s", "soda", 2)}),
         [](const Json& o) {
             return splitByItems(o, 2, {{"w", 0, 1}, {"s", 1, 2}});
         },
         {10500, 200}},
        {"ItemsGivenToNobodyYet",
         order(plain, {line("w", "wine", 1), line("s", "soda", 2)}),
         [](const Json& o) {
             return splitByItems(o, 2, {{"s", 0, 1}});
         },
         {100, 0},
         10600},
        {"AmountsLeaveTheRestToTheLast",
         worked(),
         [](const Json& o) {
             return splitByAmounts(o, {3000, 2550});
         },
         {3000, 2550, 20450}},
        {"AmountsOfAPartPaidOrder",
         order(plain, {line("s", "soda", 10)}, {}, 2.5),
         [](const Json& o) { return splitByAmounts(o, {1}); },
         {1, 749}},
    };
}

TEST(BillSplit, PartsAddUpToTheBalanceAndEveryAmountIsSharedExactly) {
    for (const SplitCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const BillAmounts whole = billAmounts(c.order);
        const BillSplit split = c.split(c.order);
        std::vector<std::int64_t> dues;
        for (const BillPart& part : split.parts)
            dues.push_back(part.due);
        EXPECT_EQ(dues, c.dues);
        EXPECT_EQ(split.unassigned, c.unassigned);
        // The unassigned cents start the sum, so a split that leaves items open must still account
        // for the whole balance: 10600 + 100 + 0 = 10700.
        EXPECT_EQ(std::accumulate(dues.begin(), dues.end(), split.unassigned), whole.balance());

        BillAmounts sum;
        for (const BillPart& part : split.parts) {
            EXPECT_GE(part.due, 0);
            for (auto field :
                 {&BillAmounts::subtotal, &BillAmounts::discount, &BillAmounts::tax,
                  &BillAmounts::includedTax, &BillAmounts::service, &BillAmounts::deliveryFee,
                  &BillAmounts::rounding, &BillAmounts::total, &BillAmounts::paid})
                sum.*field += part.share.*field;
        }
        // While items are open the shares cover just a part of the bill, so their sums are
        // compared with the whole only when nothing is unassigned.
        if (split.unassigned == 0) {
            EXPECT_EQ(sum.subtotal, whole.subtotal);
            EXPECT_EQ(sum.discount, whole.discount);
            EXPECT_EQ(sum.tax, whole.tax);
            EXPECT_EQ(sum.includedTax, whole.includedTax);
            EXPECT_EQ(sum.service, whole.service);
            EXPECT_EQ(sum.rounding, whole.rounding);
            EXPECT_EQ(sum.total, whole.total);
            EXPECT_EQ(sum.paid, whole.paid);
        }
    }
}

TEST(BillSplit, ASharePaysItsPartOfTaxServiceDiscountAndRounding) {
    const BillSplit split = splitByItems(worked(), 2, {{"a", 0, 2}, {"b", 1, 1}});
    ASSERT_EQ(split.parts.size(), 2u);
    const BillAmounts& thalis = split.parts[0].share;
    // The thalis are 189.00 of 250.90 of lines: the same part of each amount.
    EXPECT_EQ(thalis.subtotal, 20000);
    EXPECT_EQ(thalis.discount, 2000);
    EXPECT_EQ(thalis.tax, 900);
    EXPECT_EQ(thalis.service, 900);
    // -285 * 18900 / 25090 is -214.69, so the rounding is shared out as a negative amount.
    EXPECT_EQ(thalis.rounding, -215);
    // The separately rounded amounts still have to agree within the part: 20000 - 2000 + 900 + 900
    // - 215 = 19585.
    EXPECT_EQ(thalis.total, 19585);
    ASSERT_EQ(split.parts[0].lines.size(), 1u);
    EXPECT_EQ(split.parts[0].lines[0].name, "Thali");
    EXPECT_EQ(split.parts[0].lines[0].qty, 2);
    EXPECT_EQ(split.parts[0].lines[0].cents, 18900);
    EXPECT_EQ(split.parts[1].lines[0].name, "Biryani");

    const BillSplit inclusive =
        splitByItems(order(inclusiveVat, {line("w", "wine", 1), line("s", "soda", 2)}), 2,
                     {{"w", 0, 1}, {"s", 1, 2}});
    // Included tax is rounded per line, 955 for the wine and 18 for the sodas, and is kept apart
    // from the tax that is added to the bill.
    EXPECT_EQ(inclusive.parts[0].share.includedTax + inclusive.parts[1].share.includedTax, 973);
    EXPECT_EQ(inclusive.parts[0].share.tax, 0);
}

// Each part gets its rounded proportion, limited to what is left, and the last part with a weight
// takes the remainder. Thus 2 among three rounds 0.67 up twice and leaves 0, while 1 among three
// rounds 0.33 down twice and leaves 1. Halves go away from zero, hence -143 and -142. If no part
// has a weight, they count as equal.
TEST(BillSplit, ApportionNeverGivesAPartMoreThanIsLeftNorAnythingToAPartWithoutWeight) {
    struct Case {
        std::int64_t amount;
        std::vector<double> weights;
        std::vector<std::int64_t> parts;
    };
    for (const Case& c : std::vector<Case>{
             {100, {1, 1, 1, 0}, {33, 33, 34, 0}},
             {1, {1, 1, 1}, {0, 0, 1}},
             {2, {1, 1, 1}, {1, 1, 0}},
             {3, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 0}},
             {-285, {1, 1}, {-143, -142}},
             {10, {0, 0}, {5, 5}},
             {7, {0, 3, 0}, {0, 7, 0}},
         }) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(apportion(c.amount, c.weights), c.parts);
    }
}

TEST(BillSplit, RefusesWhatCannotBeDivided) {
    const Json sodas = order(plain, {line("s", "soda", 2)});
    // Gives the refusal text, or an empty string when nothing was thrown, so a split that is
    // accepted fails the comparison. Other exception types pass through and fail the test.
    const auto refusal = [](const std::function<void()>& split) {
        try {
            split();
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal([&] {
                  splitByItems(sodas, 2, {{"s", 0, 2}, {"s", 1, 1}});
              }),
              "More of Lime Soda is given than the order holds.");
    EXPECT_EQ(refusal([&] {
                  splitByItems(sodas, 2, {{"s", 2, 1}});
              }),
              "An item is given to someone who is not at the table.");
    EXPECT_EQ(refusal([&] {
                  splitByItems(sodas, 2, {{"x", 0, 1}});
              }),
              "An item is not on this order.");
    // The balance is 200 cents and 150 + 50 uses it up, which leaves 0 for the last part.
    EXPECT_EQ(refusal([&] {
                  splitByAmounts(sodas, {150, 50});
              }),
              "The amounts leave nothing for the last part.");
    EXPECT_EQ(refusal([&] { splitByAmounts(sodas, {0}); }), "Each amount must be above 0.");
}

} // namespace
} // namespace brovana::pricing
