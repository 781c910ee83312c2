/*
 * Finds the page to open first by applying rules in turn, where each later match replaces the
 * earlier one: the preferred list, a restaurant page for restaurant roles, the support page for
 * support, and last the requested page.
 */
#include "workspace/starting_page.h"

#include <algorithm>
#include <array>

namespace brovana {

namespace {

// Tried in this order; the first page the user may open wins.
constexpr std::array<std::string_view, 8> preferredPages = {
    "customer", "platform/tasks/board", "overview", "orders", "kitchen", "rider", "support",
    "account"};

// Roles that keep the preferred page; every other role starts on a restaurant page.
constexpr std::array<std::string_view, 5> rolesOutsideRestaurant = {
    "customer", "superadmin", "sales_person", "team_member", "support"};

std::optional<std::size_t> indexOf(const std::vector<NativePage>& pages, std::string_view id) {
    const auto it = std::ranges::find(pages, id, &NativePage::id);
    if (it == pages.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - pages.begin());
}

} // namespace

std::optional<std::size_t> startingPage(const std::vector<NativePage>& pages, std::string_view role,
                                        const std::optional<std::string>& requested) {
    if (pages.empty())
        return std::nullopt;
    std::optional<std::size_t> start;
    // The order of the list decides, not that of the pages: with "orders" at 0 and "overview" at
    // 1, the start is 1.
    for (const auto id : preferredPages)
        if ((start = indexOf(pages, id)))
            break;
    // Index 0 exists, because an empty list has returned above.
    if (!start)
        start = 0;
    // With "account" at 0 and a restaurant page at 1, an unlisted role starts at 1. Without a
    // restaurant page the preferred one stays.
    if (std::ranges::find(rolesOutsideRestaurant, role) == rolesOutsideRestaurant.end()) {
        const auto restaurant = std::ranges::find(pages, "restaurant", &NativePage::source);
        if (restaurant != pages.end())
            start = static_cast<std::size_t>(restaurant - pages.begin());
    }
    // Needed because "overview" and others come before "support" in the preferred list.
    if (role == "support")
        if (const auto support = indexOf(pages, "support"))
            start = support;
    // A requested page the user may not open is ignored.
    if (requested)
        if (const auto given = indexOf(pages, *requested))
            start = given;
    return start;
}

} // namespace brovana
