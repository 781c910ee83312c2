#pragma once

#include <httplib.h>

namespace brovana::sandbox {

class Faults;
class SandboxState;

// Each registers one family of endpoints; handlers lock the state for their whole run.
void registerSessionRoutes(httplib::Server& server, SandboxState& state);
// Commands lose their answer, once applied, while faults says so.
void registerRestaurantRoutes(httplib::Server& server, SandboxState& state, Faults& faults);
void registerPlatformRoutes(httplib::Server& server, SandboxState& state);
void registerPublicRoutes(httplib::Server& server, SandboxState& state);
// Customer listings, support, academy, integrations, assistant and backup.
void registerAccountRoutes(httplib::Server& server, SandboxState& state);

} // namespace brovana::sandbox
