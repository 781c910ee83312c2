// An offline sale is one transaction: a failure at any step leaves nothing behind, a change
// applied once answers its replays from what it stored, and a payment joins a queued order only
// while no push has read that order.
#include "api/commands.h"
#include "sync/native_commands.h"
#include "sync/offline_mutation_queue.h"
#include "sync/outlet_request.h"
#include "sync_fixture.h"

#include <QCoro/QCoroSignal>

namespace brovana::test {
namespace {

constexpr const char* restaurantPath = "/api/restaurant";

class OfflineTransactionTest : public FacadeTest {
protected:
    static Json sale() {
        return {{"draft", draft(2)},
                {"payments", Json::array({{{"method", "cash"}, {"amount", 50}}})}};
    }
    static Json payment(const std::string& orderId, int amount) {
        return {{"orderId", orderId},
                {"payments", Json::array({{{"method", "card"}, {"amount", amount}}})}};
    }
    // What one offline sale leaves: local orders, print jobs, outbox entries, ticket files.
    std::vector<long long> footprint() {
        return {scalar("SELECT COUNT(*) FROM records WHERE collection = 'orders' "
                       "AND origin = 'local'"),
                scalar("SELECT COUNT(*) FROM print_jobs"), scalar("SELECT COUNT(*) FROM outbox"),
                static_cast<long long>(tickets().size())};
    }
    std::string number(int n) {
        return "OFF-" + valueOf(api->deviceId()) + "-" + std::to_string(n);
    }
};

TEST_F(OfflineTransactionTest, FailureAtAnyStepLeavesNothingAndTheRetryAppliesTheSaleOnce) {
    pull("o1");
    restaurant.setReachable(false);
    struct Step {
        const char* table;
        const char* event;
    };
    const Step steps[] = {{"meta", "INSERT"},
                          {"outbox", "INSERT"},
                          {"offline_changes", "INSERT"},
                          {"records", "INSERT"},
                          {"print_jobs", "INSERT"}};
    int sales = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.table) + " " + step.event);
        const std::string key = std::string("sale-at-") + step.table;
        const std::vector<long long> before = footprint();
        breakStep(step.table, step.event);
        const auto failed = send("order.create", sale(), "o1", key);
        heal();
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->message().find("disk I/O"), std::string::npos)
            << failed.error->message();
        EXPECT_FALSE(failed.error->connectivityFailure());
        EXPECT_EQ(footprint(), before);

        // The replay with the same key applies the sale once, under the number not yet used;
        // a second replay answers from what the first stored.
        for (int replay = 0; replay < 2; ++replay) {
            const auto applied = send("order.create", sale(), "o1", key);
            ASSERT_TRUE(applied.value) << failureOf(applied);
            EXPECT_EQ((*applied.value)["result"]["orderId"], number(sales + 1));
            EXPECT_EQ(applied.value->value("offline", Json()), true);
        }
        ++sales;
        std::vector<long long> after = before;
        for (long long& count : after)
            ++count;
        EXPECT_EQ(footprint(), after);
    }
    EXPECT_EQ(api->sync().current().pending, sales);
}

TEST_F(OfflineTransactionTest, PaymentJoinsItsQueuedOrderOnceHoweverOftenItIsRetried) {
    pull("o1");
    restaurant.setReachable(false);
    ASSERT_TRUE(send("order.create", sale(), "o1", "create").value);

    breakStep("outbox", "UPDATE");
    const auto failed = send("order.pay", payment(number(1), 150), "o1", "pay");
    heal();
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(outbox()[0].data["payments"].size(), 1u);

    for (int retry = 0; retry < 2; ++retry) {
        const auto paid = send("order.pay", payment(number(1), 150), "o1", "pay");
        ASSERT_TRUE(paid.value) << failureOf(paid);
        EXPECT_EQ((*paid.value)["db"]["orders"][0]["payment"], "Paid");
    }
    const auto queued = outbox();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].data["payments"].size(), 2u);

    restaurant.setReachable(true);
    run(api->sync().syncNow("o1"));
    ASSERT_EQ(restaurant.commands.size(), 1u);
    EXPECT_EQ(restaurant.outlet("o1")["orders"][0]["payments"].size(), 2u);
}

