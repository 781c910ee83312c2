/*
 * Tests how a command given to an open workspace becomes a request, and what the answer does to
 * the page, the session and the file of pending changes. The fixture's server answers according to
 * a few variables, so a test can open its workspace while all is well, then change one of them and
 * send. The checks look at both ends: the requests the server recorded, and the state in which the
 * workspace and the change file are left.
 */
#include "core/api_exception.h"
#include "core/records.h"
#include "support/task_outcome.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace brovana;
using namespace brovana::test;

namespace {

// Workspaces whose changes go through a real pending-change file, opened on a page.
class WorkspaceCommandTest : public WorkspaceTest {
protected:
    std::unique_ptr<NativeWorkspace> openOn(std::string page) {
        auto workspace = openSending(std::move(page));
        EXPECT_EQ(workspace->error(), "");
        return workspace;
    }
};

TEST_F(WorkspaceCommandTest, SendsWithTheRevisionAndOutletAndTakesTheAnswer) {
    auto workspace = openOn("orders");
    // The command has to carry this revision, 7. The server's answer to it holds 8, so finding 8
    // in the page data later proves that the answer was taken.
    ASSERT_EQ(atPath(workspace->pageData(), "revision"), 7);
    const Json result =
        valueOf(workspace->command("order.status", {{"orderId", "o-1"}, {"status", "Preparing"}}));

    // The caller gets only the answer's "result" member; the page data takes its revision from the
    // "db" member.
    EXPECT_EQ(result, Json::parse(R"({"id": "r-1"})"));
    const auto sent = posts("/api/restaurant");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), Json::parse(R"({"command": "order.status", "revision": 7,
                                              "data": {"orderId": "o-1", "status": "Preparing"}})"));
    EXPECT_EQ(sent[0].header("X-Outlet-Id"), "out-main");
    EXPECT_EQ(sent[0].header("Idempotency-Key").size(), 48);
    EXPECT_EQ(atPath(workspace->pageData(), "revision"), 8);
    EXPECT_FALSE(workspace->busy());
    EXPECT_EQ(workspace->offlineNotice(), "");
    // The answer becomes the outlet's offline copy, written behind the page.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const auto saved = api->offlineCache().workspace(api->serverUrl(), *session, "out-main");
        return saved && atPath(*saved, "db.revision") == 8;
    }));
    // A confirmed change must leave the file, or it would still count as waiting to be sent.
    EXPECT_TRUE(changes.listPending().empty());
}

TEST_F(WorkspaceCommandTest, SalaryCarriesTheStaffName) {
    (*session)["user"]["role"] = "restaurant_admin";
    // Both copies of the role change before the page opens: the workspace reads the session, and
    // the server's answers return serverUser, which would otherwise still say cashier.
    serverUser["role"] = "restaurant_admin";
    auto workspace = openOn("payroll");
    valueOf(workspace->command("payroll.salary", {{"staffId", "u-cashier"}, {"month", "2025-03"}}));
    valueOf(workspace->command("payroll.salary", {{"staffId", "u-gone"}, {"month", "2025-03"}}));
    const auto sent = posts("/api/restaurant");
    ASSERT_EQ(sent.size(), 2u);
    // The loaded users list has u-cashier as Casey. It has no u-gone, so there the id itself is
    // sent as the name.
    EXPECT_EQ(atPath(sent[0].json(), "data.staffName"), "Casey");
    EXPECT_EQ(atPath(sent[1].json(), "data.staffName"), "u-gone");
}

TEST_F(WorkspaceCommandTest, TheOfflineCopyRefusesChangesAndSendsNothing) {
    auto workspace = openOn("orders");
    // With the server gone, the second load can only show what was kept from the first one, made
    // when the workspace opened.
    dropRestaurant = true;
    QCoro::waitFor(workspace->load());
    ASSERT_TRUE(workspace->offlineCopy());

    const auto refused = outcomeOf(workspace->command("order.cancel", {{"orderId", "o-1"}}));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message(),
              "This is a saved offline copy. Reconnect before making changes.");
    // The refusal is not reported as a lost connection, and the change is not queued either, so it
    // has to be made again after reconnecting.
    EXPECT_FALSE(refused.error->connectivityFailure());
    EXPECT_TRUE(posts("/api/restaurant").empty());
    EXPECT_TRUE(changes.listPending().empty());
    EXPECT_FALSE(workspace->busy());
}

