/*
 * Runs LiveNativeDisplay over a real TovikApi against a scripted HTTP server, with stores in
 * memory and a clock that moves when a test advances it. A display is made from a path and an
 * optional kitchen token; refresh() fetches its payload, and the mode, tickets, queue tokens or
 * order summary are then read from it. On a kitchen display, advance() posts an order's next
 * status and polls again. Queued responses are used in order, so each must be queued before the
 * call that consumes it.
 */
#include "api/tovik_api.h"
#include "pos/live_display.h"
#include "pos/public_paths.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "support/task_outcome.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using Response = ScriptedResponse;

// Kitchen data sits under "db", unlike the other displays' payloads. The revision is what
// advance() must send back with its command, hence the 7 expected there.
Json kitchenPayload(Json orders, int revision = 7) {
    return {{"db",
             {{"settings", {{"name", "Sandbox Bistro · Main Street"}}},
              {"orders", std::move(orders)},
              {"revision", revision}}}};
}

// The second item is a plain string, so a ticket with a malformed item goes through the kitchen
// tests as well.
Json ticket(const std::string& id, const std::string& status) {
    return {{"id", id},
            {"status", status},
            {"items", Json::array({{{"qty", 2}, {"name", "Masala chai"}}, "not a record"})},
            {"notes", "No sugar"}};
}

// The API is built from the stores, the clock and the server's origin. Members are initialised in
// the order they are declared, so api has to stay last.
class LiveDisplayTest : public ::testing::Test {
protected:
    LiveDisplayTest()
        : api(preferences, secureStorage, clock, server.origin().toStdString()) {}

    std::unique_ptr<LiveNativeDisplay> display(std::string path,
                                               std::optional<std::string> kitchenToken) {
        return std::make_unique<LiveNativeDisplay>(
            api, clock,
            LiveDisplayTarget{std::move(path), QStringLiteral("Display"), kitchenToken});
    }
    std::unique_ptr<LiveNativeDisplay> kitchen() { return display(kitchenDevicePath, "tok-1"); }

    // Keeps the event loop running while it waits, which the display's timer and network replies
    // need. It returns as soon as the condition holds, or false after 10 seconds.
    bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 10000);
    }

    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    ScriptedHttpServer server;
    TovikApi api;
};

