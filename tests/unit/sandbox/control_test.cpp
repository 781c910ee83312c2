/*
 * Arms faults through the control routes under /__sandbox and reads their effect from the requests
 * that follow, so the order of the requests matters. A status of 0 means that no complete answer
 * arrived. Order counts come from /__sandbox/state, which shows a stored change even when the
 * client read nothing. The last test sends its requests to a separate process instead of the
 * fixture's server.
 */
#include "sandbox/seed.h"
#include "sandbox_fixture.h"

#include <QProcess>
#include <QRegularExpression>

namespace brovana::sandbox::test {
namespace {

using ControlTest = SandboxTest;

TEST_F(ControlTest, FaultSwitchesFailDelayOrDropTheNextRequests) {
    // A count of 2 covers two requests: both reads below get 503, and the third is answered
    // normally without the fault being switched off.
    ASSERT_EQ(post("/__sandbox/fault", {{"status", 503}, {"count", 2}}).status, 200);
    EXPECT_EQ(get("/api/platform/health").status, 503);
    EXPECT_EQ(get("/api/platform/health").body["error"], "Sandbox fault 503.");
    EXPECT_EQ(get("/api/platform/health").status, 200);

    // dropConnections carries its own number, so one read is lost and the next succeeds.
    ASSERT_EQ(post("/__sandbox/fault", {{"dropConnections", 1}}).status, 200);
    EXPECT_EQ(get("/api/platform/health").status, 0); // no complete answer
    EXPECT_EQ(get("/api/platform/health").status, 200);

    ASSERT_EQ(post("/__sandbox/fault", {{"delayMs", 1}, {"count", 1}}).status, 200);
    EXPECT_EQ(get("/api/platform/health").body["status"], "ok");

    // An unknown field is refused, not ignored, so a misspelt fault cannot leave a test running
    // without it.
    EXPECT_EQ(post("/__sandbox/fault", {{"colour", "red"}}).status, 400);
    EXPECT_EQ(post("/__sandbox/fault", {{"status", 42}}).status, 400);
}

// The answer of an applied change is lost: the change is stored, the client reads nothing, and
// the same key later gets the stored answer without applying it again. Reads, quotes and
// refusals do not use the fault up.
TEST_F(ControlTest, LoseAnswersAppliesTheChangeAndDropsItsAnswer) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    const Json data = {{"draft", butterChickenDraft(1)}};
    const std::size_t orders = orderCount("out-main");
    // The two creates that expect status 0 use these up, one with a key and one without.
    ASSERT_EQ(post("/__sandbox/fault", {{"loseAnswers", 2}}).status, 200);

    EXPECT_EQ(get("/api/restaurant", cashier, "out-main").status, 200);
    EXPECT_EQ(command(cashier, "out-main", "quote", {{"draft", data["draft"]}}).status, 200);
    EXPECT_EQ(command(cashier, "out-main", "order.pay", {{"orderId", "ord-main-999999"}}).status,
              404);

    const std::string key(48, 'c');
    EXPECT_EQ(command(cashier, "out-main", "order.create", data, key).status, 0);
    EXPECT_EQ(orderCount("out-main"), orders + 1);
    // command() reads the revision anew, so the key is what ties this post to the lost one.
    const Answer replayed = command(cashier, "out-main", "order.create", data, key);
    ASSERT_EQ(replayed.status, 200);
    EXPECT_TRUE(replayed.body["result"]["orderId"].is_string());
    EXPECT_EQ(orderCount("out-main"), orders + 1);

    // Without a key nothing links these two posts and both are applied. With the keyed order that
    // makes three new orders.
    EXPECT_EQ(command(cashier, "out-main", "order.create", data).status, 0);
    EXPECT_EQ(command(cashier, "out-main", "order.create", data).status, 200);
    EXPECT_EQ(orderCount("out-main"), orders + 3);

    // The reset also clears the armed fault, or the create below would lose its answer.
    ASSERT_EQ(post("/__sandbox/fault", {{"loseAnswers", 1}}).status, 200);
    ASSERT_EQ(post("/__sandbox/reset", Json::object()).status, 200);
    EXPECT_EQ(
        command(signIn("cashier@sandbox.test", "cashier-pass-1"), "out-main", "order.create", data)
            .status,
        200);
}

TEST_F(ControlTest, StateCountsOrdersPerOutletAndSeedOrdersAppends) {
    const Json state = get("/__sandbox/state").body;
    for (const char* outlet : {"out-main", "out-harbour", "out-old"}) {
        EXPECT_GT(state["outlets"][outlet]["orders"].get<int>(), 0) << outlet;
        EXPECT_TRUE(state["outlets"][outlet]["revision"].is_number_integer()) << outlet;
    }
    EXPECT_EQ(state["idempotencyKeys"], 0);

    const std::size_t before = orderCount("out-main");
    {
        // The running server shares this state, so the lock is held while orders are added. The
        // inner block releases it before orderCount() sends a request that could wait for the same
        // mutex.
        std::lock_guard lock(server().state().mutex());
        appendHistoricalOrders(server().state(), 500);
    }
    EXPECT_EQ(orderCount("out-main"), before + 500);
    EXPECT_EQ(orderCount("out-harbour"),
              state["outlets"]["out-harbour"]["orders"].get<std::size_t>());
}

TEST_F(ControlTest, ExecutablePrintsItsAddressOnceItAcceptsConnections) {
    QTemporaryDir dir;
    QProcess process;
    // Port 0 lets the system pick a free port, which is why the address must be read from the
    // output.
    process.start(QStringLiteral(BROVANA_SANDBOX_EXECUTABLE),
                  {"--port", "0", "--data", dir.path(), "--reset", "--seed-orders", "50"});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray line;
    // Output may come in pieces, so reading goes on until a newline is there, or stops when
    // nothing arrives for 120 seconds.
    while (!line.contains('\n') && process.waitForReadyRead(120000))
        line += process.readAllStandardOutput();
    const auto match = QRegularExpression(R"(^listening on http://127\.0\.0\.1:(\d+)\n)")
                           .match(QString::fromUtf8(line));
    ASSERT_TRUE(match.hasMatch()) << line.toStdString()
                                  << process.readAllStandardError().toStdString();

    httplib::Client http("127.0.0.1", match.captured(1).toInt());
    const auto health = http.Get("/api/platform/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const auto state = http.Get("/__sandbox/state");
    ASSERT_TRUE(state);
    EXPECT_GT(Json::parse(state->body)["outlets"]["out-main"]["orders"].get<int>(), 50);
    // Waiting for the end of the process keeps it from using the directory while that is removed.
    process.kill();
    process.waitForFinished();

    QProcess wrong;
    wrong.start(QStringLiteral(BROVANA_SANDBOX_EXECUTABLE), {"--port", "many"});
    ASSERT_TRUE(wrong.waitForFinished());
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.readAllStandardError().startsWith("usage:"));
}

} // namespace
} // namespace brovana::sandbox::test
