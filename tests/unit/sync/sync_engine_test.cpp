/*
 * Drives the sync engine against a scripted server and checks what becomes of commands queued
 * offline. A command sent while the server is unreachable becomes a pending outbox entry; a later
 * sync pushes it and leaves it sent, rejected or still pending, and the workspace in the server's
 * answer replaces the stored copy. The tests share the fixture's server, database and manual
 * clock, so timing is moved by hand and not waited for. An outlet is pulled before commands are
 * queued for it, and scripted refusals or handlers are set up before the sync that should meet
 * them.
 */
#include "api/api_messages.h"
#include "api/commands.h"
#include "sync/identifier_map.h"
#include "sync/outlet_request.h"
#include "sync_fixture.h"

namespace brovana::test {
namespace {

using namespace std::chrono_literals;

class SyncEngineTest : public FacadeTest {
protected:
    // Queues a command while the server is unreachable.
    void queue(const std::string& name, const Json& data, const std::string& outletId = "o1") {
        // The reachability found on entry is put back at the end, so a test that has already taken
        // the server down can queue more without bringing it up. ASSERT_TRUE needs a function
        // returning void, which is why the helper hands nothing back.
        const bool reachable = restaurant.reachable();
        restaurant.setReachable(false);
        const auto outcome = send(name, data, outletId);
        ASSERT_TRUE(outcome.value) << outcome.error->message();
        restaurant.setReachable(reachable);
    }
    // Each entry has the form "o1 order.create", in the order the server recorded the commands, so
    // one comparison covers both the order of outlets and the order within an outlet.
    std::vector<std::string> sentCommands() const {
        std::vector<std::string> sent;
        for (const auto& command : restaurant.commands)
            sent.push_back(command.outletId + " " + command.name);
        return sent;
    }
    SyncEngine& engine() { return api->sync(); }
};

// The wait is 20 s doubled for each further failure and capped at 300 s: the fifth failure would
// give 320 s and is cut to 300 s. Zero and negative counts mean no wait. The count of 400 guards
// against a doubling that overflows before the cap is applied.
TEST(SyncBackoff, DoublesFromTwentySecondsUpToFiveMinutes) {
    const std::vector<std::pair<int, std::chrono::seconds>> cases = {
        {-1, 0s},  {0, 0s},   {1, 20s},   {2, 40s},   {3, 80s},
        {4, 160s}, {5, 300s}, {12, 300s}, {400, 300s}};
    for (const auto& [failures, wait] : cases)
        EXPECT_EQ(backoffFor(failures), wait) << failures << " failures";
}

// A value is replaced only when the whole string equals a mapped number. "OFF-1A2B-12" begins with
// the mapped "OFF-1A2B-1" and must stay, or one order's number would corrupt another's. Numbers
// and null pass through unchanged.
TEST(IdentifierReplacement, RewritesTextValuesAtAnyDepthButNeverKeys) {
    const IdentifierMap map = {{"OFF-1A2B-1", "S-7"}};
    const Json payload = {
        {"orderId", "OFF-1A2B-1"},
        {"OFF-1A2B-1", "key stays"},
        {"lines", Json::array({"OFF-1A2B-1", 3, nullptr, {{"ref", "OFF-1A2B-1"}}})},
        {"note", "OFF-1A2B-12"}};
    const Json expected = {{"orderId", "S-7"},
                           {"OFF-1A2B-1", "key stays"},
                           {"lines", Json::array({"S-7", 3, nullptr, {{"ref", "S-7"}}})},
                           {"note", "OFF-1A2B-12"}};
    EXPECT_EQ(replaceIdentifiers(payload, map), expected);
}

TEST_F(SyncEngineTest, PushesOutletsInQueueOrderAndRewritesLocalNumbers) {
    pull("o1");
    pull("o2");
    queue("order.create", {{"draft", draft()}}, "o1");
    // The local number is read from the queued entry itself, because the later commands must name
    // the order exactly as the outbox does for the rewrite to find it.
    const std::string number =
        QCoro::waitFor(api->database().outbox(std::nullopt, "pending"))[0].localRef.value();
    queue("cash.move", {{"amount", 5}}, "o2");
    // Not merged into the queued create: a different outlet's pay entry keeps the local number.
    queue("order.status", {{"orderId", number}, {"status", "Ready"}}, "o1");

    // The commands were queued as o1, o2, o1, yet both of o1's go first: outlets are taken by
    // their earliest entry and each is emptied before the next. Asking for o2 does not let it
    // overtake o1.
    run(engine().syncNow("o2"));
    EXPECT_EQ(sentCommands(),
              (std::vector<std::string>{"o1 order.create", "o1 order.status", "o2 cash.move"}));
    // The order.status entry was queued with the local number. The answer to order.create, sent
    // just before it, supplies S-1, so the rewrite has to happen during the push and not when the
    // entry is queued.
    EXPECT_EQ(restaurant.commands[1].data["orderId"], "S-1");
    // The clock has not moved since the command was queued, so its recorded time can be compared
    // with the current one.
    EXPECT_EQ(restaurant.commands[0].data["recordedAt"], isoUtcMillis(clock.now()));
    // Each command carries the revision left by the acknowledgement before it: 1 from the pull,
    // then 2 after the create. Sending 1 twice would make the second command stale.
    EXPECT_EQ(restaurant.commands[0].revision, 1);
    EXPECT_EQ(restaurant.commands[1].revision, 2);
    EXPECT_EQ(engine().current().online, true);
    EXPECT_EQ(engine().current().pending, 0);
    EXPECT_TRUE(engine().current().lastSync);

    // The mapping outlives the run: a payment queued later reaches the server with S-1.
    queue("order.pay",
          {{"orderId", number}, {"payments", Json::array({{{"method", "cash"}, {"amount", 10}}})}});
    run(engine().syncNow());
    EXPECT_EQ(restaurant.commands.back().name, "order.pay");
    EXPECT_EQ(restaurant.commands.back().data["orderId"], "S-1");

    // The local order gave way to the server's version.
    const Json local = valueOf(api->request("/api/restaurant", outletRequest("o1")));
    // A count of two here would mean that the local order was kept beside S-1 and the sale shown
    // twice.
    ASSERT_EQ(local["db"]["orders"].size(), 1u);
    EXPECT_EQ(local["db"]["orders"][0]["id"], "S-1");
}

TEST_F(SyncEngineTest, RefusalsRetriesAndOutagesEndAsTheyShould) {
    // One row per way the server can answer the first of two queued entries, order.create followed
    // by cash.move. An empty online means that the row does not check that flag.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> refusals; // for the first entry
        std::vector<std::string> pendingAfter;             // commands still pending
        int rejected;
        std::optional<bool> online;
        std::string message;
        int attempts; // of the first entry
    };
    const std::string busy = "The server is busy; offline changes will be retried.";
    const std::vector<std::string> bothPending = {"order.create", "cash.move"};
    // An empty pending list beside one rejection shows that a final refusal lets cash.move go on,
    // while a temporary failure stops the push before it. The 409 rows differ in their text: a
    // changed workspace is tried again at once, so one such refusal leaves 0 attempts and a second
    // rejects the entry, whereas any other conflict waits for a later run.
    const std::vector<Case> cases = {
        {"stale revision once", {{409, "The workspace changed. Reload."}}, {}, 0, true, "", 0},
        {"stale revision twice",
         {{409, "The workspace changed."}, {409, "The workspace changed."}},
         {},
         1,
         true,
         "",
         1},
        {"refused", {{422, "Menu item retired."}}, {}, 1, true, "", 1},
        {"server error", {{503, "Down for maintenance."}}, bothPending, 0, std::nullopt, busy, 1},
        {"request timeout", {{408, "Request timed out."}}, bothPending, 0, std::nullopt, busy, 1},
        {"too many requests", {{429, "Slow down."}}, bothPending, 0, std::nullopt, busy, 1},
        {"conflict of another kind",
         {{409, "The order is being edited."}},
         bothPending,
         0,
         std::nullopt,
         busy,
         1},
        {"signed out",
         {{401, "Sign in."}},
         bothPending,
         0,
         std::nullopt,
         "Sign in online again to send offline changes.",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous facade goes before the next is opened, and the recorded commands are
        // cleared so that front() below belongs to the current case.
        api.reset();
        restaurant.commands.clear();
        // A fresh facade over fresh folders for each case.
        TempUserFolders caseFolders;
        api = QCoro::waitFor(
            OfflineFirstApi::open(OfflineServices{.preferences = preferences,
                                                  .secureStorage = secureStorage,
                                                  .folders = caseFolders,
                                                  .clock = clock,
                                                  .random = random,
                                                  .defaultServer = server.origin().toStdString()}));
        QCoro::waitFor(api->connectToAppServer());
        pull("o1");
        queue("order.create", {{"draft", draft()}});
        queue("cash.move", {{"amount", 5}});
        for (const auto& [status, error] : c.refusals)
            restaurant.refuse("order.create", status, error);

        // Taken just before the run, so the check below measures what this one synchronisation
        // adds.
        const int failuresBefore = engine().failures();
        run(engine().syncNow("o1"));
        std::vector<std::string> pending;
        for (const auto& entry : outbox())
            pending.push_back(entry.command);
        EXPECT_EQ(pending, c.pendingAfter);
        EXPECT_EQ(engine().current().rejected, c.rejected);
        EXPECT_EQ(engine().current().message, c.message);
        if (c.online) {
            EXPECT_EQ(engine().current().online, c.online);
        }
        // Picks the state in which order.create should have ended, so that all[0] is that entry in
        // every row: rejected, sent when nothing stays pending, or else pending.
        const auto all =
            outbox(c.rejected ? "rejected" : (c.pendingAfter.empty() ? "sent" : "pending"));
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].attempts, c.attempts);
        // A rejection is a settled answer and leaves the failure count at 0; only a run that must
        // be repeated adds one and so lengthens the backoff.
        EXPECT_EQ(engine().failures(), c.pendingAfter.empty() ? 0 : failuresBefore + 1);
        if (c.rejected) {
            // The refused order stays in the local copy, flagged.
            const Json order =
                *QCoro::waitFor(api->database().localRow("o1", "orders", *all[0].localRef));
            EXPECT_EQ(order["syncState"], "rejected");
            EXPECT_EQ(order["syncError"], all[0].lastError.value_or(""));
        }
        // Every attempt of one entry carries the entry's key.
        for (const auto& command : restaurant.commands) {
            if (command.name == "order.create") {
                EXPECT_EQ(command.idempotencyKey, restaurant.commands.front().idempotencyKey);
            }
        }
        // The database lies in caseFolders, which is destroyed at the end of this iteration, so
        // the facade has to be closed first.
        api->close();
    }
}