TEST_F(WorkspaceCommandTest, RefusalsReachTheCallerWithTheirEffects) {
    const struct {
        int status;
        bool accessWithdrawn;
        int reloads;
    } cases[] = {{401, true, 0}, {403, true, 0}, {409, false, 1}, {400, false, 0}};
    // 401 and 403 withdraw access without a reload, 409 keeps access and loads the workspace once
    // more, and 400 does neither.
    for (const auto& c : cases) {
        // Each case signs in anew, because a 401 or 403 in an earlier one has set expiresAt to 0
        // in the shared session.
        SCOPED_TRACE(c.status);
        *session = QCoro::waitFor(api->signIn("cashier@example.test", "pw"));
        commandStatus = 200;
        auto workspace = openOn("orders");
        // Loads are the requests that are not POSTs. The server's list grows over all cases, so
        // only the difference from this count says anything about the current one.
        const int loadsBefore =
            requestsFor("/api/restaurant") - int(posts("/api/restaurant").size());
        commandStatus = c.status;
        commandError = "Refused " + std::to_string(c.status) + ".";

        const auto refused = outcomeOf(workspace->command("order.cancel", {{"orderId", "o-1"}}));
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->message(), commandError);
        EXPECT_EQ(refused.error->statusCode(), c.status);
        EXPECT_FALSE(workspace->busy());
        EXPECT_EQ(atPath(*session, "expiresAt") == 0, c.accessWithdrawn);
        commandStatus = 200;
        const auto loads = [&] {
            return requestsFor("/api/restaurant") - int(posts("/api/restaurant").size());
        };
        // The reload may still be under way when the refusal arrives, so it is waited for. The
        // check after it also catches one load too many, or a load in a case that expects none.
        if (c.reloads) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return loads() == loadsBefore + c.reloads; }));
        }
        EXPECT_EQ(loads() - loadsBefore, c.reloads);
        // The refused change stays for review; clear it for the next case.
        for (const auto& rejected : changes.listRejected())
            changes.acknowledgeRejection(rejected.signature);
    }
}

TEST_F(WorkspaceCommandTest, AnAnswerOfTheWrongShapeIsNotTakenAsTheWorkspace) {
    auto workspace = openOn("orders");
    const Json before = workspace->pageData();
    // The status is 200 and the JSON is valid, so only the absent workspace data can show that
    // this answer is no confirmation.
    commandAnswer = Json{{"ok", true}};
    const auto refused = outcomeOf(workspace->command("resource.save", {{"collection", "menu"}}));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(
        refused.error->message(),
        "The server did not confirm this change. Review pending changes before trying again.");
    EXPECT_EQ(workspace->pageData(), before);
    EXPECT_FALSE(workspace->busy());
    // The unconfirmed change is kept for recovery, under one key.
    EXPECT_EQ(changes.listPending().size(), 1u);
}

TEST_F(WorkspaceCommandTest, PlatformPagesSendWithoutAnOutlet) {
    // Opening an outlet's page first means an outlet is selected, so the absent header below is
    // due to the platform page.
    auto workspace = openOn("orders");
    NativePage platform;
    platform.id = "platform/leads";
    platform.title = "Leads";
    platform.source = "platform";
    platform.collection = "leads";
    workspace->navigate(platform);
    // This server answers platform paths with 404, so the wait is for loading to end, not for it
    // to succeed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace->loading(); }));
    const auto answered = outcomeOf(workspace->command("lead.note", {{"id", "l1"}}));
    ASSERT_TRUE(answered.error) << "the test server has no platform endpoint";
    const auto sent = posts("/api/platform");
    // The server records a request before refusing it, so what was sent can be checked despite the
    // 404.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasHeader("X-Outlet-Id"));
    EXPECT_EQ(atPath(sent[0].json(), "command"), "lead.note");
}

} // namespace
