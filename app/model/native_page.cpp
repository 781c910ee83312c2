/*
 * Decides whether a user may open a page, from the user record's "active", "role" and
 * "permissions" and the page's own settings. The checks in allowed run as a chain of refusals, and
 * the permission test comes last, so administrators pass it but not the earlier ones.
 */
#include "model/native_page.h"

#include "core/records.h"

#include <algorithm>
#include <array>
#include <ranges>

namespace brovana {

namespace {

constexpr std::array<std::string_view, 2> administratorRoles = {"superadmin", "restaurant_admin"};
// Roles outside a restaurant: they never see the outlet's own pages.
constexpr std::array<std::string_view, 4> nonRestaurantRoles = {"customer", "support",
                                                                "sales_person", "team_member"};

bool contains(const auto& list, std::string_view value) {
    return std::ranges::find(list, value) != std::ranges::end(list);
}

bool inPermissions(const Json& user, std::string_view name) {
    const Json permissions = atPath(user, "permissions");
    if (!permissions.is_array())
        return false;
    // Entries are compared by their text form, whole and case-sensitive.
    return std::ranges::any_of(permissions,
                               [name](const Json& entry) { return label(entry) == name; });
}

// The second "/"-separated part of a page id ("platform/leads" -> "leads"), or "".
std::string_view secondSegment(std::string_view id) {
    const auto first = id.find('/');
    if (first == std::string_view::npos)
        return {};
    const auto rest = id.substr(first + 1);
    return rest.substr(0, rest.find('/'));
}

} // namespace

bool NativePage::allowed(const Json& user, bool hasOutlet) const {
    // Only the JSON value true counts; a missing member or the text "true" refuses the user.
    if (atPath(user, "active") != Json(true))
        return false;
    const std::string role = label(atPath(user, "role"));
    if (!roles.empty() && !contains(roles, role))
        return false;
    // Team members need the page's second id part among their permissions: "platform/leads" asks
    // for "leads". Task pages are exempt.
    if (role == "team_member" && (source == "platform" || source == "discovery") &&
        !id.starts_with("platform/tasks/") && !inPermissions(user, secondSegment(id)))
        return false;
    if (source == "restaurant" && (!hasOutlet || contains(nonRestaurantRoles, role)))
        return false;
    if (permission.empty() || contains(administratorRoles, role))
        return true;
    // For "orders|bills|invoices", holding "bills" alone is enough.
    return std::ranges::any_of(
        std::views::split(std::string_view(permission), '|'), [&user](const auto& name) {
            return inPermissions(user, std::string_view(name.begin(), name.end()));
        });
}

bool holdsPermission(const Json& user, std::string_view permission) {
    return contains(administratorRoles, label(atPath(user, "role"))) ||
           inPermissions(user, permission);
}

} // namespace brovana
