/*
 * Checks the list of pages that nativePages builds from the workspace configuration. A fixed set
 * of pages is present whatever the configuration holds, while its settingsCatalog and
 * reportCatalog entries are inserted as further pages at set places in that list. The tests look
 * pages up by id or by position, since the order of the list decides the order of the groups.
 * Other tests cover the commands, forms and defaults that particular pages must end up with.
 */
#include "model/page_catalogue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace brovana;

namespace {

// Collects group names by first appearance. A group that comes up again further down is not listed
// twice, so the result shows the order of groups but not whether their pages sit together.
std::vector<std::string> groupsInOrder(const std::vector<NativePage>& pages) {
    std::vector<std::string> groups;
    for (const auto& page : pages)
        if (std::ranges::find(groups, page.group) == groups.end())
            groups.push_back(page.group);
    return groups;
}

// Returns a reference into the given vector, which must therefore outlive the result. An unknown
// id throws with its name, so the test fails clearly instead of dereferencing the end iterator.
const NativePage& pageWithId(const std::vector<NativePage>& pages, std::string_view id) {
    const auto it = std::ranges::find(pages, id, &NativePage::id);
    if (it == pages.end())
        throw std::runtime_error("no page " + std::string(id));
    return *it;
}

// An unknown id gives the size of the list instead of an error, so comparisons of two positions
// rely on the pages being there.
std::ptrdiff_t indexOf(const std::vector<NativePage>& pages, std::string_view id) {
    return std::ranges::find(pages, id, &NativePage::id) - pages.begin();
}

} // namespace

TEST(Catalogue, EmptyConfigurationYieldsFixedPagesInGroupOrder) {
    // A null or an array in place of the configuration object must give the same fixed pages as an
    // empty object.
    for (const Json& config : {Json::object(), Json(), Json::array()}) {
        const auto pages = nativePages(config);
        EXPECT_EQ(groupsInOrder(pages),
                  (std::vector<std::string>{"Service", "Management", "Guest Service", "Accounts",
                                            "Operations", "Workspace", "Security", "Platform",
                                            "Platform Finance", "Administration",
                                            "Tasks & Projects", "Recruitment", "Platform Security",
                                            "Help", "Customer", "Account"}));
        EXPECT_EQ(pages.front().id, "overview");
        EXPECT_EQ(pages.back().id, "account");
        for (const auto& page : pages) {
            // Report pages come from the configuration alone, so none may appear here.
            EXPECT_FALSE(page.id.starts_with("reports/")) << page.id;
            // Some settings pages are fixed and belong to Security; the "Settings" group itself
            // arises from configured entries and is therefore absent from the list above.
            if (page.id.starts_with("settings/")) {
                EXPECT_EQ(page.group, "Security") << page.id;
            }
        }
    }
}

TEST(Catalogue, PageIdsAreUnique) {
    std::set<std::string> seen;
    for (const auto& page : nativePages(Json::object()))
        EXPECT_TRUE(seen.insert(page.id).second) << page.id;
}

TEST(Catalogue, SettingsEntriesBecomePagesByCollection) {
    // The entries cover a known collection, fields with a stray string among them, a missing
    // collection with fields that are no list, a numeric id, and an entry that is no record.
    const Json config = Json::parse(R"({"settingsCatalog": [
        {"id": "staff", "title": "Staff", "collection": "users"},
        {"id": "combos", "title": "Combos", "collection": "combos",
         "fields": [{"key": "name"}, "skipped", {"key": "price"}]},
        {"id": "profile", "title": "Restaurant profile", "fields": "not a list"},
        {"id": 7, "title": "Tables", "collection": "tables"},
        "not a record"
    ]})");
    struct Expected {
        const char* id;
        const char* kind;
        const char* permission;
        std::size_t fieldCount;
    };
    // The collection decides kind and permission: "users" gets its own kind and the "team"
    // permission, "combos" asks for "menu", and "tables" falls back to "settings". Without a
    // collection the kind is "settings". The number 7 turns into the id "settings/7", and the
    // stray string among the combos fields is dropped, leaving two.
    const Expected expected[] = {
        {"settings/staff", "users", "team", 0},
        {"settings/combos", "resource", "menu", 2},
        {"settings/profile", "settings", "settings", 0},
        {"settings/7", "resource", "settings", 0},
    };
    const auto pages = nativePages(config);
    const auto firstSettings = indexOf(pages, "settings/staff");
    // Configured entries sit between "academy" and the fixed settings pages. Four of the five
    // entries are records, so the next fixed page follows four places later.
    EXPECT_EQ(firstSettings, indexOf(pages, "academy") + 1);
    EXPECT_EQ(indexOf(pages, "settings/operating-hours"), firstSettings + 4);
    for (const auto& e : expected) {
        const auto& page = pageWithId(pages, e.id);
        EXPECT_EQ(page.kind, e.kind) << e.id;
        EXPECT_EQ(page.permission, e.permission) << e.id;
        EXPECT_EQ(page.fields.size(), e.fieldCount) << e.id;
        EXPECT_EQ(page.group, "Settings");
        EXPECT_EQ(page.source, "restaurant");
        // These pages carry no command, unlike many of the fixed ones.
        EXPECT_TRUE(page.command.empty());
    }
}