TEST_F(SyncEngineTest, StoresTheLastAcknowledgedWorkspaceWhenThePushStops) {
    pull("o1");
    for (int i = 0; i < 3; ++i)
        queue("cash.move", {{"amount", i}});
    // The third entry meets an outage: the workspace of the second acknowledgement is kept.
    int answered = 0;
    // The method is tested before the counter is raised, so reads do not count. Amounts 0 and 1
    // are acknowledged, and the third POST and any after it lose their connection, which leaves
    // amount 2 pending.
    server.setHandler([&](const RecordedRequest& request) {
        if (request.method == "POST" && ++answered >= 3)
            return ScriptedResponse::dropConnection();
        return restaurant.answer(request);
    });
    run(engine().syncNow("o1"));
    EXPECT_EQ(engine().current().online, false);
    // The server's revision last moved with the second command, so equality shows that its
    // workspace was stored although the run ended in an outage.
    EXPECT_EQ(QCoro::waitFor(api->database().revision("o1")), restaurant.outlet("o1")["revision"]);
    EXPECT_EQ(outbox().size(), 1u);
}

// The server took the command and said so, but the workspace behind its result cannot be read:
// the entry is sent (sending it again would only replay the answer), the stored copy stays as it
// was and the synchronisation does not count as complete.
TEST_F(SyncEngineTest, AcknowledgementWithAnUnreadableWorkspaceIsSentButNotStored) {
    pull("o1");
    queue("cash.move", {{"amount", 1}});
    // Read after the command is queued, so any difference found later comes from the push alone.
    const Json stored = *QCoro::waitFor(api->database().loadWorkspace("o1"));
    server.setHandler([&](const RecordedRequest& request) {
        ScriptedResponse answer = restaurant.answer(request);
        // The restaurant has already carried out the command when its body is replaced. The result
        // part is intact and only the orders array is broken, which separates this case from a
        // body that cannot be read at all.
        if (request.method == "POST")
            answer.body = R"({"result":{"id":"R-1"},"db":{"revision":2,"orders":[{]})";
        return answer;
    });

    run(engine().syncNow("o1"));

    const auto sent = outbox("sent");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(*QCoro::waitFor(api->database().loadWorkspace("o1")), stored);
    EXPECT_EQ(engine().current().message, messages::invalidResponse);
    // The entry is settled, yet the run counts as failed, because the local copy still lacks the
    // workspace that the server holds.
    EXPECT_EQ(engine().failures(), 1);
}

