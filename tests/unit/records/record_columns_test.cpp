/*
 * Checks how record lists are turned into tables and cards: which keys become columns, what text a
 * cell shows, and when a bill counts as modified. The functions under test take plain JSON and
 * keep no state, so each case is just an input with its expected result.
 */
#include "core/money.h"
#include "core/records.h"
#include "records/record_columns.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

using Columns = std::vector<std::string>;

// A report shows the keys of its first row in their own order, lists included; "other" in the
// second row adds no column.
TEST(RecordColumns, Choice) {
    const Json report = Json::parse(R"([{"day": "Mon", "orders": 4, "lines": []}, {"other": 1}])");
    EXPECT_EQ(chooseColumns("report", RowList::owning(report)),
              (Columns{"day", "orders", "lines"}));

    // Preferred keys in preference order, from any row, at most seven.
    const Json many = Json::parse(R"([
        {"active": true, "email": "a@b.c", "name": "Asha", "phone": "1", "role": "Cashier"},
        {"status": "New", "title": "T", "category": "Staff", "quantity": 2, "extra": 1}])");
    EXPECT_EQ(chooseColumns("records", RowList::owning(many)),
              (Columns{"name", "title", "status", "role", "email", "phone", "category"}));

    // Rows of one shape, then one with another preferred key.
    const Json shapes = Json::parse(R"([{"name": "A", "x": 1}, {"name": "B", "x": 2},
                                         {"name": "C", "x": 3}, {"x": 4, "email": "e"}])");
    // The email appears only in the fourth row, after three rows with the same keys, so the search
    // can't stop once rows look alike. "x" is not a preferred key and is dropped.
    EXPECT_EQ(chooseColumns("records", RowList::owning(shapes)), (Columns{"name", "email"}));

    // None of the preferred keys: up to five scalar keys of the first row.
    const Json own = Json::parse(R"([{"a": 1, "lines": [1], "b": "x", "meta": {}, "c": null,
                                      "d": 2.5, "e": false, "f": 6}])");
    // The list and the object are skipped, while null counts as a scalar; "f" would be the sixth
    // column.
    EXPECT_EQ(chooseColumns("records", RowList::owning(own)), (Columns{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(chooseColumns("records", RowList()).empty());
}

TEST(RecordColumns, CellText) {
    const MoneyFormat money = [](const Json& v) { return formatMoney("INR", number(v)); };
    struct Case {
        std::string key;
        Json value;
        CellStyle style;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"total", 12.5, CellStyle::Table, "INR 12.50"},
        {"price", "7", CellStyle::Card, "INR 7.00"},
        {"amount", nullptr, CellStyle::Table, ""},
        {"active", false, CellStyle::Table, "Disabled"},
        {"active", true, CellStyle::Table, "Active"},
        {"active", false, CellStyle::Card, "false"},
        {"quantity", 12.0, CellStyle::Table, "12.0"},
        {"name", nullptr, CellStyle::Card, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cellText(c.key, c.value, money, c.style), c.expected) << c.key;
}

// Any one sign is enough: the flag, a modifiedAt that isn't null, or an updatedAt that differs
// from createdAt. The last case has the first two signs but no invoiceId, so it is not a bill and
// never counts.
TEST(RecordColumns, ModifiedBills) {
    struct Case {
        const char* record;
        bool modified;
    };
    const std::vector<Case> cases{
        {R"({"invoiceId": "B1", "isModified": true})", true},
        {R"({"invoiceId": "B1", "modifiedAt": "2025-01-01"})", true},
        {R"({"invoiceId": "B1", "modifiedAt": null, "isModified": false})", false},
        {R"({"invoiceId": "B1", "createdAt": "2025-01-01", "updatedAt": "2025-01-02"})", true},
        {R"({"invoiceId": "B1", "createdAt": "2025-01-01", "updatedAt": "2025-01-01"})", false},
        {R"({"invoiceId": "B1", "updatedAt": null})", false},
        {R"({"id": "o1", "isModified": true, "modifiedAt": "2025-01-01"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isModified(Json::parse(c.record)), c.modified) << c.record;
}

} // namespace
} // namespace brovana