TEST(Catalogue, ReportEntriesBecomeReportPagesBeforeAccountPages) {
    // The groups "Inventory" and "inventory" differ in case on purpose: the exact spelling
    // "Inventory" leads to the inventory permission, and the other falls back to "reports".
    const Json config = Json::parse(R"({"reportCatalog": [
        {"id": "stock-value", "name": "Stock value", "group": "Inventory"},
        {"id": "reorder-list", "name": "Reorder list", "group": "inventory"},
        {"id": "summary", "name": "Sales summary", "group": "Sales"}
    ]})");
    const auto pages = nativePages(config);
    const auto& stock = pageWithId(pages, "reports/stock-value");
    EXPECT_EQ(stock.permission, "inventory");
    EXPECT_EQ(stock.group, "Reports · Inventory");
    // The collection holds the report's own id without the "reports/" prefix.
    EXPECT_EQ(stock.collection, "stock-value");
    EXPECT_EQ(stock.kind, "report");
    EXPECT_EQ(stock.title, "Stock value");
    EXPECT_EQ(pageWithId(pages, "reports/reorder-list").permission, "reports");
    // Reports go between the last customer page and "connections", the first page after them, in
    // the order of the configuration.
    EXPECT_EQ(indexOf(pages, "reports/stock-value"), indexOf(pages, "customer/orders") + 1);
    EXPECT_EQ(indexOf(pages, "connections"), indexOf(pages, "reports/summary") + 1);
    const auto groups = groupsInOrder(pages);
    // Takes the last four groups; the fixed groups guarantee that there are at least that many.
    const std::vector<std::string> tail(groups.end() - 4, groups.end());
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    EXPECT_EQ(tail, (std::vector<std::string>{"Reports · Inventory", "Reports · inventory",
                                              "Reports · Sales", "Account"}));
}

TEST(Catalogue, ReconfigurationsReplaceCommandFormAndCollection) {
    struct Case {
        const char* id;
        const char* command;
        const char* collection;
        const char* firstField;
    };
    // Each row names a page whose command, collection and form differ from what its neighbours of
    // the same section use. Checking the first field key is enough to tell whether the right form
    // was attached.
    const Case cases[] = {
        {"platform/tasks/sprints", "project.sprint.save", "projectSprints", "projectId"},
        {"platform/tasks/wiki", "wiki.article.save", "wikiArticles", "title"},
        {"platform/tasks/timesheets", "task.timelog", "timesheets", "taskId"},
        {"platform/tasks/setup", "task.settings", "taskSettings", "statuses"},
        {"platform/recruitment/calendar", "recruit.interview.external", "recruitment.interviews",
         "name"},
        {"platform/recruitment/documents", "recruit.document", "recruitment.documents",
         "applicationId"},
        {"platform/recruitment/outbox", "recruit.message", "recruitment.messages", "applicationId"},
    };
    const auto pages = nativePages(Json::object());
    for (const auto& c : cases) {
        const auto& page = pageWithId(pages, c.id);
        EXPECT_EQ(page.command, c.command) << c.id;
        EXPECT_EQ(page.collection, c.collection) << c.id;
        // This has to be an ASSERT, because calling front on an empty array below would be
        // undefined.
        ASSERT_FALSE(page.fields.empty()) << c.id;
        EXPECT_EQ(page.fields.front()["key"], c.firstField) << c.id;
        EXPECT_EQ(page.source, "platform") << c.id;
    }
    // Untouched attributes stay: the kind and roles of a task page, and the order of the list.
    const auto& wiki = pageWithId(pages, "platform/tasks/wiki");
    EXPECT_EQ(wiki.kind, "records");
    EXPECT_EQ(wiki.group, "Tasks & Projects");
    // Changing a page must leave it in its place, so wiki still comes directly after sprints.
    EXPECT_EQ(indexOf(pages, "platform/tasks/wiki"), indexOf(pages, "platform/tasks/sprints") + 1);
}