// A success status whose body cannot be read tells nothing about the entry: it is tried again
// later, like an answer that never came.
TEST_F(SyncEngineTest, SuccessStatusWithAMalformedBodyIsTriedAgainLater) {
    pull("o1");
    queue("cash.move", {{"amount", 1}});
    server.setHandler([&](const RecordedRequest& request) {
        // The body breaks off inside the result, so nothing in it confirms the command. The
        // restaurant is not consulted for a POST here, and the entry must stay pending with one
        // attempt counted.
        if (request.method == "POST")
            return ScriptedResponse::raw(200, "application/json", R"({"result": [1,)");
        return restaurant.answer(request);
    });
    run(engine().syncNow("o1"));
    const auto pending = outbox();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].attempts, 1);
    EXPECT_EQ(pending[0].lastError, messages::invalidResponse);
    EXPECT_EQ(engine().current().message, "The server is busy; offline changes will be retried.");
    EXPECT_EQ(engine().failures(), 1);
}

// An entry that the server keeps failing holds back its own outlet, whose changes must go in
// order, but after a few runs no longer the others; it is counted for review meanwhile.
TEST_F(SyncEngineTest, EntryThatKeepsFailingHoldsBackOnlyItsOwnOutlet) {
    pull("o1");
    pull("o2");
    queue("kitchen.serve", {{"orderId", "S-1"}}, "o1");
    queue("cash.move", {{"amount", 2}}, "o2");
    // Exactly as many refusals as it takes to stall the entry, so the attempt after them succeeds
    // and the last part of the test can see it go.
    for (int i = 0; i < SyncEngine::stalledAfter; ++i)
        restaurant.refuse("kitchen.serve", 500, "Internal error.");
    const auto o2Sent = [&] {
        const std::vector<std::string> sent = sentCommands();
        return std::find(sent.begin(), sent.end(), "o2 cash.move") != sent.end();
    };

    int runs = 0;
    // The bound ends the loop if o2 is never served; the exact number of runs is checked
    // afterwards.
    while (!o2Sent() && runs < 3 * SyncEngine::stalledAfter) {
        run(engine().syncNow("o2"));
        ++runs;
    }
    // Until the limit is reached, o1's failure ends the run before o2 is served, even though o2
    // was asked for. The run in which the attempts reach the limit already lets o2 through.
    EXPECT_EQ(runs, SyncEngine::stalledAfter);
    const auto held = outbox();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].outletId, "o1");
    EXPECT_EQ(held[0].attempts, SyncEngine::stalledAfter);
    EXPECT_EQ(held[0].lastError, "Internal error.");
    EXPECT_EQ(engine().current().stalled, 1);
    // The run that delivered o2's command still counts as a failure, since o1's entry did not go.
    EXPECT_EQ(engine().failures(), SyncEngine::stalledAfter);

    // The server mends: the held entry goes and nothing is held any more.
    run(engine().syncNow());
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(engine().current().stalled, 0);
    EXPECT_EQ(engine().failures(), 0);
}

