#pragma once

#include "core/json.h"
#include "platform/clock.h"
#include "platform/secure_random.h"
#include "support/fake_platform.h"
#include "sync/offline_first_api.h"

#include <memory>
#include <string>

namespace brovana::test {

// The computer a terminal runs on in a test: its folders and storages, kept across sign-ins, and
// the clock and random source its facade is given.
struct TestComputer {
    // Opens this computer's offline-first facade against `server` and connects it.
    std::unique_ptr<OfflineFirstApi> openTerminal(const std::string& server);

    TempUserFolders folders;
    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    SystemClock clock;
    OpenSslRandom random;
};

// Signs in and waits until the facade's first pull has settled; answers the session.
Json signInSettled(OfflineFirstApi& api, const std::string& email, const std::string& password);

} // namespace brovana::test
