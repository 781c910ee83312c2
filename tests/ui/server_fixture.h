#pragma once

#include "core/json.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/scripted_http_server.h"

#include <functional>
#include <memory>
#include <string>

namespace brovana {
class OfflineFirstApi;
}

namespace brovana::test {

// A signed-in session record of the given role with one or more outlets.
Json signedInSession(
    const std::string& role = "restaurant_admin",
    Json outlets = Json::array({{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}}}),
    Json permissions = Json::array());
// The answer of /api/session with nobody signed in.
Json anonymousSession();

// The platform services of one terminal and a scripted server it talks to. The services outlive
// every facade opened over them, so a second facade sees what the first one stored.
struct Terminal {
    ScriptedHttpServer server;
    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    TempUserFolders folders;
    FakeClock clock;
    SequenceRandom random;

    std::unique_ptr<OfflineFirstApi> openApi();
};

// Waits, running the event loop, until the condition holds; false when it never does.
bool eventually(const std::function<bool()>& condition);

} // namespace brovana::test