TEST_F(SyncEngineTest, UnchangedPullKeepsTheStoredWorkspace) {
    pull("o1");
    const Json before = *QCoro::waitFor(api->database().loadWorkspace("o1"));
    // The server's data changes but its revision does not, so S-99 would turn up in the stored
    // copy only if the pull had replaced it.
    restaurant.outlet("o1")["orders"].push_back({{"id", "S-99"}}); // same revision: not re-sent
    clock.advance(5s);
    run(engine().pull("o1"));
    EXPECT_EQ(restaurant.reads.back(), "o1 /api/restaurant?since=1&changes=1");
    EXPECT_EQ(*QCoro::waitFor(api->database().loadWorkspace("o1")), before);
}

// An answer large enough to be parsed off the window's thread is stored as it came.
TEST_F(SyncEngineTest, LargePullIsStoredWhole) {
    // Nothing is pulled beforehand: the server would not send an unchanged revision again, and
    // these orders are added without raising it. The notes alone come to 300,000 characters.
    Json& orders = restaurant.outlet("o1")["orders"];
    for (int i = 0; i < 3000; ++i)
        orders.push_back({{"id", "S-" + std::to_string(i)}, {"note", std::string(100, 'n')}});
    run(engine().pull("o1"));
    const std::optional<Json> stored = QCoro::waitFor(api->database().loadWorkspace("o1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["db"]["orders"], orders);
}

// The same for the workspace an acknowledgement carries: the push stores it after the outage.
TEST_F(SyncEngineTest, LargeAcknowledgementIsStoredWhole) {
    pull("o1");
    // Added after the pull without a new revision, so the stored copy does not have them yet.
    Json& orders = restaurant.outlet("o1")["orders"];
    for (int i = 0; i < 3000; ++i)
        orders.push_back({{"id", "S-" + std::to_string(i)}, {"note", std::string(100, 'n')}});
    queue("cash.move", {{"amount", 5}});
    // A push by itself, with no pull after it, so the stored orders can only have come from the
    // acknowledgement.
    EXPECT_TRUE(valueOf(engine().push("o1")));
    const std::optional<Json> stored = QCoro::waitFor(api->database().loadWorkspace("o1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)["db"]["orders"], orders);
    EXPECT_EQ((*stored)["db"]["revision"], restaurant.outlet("o1")["revision"]);
}

TEST_F(SyncEngineTest, TimerBacksOffAfterFailuresAndManualSyncRunsRegardless) {
    pull("o1");
    queue("cash.move", {{"amount", 1}});
    restaurant.setReachable(false);
    engine().start([] { return std::optional<std::string>("o1"); });
    // The clock moves by exactly the wait just set (20, 40, 80, then 160 seconds), so each
    // following tick falls on the due time itself, which must already count as due.
    for (int failure = 1; failure <= 4; ++failure) {
        run(engine().tick());
        EXPECT_EQ(engine().failures(), failure);
        EXPECT_EQ(engine().nextAttempt(), clock.now() + backoffFor(failure));
        clock.advance(backoffFor(failure));
    }
    // 160 seconds after the fourth failure: one second early does nothing.
    const Instant fourth = *engine().nextAttempt() - 160s;
    clock.current = fourth + 159s;
    const auto requestsBefore = server.requests().size();
    run(engine().tick());
    EXPECT_EQ(server.requests().size(), requestsBefore);
    EXPECT_EQ(engine().failures(), 4);

    // The clock still stands one second before the due time, so this run succeeds only because a
    // manual sync ignores the wait. Success also clears the due time.
    restaurant.setReachable(true);
    run(engine().syncNow());
    EXPECT_EQ(engine().failures(), 0);
    EXPECT_FALSE(engine().nextAttempt());
    EXPECT_EQ(engine().current().pending, 0);
    engine().stop();
}

TEST_F(SyncEngineTest, ConcurrentCallersShareOneSynchronisation) {
    pull("o1");
    queue("cash.move", {{"amount", 1}}, "o1");
    // Both calls are started before either is awaited, so the second finds the first still running
    // and joins it. Its own outlet is not used: one command is sent and every read is for o1.
    auto first = capture(engine().syncNow("o1"));
    auto second = capture(engine().syncNow("o2"));
    EXPECT_TRUE(engine().current().syncing);
    EXPECT_TRUE(QCoro::waitFor(std::move(first)).value);
    EXPECT_TRUE(QCoro::waitFor(std::move(second)).value);
    EXPECT_FALSE(engine().current().syncing);
    EXPECT_EQ(restaurant.commands.size(), 1u);
    for (const auto& read : restaurant.reads)
        EXPECT_TRUE(read.starts_with("o1 ")) << read;
}

} // namespace
} // namespace brovana::test