TEST(Catalogue, TaskAndRecruitmentPagesFollowTheirCollection) {
    struct Case {
        const char* id;
        const char* command;
        Json defaults;
        const char* kind;
    };
    // Board and reports share the command and starting values for tasks yet keep different kinds,
    // so the kind is independent of the command. Pages such as inbox and the recruitment dashboard
    // have no command at all.
    const Case cases[] = {
        {"platform/tasks/board",
         "task.save",
         {{"status", "To Do"}, {"priority", "Medium"}},
         "kanban"},
        {"platform/tasks/reports",
         "task.save",
         {{"status", "To Do"}, {"priority", "Medium"}},
         "reports"},
        {"platform/tasks/gantt", "project.save", Json::object(), "calendar"},
        {"platform/tasks/documents", "dms.save", Json::object(), "records"},
        {"platform/tasks/leaves", "leave.apply", Json::object(), "records"},
        {"platform/tasks/inbox", "", Json::object(), "records"},
        {"platform/recruitment/jobs", "recruit.job", {{"status", "Open"}}, "records"},
        {"platform/recruitment/dashboard", "", Json::object(), "records"},
    };
    const auto pages = nativePages(Json::object());
    for (const auto& c : cases) {
        const auto& page = pageWithId(pages, c.id);
        EXPECT_EQ(page.command, c.command) << c.id;
        EXPECT_EQ(page.defaults, c.defaults) << c.id;
        EXPECT_EQ(page.kind, c.kind) << c.id;
        // A page has form fields exactly when it has a command, so the two emptiness checks must
        // agree.
        EXPECT_EQ(page.fields.empty(), page.command.empty()) << c.id;
    }
    EXPECT_EQ(pageWithId(pages, "platform/recruitment/jobs").roles,
              std::vector<std::string>{"superadmin"});
}

TEST(Catalogue, SpecialPagesKeepTheirSourcesAndDefaults) {
    const auto pages = nativePages(Json::object());
    // A single page can accept several alternative permissions, separated by bars.
    EXPECT_EQ(pageWithId(pages, "orders").permission, "orders|bills|invoices");
    EXPECT_EQ(pageWithId(pages, "academy").source, "academy");
    const auto& academyRoles = pageWithId(pages, "academy").roles;
    // Customers must not be among the roles for the academy, while team members appear exactly
    // once.
    EXPECT_EQ(std::ranges::count(academyRoles, "customer"), 0);
    EXPECT_EQ(std::ranges::count(academyRoles, "team_member"), 1);
    EXPECT_EQ(pageWithId(pages, "platform/discovery").source, "discovery");
    EXPECT_EQ(pageWithId(pages, "platform/discovery").kind, "discovery");
    EXPECT_EQ(pageWithId(pages, "backup").kind, "backup");
    // The doubled braces make an object with one key; the parentheses again protect the commas
    // from the macro.
    EXPECT_EQ(pageWithId(pages, "platform/restaurants").defaults, (Json{{"createAdmin", true}}));
    EXPECT_EQ(pageWithId(pages, "platform/sales").defaults,
              (Json{{"active", true}, {"role", "team_member"}}));
    EXPECT_EQ(pageWithId(pages, "platform/expenses").defaults, (Json{{"currency", "INR"}}));
    EXPECT_EQ(pageWithId(pages, "customer/orders").source, "customerOrders");
    // An empty role list means that the page does not restrict by role.
    EXPECT_TRUE(pageWithId(pages, "account").roles.empty());
}

TEST(Catalogue, EveryBuildIsANewList) {
    auto first = nativePages(Json::object());
    // Changes the first result, then builds again: the title must be the original one, which shows
    // that callers do not share a cached list.
    first.front().title = "changed";
    EXPECT_EQ(nativePages(Json::object()).front().title, "Dashboard");
}
