/*
 * Checks that the workspace configuration delivered with the program agrees with the code that
 * reads it. The tests load the real file, build the page list from it and compare both sides:
 * groups, report ids, resource fields, permission names and delivery statuses. A mismatch here
 * would otherwise show up at run time as a page without fields, a permission that nobody can be
 * given or a status that leads nowhere.
 */
#include "core/records.h"
#include "model/page_catalogue.h"
#include "reports/restaurant_report.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <ranges>
#include <set>

using namespace brovana;

namespace {

// The path is a macro set by the build. The file is read again on every call, so tests cannot
// influence one another, and both an unreadable file and malformed JSON end the test with an
// exception.
Json shippedConfig() {
    QFile file(QStringLiteral(BROVANA_WORKSPACE_CONFIG));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the workspace configuration");
    return Json::parse(file.readAll().toStdString());
}

// Collects the ids and checks the labels on the way. EXPECT is used because ASSERT cannot appear
// in a function that returns a value.
std::set<std::string> permissionOptionIds(const Json& config) {
    std::set<std::string> ids;
    for (const auto& option : records(config["permissionOptions"])) {
        EXPECT_FALSE(label(option["label"]).empty()) << option.dump();
        ids.insert(label(option["id"]));
    }
    return ids;
}

} // namespace

TEST(ShippedConfiguration, GroupsFollowTheCatalogueOrder) {
    // Compared with an empty configuration, the "Settings" group and the report groups are added;
    // the fixed groups keep their order around them.
    const auto pages = nativePages(shippedConfig());
    std::vector<std::string> groups;
    for (const auto& page : pages)
        if (std::ranges::find(groups, page.group) == groups.end())
            groups.push_back(page.group);
    EXPECT_EQ(groups, (std::vector<std::string>{"Service",
                                                "Management",
                                                "Guest Service",
                                                "Accounts",
                                                "Operations",
                                                "Workspace",
                                                "Settings",
                                                "Security",
                                                "Platform",
                                                "Platform Finance",
                                                "Administration",
                                                "Tasks & Projects",
                                                "Recruitment",
                                                "Platform Security",
                                                "Help",
                                                "Customer",
                                                "Reports · Sales",
                                                "Reports · Items",
                                                "Reports · Payments",
                                                "Reports · Taxes",
                                                "Reports · Inventory",
                                                "Account"}));
}

// The comparison runs both ways: listed ids must be computable, and computable ids must be listed,
// so adding a report on one side alone fails.
TEST(ShippedConfiguration, ReportCatalogueNamesEveryComputedReportOnce) {
    std::set<std::string> named;
    for (const auto& entry : records(shippedConfig()["reportCatalog"])) {
        const std::string id = label(entry["id"]);
        // An empty object stands for a restaurant without data; a listed report has to cope with
        // that without throwing.
        EXPECT_NO_THROW(restaurantReport(Json::object(), id)) << id;
        EXPECT_TRUE(named.insert(id).second) << "named twice: " << id;
        EXPECT_FALSE(label(entry["name"]).empty()) << id;
        EXPECT_FALSE(label(entry["group"]).empty()) << id;
    }
    for (const auto id : reportIds())
        EXPECT_TRUE(named.contains(std::string(id))) << "not in the catalogue: " << id;
}

TEST(ShippedConfiguration, EveryResourcePageHasItsFields) {
    const Json config = shippedConfig();
    for (const auto& page : nativePages(config)) {
        // Pages of other kinds do not take their fields from resourceFields, so they are skipped.
        if (page.kind != "resource")
            continue;
        // A missing path yields null, which records turns into an empty array, so an absent entry
        // fails the next check instead of throwing.
        const Json fields = records(atPath(config, "resourceFields." + page.collection));
        EXPECT_FALSE(fields.empty()) << page.id << " edits " << page.collection;
        for (const auto& f : fields)
            EXPECT_FALSE(label(f["key"]).empty()) << page.collection << " " << f.dump();
    }
}

TEST(ShippedConfiguration, PermissionsNamedByPagesAndRolesAreOffered) {
    const Json config = shippedConfig();
    const auto offered = permissionOptionIds(config);
    // Row actions ask for these two names without any page mentioning them, so they are added by
    // hand. A new permission for a row action has to be added here too, or it goes unchecked.
    std::set<std::string> used = {"cancel", "refund"}; // row actions
    for (const auto& page : nativePages(config))
        for (const auto name : std::views::split(std::string_view(page.permission), '|'))
            if (!name.empty())
                used.emplace(name.begin(), name.end());
    for (const auto& name : used)
        EXPECT_TRUE(offered.contains(name)) << name;
    const Json staff = config["rolePermissions"]["staff"];
    // Stops here if the staff list is missing, because iterating over null would pass without
    // checking a name.
    ASSERT_TRUE(staff.is_array());
    for (const auto& name : staff)
        EXPECT_TRUE(offered.contains(label(name))) << name;
}

TEST(ShippedConfiguration, DeliveryTransitionsLeadToKnownStatuses) {
    // The value is copied out, since the configuration it comes from is a temporary that ends with
    // this statement.
    const Json delivery = shippedConfig()["transitions"]["delivery"];
    ASSERT_TRUE(delivery.is_object());
    // These statuses may be reached without having transitions of their own. Any other target must
    // be a key of the table, or a delivery could enter a status with no defined next step.
    const std::set<std::string> terminal = {"Delivered", "Returned"};
    for (const auto& [status, next] : delivery.items()) {
        ASSERT_TRUE(next.is_array()) << status;
        for (const auto& target : next)
            EXPECT_TRUE(delivery.contains(label(target)) || terminal.contains(label(target)))
                << status << " -> " << target;
    }
}
