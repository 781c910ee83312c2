/*
 * Decides whether a session and an outlet may be used from saved copies, and condenses a user's
 * access into a value that can be compared. The outlet check starts with the session check, so an
 * expired session allows no outlet. The results depend only on the arguments, with the time passed
 * in as now.
 */
#include "api/offline_access.h"

#include "core/records.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brovana {
namespace {

constexpr std::array<std::string_view, 5> neverCachedRoles{"superadmin", "sales_person", "support",
                                                           "customer", "team_member"};
constexpr std::array<std::string_view, 3> unavailableOutletStatuses{"Deleted", "Archived",
                                                                    "Suspended"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, const Json& value) {
    // A value that is not text matches no name, so an outlet without a status is not ruled out by
    // it.
    return value.is_string() && std::find(names.begin(), names.end(),
                                          value.get_ref<const std::string&>()) != names.end();
}

} // namespace

bool isSessionEligible(const Json& session, Instant now) {
    const Json user = atPath(session, "user");
    const Json active = atPath(user, "active");
    const Json id = atPath(user, "id");
    const Json expiresAt = atPath(session, "expiresAt");
    // The order matters: each type test guards the get or get_ref after it, which would throw on
    // another type. The expiry must lie strictly ahead: expiresAt 1000 at now 1000 is already
    // over.
    return user.is_object() && active.is_boolean() && active.get<bool>() && id.is_string() &&
           !id.get_ref<const std::string&>().empty() &&
           !contains(neverCachedRoles, atPath(user, "role")) && expiresAt.is_number() &&
           expiresAt.get<double>() > double(epochMillis(now));
}

bool isOutletAllowed(const Json& session, std::string_view outletId, Instant now) {
    if (!isSessionEligible(session, now)) {
        return false;
    }
    const Json outlets = atPath(session, "outlets");
    if (!outlets.is_array()) {
        return false;
    }
    return std::any_of(outlets.begin(), outlets.end(), [&](const Json& outlet) {
        return outlet.is_object() && outlet.contains("id") &&
               label(atPath(outlet, "id")) == outletId &&
               !contains(unavailableOutletStatuses, atPath(outlet, "status"));
    });
}

Json accessFingerprint(const Json& user) {
    std::vector<std::string> permissions;
    const Json granted = atPath(user, "permissions");
    if (granted.is_array()) {
        for (const Json& permission : granted) {
            permissions.push_back(label(permission));
        }
    }
    // Sorting makes the order the server lists permissions in irrelevant: ["b","a"] and ["a","b"]
    // give equal fingerprints. Duplicates stay, so a repeated permission changes the result.
    std::sort(permissions.begin(), permissions.end());
    return Json::array({atPath(user, "role"), atPath(user, "active"), Json(permissions)});
}

} // namespace brovana
