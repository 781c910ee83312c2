/*
 * Checks who may open a page and who may perform an action. A table of users and pages runs
 * through NativePage::allowed, which weighs the active flag, the role, the page's source, the
 * presence of an outlet and the permissions held. holdsPermission is checked on its own, because
 * it answers for a single named action without a page or an outlet.
 */
#include "model/native_page.h"

#include <gtest/gtest.h>

using namespace brovana;

namespace {

// The active flag is a Json value, not a bool, so that cases can pass text such as "true" and show
// that it does not count. A braced list such as {"bills"} becomes a JSON array of one string.
Json user(std::string role, Json permissions = Json::array(), Json active = true) {
    return {{"id", "u1"}, {"active", active}, {"role", role}, {"permissions", permissions}};
}

// Sets just the attributes that these access cases vary; the others keep their defaults.
NativePage page(std::string id, std::string source, std::string permission,
                std::vector<std::string> roles = {}) {
    NativePage p;
    p.id = std::move(id);
    p.source = std::move(source);
    p.permission = std::move(permission);
    p.roles = std::move(roles);
    return p;
}

} // namespace

TEST(Access, AllowedDecidesByActivityRoleSourceOutletAndPermission) {
    // The bar separates alternatives: holding one of orders, bills or invoices is enough.
    const NativePage orders = page("orders", "restaurant", "orders|bills|invoices");
    const NativePage overview = page("overview", "restaurant", "reports");
    const NativePage account = page("account", "account", "");
    // For a team member the part of the id after "platform/" acts as the permission, so this page
    // asks for "leads" although its permission text is empty.
    const NativePage leads =
        page("platform/leads", "platform", "", {"superadmin", "sales_person", "team_member"});
    // Task pages list the same roles as the leads page but are exempt from that segment check,
    // which the table confirms with a team member who holds nothing.
    const NativePage board =
        page("platform/tasks/board", "platform", "", {"superadmin", "sales_person", "team_member"});
    // The source differs from the other platform pages, yet the segment rule must apply here as
    // well.
    const NativePage discovery =
        page("platform/discovery", "discovery", "", {"superadmin", "sales_person", "team_member"});
    const NativePage health = page("platform/health", "platform", "", {"superadmin"});
    // With an empty permission and no role list, the restaurant source alone has to keep out
    // customers, support, sales and team members.
    const NativePage freeRestaurantPage = page("waiter", "restaurant", "");

    // The description is printed when a case fails, as all cases share one expectation.
    struct Case {
        const char* what;
        NativePage page;
        Json user;
        bool hasOutlet;
        bool expected;
    };
    const Case cases[] = {
        {"inactive superadmin sees nothing", account, user("superadmin", {}, false), true, false},
        {"active missing counts as inactive", account,
         Json{{"role", "superadmin"}, {"permissions", Json::array()}}, true, false},
        {"active as text is not true", account, user("superadmin", {}, "true"), true, false},
        {"restaurant_admin is not in superadmin-only roles", health, user("restaurant_admin"), true,
         false},
        {"superadmin in roles", health, user("superadmin"), true, true},
        {"no outlet hides restaurant pages for administrators", overview, user("superadmin"), false,
         false},
        {"no outlet keeps other sources", account, user("cashier"), false, true},
        {"any one of several permissions", orders, user("cashier", {"bills"}), true, true},
        {"none of several permissions", orders, user("cashier", {"menu"}), true, false},
        {"permissions absent count as empty", orders, Json{{"active", true}, {"role", "cashier"}},
         true, false},
        {"administrator passes permission", orders, user("restaurant_admin"), true, true},
        {"empty permission admits any restaurant role", freeRestaurantPage, user("kitchen"), true,
         true},
        {"customer never sees restaurant pages", freeRestaurantPage, user("customer"), true, false},
        {"support never sees restaurant pages", orders, user("support", {"orders"}), true, false},
        {"sales person never sees restaurant pages", orders, user("sales_person", {"orders"}), true,
         false},
        {"team member never sees restaurant pages", orders, user("team_member", {"orders"}), true,
         false},
        {"team member needs the id segment", leads, user("team_member"), true, false},
        {"team member holding the segment", leads, user("team_member", {"leads"}), true, true},
        {"task pages need no segment", board, user("team_member"), true, true},
        {"discovery source checks the segment", discovery, user("team_member"), true, false},
        {"discovery with its segment", discovery, user("team_member", {"discovery"}), true, true},
        {"sales person needs no segment", leads, user("sales_person"), true, true},
        {"role outside the page roles", leads, user("cashier", {"leads"}), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.page.allowed(c.user, c.hasOutlet), c.expected) << c.what;
}

TEST(Access, HoldsPermissionForActions) {
    // Administrators pass without the permission being listed, as their array is empty here.
    EXPECT_TRUE(holdsPermission(user("superadmin"), "refund"));
    EXPECT_TRUE(holdsPermission(user("restaurant_admin"), "cancel"));
    EXPECT_TRUE(holdsPermission(user("cashier", {"refund"}), "refund"));
    // The bar has no meaning on the user's side: a held entry "orders|refund" is one literal name
    // and does not grant "refund".
    EXPECT_FALSE(holdsPermission(user("cashier", {"orders|refund"}), "refund"));
    // A user without a permission list, or a null user, is refused without an error.
    EXPECT_FALSE(holdsPermission(Json{{"role", "cashier"}}, "refund"));
    EXPECT_FALSE(holdsPermission(Json(), "refund"));
}
