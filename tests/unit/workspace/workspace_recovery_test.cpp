/*
 * Follows changes that were not confirmed by the server through counting, replay, review and
 * acknowledgement. Most tests use MemoryChangeRecovery, whose `replays` records which outlets a
 * replay was allowed to send; the last one uses openSending() to put a real pending-change file
 * behind the workspace. The workspace keeps its own count, so a test that edits `recovery.pending`
 * needs refreshRecoveryCount() or a load before pendingRecovery() shows it. A load also starts a
 * replay when it finds changes for the current outlet, which is why tests that want them left
 * alone add them after initialize().
 */
#include "api/commands.h"
#include "core/api_exception.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>

using namespace brovana;
using namespace brovana::test;

TEST_F(WorkspaceTest, PendingChangesAreReplayedForTheCurrentOutletAfterALoad) {
    recovery.pending = {{"out-main", 2}, {"out-bar", 1}};
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());

    // The reload that follows the replay finds nothing left for this outlet, so it does not start
    // a second one.
    ASSERT_EQ(recovery.replays.size(), 1u);
    EXPECT_EQ(recovery.replays.front(), std::set<std::string>{"out-main"});
    EXPECT_EQ(workspace->pendingRecovery(), 0);
    EXPECT_EQ(recovery.pending["out-bar"], 1);
    EXPECT_FALSE(workspace->busy());
    EXPECT_FALSE(workspace->recovering());
    EXPECT_EQ(workspace->error(), "");
    // The session was fetched again and the workspace reloaded after the replay.
    EXPECT_EQ(requestsFor("/api/restaurant"), 2);
}

TEST_F(WorkspaceTest, RecoveryRefusesAnotherAccountAndALostOutlet) {
    struct Case {
        const char* what;
        Json user;
        Json outlets;
        std::string error;
    };
    Json otherUser = cashierSession()["user"];
    otherUser["id"] = "u-other";
    const Json suspended = Json::parse(R"([{"id": "out-main", "status": "Suspended"}])");
    const Case cases[] = {
        {"another account", otherUser, cashierSession()["outlets"],
         "Sign in to the original account to recover these changes."},
        {"outlet suspended", cashierSession()["user"], suspended,
         "Access to this outlet changed. Pending changes were retained for review."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is put back to the original account with nothing pending, so that
        // initialize() succeeds and replays nothing. The account or outlet changes only
        // afterwards, between opening the workspace and recovering.
        serverUser = cashierSession()["user"];
        serverOutlets = cashierSession()["outlets"];
        recovery.pending = {};
        recovery.replays.clear();
        auto workspace = makeWorkspace("orders");
        QCoro::waitFor(workspace->initialize());

        recovery.pending["out-main"] = 1;
        serverUser = c.user;
        serverOutlets = c.outlets;
        QCoro::waitFor(workspace->refreshRecoveryCount());
        QCoro::waitFor(workspace->recoverChanges());
        EXPECT_EQ(workspace->error(), c.error);
        EXPECT_TRUE(recovery.replays.empty());
        EXPECT_EQ(workspace->pendingRecovery(), 1);
        // The refused answer must not replace the local session, even when it names "u-other".
        EXPECT_EQ((*session)["user"]["id"], "u-cashier");
        EXPECT_FALSE(workspace->busy());
        EXPECT_FALSE(workspace->recovering());
    }
}

TEST_F(WorkspaceTest, RecoveryWaitsWhileBusyOrOnTheOfflineCopy) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    recovery.pending["out-main"] = 1;

    workspace->setBusy(true);
    QCoro::waitFor(workspace->recoverChanges());
    EXPECT_TRUE(recovery.replays.empty());
    workspace->setBusy(false);

    // Only the restaurant request fails here, which puts the page on its saved copy. The load
    // still recounts the pending change but does not replay it.
    dropRestaurant = true;
    QCoro::waitFor(workspace->load());
    ASSERT_TRUE(workspace->offlineCopy());
    EXPECT_EQ(workspace->pendingRecovery(), 1);
    QCoro::waitFor(workspace->recoverChanges());
    EXPECT_TRUE(recovery.replays.empty());
}

TEST_F(WorkspaceTest, RecoveryCountIsZeroForAnExpiredSessionAndKeptWhenUnreadable) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    recovery.pending["out-main"] = 3;
    QCoro::waitFor(workspace->refreshRecoveryCount());
    ASSERT_EQ(workspace->pendingRecovery(), 3);

    recovery.failCounting = true;
    // The stored number differs from the count already shown, so a result of 3 proves that the old
    // count was kept and not read again.
    recovery.pending["out-main"] = 5;
    QCoro::waitFor(workspace->refreshRecoveryCount());
    EXPECT_EQ(workspace->pendingRecovery(), 3);

    // Counting works again and five changes are still stored, so the zero below can only come from
    // the session having expired one millisecond ago.
    recovery.failCounting = false;
    (*session)["expiresAt"] = epochMillis(clock.now()) - 1;
    QCoro::waitFor(workspace->refreshRecoveryCount());
    EXPECT_EQ(workspace->pendingRecovery(), 0);
}

TEST_F(WorkspaceTest, ReviewListsTheCurrentOutletAndAcknowledgingRecounts) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    recovery.pending = {{"out-main", 2}, {"out-bar", 4}};
    QCoro::waitFor(workspace->refreshRecoveryCount());
    // Two and not six: the four changes of "out-bar" are left out of the count.
    ASSERT_EQ(workspace->pendingRecovery(), 2);

    const std::vector<QueuedMutation> listed = QCoro::waitFor(workspace->reviewEntries());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.front().outletId, "out-main");
    QCoro::waitFor(workspace->acknowledgeRejection(listed.front().signature));
    // Acknowledging recounts by itself; no refreshRecoveryCount() is called in between.
    EXPECT_EQ(workspace->pendingRecovery(), 1);
    EXPECT_EQ(recovery.pending["out-bar"], 4);
}

TEST_F(WorkspaceTest, UnconfirmedChangesInThePendingFileAreSentAgainWithTheirKey) {
    auto workspace = openSending("orders");
    ASSERT_EQ(workspace->pendingRecovery(), 0);
    ASSERT_NE(workspace->commands(), nullptr);
    EXPECT_EQ(workspace->commands()->owner(), "u-cashier");

    // A 503 leaves the outcome unconfirmed, so the change stays in the pending file after the
    // sender has been given the error.
    commandStatus = 503;
    const Json body = commandBody("waiter.call", 7, {{"table", "T1"}});
    const auto refused =
        outcomeOf(workspace->commands()->send("/api/restaurant", body, "out-main"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message(), "Try again later.");
    QCoro::waitFor(workspace->refreshRecoveryCount());
    ASSERT_EQ(workspace->pendingRecovery(), 1);

    commandStatus = 200;
    // This load finds the pending change and posts it again, now with an answer that confirms it.
    QCoro::waitFor(workspace->load());
    EXPECT_EQ(workspace->pendingRecovery(), 0);
    EXPECT_EQ(workspace->error(), "");
    std::vector<QByteArray> keys;
    for (const auto& request : posts("/api/restaurant"))
        keys.push_back(request.header("Idempotency-Key"));
    ASSERT_EQ(keys.size(), 2u);
    // Two missing headers would also compare equal, so the first key is checked for content.
    // Repeating the key lets a server recognise the second post as the same change.
    EXPECT_FALSE(keys[0].isEmpty());
    EXPECT_EQ(keys[0], keys[1]);
}
