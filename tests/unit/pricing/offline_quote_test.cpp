/*
 * Checks the local price estimate of a draft order against amounts worked out by hand. A draft's
 * lines are priced from the menu, the combos or a custom price, then the discount is shared among
 * them, tax is computed per line, and service and bill rounding complete the total. One worked
 * bill goes through the whole chain, and tables of cases then vary a single stage while the others
 * stay neutral. The last tests cover refused drafts and the fields that are handed through.
 */
#include "pricing/offline_quote.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace brovana {
namespace {

// The entries vary in form so that lookups and number reading are exercised: ids are text or a
// number, a price is text, a variant has no price, and 1.005 and 1.25 give fractions of a cent in
// some cases.
Json menu() {
    return Json::parse(R"([
      {"id": "p1", "name": "Thali", "price": 100, "taxIds": ["t1"]},
      {"id": "p2", "name": "Biryani", "price": "55.50",
       "addonGroups": [{"options": [{"id": "raita", "price": 10}, {"id": "egg", "price": 15}]}]},
      {"id": 7, "name": "Coffee", "price": 3,
       "variants": [{"id": "v-l", "name": "Large", "price": 4.5}, {"id": "v-s", "name": "Small"}]},
      {"id": "mp", "name": "Fish", "price": 20, "variablePricing": true},
      {"id": "c", "name": "Cent", "price": 1.005},
      {"id": "q", "name": "Quarter", "price": 1.25},
      {"id": "one", "name": "One", "price": 1}
    ])");
}

Json gstDb() {
    return {{"revision", 42},
            {"settings",
             {{"taxRegime", "India GST"},
              {"taxRate", 5},
              {"service", 5},
              {"roundBills", true},
              {"currency", "INR"}}},
            {"menu", menu()}};
}

Json line(const char* productId, double qty = 1) {
    return {{"productId", productId}, {"qty", qty}};
}

