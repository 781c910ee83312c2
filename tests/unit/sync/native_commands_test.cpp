/*
 * Tests how NativeCommands sends a change, remembers one that did not finish, and recovers it
 * later. Tests send through one sender while the fake restaurant refuses, goes offline or answers
 * oddly. They then compare the sender's recovery entries (failed or rejected changes), the outbox
 * of changes applied offline, and the commands the server logged. A change should leave the
 * recovery list once it is confirmed, either by the server or by being queued offline.
 */
#include "api/commands.h"
#include "sync/native_commands.h"
#include "sync/offline_mutation_queue.h"
#include "sync_fixture.h"

namespace brovana::test {
namespace {

// Expected when an outlet still has a failed or rejected change and a different one is sent.
constexpr const char* reviewFirst =
    "Review pending changes before making another change to this outlet.";

class NativeCommandsTest : public FacadeTest {
protected:
    // Sends one restaurant command without a revision and waits for it; an API failure comes back
    // in error instead of being thrown.
    Outcome<Json> change(const std::string& name, const Json& data,
                         const std::string& outletId = "o1") {
        return outcomeOf(
            sender.send("/api/restaurant", commandBody(name, std::nullopt, data), outletId));
    }
    // Flattens entries to rows such as "o1 cash.move failed", with "-" for an entry that has no
    // outlet. Without an argument, rows of several outlets can appear together.
    std::vector<std::string> recovery(const std::optional<std::string>& outletId = std::nullopt) {
        std::vector<std::string> rows;
        for (const auto& row : sender.recoveryEntries(outletId))
            rows.push_back(row.outletId.value_or("-") + " " +
                           row.body["command"].get<std::string>() + " " + row.status);
        return rows;
    }

