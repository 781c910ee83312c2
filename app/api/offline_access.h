#pragma once

#include "core/json.h"
#include "core/time.h"

#include <string_view>

namespace brovana {

// Which sessions and outlets may be kept for use without the server.

// An active user with a non-empty text id, a role that is never cached excluded ("superadmin",
// "sales_person", "support", "customer", "team_member"), and expiresAt (epoch milliseconds)
// after now.
bool isSessionEligible(const Json& session, Instant now);

// The session is eligible and its outlets list an object with this id (compared as text) whose
// status is not "Deleted", "Archived" or "Suspended".
bool isOutletAllowed(const Json& session, std::string_view outletId, Instant now);

// [role, active, permissions as sorted texts]: a change of any of them invalidates saved copies.
Json accessFingerprint(const Json& user);

} // namespace brovana
