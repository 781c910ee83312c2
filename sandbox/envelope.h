#pragma once

#include "core/json.h"

#include <string>

namespace brovana::sandbox {

class SandboxState;

// The workspace envelope of an outlet as JSON text: the given leading members (such as
// "result"), then db, users, user, outlets and outletId. Assembled as text so that a large
// outlet is serialised once.
std::string envelopeText(SandboxState& state, const std::string& outletId, const Json& user,
                         const Json& leading = Json::object());

// The envelope of an outlet with "changes" (see ScopeData::changesSince) in place of "db".
std::string changesText(SandboxState& state, const std::string& outletId, const Json& user,
                        const Json& changes);

} // namespace brovana::sandbox