    // Initialised before SetUp() runs, so the base class constructor must already have created
    // api.
    NativeCommands sender{*api, std::string("u1")};
};

TEST_F(NativeCommandsTest, LostAnswerIsRetriedWithTheSameKeyAndCompletesOnce) {
    pull("o1");
    restaurant.refuse("order.create", 502, "Bad gateway");
    const Json data = {{"draft", draft()}, {"expectedTotal", 100}};
    // A 502 does not tell whether the server took the order, so the change is kept as failed,
    // ready to be retried, not as rejected.
    EXPECT_EQ(change("order.create", data).error->statusCode(), 502);
    EXPECT_EQ(recovery(), std::vector<std::string>{"o1 order.create failed"});
    EXPECT_EQ(sender.recoveryEntries()[0].retryCount, 1);

    // The server goes away: the retry is queued offline under the same key.
    restaurant.setReachable(false);
    // The data must be identical: the exact body is part of the signature that finds the earlier
    // key. With another body this would be a new change, stopped by the failed one.
    ASSERT_TRUE(change("order.create", data).value);
    EXPECT_TRUE(recovery().empty());
    ASSERT_EQ(outbox().size(), 1u);
    // The fake logs a command even when it refuses it, so commands[0] is the 502 attempt and holds
    // the original key.
    EXPECT_EQ(outbox()[0].idempotencyKey, restaurant.commands[0].idempotencyKey);
    EXPECT_EQ(outbox()[0].idempotencyKey.size(), 48u);
}

// The local database fails while the change is applied offline: the change ends recorded as
// failed, the person reads a plain message, and recovery applies it once the disk is well.
TEST_F(NativeCommandsTest, LocalStoreFailureLeavesTheChangeFailedWithAPlainMessage) {
    pull("o1");
    restaurant.setReachable(false);
    breakStep("records", "INSERT");
    const auto failed = change("order.create", {{"draft", draft()}});
    heal();
    ASSERT_TRUE(failed.error) << failed.unexpected;
    // The database's own error text must not reach the person.
    EXPECT_EQ(failed.error->message().find("disk I/O"), std::string::npos)
        << failed.error->message();
    EXPECT_EQ(recovery(), std::vector<std::string>{"o1 order.create failed"});
    EXPECT_EQ(sender.recoveryEntries()[0].retryCount, 1);

    // The server is still unreachable, so the one replayed change ends in the outbox. A size of 1
    // also shows that the broken attempt left no second entry there.
    EXPECT_EQ(valueOf(sender.replayPending({"o1"})), 1);
    EXPECT_TRUE(recovery().empty());
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(NativeCommandsTest, UnfinishedOrRejectedChangesBlockOnlyTheirOutlet) {
    pull("o1");
    pull("o2");
    // This refusal is used up by the first change. The next one to o1 would succeed if it reached
    // the server, so its error shows that the sender itself blocked it.
    restaurant.refuse("cash.move", 503, "Busy");
    ASSERT_TRUE(change("cash.move", {{"amount", 1}}).error);

    EXPECT_EQ(change("cash.move", {{"amount", 2}}).error->message(), reviewFirst);
    ASSERT_TRUE(change("cash.move", {{"amount", 2}}, "o2").value);

    // A wallet payment refused offline (422) leaves the change rejected, blocking o2 until the
    // rejection is acknowledged.
    restaurant.setReachable(false);
    const Json wallet = {{"orderId", "S-1"},
                         {"payments", Json::array({{{"method", "wallet"}, {"amount", 5}}})}};
    EXPECT_EQ(change("order.pay", wallet, "o2").error->statusCode(), 422);
    EXPECT_EQ(recovery("o2"), std::vector<std::string>{"o2 order.pay rejected"});
    // Even the identical payment is blocked once rejected, whereas a failed change may be sent
    // again with the same body.
    EXPECT_EQ(change("order.pay", wallet, "o2").error->message(), reviewFirst);
    // A signature that matches no entry must throw; without ADD_FAILURE a silent return would
    // pass.
    try {
        sender.acknowledgeRejection("[\"v2\"]");
        ADD_FAILURE() << "an unknown change was acknowledged";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), "This change is not available for this account.");
    }
    // Clears o2 only: the next change there is accepted offline, while o1 keeps its failed entry.
    sender.acknowledgeRejection(sender.recoveryEntries("o2")[0].signature);
    EXPECT_TRUE(recovery("o2").empty());
    ASSERT_TRUE(change("cash.move", {{"amount", 3}}, "o2").value);
    EXPECT_EQ(recovery(), std::vector<std::string>{"o1 cash.move failed"});
}

TEST_F(NativeCommandsTest, GuestChangesAreNeverRecordedAndReuseTheirKeyInMemory) {
    const Json body = {{"action", "call"}};
    // The fake answers 404 for this path, so both attempts fail. The second still goes out,
    // because nothing recorded blocks it, and it must carry the first one's key.
    for (int attempt = 0; attempt < 2; ++attempt)
        ASSERT_TRUE(
            outcomeOf(sender.send("/api/public/cafe/table", body, std::nullopt, "table-1")).error);
    EXPECT_TRUE(recovery().empty());
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Idempotency-Key"),
              server.requests()[1].header("Idempotency-Key"));
    EXPECT_EQ(server.requests()[0].header("X-Table-Token"), "table-1");
}

TEST_F(NativeCommandsTest, SignatureNamesServerOwnerPathScopeAndExactBody) {
    const Json body = {{"command", "cash.move"}, {"data", {{"a", 1}, {"b", 2}}}};
    // Same members in another order: the signature must differ, since it covers the body as
    // written and not just its meaning.
    const Json reordered = {{"command", "cash.move"}, {"data", {{"b", 2}, {"a", 1}}}};
    const std::string signature = sender.signature("/api/restaurant", body, "o1", std::nullopt);
    // The null marks the last argument, left out here; the body closes the array.
    EXPECT_EQ(Json::parse(signature), Json::array({"v2", server.origin().toStdString(), "u1",
                                                   "/api/restaurant", "o1", nullptr, body}));
    EXPECT_NE(sender.signature("/api/restaurant", reordered, "o1", std::nullopt), signature);
    // A sender without an owner signs differently, which keeps its changes apart from those of u1.
    EXPECT_NE(NativeCommands(*api).signature("/api/restaurant", body, "o1", std::nullopt),
              signature);
}

