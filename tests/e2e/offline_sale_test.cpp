/*
 * Drives a sale through a real sandbox server process that is stopped and started again around it.
 * The OfflineFirstApi of one test computer pulls the workspace, answers the quote and takes the
 * order while the server is down, then sends what waited once it is back. The orders are counted
 * before the outage and again at the end, and the local order number links the stages: it names
 * the ticket file, is looked up for the server's id, and must be gone from the local copy. The
 * steps depend on each other, so their order matters.
 */
#include "api/commands.h"
#include "core/api_exception.h"
#include "core/records.h"
#include "offline/local_database.h"
#include "sandbox_process.h"
#include "support/fake_platform.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "test_computer.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";
constexpr const char* restaurantPath = "/api/restaurant";

// Returns a list instead of one order, so callers can tell none, one and a duplicate apart by its
// size. An order without an id is compared as a null value and does not throw.
Json ordersWithId(const Json& workspace, const std::string& id) {
    Json found = Json::array();
    for (const Json& order : records(atPath(workspace, "db.orders"))) {
        if (label(order.value("id", Json())) == id)
            found.push_back(order);
    }
    return found;
}

// The road of one offline sale: sign in and pull, lose the server, quote and place an order
// with a payment, print its ticket, keep one change waiting, get the server back, sync, and
// find the order on the server exactly once, with its number and payment, and locally in the
// server's version.
TEST(OfflineSale, ReachesTheServerOnceWithItsPaymentAfterTheOutage) {
    // Declared before the sandbox, so the folder is removed only after the process object is gone.
    // Both starts of the sandbox use it.
    QTemporaryDir sandboxData;
    SandboxProcess sandbox(sandboxData.path());
    ASSERT_TRUE(sandbox.start(true));

    TestComputer computer;
    std::unique_ptr<OfflineFirstApi> api = computer.openTerminal(sandbox.origin().toStdString());
    const Json session = signInSettled(*api, "cashier@sandbox.test", "cashier-pass-1");
    ASSERT_EQ(atPath(session, "user.active"), true);
    const Json online = valueOf(api->request(restaurantPath, outletRequest(outletId)));
    const Json menu = records(atPath(online, "db.menu"));
    ASSERT_FALSE(menu.empty());
    // The baseline for the count at the end, so the test does not depend on how many orders the
    // sandbox begins with.
    const std::size_t ordersBefore = records(atPath(online, "db.orders")).size();

    sandbox.stop();

    // The inner braces build one item object and Json::array keeps it as a list of one.
    const Json draft = {{"items", Json::array({{{"productId", menu[0]["id"]}, {"qty", 2}}})},
                        {"type", "Takeaway"}};
    const Json quote = valueOf(api->request(
        restaurantPath,
        outletRequest(outletId, commandBody("quote", std::nullopt, {{"draft", draft}}))));
    // With the server stopped the quote can only be worked out locally, and the estimate flag has
    // to say so.
    ASSERT_EQ(quote["quote"]["estimate"], true);
    const double total = quote["quote"]["total"].get<double>();
    ASSERT_GT(total, 0);

    NativeCommands sender(*api, atPath(session, "user.id").get<std::string>());
    const Json payments = Json::array({{{"method", "cash"}, {"reference", ""}, {"amount", total}}});
    // The revision comes from the workspace pulled before the outage. The expected total and the
    // single cash payment are both the quoted total, so the order is paid in full.
    const Json acknowledgement = valueOf(sender.send(
        restaurantPath,
        commandBody("order.create", Json(online["db"]["revision"]),
                    {{"draft", draft}, {"expectedTotal", total}, {"payments", payments}}),
        outletId));
    const std::string localNumber = label(atPath(acknowledgement, "result.orderId"));
    EXPECT_TRUE(localNumber.starts_with("OFF-" + valueOf(api->deviceId()) + "-")) << localNumber;
    EXPECT_EQ(api->sync().current().online, false);
    // Only the order waits; asking for a quote must not add an entry of its own.
    EXPECT_EQ(api->sync().current().pending, 1);
    EXPECT_TRUE(sender.recoveryEntries().empty());

    const QDir printFolder(computer.folders.documents() + "/Selvaro/print-queue");
    const QStringList tickets = printFolder.entryList(QDir::Files);
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_TRUE(tickets[0].endsWith(QString::fromStdString("-KOT-" + localNumber + ".txt")));

    ASSERT_TRUE(sandbox.start());
    // The waiting order is sent here, so the outbox and reference checks below must come after it.
    run(api->sync().syncNow(outletId));
    EXPECT_EQ(api->sync().current().online, true);
    EXPECT_EQ(api->sync().current().pending, 0);
    EXPECT_EQ(api->sync().current().message, "");

    const auto sent = QCoro::waitFor(api->database().outbox(std::string(outletId), "sent"));
    ASSERT_EQ(sent.size(), 1u);
    const auto references = QCoro::waitFor(api->database().sentOrderReferences());
    ASSERT_TRUE(references.contains(localNumber));
    // Maps the local number to the server's id; at() would throw on a missing number, hence the
    // assertion before it.
    const std::string serverId = references.at(localNumber);

    // The same entry sent again with its key changes nothing on the server.
    Json resent = sent[0].data;
    // The entry keeps recordedAt as a field of its own, so it is copied into the body by hand.
    resent["recordedAt"] = sent[0].recordedAt;
    valueOf(api->remoteRequest(
        restaurantPath, outletRequest(outletId, commandBody(sent[0].command, std::nullopt, resent),
                                      sent[0].idempotencyKey)));

    // Read after the resend, so a second order or payment caused by it would show up below. With 5
    // orders at the start, exactly 6 pass.
    const Json server = valueOf(api->remoteRequest(restaurantPath, outletRequest(outletId)));
    EXPECT_EQ(records(atPath(server, "db.orders")).size(), ordersBefore + 1);
    const Json order = ordersWithId(server, serverId);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_TRUE(order[0].contains("number"));
    Json paid = Json::array();
    for (const Json& payment : records(atPath(server, "db.payments"))) {
        if (label(payment.value("orderId", Json())) == serverId)
            paid.push_back(payment);
    }
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["method"], "cash");
    EXPECT_DOUBLE_EQ(number(paid[0]["amount"]), total);

    const Json local = *QCoro::waitFor(api->database().loadWorkspace(outletId));
    // The server's order must replace the local one, not stand beside it: nothing under the local
    // number, one under the server's id.
    EXPECT_EQ(ordersWithId(local, localNumber).size(), 0u);
    ASSERT_EQ(ordersWithId(local, serverId).size(), 1u);
    EXPECT_FALSE(ordersWithId(local, serverId)[0].contains("localOnly"));

    api->close();
}

} // namespace
} // namespace brovana::test
