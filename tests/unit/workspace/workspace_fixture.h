#pragma once

#include "api/tovik_api.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "sync/offline_mutation_queue.h"
#include "workspace/change_recovery.h"
#include "workspace/native_workspace.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

namespace brovana::test {

// Numbers of pending changes kept in memory per outlet, listed with the signatures "<outlet>-<i>";
// replay confirms them all, acknowledging one removes one.
class MemoryChangeRecovery final : public ChangeRecovery {
public:
    QCoro::Task<std::vector<QueuedMutation>> entries(std::string outletId) override;
    QCoro::Task<int> replay(std::set<std::string> allowedOutlets) override;
    QCoro::Task<void> acknowledge(std::string signature) override;

    std::map<std::string, int> pending;
    std::vector<std::set<std::string>> replays;
    bool failCounting = false;
};

// A restaurant server on loopback that serves one cashier's session and the workspace envelopes
// of the outlets "out-main" and "out-bar"; a signed-in TovikApi against it; and a workspace over
// that client with the shipped configuration.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest();

    // The session the server answers for GET /api/session and sign-in.
    static Json cashierSession();
    // The envelope of an outlet for the current server-side user.
    Json envelope(const std::string& outletId) const;
    // What the workspaces are made from: this server's client and session, the shipped
    // configuration.
    WorkspaceServices services(std::optional<std::string> startPage);
    std::unique_ptr<NativeWorkspace> makeWorkspace(std::optional<std::string> startPage = {});
    // A workspace whose changes go through a real pending-change file (`changes`), initialized
    // on its starting page.
    std::unique_ptr<NativeWorkspace> openSending(std::string startPage);
    // Requests the server received for a path (query ignored).
    std::vector<RecordedRequest> posts(std::string_view path) const;
    // Number of requests the server received for a path (query ignored).
    int requestsFor(std::string_view path) const;
    const NativePage& pageOf(const NativeWorkspace& workspace, std::string_view id) const;

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    TempUserFolders folders;
    SequenceRandom random;
    OfflineMutationQueue changes;
    ScriptedHttpServer server;
    std::unique_ptr<TovikApi> api;
    MemoryChangeRecovery recovery;
    std::shared_ptr<Json> session;

    // What the server answers.
    Json serverUser;
    Json serverOutlets;
    int restaurantStatus = 200;
    bool holdRestaurant = false;
    bool dropRestaurant = false;
    // The answer to commands posted to /api/restaurant: with status 200 the outlet's envelope
    // at revision 8 with the result {"id": "r-1"}, or commandAnswer when set; with any other
    // status the error commandError.
    int commandStatus = 200;
    std::string commandError = "Try again later.";
    std::optional<Json> commandAnswer;
};

} // namespace brovana::test
