/*
 * Checks how a catalogue becomes the register's menu, and how the item sheet and order details
 * forms are derived from it. Dishes and combos are merged into one list, and the search and
 * category filters yield positions into that list. The form tests call the field builders directly
 * and compare keys, options and starting values without opening a dialog. The last test feeds
 * malformed data to pin down what is tolerated.
 */
#include "core/records.h"
#include "pos/register_forms.h"
#include "pos/register_menu.h"
#include "register_fixture.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// shown() yields positions in the merged menu, so they are turned into ids here to keep
// expectations readable and independent of numbering.
std::vector<std::string> shownIds(const NativeRegister& pos) {
    std::vector<std::string> ids;
    for (int position : pos.shown())
        ids.push_back(label(pos.menu()[static_cast<std::size_t>(position)]["id"]));
    return ids;
}

// Keeps the order of the fields, so comparing the result also checks the order in which a form
// presents them.
std::vector<std::string> keysOf(const Json& fields) {
    std::vector<std::string> keys;
    for (const Json& field : fields)
        keys.push_back(label(field["key"]));
    return keys;
}

using Ids = std::vector<std::string>;

// Four dishes and one combo make five entries, with the combo last at index 4. The soup is missing
// from the shown ids, yet "Soups" remains among the categories.
TEST(RegisterMenu, CombosFollowTheMenuAndUnavailableDishesKeepTheirChip) {
    RegisterFixture f;
    ASSERT_EQ(f.pos->menu().size(), 5u);
    EXPECT_EQ(f.pos->menu()[4]["combo"], true);
    EXPECT_FALSE(f.pos->menu()[0].contains("combo"));
    EXPECT_EQ(shownIds(*f.pos), (Ids{"chai", "tikka", "catch", "thali"}));
    EXPECT_EQ(f.pos->categories(), (Ids{"Drinks", "Starters", "Specials", "Soups", "Combos"}));
}

TEST(RegisterMenu, FiltersBySearchAndCategory) {
    RegisterFixture f;
    struct Case {
        const char* search;
        const char* category;
        Ids expected;
    };
    // "TIK" finding "Paneer Tikka" shows that case is ignored. "a" occurs in several names, so
    // there the category does the narrowing. An empty search or category does not restrict the
    // result.
    const Case cases[] = {
        {"TIK", "", {"tikka"}},    {"a", "Drinks", {"chai"}},
        {"", "Combos", {"thali"}}, {"", "Soups", {}},
        {"zzz", "", {}},           {"", "", {"chai", "tikka", "catch", "thali"}},
    };
    // One register serves all the cases, so both filters are set every time; otherwise a value
    // from the previous case would carry over.
    for (const Case& c : cases) {
        f.pos->setSearch(QString::fromUtf8(c.search));
        f.pos->setCategory(c.category);
        EXPECT_EQ(shownIds(*f.pos), c.expected) << c.search << "|" << c.category;
    }
}

// The search is set before the catalogue is replaced, so the new "Ginger chai" appears only if the
// filter is applied again to the new menu. It has no category, which must not hide it.
TEST(RegisterMenu, NewCatalogueKeepsTheCartAndFilter) {
    RegisterFixture f;
    QCoro::waitFor(f.pos->add(f.position("chai")));
    f.pos->setSearch(QStringLiteral("chai"));
    Json catalog = RegisterFixture::sampleCatalog();
    catalog["menu"].push_back({{"id", "chai2"}, {"name", "Ginger chai"}, {"price", 70}});
    f.pos->setCatalog(catalog);
    EXPECT_EQ(shownIds(*f.pos), (Ids{"chai", "chai2"}));
    EXPECT_EQ(f.pos->lines().size(), 1u);
}

