/*
 * Checks which page a user lands on, using a table of roles, permissions, outlets and requested
 * pages. For each row the configured catalogue is first reduced to the pages that user may open,
 * and startingPage then picks one of those. A requested page therefore counts only if it passed
 * the filter.
 */
#include "model/page_catalogue.h"
#include "workspace/starting_page.h"
#include "workspace/workspace_configuration.h"

#include <gtest/gtest.h>

using namespace brovana;

TEST(StartingPage, FollowsRoleAndRequestedPage) {
    // The expected ids come from this configuration, so a change to its pages can fail rows here.
    const auto catalogue =
        nativePages(readWorkspaceConfiguration(QStringLiteral(BROVANA_WORKSPACE_CONFIG)));
    struct Case {
        const char* what;
        const char* role;
        Json permissions;
        bool hasOutlet;
        std::optional<std::string> requested;
        std::string expected;
    };
    // In the row where a cashier with only "pos" asks for "orders", the filter has already dropped
    // "orders", so the request matches nothing and the result is "pos", as without a request.
    const Case cases[] = {
        {"cashier starts on the first restaurant page, not orders",
         "cashier",
         {"orders", "pos", "kitchen"},
         true,
         std::nullopt,
         "pos"},
        {"kitchen role without pos", "kitchen", {"kitchen"}, true, std::nullopt, "kitchen"},
        {"restaurant admin", "restaurant_admin", Json::array(), true, std::nullopt, "overview"},
        {"support user starts on support", "support", Json::array(), true, std::nullopt, "support"},
        {"customer browses restaurants", "customer", Json::array(), false, std::nullopt,
         "customer"},
        {"superadmin with an outlet starts on the task board", "superadmin", Json::array(), true,
         std::nullopt, "platform/tasks/board"},
        {"sales person", "sales_person", Json::array(), false, std::nullopt,
         "platform/tasks/board"},
        {"cashier without an outlet has only account pages",
         "cashier",
         {"orders"},
         false,
         std::nullopt,
         "support"},
        {"a given page the user may open wins",
         "cashier",
         {"orders", "pos"},
         true,
         "orders",
         "orders"},
        {"a given page the user may not open is ignored",
         "cashier",
         {"pos"},
         true,
         "orders",
         "pos"},
        {"support user given the account page", "support", Json::array(), true, "account",
         "account"},
    };
    for (const auto& c : cases) {
        const Json user = {
            {"id", "u"}, {"active", true}, {"role", c.role}, {"permissions", c.permissions}};
        std::vector<NativePage> pages;
        for (const auto& page : catalogue)
            if (page.allowed(user, c.hasOutlet))
                pages.push_back(page);
        // The result is an index into the filtered pages, not into the catalogue.
        const auto start = startingPage(pages, c.role, c.requested);
        ASSERT_TRUE(start.has_value()) << c.what;
        EXPECT_EQ(pages[*start].id, c.expected) << c.what;
    }
    // With no page to open there is no valid index, so callers must check before using the result.
    EXPECT_FALSE(startingPage({}, "cashier", std::nullopt).has_value());
}
