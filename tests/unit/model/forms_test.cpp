/*
 * Checks the form descriptors attached to the fixed pages. A recursive walk first verifies the
 * shape of all fields, including the columns of row fields, and then selected descriptors are
 * compared for their limits, lookup collections and options. A page's command and its fields are
 * tied together: without a command there must be no form.
 */
#include "model/page_catalogue.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace brovana;

namespace {

const NativePage& pageWithId(const std::vector<NativePage>& pages, std::string_view id) {
    const auto it = std::ranges::find(pages, id, &NativePage::id);
    if (it == pages.end())
        throw std::runtime_error("no page " + std::string(id));
    return *it;
}

// A missing field comes back as null, so a comparison on it fails in the test instead of stopping
// the run.
Json fieldOf(const NativePage& page, std::string_view key) {
    for (const auto& f : page.fields)
        if (f["key"] == key)
            return f;
    return nullptr;
}

// Calls itself for nested columns, extending the location text on the way, so a fault inside a
// purchase line is reported under "purchases.lines". The ASSERT leaves just the current call.
void expectWellFormed(const Json& fields, const std::string& where) {
    for (const auto& f : fields) {
        ASSERT_TRUE(f.is_object()) << where;
        std::vector<std::string> leading;
        for (const auto& [key, value] : f.items())
            leading.push_back(key);
        // Cuts the list to the first four keys. A descriptor with fewer keys is padded with empty
        // strings, so it shows up as a mismatch and not as an access past the end.
        leading.resize(4);
        EXPECT_EQ(leading, (std::vector<std::string>{"key", "label", "type", "required"}))
            << where << " " << f.dump();
        const std::string type = f["type"];
        // A reference needs the collection to look its records up in, just as selects and choices
        // below need their options.
        if (type == "reference") {
            EXPECT_TRUE(f.contains("collection")) << where << " " << f.dump();
        }
        if (type == "select" || type == "choices") {
            EXPECT_TRUE(f.contains("options")) << where << " " << f.dump();
        }
        if (f.contains("fields"))
            expectWellFormed(f["fields"], where + "." + f["key"].get<std::string>());
    }
}

} // namespace

TEST(Forms, EveryPageWithACommandHasAWellFormedForm) {
    for (const auto& page : nativePages(Json::object())) {
        // Runs for pages without a command too, where the list is expected to be empty.
        expectWellFormed(page.fields, page.id);
        if (page.command.empty()) {
            EXPECT_TRUE(page.fields.empty()) << page.id;
        } else if (page.id != "settings/2fa-security") { // confirm-only form
            EXPECT_FALSE(page.fields.empty()) << page.id;
        }
    }
}

TEST(Forms, DescriptorsCarryTheirLimitsLookupsAndColumns) {
    const auto pages = nativePages(Json::object());
    // The whole descriptor is compared, so an additional or missing key fails as well. The limits
    // differ by column: a quantity must be at least 0.001, whereas a cost may be zero.
    EXPECT_EQ(fieldOf(pageWithId(pages, "purchases"), "lines"), Json::parse(R"({
        "key": "lines", "label": "Items", "type": "rows", "required": false,
        "fields": [
          {"key": "itemId", "label": "Stock item", "type": "reference", "required": true,
           "collection": "inventory"},
          {"key": "quantity", "label": "Quantity", "type": "number", "required": true,
           "min": 0.001},
          {"key": "cost", "label": "Unit cost", "type": "number", "required": true, "min": 0.0}
        ]})"));
    EXPECT_EQ(fieldOf(pageWithId(pages, "checklists"), "kind"), Json::parse(R"({
        "key": "kind", "label": "Shift", "type": "select", "required": false,
        "options": ["opening", "closing"]})"));
    // A rows field without columns names none, so the form's default columns apply.
    EXPECT_EQ(fieldOf(pageWithId(pages, "platform/leads"), "leads"), Json::parse(R"({
        "key": "leads", "label": "Restaurant leads", "type": "rows", "required": false})"));
    // The smallest hours value is a tenth, so zero hours cannot be logged through this form.
    EXPECT_EQ(fieldOf(pageWithId(pages, "platform/tasks/timesheets"), "hours")["min"], 0.1);
    EXPECT_EQ(fieldOf(pageWithId(pages, "payroll"), "month")["type"], "text");
    EXPECT_EQ(fieldOf(pageWithId(pages, "credit"), "amount")["min"], 0.01);
    EXPECT_EQ(fieldOf(pageWithId(pages, "platform/recruitment/candidates"), "jobId")["collection"],
              "recruitment.jobs");
    // The limit is compared as 1.0, the floating-point form in which minimums are kept.
    EXPECT_EQ(fieldOf(pageWithId(pages, "reservations"), "party")["min"], 1.0);
}