TEST_F(NativeCommandsTest, ReplaySkipsOtherOutletsBeforeLookingForRejections) {
    pull("o1");
    pull("o2");
    // The two statuses give the two kinds of entry: 500 leaves the change failed and open to
    // replay, 409 leaves it rejected until someone reviews it.
    restaurant.refuse("cash.move", 500, "Busy");
    restaurant.refuse("order.status", 409, "Order closed.");
    ASSERT_TRUE(change("cash.move", {{"amount", 1}}, "o1").error);
    ASSERT_TRUE(change("order.status", {{"orderId", "S-1"}}, "o2").error);
    EXPECT_EQ(recovery(),
              (std::vector<std::string>{"o1 cash.move failed", "o2 order.status rejected"}));

    // An empty list means no outlets, not all of them: nothing is replayed and the rejection in o2
    // raises no error.
    EXPECT_EQ(valueOf(sender.replayPending({})), 0);
    EXPECT_EQ(outcomeOf(sender.replayPending({"o2"})).error->message(),
              "A pending change needs review before later changes can synchronize.");
    // The rejected change in o2 does not hold up o1, because only the listed outlets are examined.
    EXPECT_EQ(valueOf(sender.replayPending({"o1"})), 1);
    // The log now holds cash.move, order.status and the replayed cash.move, so first and last are
    // the same change and must share a key.
    EXPECT_EQ(restaurant.commands.back().idempotencyKey,
              restaurant.commands.front().idempotencyKey);
    EXPECT_EQ(recovery(), std::vector<std::string>{"o2 order.status rejected"});
}

TEST_F(NativeCommandsTest, RefusesWhatItCannotDoSafely) {
    // One change at a time.
    server.enqueue(ScriptedResponse::json(500, {{"error", "Busy"}}).heldUntilRelease());
    // The held answer keeps this change running while the second is tried. It must be released
    // before the wait below, which could not end otherwise.
    auto first = capture(sender.send("/api/platform", {{"command", "task.save"}}));
    EXPECT_EQ(outcomeOf(sender.send("/api/platform", {{"command", "task.save"}})).error->message(),
              "Wait for the current change to finish.");
    server.release();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)).error);

    // An answer that does not confirm the change leaves it unfinished.
    server.enqueue(ScriptedResponse::json(200, {{"ok", true}}));
    // The reply is a 200 but names no order, so success of the request alone is not taken as
    // confirmation.
    EXPECT_EQ(
        change("order.create", {{"draft", draft()}}).error->message(),
        "The server did not confirm this change. Review pending changes before trying again.");
    // The single row also shows that the failed task.save, sent without an outlet, is not listed.
    EXPECT_EQ(recovery(), std::vector<std::string>{"o1 order.create failed"});

    // Another account's sender.
    server.enqueue(
        ScriptedResponse::json(200, session()).header("Set-Cookie", "tovik-session=abc"));
    ASSERT_TRUE(outcomeOf(api->signIn("cashier@example.test", "pass")).value);
    run(api->settle());
    // The session just opened belongs to u1, so a sender made for u2 must refuse before it changes
    // anything under the wrong account.
    NativeCommands other(*api, std::string("u2"));
    EXPECT_EQ(
        outcomeOf(other.send("/api/restaurant", {{"command", "cash.move"}}, "o1")).error->message(),
        "Sign in again before recovering this account\u2019s changes.");

    // A pending-change file that cannot be opened.
    OfflineMutationQueue broken(folders.root(), clock, random);
    // The queue was given a directory as its file, so it cannot store the change, and the sender
    // has to report that.
    NativeCommands unsaved(*api, broken, random, std::string("u1"));
    EXPECT_EQ(outcomeOf(unsaved.send("/api/restaurant", {{"command", "cash.move"}}, "o2"))
                  .error->message(),
              "This change could not be saved on the device. Restore device storage before trying "
              "again.");
    // Listing a queue that cannot be opened gives an empty list instead of throwing.
    EXPECT_TRUE(broken.listPending().empty());
}

} // namespace
} // namespace brovana::test