// The program was stopped after the sale was stored but before its record of the change was
// completed: recovering the change answers from the stored sale.
TEST_F(OfflineTransactionTest, ChangeWhoseAnswerWasLostIsRecoveredWithoutASecondSale) {
    pull("o1");
    restaurant.setReachable(false);
    NativeCommands sender(*api, std::string("u1"));
    const Json body = commandBody("order.create", std::nullopt, sale());
    const std::string key =
        api->mutationQueue().acquireKey(sender.signature(restaurantPath, body, "o1", std::nullopt),
                                        restaurantPath, body, "o1", std::nullopt);
    ASSERT_TRUE(send("order.create", sale(), "o1", key).value);
    ASSERT_EQ(footprint(), (std::vector<long long>{1, 1, 1, 1}));

    const auto replayed = outcomeOf(sender.replayPending({"o1"}));
    ASSERT_TRUE(replayed.value) << failureOf(replayed);
    EXPECT_EQ(*replayed.value, 1);
    EXPECT_TRUE(sender.recoveryEntries().empty());
    EXPECT_EQ(footprint(), (std::vector<long long>{1, 1, 1, 1}));
    EXPECT_EQ(outbox()[0].idempotencyKey, key);
}

// Two programs on one computer (the window and brovanactl) share the local database.
class TwoProgramsTest : public OfflineTransactionTest {
protected:
    TwoProgramsTest() {
        gone.stop();
        other = QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
            .preferences = otherPreferences,
            .secureStorage = secureStorage,
            .folders = folders,
            .clock = clock,
            .random = random,
            .defaultServer = gone.origin().toStdString(),
        }));
        QCoro::waitFor(other->connectToAppServer());
    }
    ~TwoProgramsTest() override { other->close(); }

    ScriptedHttpServer gone;
    MemoryPreferenceStore otherPreferences;
    std::unique_ptr<OfflineFirstApi> other;
};

// A push has read the queued order and is sending it when the other program takes a payment
// for it: the payment must still reach the server.
TEST_F(TwoProgramsTest, PaymentTakenWhileAPushSendsItsOrderReachesTheServer) {
    pull("o1");
    restaurant.setReachable(false);
    ASSERT_TRUE(send("order.create", sale(), "o1", "create").value);

    restaurant.setReachable(true);
    restaurant.holdCommands = true;
    auto pushing = capture(api->sync().syncNow("o1"));
    while (std::none_of(server.requests().begin(), server.requests().end(),
                        [](const RecordedRequest& r) { return r.method == "POST"; }))
        QCoro::waitFor(qCoro(&server, &ScriptedHttpServer::requestReceived));

    const auto paid = outcomeOf(other->request(
        restaurantPath,
        outletRequest("o1", commandBody("order.pay", std::nullopt, payment(number(1), 150)),
                      "pay")));
    ASSERT_TRUE(paid.value) << failureOf(paid);
    server.release();
    restaurant.holdCommands = false;
    expectNoFailure(QCoro::waitFor(std::move(pushing)));
    run(api->sync().syncNow("o1"));

    ASSERT_EQ(restaurant.outlet("o1")["orders"].size(), 1u);
    EXPECT_EQ(restaurant.outlet("o1")["orders"][0]["payments"].size(), 2u);
    EXPECT_TRUE(outbox().empty());
}

TEST_F(TwoProgramsTest, SalesTakenAtOnceGetDistinctNumbers) {
    pull("o1");
    valueOf(api->deviceId());
    restaurant.setReachable(false);
    auto first = capture(api->request(
        restaurantPath, outletRequest("o1", commandBody("order.create", std::nullopt, sale()))));
    auto second = capture(other->request(
        restaurantPath, outletRequest("o1", commandBody("order.create", std::nullopt, sale()))));
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a.value && b.value);
    EXPECT_NE((*a.value)["result"]["orderId"], (*b.value)["result"]["orderId"]);
    EXPECT_EQ(footprint(), (std::vector<long long>{2, 2, 2, 2}));
}

} // namespace
} // namespace brovana::test
