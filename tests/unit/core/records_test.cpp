/*
 * Exercises the helpers that read loosely typed JSON without failing on the wrong shape. Lists and
 * records fall back to empty ones, text that is no number reads as zero, and an unknown path
 * yields null, so callers can chain these helpers without checking types first. The last test
 * covers the building of form field descriptors.
 */
#include "core/records.h"

#include <gtest/gtest.h>

using namespace brovana;

TEST(Records, RecordsKeepsOnlyObjectElements) {
    // A lone object is not treated as a list of one; the result is an empty array.
    EXPECT_EQ(records(Json::object({{"a", 1}})), Json::array());
    EXPECT_EQ(records("text"), Json::array());
    EXPECT_EQ(records(nullptr), Json::array());
    EXPECT_EQ(records(Json::parse(R"([1, {"id": "x"}, null])")), Json::parse(R"([{"id": "x"}])"));
    EXPECT_EQ(record(Json::array()), Json::object());
}

TEST(Records, LabelTextForms) {
    // An integer and a float of equal value differ in text: 2 gives "2" and 2.0 gives "2.0".
    const std::pair<Json, std::string> cases[] = {
        {nullptr, ""},
        {Json::parse(R"(["a", 1])"), R"(["a",1])"},
        {Json::parse(R"({"k": "v"})"), R"({"k":"v"})"},
        {2.0, "2.0"},
        {2, "2"},
        {12.5, "12.5"},
        {-0.25, "-0.25"},
        // Large and small numbers in their usual decimal form, never with an exponent.
        {1e20, "100000000000000000000.0"},
        {1.5e21, "1500000000000000000000.0"},
        {1e-7, "0.0000001"},
        {0.1, "0.1"},
        {std::int64_t{9007199254740993}, "9007199254740993"},
        {true, "true"},
        {"plain", "plain"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(label(value), expected) << value.dump();
}

TEST(Records, NumberParsesTextAndDefaultsToZero) {
    // "inf" and "nan" are spellings that common number parsers accept, so they must be turned into
    // zero explicitly.
    const std::pair<Json, double> cases[] = {
        {"12.50", 12.5}, {"", 0},    {nullptr, 0},  {true, 0},    {"word", 0}, {7, 7},
        {"-3", -3},      {" 4 ", 4}, {"1e3", 1000}, {2.25, 2.25}, {"inf", 0},  {"nan", 0},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_DOUBLE_EQ(number(value), expected) << value.dump();
}

TEST(Records, HumanizeSplitsCamelCaseAndSeparators) {
    EXPECT_EQ(humanize("deliveryStatus"), "delivery Status");
    EXPECT_EQ(humanize("restaurant_admin"), "restaurant admin");
    EXPECT_EQ(humanize("operating-hours"), "operating hours");
    EXPECT_EQ(humanize("customerName"), "customer Name");
    EXPECT_EQ(humanize("ABC"), "ABC");
    // A space goes in where a lower-case letter meets an upper-case one, so "aBC" splits once and
    // "ABC" stays whole.
    EXPECT_EQ(humanize("aBC"), "a BC");
}

TEST(Records, AtPathWalksObjectsOnly) {
    const Json value = Json::parse(R"({"recruitment": {"jobs": [{"id": 1}]}})");
    EXPECT_EQ(atPath(value, "recruitment.jobs"), value["recruitment"]["jobs"]);
    // A numeric segment does not index into an array, so the walk ends in null here.
    EXPECT_TRUE(atPath(value, "recruitment.jobs.0").is_null());
    EXPECT_TRUE(atPath(value, "").is_null());
    EXPECT_TRUE(atPath(value, "missing.key").is_null());
    EXPECT_TRUE(atPath(Json("text"), "a").is_null());
}

TEST(Records, FieldWritesOptionalKeysOnlyWhenGiven) {
    // Comparing dumped text also fixes the key order, which a comparison of values might not.
    EXPECT_EQ(field("name", "Name").dump(),
              R"({"key":"name","label":"Name","type":"text","required":false})");
    // The nullopt argument leaves no key behind, and the integer 1 comes out as 1.0 because the
    // minimum is held as a floating-point number.
    const Json f = field("qty", "Quantity", "number", true, std::nullopt, "menu", 1);
    EXPECT_EQ(f.dump(), R"({"key":"qty","label":"Quantity","type":"number","required":true,)"
                        R"("collection":"menu","min":1.0})");
}
