/*
 * Runs the workspace's load path against the loopback server and checks what is left on the page,
 * in the preferences and in the session afterwards. The session is one Json shared by the fixture
 * and the workspace, so a refusal handled inside load() shows up in *session here. Tests steer the
 * answers through fixture fields such as restaurantStatus, holdRestaurant and serverUser, which
 * have to be set before the load they are meant for. QCoro::waitFor runs the event loop until a
 * task is done, while a task kept in a variable stays in flight so that something else can happen
 * before its answer.
 */
#include "core/api_exception.h"
#include "core/records.h"
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>

using namespace brovana;
using namespace brovana::test;

TEST_F(WorkspaceTest, InitializeSkipsARetiredRememberedOutletAndLoadsTheStartingPage) {
    // The key ends in the user's id, so the outlet is remembered per user. "out-old" is not among
    // the two outlets served, so "out-main" is opened instead.
    preferences.setString("native-outlet-u-cashier", "out-old");
    auto workspace = makeWorkspace();
    QCoro::waitFor(workspace->initialize());

    EXPECT_EQ(workspace->outletId(), "out-main");
    ASSERT_TRUE(workspace->page().has_value());
    EXPECT_EQ(workspace->page()->id, "pos");
    EXPECT_FALSE(workspace->loading());
    EXPECT_EQ(workspace->error(), "");
    EXPECT_EQ(workspace->pageData()["orders"][0]["id"], "o-out-main");
    EXPECT_EQ((*workspace->sharedPageData().users)[0]["id"], "u-cashier");
    EXPECT_EQ(workspace->outlets().size(), 2u);
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests().back().header("X-Outlet-Id"), "out-main");
}

TEST_F(WorkspaceTest, InitializeUsesTheRememberedOutletAndAGivenStartingPage) {
    preferences.setString("native-outlet-u-cashier", "out-bar");
    auto workspace = makeWorkspace("kitchen");
    QCoro::waitFor(workspace->initialize());
    EXPECT_EQ(workspace->outletId(), "out-bar");
    EXPECT_EQ(workspace->page()->id, "kitchen");
    EXPECT_EQ(workspace->pageData()["orders"][0]["id"], "o-out-bar");
}

TEST_F(WorkspaceTest, UnreadableConfigurationEndsInitializeWithItsText) {
    auto workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
        .api = *api,
        .session = session,
        .preferences = preferences,
        .clock = clock,
        .configuration = []() -> Json {
            // initialize() has to catch this itself: an exception leaving the task would be
            // rethrown by waitFor and end the test before the error text is checked.
            throw std::runtime_error("The workspace configuration is not valid JSON.");
        },
    });
    QCoro::waitFor(workspace->initialize());
    EXPECT_FALSE(workspace->loading());
    EXPECT_EQ(workspace->error(), "The workspace configuration is not valid JSON.");
}

TEST_F(WorkspaceTest, LostConnectionFallsBackToTheSavedOfflineCopy) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    ASSERT_EQ(workspace->error(), "");
    ASSERT_FALSE(workspace->offlineCopy());

    // The successful load above is what leaves a saved copy for this outlet, so the next load has
    // something to fall back to.
    server.stop();
    QCoro::waitFor(workspace->load());
    EXPECT_TRUE(workspace->offlineCopy());
    EXPECT_EQ(workspace->error(), "");
    EXPECT_EQ(workspace->pageData()["orders"][0]["id"], "o-out-main");
    EXPECT_TRUE(workspace->pageResponse().contains("offlineSavedAt"));
    EXPECT_FALSE(workspace->loading());
}

TEST_F(WorkspaceTest, LostConnectionWithoutASavedCopyEmptiesThePage) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    // The bar outlet was never loaded, so nothing was saved for it.
    server.stop();
    QCoro::waitFor(workspace->switchOutlet("out-bar"));
    EXPECT_TRUE(workspace->offlineCopy());
    EXPECT_EQ(workspace->error(), messages::couldNotConnect);
    EXPECT_EQ(workspace->pageData(), Json::object());
    // The chosen outlet is stored even though its load failed.
    EXPECT_EQ(preferences.values["native-outlet-u-cashier"], "out-bar");
}

