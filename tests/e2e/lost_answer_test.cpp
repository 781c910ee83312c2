#include "api/commands.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "sandbox_process.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/offline_mutation_queue.h"
#include "sync/outlet_request.h"
#include "test_computer.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";
constexpr const char* restaurantPath = "/api/restaurant";

// A terminal signed in against a sandbox whose next answers can be lost: the server applies a
// change and drops the connection before it answers.
class LostAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.start(true));
        api = computer.openTerminal(sandbox.origin().toStdString());
        const Json session = signInSettled(*api, "cashier@sandbox.test", "cashier-pass-1");
        sender = std::make_unique<NativeCommands>(*api, label(atPath(session, "user.id")));
        const Json workspace = valueOf(api->request(restaurantPath, outletRequest(outletId)));
        menuItem = atPath(workspace, "db.menu")[0]["id"];
    }
    void TearDown() override {
        if (api)
            api->close();
    }

    Json draft() const {
        return {{"items", Json::array({{{"productId", menuItem}, {"qty", 1}}})},
                {"type", "Takeaway"}};
    }
    static Json cash(double amount) {
        return Json::array({{{"method", "cash"}, {"reference", ""}, {"amount", amount}}});
    }
    Json send(const std::string& command, const Json& data) {
        const auto sent = outcomeOf(
            sender->send(restaurantPath, commandBody(command, std::nullopt, data), outletId));
        EXPECT_TRUE(sent.value) << command << ": " << failureOf(sent);
        return sent.value.value_or(Json::object());
    }
    // An order taken while the server is gone and then synchronized: the local number it was
    // answered with, which later commands may still name.
    std::string syncedOfflineOrder() {
        sandbox.stop();
        const Json created = send("order.create", {{"draft", draft()}});
        EXPECT_TRUE(sandbox.start());
        run(api->sync().syncNow(outletId));
        EXPECT_EQ(api->sync().current().pending, 0);
        return label(atPath(created, "result.orderId"));
    }
    void loseNextAnswer() {
        RequestOptions fault;
        fault.body = Json{{"loseAnswers", 1}};
        valueOf(api->remoteRequest("/__sandbox/fault", std::move(fault)));
    }
    Json sandboxState() { return valueOf(api->remoteRequest("/__sandbox/state", {})); }
    std::string serverIdOf(const std::string& localNumber) {
        const auto references = QCoro::waitFor(api->database().sentOrderReferences());
        const auto found = references.find(localNumber);
        return found == references.end() ? std::string() : found->second;
    }
    // The amounts paid on the server for one order.
    std::vector<double> serverPayments(const std::string& orderId) {
        const Json server = valueOf(api->remoteRequest(restaurantPath, outletRequest(outletId)));
        std::vector<double> amounts;
        for (const Json& payment : records(atPath(server, "db.payments"))) {
            if (label(payment.value("orderId", Json())) == orderId)
                amounts.push_back(number(payment["amount"]));
        }
        std::sort(amounts.begin(), amounts.end());
        return amounts;
    }
    std::size_t serverOrderCount() {
        return static_cast<std::size_t>(number(atPath(sandboxState(), "outlets.out-main.orders")));
    }

    QTemporaryDir sandboxData;
    SandboxProcess sandbox{sandboxData.path()};
    TestComputer computer;
    std::unique_ptr<OfflineFirstApi> api;
    std::unique_ptr<NativeCommands> sender;
    Json menuItem;
};

// A payment naming the local number of an order already sent: its answer is lost, so it is kept
// locally and queued; the push sends the server what it already applied under that key, once.
TEST_F(LostAnswer, PaymentIsResentAsItWasFirstSent) {
    const std::string localNumber = syncedOfflineOrder();
    const std::string serverId = serverIdOf(localNumber);
    ASSERT_FALSE(serverId.empty());

    loseNextAnswer();
    const Json paid = send("order.pay", {{"orderId", localNumber}, {"payments", cash(7)}});
    EXPECT_EQ(paid.value("offline", Json()), true);
    EXPECT_EQ(api->sync().current().pending, 1);

    run(api->sync().syncNow(outletId));
    EXPECT_EQ(api->sync().current().pending, 0);
    EXPECT_EQ(sandboxState()["keyConflicts"], 0);
    EXPECT_EQ(serverPayments(serverId), std::vector<double>{7});
}

// A new order whose answer is lost is kept under a local number. A payment taken for it while
// the server is gone cannot join what the server already has: it is sent on its own, so that
// the order arrives once, with both payments, and its key with one body.
TEST_F(LostAnswer, OrderIsResentAsItWasFirstSentAndALaterPaymentIsNotLost) {
    const std::size_t ordersBefore = serverOrderCount();
    loseNextAnswer();
    const Json created = send("order.create", {{"draft", draft()}, {"payments", cash(5)}});
    EXPECT_EQ(created.value("offline", Json()), true);
    const std::string localNumber = label(atPath(created, "result.orderId"));
    ASSERT_TRUE(localNumber.starts_with("OFF-")) << localNumber;
    EXPECT_EQ(serverOrderCount(), ordersBefore + 1);

    sandbox.stop();
    send("order.pay", {{"orderId", localNumber}, {"payments", cash(3)}});
    ASSERT_TRUE(sandbox.start());
    run(api->sync().syncNow(outletId));

    EXPECT_EQ(api->sync().current().pending, 0);
    EXPECT_EQ(api->sync().current().rejected, 0);
    EXPECT_EQ(sandboxState()["keyConflicts"], 0);
    EXPECT_EQ(serverOrderCount(), ordersBefore + 1);
    const std::string serverId = serverIdOf(localNumber);
    ASSERT_FALSE(serverId.empty());
    EXPECT_EQ(serverPayments(serverId), (std::vector<double>{3, 5}));
}

// The terminal stopped after a change left it and before the answer came: the change is in the
// file of unfinished changes and on the server, not in the outbox. Replayed while the server is
// gone, it is queued with the data that first went out, not as a change taken offline.
TEST_F(LostAnswer, ChangeSentBeforeAStopIsReplayedOfflineWithTheSameBody) {
    const std::size_t ordersBefore = serverOrderCount();
    const Json body =
        commandBody("order.create", std::nullopt, {{"draft", draft()}, {"payments", cash(4)}});
    const std::string key = api->mutationQueue().acquireKey(
        sender->signature(restaurantPath, body, outletId, std::nullopt), restaurantPath, body,
        outletId, std::nullopt);
    valueOf(api->remoteRequest(restaurantPath, outletRequest(outletId, body, key)));

    sandbox.stop();
    EXPECT_EQ(valueOf(sender->replayPending({outletId})), 1);
    EXPECT_EQ(api->sync().current().pending, 1);
    ASSERT_TRUE(sandbox.start());
    run(api->sync().syncNow(outletId));

    EXPECT_EQ(api->sync().current().pending, 0);
    EXPECT_EQ(sandboxState()["keyConflicts"], 0);
    EXPECT_EQ(serverOrderCount(), ordersBefore + 1);
}

} // namespace
} // namespace brovana::test
