/*
 * Pins down when the periodic refresh may reload the open page. The tests call refreshTick()
 * directly instead of waiting for the timer, and compare loadNumber() before and after to see
 * whether a load was begun. The application state belongs to the whole process and survives from
 * one case to the next, so it is set again wherever the outcome depends on it.
 */
#include "workspace_fixture.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

using namespace brovana;
using namespace brovana::test;

namespace {

// What the platform reports to Qt when the application changes its lifecycle state.
void reportApplicationState(Qt::ApplicationState state) {
    // The change may only be queued by this call; flushing delivers it, so the new state is in
    // force when the function returns.
    QWindowSystemInterface::handleApplicationStateChanged(state);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace

TEST_F(WorkspaceTest, RefreshTimerReloadsOnlyBusyPagesWhileActiveAndIdle) {
    struct Case {
        const char* what;
        const char* page;
        Qt::ApplicationState state;
        bool busy;
        bool offline;
        int pending;
        bool reloads;
    };
    // Kitchen and delivery pages reload whenever the application is active and idle. The orders
    // page needs a further reason, either a pending change or the offline copy, as its three rows
    // show.
    const Case cases[] = {
        {"kitchen page in the foreground", "kitchen", Qt::ApplicationActive, false, false, 0, true},
        {"delivery page", "dispatch", Qt::ApplicationActive, false, false, 0, true},
        {"orders page without pending changes", "orders", Qt::ApplicationActive, false, false, 0,
         false},
        {"orders page with a pending change", "orders", Qt::ApplicationActive, false, false, 1,
         true},
        {"orders page showing the offline copy", "orders", Qt::ApplicationActive, false, true, 0,
         true},
        {"kitchen page in the background", "kitchen", Qt::ApplicationHidden, false, false, 0,
         false},
        {"kitchen page while inactive", "kitchen", Qt::ApplicationInactive, false, false, 0, false},
        {"kitchen page while a change is sent", "kitchen", Qt::ApplicationActive, true, false, 0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto workspace = makeWorkspace(c.page);
        QCoro::waitFor(workspace->initialize());
        ASSERT_EQ(workspace->page()->id, c.page);
        if (c.offline) {
            // The connection is dropped for a single load, just enough to put the page on its
            // saved copy.
            dropRestaurant = true;
            QCoro::waitFor(workspace->load());
            dropRestaurant = false;
            ASSERT_TRUE(workspace->offlineCopy());
        }
        // Set after the loads above, since a load would replay the change and bring the count back
        // to zero.
        recovery.pending["out-main"] = c.pending;
        QCoro::waitFor(workspace->refreshRecoveryCount());
        ASSERT_EQ(workspace->pendingRecovery(), c.pending);
        reportApplicationState(c.state);
        workspace->setBusy(c.busy);

        const int before = workspace->loadNumber();
        workspace->refreshTick();
        // The number rises inside refreshTick() itself, so the reload need not be awaited to be
        // seen.
        EXPECT_EQ(workspace->loadNumber() > before, c.reloads);
        EXPECT_FALSE(workspace->loading()) << "a refresh is silent";
    }
}

TEST_F(WorkspaceTest, RefreshTimerWaitsForAVisibleLoad) {
    auto workspace = makeWorkspace("kitchen");
    QCoro::waitFor(workspace->initialize());
    // With the application active and the kitchen page open, the visible load is the only thing
    // left to hold the refresh back.
    reportApplicationState(Qt::ApplicationActive);
    holdRestaurant = true;
    auto visible = workspace->load();
    ASSERT_TRUE(workspace->loading());
    const int before = workspace->loadNumber();
    workspace->refreshTick();
    EXPECT_EQ(workspace->loadNumber(), before);
    server.release();
    QCoro::waitFor(visible);
    EXPECT_FALSE(workspace->loading());
}

TEST_F(WorkspaceTest, RefreshTimerRunsEveryTwentyFiveSecondsOnceStarted) {
    auto workspace = makeWorkspace("kitchen");
    EXPECT_FALSE(workspace->refreshTimer().isActive());
    workspace->start();
    EXPECT_TRUE(workspace->refreshTimer().isActive());
    EXPECT_EQ(workspace->refreshTimer().intervalAsDuration(), std::chrono::seconds(25));
}