TEST_F(WorkspaceTest, RefusedAccessMarksTheSessionAndTheNextLoadChecksItFirst) {
    // Each status starts from a fresh sign-in, written through the shared pointer so that the new
    // workspace sees it.
    for (const int status : {401, 403}) {
        SCOPED_TRACE(status);
        *session = QCoro::waitFor(api->signIn("cashier@example.test", "pw"));
        restaurantStatus = 200;
        auto workspace = makeWorkspace("orders");
        QCoro::waitFor(workspace->initialize());
        ASSERT_FALSE(workspace->pageData().empty());

        restaurantStatus = status;
        QCoro::waitFor(workspace->load());
        // Zero marks the session as expired but leaves its user in place, which a later load
        // compares with the user the server reports.
        EXPECT_EQ((*session)["expiresAt"], 0);
        EXPECT_EQ(workspace->pageData(), Json::object());
        EXPECT_EQ(workspace->pageResponse(), Json::object());
        EXPECT_EQ(workspace->error(), "Access denied.");
        EXPECT_FALSE(workspace->offlineCopy());

        restaurantStatus = 200;
        const auto before = server.requests().size();
        QCoro::waitFor(workspace->load());
        ASSERT_GE(server.requests().size(), before + 2);
        // `before` is the index of the first request this load makes, so the session check must
        // come ahead of the page request.
        EXPECT_EQ(server.requests()[before].target, "/api/session");
        EXPECT_EQ(server.requests()[before + 1].target, "/api/restaurant");
        EXPECT_NE((*session)["expiresAt"], 0);
        EXPECT_EQ(workspace->error(), "");
    }
}

TEST_F(WorkspaceTest, SessionOfAnotherUserAfterWithdrawalAsksToSignInAgain) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    workspace->invalidateAccess();
    EXPECT_EQ((*session)["expiresAt"], 0);
    EXPECT_EQ(workspace->pageData(), Json::object());

    serverUser["id"] = "u-someone-else";
    QCoro::waitFor(workspace->load());
    EXPECT_EQ(workspace->error(), "Sign in again to open this workspace.");
    EXPECT_EQ((*session)["user"]["id"], "u-cashier");
    // The one request comes from initialize(). The load stops at the session check and asks for no
    // page data under the other user.
    EXPECT_EQ(requestsFor("/api/restaurant"), 1);
}

TEST_F(WorkspaceTest, LosingThePermissionOfTheOpenPageMovesToARestaurantPage) {
    auto workspace = makeWorkspace("dispatch");
    QCoro::waitFor(workspace->initialize());
    ASSERT_EQ(workspace->page()->id, "dispatch");
    const int loadsBefore = requestsFor("/api/restaurant");

    serverUser["permissions"] = Json::array({"pos", "orders"});
    QCoro::waitFor(workspace->load());
    EXPECT_EQ(workspace->page()->id, "pos");
    EXPECT_EQ((*session)["user"]["permissions"], serverUser["permissions"]);
    // One request belongs to the load asked for here and one to the page it moves to once
    // "dispatch" is no longer permitted.
    EXPECT_EQ(requestsFor("/api/restaurant"), loadsBefore + 2);
    EXPECT_FALSE(workspace->loading());
    EXPECT_EQ(workspace->pageData()["orders"][0]["id"], "o-out-main");
    EXPECT_TRUE(std::ranges::none_of(workspace->pages(),
                                     [](const auto& page) { return page.id == "dispatch"; }));
}

TEST_F(WorkspaceTest, ASupersededLoadChangesNothing) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    const Json sessionBefore = *session;

    // Holding the answer keeps the load in flight while the user moves on. A 403 is used because
    // it would do visible damage if it were applied late: the page emptied, an error shown and the
    // session expired.
    holdRestaurant = true;
    restaurantStatus = 403;
    auto stale = workspace->load();
    // The account page takes its response from the session user at once, so there is a finished
    // page for the stale answer to spoil.
    workspace->navigate(pageOf(*workspace, "account"));
    ASSERT_EQ(workspace->page()->id, "account");
    ASSERT_EQ(workspace->pageResponse(), (*session)["user"]);

    server.release();
    QCoro::waitFor(stale);
    EXPECT_EQ(workspace->page()->id, "account");
    EXPECT_EQ(workspace->pageResponse(), (*session)["user"]);
    EXPECT_EQ(workspace->error(), "");
    EXPECT_FALSE(workspace->loading());
    EXPECT_EQ((*session)["expiresAt"], sessionBefore["expiresAt"]);
    EXPECT_EQ(workspace->history(), std::vector<std::string>{"orders"});
}

TEST_F(WorkspaceTest, ALoadOfAClosedScreenChangesNothing) {
    auto workspace = makeWorkspace("orders");
    QCoro::waitFor(workspace->initialize());
    holdRestaurant = true;
    restaurantStatus = 403;
    auto orphan = workspace->load();
    // The coroutine is still suspended on the held answer when its workspace is destroyed. On
    // resuming it must notice this before touching the workspace or the session, which outlives it
    // in the fixture.
    workspace.reset();
    server.release();
    QCoro::waitFor(orphan);
    EXPECT_NE((*session)["expiresAt"], 0);
}