TEST_F(LiveDisplayTest, ModeFollowsTheKitchenTokenAndTheWaitlistKey) {
    struct Case {
        bool kitchenToken;
        Json payload;
        DisplayMode mode;
    };
    // The kitchen token wins even when a waitlist is there. Without it, the mere presence of the
    // key selects the queue board, so null counts too, and a payload that is not an object falls
    // back to the customer display.
    const Case cases[] = {
        {true, Json::object(), DisplayMode::Kitchen},
        {true, {{"waitlist", Json::array()}}, DisplayMode::Kitchen},
        {false, {{"waitlist", Json::array()}}, DisplayMode::QueueBoard},
        {false, {{"waitlist", nullptr}}, DisplayMode::QueueBoard},
        {false, {{"currentOrder", Json::object()}}, DisplayMode::CustomerDisplay},
        {false, Json::object(), DisplayMode::CustomerDisplay},
        {false, Json::array(), DisplayMode::CustomerDisplay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveNativeDisplay::modeFor(c.kitchenToken, c.payload), c.mode)
            << c.payload.dump();
}

TEST_F(LiveDisplayTest, KitchenReadsTheDbAndTheQueueBoardItsTokens) {
    server.enqueue(Response::json(200, kitchenPayload(Json::array({ticket("ord-1", "New")}))));
    auto kitchenDisplay = kitchen();
    run(kitchenDisplay->refresh());
    EXPECT_EQ(kitchenDisplay->mode(), DisplayMode::Kitchen);
    EXPECT_EQ(kitchenDisplay->restaurantName(), "Sandbox Bistro · Main Street");
    ASSERT_EQ(kitchenDisplay->tickets().size(), 1u);
    EXPECT_EQ(server.requests().at(0).header("X-Kitchen-Token"), "tok-1");

    // W2 alone is Notified; W1 and W3 are Waiting and keep their order in the payload; W4 is
    // Seated and belongs to neither list.
    server.enqueue(Response::json(
        200, {{"settings", {{"name", "Sandbox Bistro"}}},
              {"waitlist", Json::array({{{"token", "W1"}, {"status", "Waiting"}},
                                        {{"token", "W2"}, {"status", "Notified"}},
                                        {{"token", "W3"}, {"status", "Waiting"}},
                                        {{"token", "W4"}, {"status", "Seated"}}})}}));
    auto queue = display(publicMenuPath("sandbox bistro/main"), std::nullopt);
    run(queue->refresh());
    EXPECT_EQ(server.requests().at(1).target, "/api/public/sandbox%20bistro%2Fmain");
    // A display without a kitchen token must leave the header out altogether, not send it empty.
    EXPECT_FALSE(server.requests().at(1).hasHeader("X-Kitchen-Token"));
    EXPECT_EQ(queue->mode(), DisplayMode::QueueBoard);
    EXPECT_EQ(queue->restaurantName(), "Sandbox Bistro");
    EXPECT_EQ(queue->queueTokens("Notified"), std::vector<std::string>{"W2"});
    EXPECT_EQ(queue->queueTokens("Waiting"), (std::vector<std::string>{"W1", "W3"}));
}

// The customer display reads the order at the counter: item amounts from each item's total (or
// price × quantity), the currency of the settings, and what is paid and left once paid.
TEST_F(LiveDisplayTest, TheCustomerDisplaySummarizesTheOrderAtTheCounter) {
    // The first item's own total, 472.50, is used as it stands; the second has none, so 2 × 30
    // gives 60.00. The string is skipped, which leaves two lines.
    const Json items = Json::array({{{"qty", 3}, {"name", "Jeera Rice"}, {"total", 472.5}},
                                    {{"qty", 2}, {"name", "Masala chai"}, {"price", 30}},
                                    "not a record"});
    const Json order = {{"orderId", "ord-main-845"},
                        {"status", "New"},
                        {"items", items},
                        {"total", 532.5},
                        {"paidAmount", 0}};
    // With 200.10 paid of 532.50, the balance is 332.40. Removing the status also takes the " ·
    // New" part off the heading.
    Json paid = order;
    paid["paidAmount"] = 200.1;
    paid.erase("status");
    struct Case {
        Json payload;
        std::optional<CustomerOrderSummary> summary;
        std::string message;
    };
    // The first case has no settings, so amounts are in INR, and a paid amount of 0 gives neither
    // a paid nor a balance line. In the last two, a currentOrder that is null or an array counts
    // as no order, while the message is still read.
    const Case cases[] = {
        {{{"currentOrder", order}, {"message", "Thank you for dining with us."}},
         CustomerOrderSummary{"Order ord-main-845 · New",
                              {{"3 × Jeera Rice", "INR 472.50"}, {"2 × Masala chai", "INR 60.00"}},
                              "INR 532.50",
                              std::nullopt,
                              std::nullopt},
         "Thank you for dining with us."},
        {{{"currentOrder", paid}, {"settings", {{"currency", "USD"}}}},
         CustomerOrderSummary{"Order ord-main-845",
                              {{"3 × Jeera Rice", "USD 472.50"}, {"2 × Masala chai", "USD 60.00"}},
                              "USD 532.50",
                              "USD 200.10",
                              "USD 332.40"},
         ""},
        {{{"currentOrder", nullptr}, {"message", "Welcome"}}, std::nullopt, "Welcome"},
        {{{"currentOrder", Json::array()}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        server.enqueue(Response::json(200, c.payload));
        auto counter = display("/api/display/display-main", std::nullopt);
        run(counter->refresh());
        ASSERT_EQ(counter->mode(), DisplayMode::CustomerDisplay);
        const auto summary = counter->customerOrder();
        // Both sides must agree on having a summary before either is dereferenced below; the line
        // counts are compared first for the same reason.
        ASSERT_EQ(summary.has_value(), c.summary.has_value()) << c.payload.dump();
        EXPECT_EQ(counter->customerMessage(), c.message);
        if (!summary)
            continue;
        EXPECT_EQ(summary->heading, c.summary->heading);
        ASSERT_EQ(summary->lines.size(), c.summary->lines.size());
        for (std::size_t i = 0; i < summary->lines.size(); ++i) {
            EXPECT_EQ(summary->lines[i].item, c.summary->lines[i].item);
            EXPECT_EQ(summary->lines[i].amount, c.summary->lines[i].amount);
        }
        EXPECT_EQ(summary->total, c.summary->total);
        EXPECT_EQ(summary->paid, c.summary->paid);
        EXPECT_EQ(summary->balance, c.summary->balance);
    }
}

// Three kinds of failure follow one good poll: an error status, a 200 whose JSON is cut short, and
// a server that no longer answers. After each of them the first payload must still be there.
TEST_F(LiveDisplayTest, AFailedPollKeepsTheLastPayloadUntilAPollSucceeds) {
    auto queue = display("/api/public/main", std::nullopt);
    const Json first = {{"waitlist", Json::array({{{"token", "W1"}, {"status", "Waiting"}}})}};
    server.enqueue(Response::json(200, first));
    run(queue->refresh());
    const auto firstTime = queue->lastRefreshed();
    ASSERT_TRUE(firstTime);

    // Moves the clock so that a failed poll which wrongly recorded its time would differ from
    // firstTime.
    clock.advance(std::chrono::seconds(10));
    server.enqueue(Response::json(503, {{"error", "The restaurant server is restarting."}}));
    run(queue->refresh());
    EXPECT_EQ(queue->error(), "The restaurant server is restarting.");
    EXPECT_EQ(queue->payload(), first);
    EXPECT_EQ(queue->lastRefreshed(), firstTime);

    server.enqueue(Response::raw(200, "application/json", "[1, 2"));
    run(queue->refresh());
    EXPECT_FALSE(queue->error().empty());
    EXPECT_EQ(queue->payload(), first);

    server.stop();
    run(queue->refresh());
    EXPECT_FALSE(queue->error().empty());
    EXPECT_EQ(queue->payload(), first);
    EXPECT_FALSE(queue->refreshing());
}

TEST_F(LiveDisplayTest, APollThatSucceedsClearsTheError) {
    auto queue = display("/api/public/main", std::nullopt);
    server.enqueue(Response::json(401, {{"error", "This kitchen device is not paired."}}));
    run(queue->refresh());
    EXPECT_EQ(queue->error(), "This kitchen device is not paired.");
    // No poll has succeeded yet, so there is no time to show; a failure does not set one.
    EXPECT_FALSE(queue->lastRefreshed());
    server.enqueue(Response::json(200, {{"waitlist", Json::array()}}));
    run(queue->refresh());
    EXPECT_EQ(queue->error(), "");
    // The clock is never advanced in this test, so the time recorded by the successful poll equals
    // now() exactly.
    EXPECT_EQ(queue->lastRefreshed(), clock.now());
    EXPECT_TRUE(queue->queueTokens("Waiting").empty());
}

// Ticks and refresh() calls made during a request are treated differently: a tick is dropped,
// while any number of refresh() calls leave a single request to be sent afterwards.
TEST_F(LiveDisplayTest, NoSecondRequestStartsWhileOneIsRunning) {
    auto board = display("/api/public/main", std::nullopt);
    // Held back so that the first request stays unanswered until release(), which keeps the
    // display refreshing for as long as the test needs.
    server.enqueue(Response::json(200, {{"waitlist", Json::array()}}).heldUntilRelease());
    server.enqueue(Response::json(200, {{"waitlist", Json::array()}}));
    board->start();
    EXPECT_TRUE(board->timerActive());
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(board->refreshing());

    board->tick();
    board->tick();
    // Connected instead of run to the end, since the response is held and waiting here for a
    // refresh to finish could block before release() is reached.
    QCoro::connect(board->refresh(), board.get(), [] {});
    QCoro::connect(board->refresh(), board.get(), [] {});
    // Gives a wrongly started second request time to reach the server; checking at once could miss
    // it.
    QTest::qWait(200);
    EXPECT_EQ(server.requests().size(), 1u);

    // The refresh asked for meanwhile runs once, after the first one.
    server.release();
    ASSERT_TRUE(waitFor([&] { return !board->refreshing() && server.requests().size() == 2; }));
    QTest::qWait(200);
    // One held request plus one for both refresh() calls makes two. A third would mean that the
    // ticks or the second call had been queued as well.
    EXPECT_EQ(server.requests().size(), 2u);

    // With nothing running, a tick does send a request, so the earlier ticks were dropped only
    // because one was under way.
    board->tick();
    ASSERT_TRUE(waitFor([&] { return server.requests().size() == 3; }));
    board->stop();
    EXPECT_FALSE(board->timerActive());
}

TEST_F(LiveDisplayTest, AdvanceSendsTheNextStatusWithTheRevisionThenPollsAgain) {
    const Json tickets =
        Json::array({ticket("ord-1", "New"), ticket("ord-2", "Preparing"), ticket("ord-3", "Ready"),
                     ticket("ord-4", "Completed"), ticket("ord-5", "Cancelled")});
    auto device = kitchen();
    // Every GET returns the same tickets whatever was posted, so each case starts from the
    // statuses listed above and does not depend on the ones before it.
    server.setHandler([&](const RecordedRequest& request) {
        return request.method == "GET" ? Response::json(200, kitchenPayload(tickets))
                                       : Response::json(200, {{"result", {{"ok", true}}}});
    });
    run(device->refresh());

    struct Case {
        std::string orderId;
        std::optional<std::string> next;
    };
    // New goes to Preparing, Preparing to Ready and Ready to Completed. Completed and Cancelled
    // have no next status, and ord-9 is not among the tickets, so those three must send nothing.
    const Case cases[] = {{"ord-1", "Preparing"},  {"ord-2", "Ready"},
                          {"ord-3", "Completed"},  {"ord-4", std::nullopt},
                          {"ord-5", std::nullopt}, {"ord-9", std::nullopt}};
    for (const Case& c : cases) {
        const std::size_t before = server.requests().size();
        // The idempotency key is the clock's time in microseconds. The fake clock stands still
        // otherwise, so without this step each case would send the same key.
        clock.advance(std::chrono::microseconds(1500));
        run(device->advance(c.orderId));
        if (!c.next) {
            EXPECT_EQ(server.requests().size(), before) << c.orderId;
            continue;
        }
        // The first new request is the status command and the second the poll that follows it.
        ASSERT_EQ(server.requests().size(), before + 2) << c.orderId;
        const RecordedRequest& post = server.requests()[before];
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.target, kitchenDevicePath);
        EXPECT_EQ(post.header("X-Kitchen-Token"), "tok-1");
        EXPECT_EQ(post.header("Idempotency-Key").toStdString(),
                  std::to_string(epochMicros(clock.now())));
        EXPECT_EQ(post.json(), (Json{{"command", "order.status"},
                                     {"revision", 7},
                                     {"data", {{"orderId", c.orderId}, {"status", *c.next}}}}));
        EXPECT_EQ(server.requests()[before + 1].method, "GET");
    }
}

// The refused command is the second and last request: no poll follows it, so the server's message
// stays on show, the ticket keeps its status and advancing() is false again.
TEST_F(LiveDisplayTest, AFailedAdvanceShowsTheMessageAndKeepsTheTicket) {
    auto device = kitchen();
    server.enqueue(Response::json(200, kitchenPayload(Json::array({ticket("ord-1", "New")}))));
    run(device->refresh());
    server.enqueue(Response::json(
        409, {{"error", "The workspace changed since you loaded it. Reload and try again."}}));
    run(device->advance("ord-1"));
    EXPECT_EQ(device->error(), "The workspace changed since you loaded it. Reload and try again.");
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(device->tickets()[0]["status"], "New");
    EXPECT_FALSE(device->advancing());
}

// The payload is shaped like the kitchen's and holds a New order that could be advanced, so the
// missing token alone must stop the command. The one request is the refresh, and the mode does not
// become Kitchen either.
TEST_F(LiveDisplayTest, ADisplayWithoutAKitchenTokenAdvancesNothing) {
    auto board = display("/api/display/display-main", std::nullopt);
    server.enqueue(Response::json(200, kitchenPayload(Json::array({ticket("ord-1", "New")}))));
    run(board->refresh());
    run(board->advance("ord-1"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(board->mode(), DisplayMode::CustomerDisplay);
}

} // namespace
} // namespace brovana::test