TEST(EstimateQuote, WorkedExampleWithGstDiscountServiceAndRounding) {
    Json biryani = line("p2");
    biryani["addonIds"] = {"raita"};
    const Json draft = {{"items", {line("p1", 2), biryani}}, {"discount", 10}};

    // No discountType is given, so 10 is a percentage. The lines are 200.00 and 55.50 + 10.00 =
    // 65.50, which makes 265.50.
    const Json quote = estimateQuote(gstDb(), draft);

    EXPECT_DOUBLE_EQ(quote["subtotal"].get<double>(), 265.50);
    EXPECT_DOUBLE_EQ(quote["discountAmount"].get<double>(), 26.55);
    // The sum of the line taxes: 9.00 and 58.95 * 5 % = 2.9475, rounded to 2.95.
    EXPECT_DOUBLE_EQ(quote["taxAmount"].get<double>(), 11.95);
    EXPECT_DOUBLE_EQ(quote["includedTax"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(quote["serviceAmount"].get<double>(), 11.95);
    // 238.95 + 11.95 + 11.95 = 262.85, and the nearest 10 is 260.00.
    EXPECT_DOUBLE_EQ(quote["rounding"].get<double>(), -2.85);
    EXPECT_DOUBLE_EQ(quote["total"].get<double>(), 260.00);
    EXPECT_DOUBLE_EQ(quote["deliveryFee"].get<double>(), 0);
    EXPECT_EQ(quote["estimate"], true);
    EXPECT_EQ(quote["revision"], 42);

    const Json& items = quote["items"];
    ASSERT_EQ(items.size(), 2u);
    // A line without a lineId gets its position as id, in text form.
    EXPECT_EQ(items[0]["id"], "0");
    EXPECT_EQ(items[1]["id"], "1");
    EXPECT_EQ(items[1]["name"], "Biryani");
    EXPECT_DOUBLE_EQ(items[1]["price"].get<double>(), 65.50);
    EXPECT_DOUBLE_EQ(items[0]["discountAmount"].get<double>(), 20.00);
    EXPECT_DOUBLE_EQ(items[1]["discountAmount"].get<double>(), 6.55);
    EXPECT_DOUBLE_EQ(items[0]["net"].get<double>(), 180.00);
    EXPECT_DOUBLE_EQ(items[1]["net"].get<double>(), 58.95);
    EXPECT_DOUBLE_EQ(items[0]["taxAmount"].get<double>(), 9.00);
    EXPECT_DOUBLE_EQ(items[1]["taxAmount"].get<double>(), 2.95);
    EXPECT_DOUBLE_EQ(items[0]["total"].get<double>(), 189.00);
    EXPECT_DOUBLE_EQ(items[1]["total"].get<double>(), 61.90);
    // The tax ids are handed through although the GST rate comes from the settings here.
    EXPECT_EQ(items[0]["taxIds"], Json::array({"t1"}));
    EXPECT_TRUE(items[0]["taxRate"].is_null());
    EXPECT_EQ(items[0]["notes"], "");
}

TEST(EstimateQuote, InclusiveRuleIsContainedInThePrice) {
    // The price of 105 contains 105 * 5 / 105 = 5.00 of tax. The second rule is disabled, so its
    // 50 % must not enter the sum even though the dish names it.
    const Json db = {
        {"settings", {{"taxRegime", "Custom"}}},
        {"taxes",
         {{{"id", "gst"}, {"rate", 5}, {"type", "Inclusive"}},
          {{"id", "off"}, {"rate", 50}, {"enabled", false}}}},
        {"menu", {{{"id", "d"}, {"name", "Dal"}, {"price", 105}, {"taxIds", {"gst", "off"}}}}}};
    const Json quote = estimateQuote(db, {{"items", {line("d")}}});
    EXPECT_DOUBLE_EQ(quote["includedTax"].get<double>(), 5.00);
    EXPECT_DOUBLE_EQ(quote["taxAmount"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(quote["total"].get<double>(), 105.00);
    EXPECT_DOUBLE_EQ(quote["items"][0]["includedTax"].get<double>(), 5.00);

    // Tax exemption drops inclusive rules too: the whole net is taxable.
    const Json exempt = estimateQuote(db, {{"items", {line("d")}}, {"taxExempt", "true"}});
    EXPECT_DOUBLE_EQ(exempt["includedTax"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(exempt["taxAmount"].get<double>(), 0);
    EXPECT_DOUBLE_EQ(exempt["total"].get<double>(), 105.00);
}

struct DiscountCase {
    const char* name;
    Json discount;
    const char* type;
    double expectedDiscount;
    double expectedTotal;
};

TEST(EstimateQuote, DiscountIsClampedToTheSubtotal) {
    // Two lines of 1.00 at a flat 10 % exclusive outlet tax.
    const Json db = {{"settings", {{"tax", 10}}}, {"menu", menu()}};
    // Without a discount the total is 2.20. A discount of 0.50 leaves 0.75 per line, whose tax of
    // 0.075 rounds to 0.08 each, so the total is 1.50 + 0.16 = 1.66; tax taken on the whole 1.50
    // would give 1.65. Discounts stay between 0 and the subtotal of 2.00, whatever their type.
    const DiscountCase cases[] = {
        {"fixed above subtotal", 5, "fixed", 2.00, 0},
        {"negative fixed", -3, "fixed", 0, 2.20},
        {"fixed as text", "0.50", "fixed", 0.50, 1.66},
        {"percentage above 100", 150, "percent", 2.00, 0},
        {"negative percentage", -10, "percent", 0, 2.20},
        {"percentage", 25, "percent", 0.50, 1.66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json quote = estimateQuote(db, {{"items", {line("one"), line("one")}},
                                              {"discount", c.discount},
                                              {"discountType", c.type}});
        EXPECT_DOUBLE_EQ(quote["discountAmount"].get<double>(), c.expectedDiscount);
        EXPECT_DOUBLE_EQ(quote["total"].get<double>(), c.expectedTotal);
    }
}

TEST(EstimateQuote, FullPercentageDiscountZeroesEverything) {
    Json db = gstDb();
    // Bill rounding is switched off so that a leftover cent would show in the total instead of
    // being rounded away to 0.
    db["settings"]["roundBills"] = false;
    const Json quote =
        estimateQuote(db, {{"items", {line("p1", 2), line("q")}}, {"discount", 150}});
    for (const char* key : {"taxAmount", "serviceAmount", "total"})
        EXPECT_DOUBLE_EQ(quote[key].get<double>(), 0) << key;
    for (const Json& item : quote["items"])
        EXPECT_DOUBLE_EQ(item["net"].get<double>(), 0);
}

// A third of 1.00 is 0.33 when rounded, which would lose a cent over three lines, so the last line
// takes the remaining 0.34.
TEST(EstimateQuote, DiscountSharesAddUpExactly) {
    const Json db = {{"menu", menu()}};
    const Json quote = estimateQuote(db, {{"items", {line("one"), line("one"), line("one")}},
                                          {"discount", 1},
                                          {"discountType", "fixed"}});
    EXPECT_DOUBLE_EQ(quote["items"][0]["discountAmount"].get<double>(), 0.33);
    EXPECT_DOUBLE_EQ(quote["items"][1]["discountAmount"].get<double>(), 0.33);
    EXPECT_DOUBLE_EQ(quote["items"][2]["discountAmount"].get<double>(), 0.34);
    EXPECT_DOUBLE_EQ(quote["total"].get<double>(), 2.00);
}

// The expected price is for one unit, with add-ons or surcharges included. The expected gross is
// that price times the quantity, rounded to cents.
struct LineCase {
    const char* name;
    Json line;
    const char* expectedName;
    double expectedPrice;
    double expectedGross;
};

TEST(EstimateQuote, LinePrices) {
    // There are no settings and no tax rules here, so neither tax nor discount changes a line and
    // its net equals its gross.
    const Json db = {
        {"menu", menu()},
        {"combos", Json::parse(R"([{"id": 9, "name": "Meal", "price": 12, "taxIds": ["t1"],
            "groups": [{"id": "main", "options": [{"itemId": "p1", "surcharge": 2}, {"itemId": "p2", "surcharge": 3}]},
                       {"id": "side", "options": [{"itemId": "q", "surcharge": 0.5}]}]}])")}};
    // Half of 1.25 is 0.625 and rounds to 0.63. The double nearest to 1.005 lies slightly below
    // it, so plain rounding of price * 100 would give 100 cents, not 101. Ids match across text
    // and number, as with "7" and "9". Add-ons raise the unit price before the quantity applies:
    // (55.50 + 10 + 15) * 2 = 161. A combo adds the surcharges of the chosen options: 12 + 3 +
    // 0.50 = 15.50.
    const LineCase cases[] = {
        {"half quantity rounds half away from zero",
         {{"productId", "q"}, {"qty", 0.5}},
         "Quarter",
         1.25,
         0.63},
        {"price 1.005 counts 101 cents", {{"productId", "c"}}, "Cent", 1.01, 1.01},
        {"quantity as text", {{"productId", "one"}, {"qty", "3"}}, "One", 1, 3},
        {"unreadable quantity counts one", {{"productId", "one"}, {"qty", "many"}}, "One", 1, 1},
        {"id used when productId absent", {{"id", 7}}, "Coffee", 3, 3},
        {"variant price", {{"productId", "7"}, {"variantId", "v-l"}}, "Coffee (Large)", 4.5, 4.5},
        {"variant without price keeps product price",
         {{"productId", 7}, {"variantId", "v-s"}},
         "Coffee (Small)",
         3,
         3},
        {"variable pricing uses line price",
         {{"productId", "mp"}, {"price", 27.3}},
         "Fish",
         27.3,
         27.3},
        {"variable pricing without line price", {{"productId", "mp"}}, "Fish", 20, 20},
        {"fixed price ignores line price", {{"productId", "one"}, {"price", 50}}, "One", 1, 1},
        {"add-ons",
         {{"productId", "p2"}, {"addonIds", {"raita", "egg"}}, {"qty", 2}},
         "Biryani",
         80.5,
         161},
        {"custom line", {{"custom", {{"price", "4.20"}}}, {"qty", 2}}, "Item", 4.2, 8.4},
        {"combo with selections",
         {{"comboId", "9"}, {"selections", {{"main", {"p2"}}, {"side", {"q"}}}}},
         "Meal",
         15.5,
         15.5},
        {"combo without selections", {{"comboId", 9}}, "Meal", 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The item is copied because the quote is a temporary that ends with this statement; a
        // reference into it would dangle.
        const Json item = estimateQuote(db, {{"items", {c.line}}})["items"][0];
        EXPECT_EQ(item["name"], c.expectedName);
        EXPECT_DOUBLE_EQ(item["price"].get<double>(), c.expectedPrice);
        EXPECT_DOUBLE_EQ(item["net"].get<double>(), c.expectedGross);
    }
}

struct TaxCase {
    const char* name;
    Json settings;
    Json lineTaxRate;
    double expectedTax;
    double expectedIncluded;
};

TEST(EstimateQuote, TaxRules) {
    // The price is 100, so an added tax equals its rate. An inclusive 25 % is 100 * 25 / 125 = 20.
    // A known regime uses its own rate, which a rate on the line overrides, and an unknown one
    // taxes nothing even if a flat tax is set. The custom case takes 7 from the tax rule named by
    // the product, not the flat 5.
    const TaxCase cases[] = {
        {"GST within the state", {{"taxRegime", "India GST"}, {"taxRate", 18}}, nullptr, 18, 0},
        {"GST interstate",
         {{"taxRegime", "India GST"}, {"gstSupply", "Interstate"}, {"taxRate", 12}},
         nullptr,
         12,
         0},
        {"line rate wins", {{"taxRegime", "EU VAT"}, {"taxRate", 20}}, 10, 10, 0},
        {"inclusive regime",
         {{"taxRegime", "Spain IVA"}, {"taxRate", 25}, {"taxMode", "Inclusive"}},
         nullptr,
         0,
         20},
        {"unknown regime taxes nothing",
         {{"taxRegime", "Mars Tax"}, {"taxRate", 20}, {"tax", 5}},
         nullptr,
         0,
         0},
        {"custom regime uses tax definitions",
         {{"taxRegime", "Custom"}, {"tax", 5}},
         nullptr,
         7,
         0},
        {"outlet flat tax without tax ids", {{"tax", 5}}, nullptr, 5, 0},
        {"outlet tax as text ignored", {{"tax", "5"}}, nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name decides whether the product carries a tax id, so renaming a case to gain
        // or lose the word "definitions" changes what it tests.
        const bool withTaxIds = std::string(c.name).find("definitions") != std::string::npos;
        const Json db = {{"settings", c.settings},
                         {"taxes", {{{"id", "t1"}, {"rate", 7}}}},
                         {"menu",
                          {{{"id", "x"},
                            {"name", "X"},
                            {"price", 100},
                            {"taxIds", withTaxIds ? Json{"t1"} : Json::array()}}}}};
        // A null taxRate on the line counts as not given, and the rate of the settings or rules
        // applies.
        const Json quote =
            estimateQuote(db, {{"items", {{{"productId", "x"}, {"taxRate", c.lineTaxRate}}}}});
        EXPECT_DOUBLE_EQ(quote["taxAmount"].get<double>(), c.expectedTax);
        EXPECT_DOUBLE_EQ(quote["includedTax"].get<double>(), c.expectedIncluded);
    }
}

struct RoundingCase {
    const char* name;
    Json settings;
    const char* price;
    double expectedTotal;
};

TEST(EstimateQuote, BillRoundingToTensOfRupees) {
    // Rounding goes to the nearest 10, with halves up: 1235.00 becomes 1240 and 1234.99 becomes
    // 1230. The switch is also accepted as 1 or "true". It has an effect for INR, which is assumed
    // when no currency is set, and leaves USD alone.
    const RoundingCase cases[] = {
        {"half rounds up", {{"roundBills", true}, {"currency", "INR"}}, "1235.00", 1240},
        {"below half rounds down", {{"roundBills", 1}, {"currency", "INR"}}, "1234.99", 1230},
        {"currency absent counts as INR", {{"roundBills", "true"}}, "1234.99", 1230},
        {"other currency not rounded",
         {{"roundBills", true}, {"currency", "USD"}},
         "1234.99",
         1234.99},
        {"rounding off", {{"roundBills", false}}, "1234.99", 1234.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Json db = {{"settings", c.settings}};
        // A custom line brings its own price, so this database needs no menu.
        const Json quote = estimateQuote(db, {{"items", {{{"custom", {{"price", c.price}}}}}}});
        EXPECT_DOUBLE_EQ(quote["total"].get<double>(), c.expectedTotal);
    }
}

TEST(EstimateQuote, Refusals) {
    const Json db = {{"menu", menu()}, {"combos", Json::array()}};
    // A draft whose entries are not objects is treated like one without items. An empty object is
    // an item, but it names no product, so it gets the same refusal as an unknown product. Combos
    // have a text of their own.
    const std::pair<Json, const char*> cases[] = {
        {Json::object(), "Add at least one item to the order."},
        {{{"items", {1, "x", nullptr}}}, "Add at least one item to the order."},
        {{{"items", {{{"productId", "gone"}}}}}, "An item is not available offline."},
        {{{"items", {Json::object()}}}, "An item is not available offline."},
        {{{"items", {{{"comboId", "gone"}}}}}, "This combo is not available offline."},
    };
    for (const auto& [draft, message] : cases) {
        SCOPED_TRACE(draft.dump());
        try {
            estimateQuote(db, draft);
            // Reached only when the estimate was accepted; without it such a case would pass
            // unnoticed.
            ADD_FAILURE() << "expected a refusal";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// A given lineId replaces the position as the item's id, and notes and taxRate come back
// unchanged. The database has no revision, so the quote reports null.
TEST(EstimateQuote, LineIdentityAndNotesArePassedThrough) {
    const Json db = {{"menu", menu()}};
    const Json quote = estimateQuote(
        db, {{"items",
              {{{"productId", "one"}, {"lineId", "L-9"}, {"notes", "no ice"}, {"taxRate", 12}}}}});
    const Json& item = quote["items"][0];
    EXPECT_EQ(item["id"], "L-9");
    EXPECT_EQ(item["notes"], "no ice");
    EXPECT_EQ(item["taxRate"], 12);
    EXPECT_TRUE(quote["revision"].is_null());
}

} // namespace
} // namespace brovana