TEST(RegisterItemSheet, FieldsFollowTheEntry) {
    RegisterFixture f;
    // This formatter prints the bare number, hence "INR 144" here and not the two decimals of the
    // fixture's own formatter.
    const auto money = [](const Json& v) { return "INR " + label(v); };
    MenuIndex index(f.pos->menu());

    const Json tikka = itemSheetFields(f.pos->menu()[1], f.pos->menu(), index, money);
    EXPECT_EQ(keysOf(tikka), (Ids{"qty", "variantId", "addon_extras", "addon_7"}));
    // The minimum lies just above zero, so fractional quantities such as 0.25 are possible while
    // zero is not.
    EXPECT_EQ(tikka[0]["min"], 0.001);
    EXPECT_EQ(tikka[0]["required"], true);
    EXPECT_EQ(tikka[1]["type"], "select");
    EXPECT_EQ(tikka[1]["options"][0]["name"], "Half · INR 144");
    EXPECT_EQ(tikka[2]["type"], "choices");
    EXPECT_EQ(tikka[2]["options"][1]["name"], "Extra butter · INR 25");

    // Variable pricing alone still opens the sheet, with the quantity only.
    EXPECT_TRUE(needsItemSheet(f.pos->menu()[2]));
    EXPECT_EQ(keysOf(itemSheetFields(f.pos->menu()[2], f.pos->menu(), index, money)), (Ids{"qty"}));
    EXPECT_FALSE(needsItemSheet(f.pos->menu()[0]));

    // A combo offers its dishes by name, or by id when the dish is not on the menu.
    const Json thali = itemSheetFields(f.pos->menu()[4], f.pos->menu(), index, money);
    EXPECT_EQ(keysOf(thali), (Ids{"qty", "combo_main", "combo_bread"}));
    EXPECT_EQ(thali[1]["options"],
              Json::parse(R"([{"id":"tikka","name":"Paneer Tikka"},{"id":"gone","name":"gone"}])"));
}

TEST(RegisterDetails, OrderTypesDefaultsAndGuestFields) {
    const Json catalog = RegisterFixture::sampleCatalog();
    const Json staff = orderDetailsFields(catalog["diningOptions"], catalog["settings"], false);
    EXPECT_EQ(keysOf(staff),
              (Ids{"type", "customer", "customerName", "phone", "table", "address", "postcode",
                   "distanceKm", "notes", "discount", "discountType", "slot"}));
    // A disabled option is not offered; one without "enabled" is.
    EXPECT_EQ(staff[0]["options"], Json::parse(R"(["Dine-in","Takeaway","Delivery"])"));
    EXPECT_EQ(staff.back()["options"], Json::parse(R"(["Lunch","Dinner"])"));
    // The guest form lacks the customer, discount and discountType fields that the staff form has.
    EXPECT_EQ(keysOf(orderDetailsFields(catalog["diningOptions"], catalog["settings"], true)),
              (Ids{"type", "customerName", "phone", "table", "address", "postcode", "distanceKm",
                   "notes", "slot"}));

    struct Case {
        Json options;
        Json details;
        Json expected;
    };
    // With no default marked, the first option is taken, so Dine-in beats Bar; with no options at
    // all the type falls back to Takeaway. Details already given win over defaults, and extra ones
    // such as the table are carried along.
    const Case cases[] = {
        // The first enabled default wins over a disabled one.
        {catalog["diningOptions"],
         Json::object(),
         {{"type", "Takeaway"}, {"discountType", "percentage"}}},
        {Json::parse(R"([{"name":"Dine-in"},{"name":"Bar"}])"),
         Json::object(),
         {{"type", "Dine-in"}, {"discountType", "percentage"}}},
        {Json::array(), Json::object(), {{"type", "Takeaway"}, {"discountType", "percentage"}}},
        {catalog["diningOptions"],
         {{"type", "Delivery"}, {"table", "T4"}},
         {{"type", "Delivery"}, {"discountType", "percentage"}, {"table", "T4"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orderDetailsInitial(c.options, c.details), c.expected) << c.details.dump();
}

// A menu that is not a list counts as empty, and the bare 1 among the combos is skipped, leaving
// one entry. The text "false" does not make the box unavailable. Its id keeps its number type in
// the cart line, although it reads as "9" when shown.
TEST(RegisterMenu, LenientCatalogue) {
    const Json odd = {{"menu", "not a list"},
                      {"combos", {1, {{"id", 9}, {"name", "Box"}, {"available", "false"}}}},
                      {"diningOptions", nullptr}};
    RegisterFixture f(odd);
    ASSERT_EQ(f.pos->menu().size(), 1u);
    EXPECT_EQ(shownIds(*f.pos), (Ids{"9"}));
    EXPECT_EQ(f.pos->categories(), Ids{});
    QCoro::waitFor(f.pos->add(0));
    EXPECT_EQ(f.pos->lines()[0]["comboId"], 9);
    EXPECT_EQ(f.pos->lineTitle(Json{{"productId", "nope"}}), "Item");
}

} // namespace
} // namespace brovana::test
