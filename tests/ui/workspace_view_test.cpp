/*
 * Covers the workspace screen at two levels. Plain functions are checked first with hand-made
 * pages: the width classes, the bottom navigation for each role and the page search. The fixture
 * then builds the whole screen over a scripted server with 23 orders, and its tests resize,
 * search, navigate and open dialogs as a user or a screen reader would. Work in the workspace
 * finishes through the event loop, so the tests wait for a condition before they check a result,
 * and look widgets up again after a change may have rebuilt them.
 */
#include "accessibility_audit.h"
#include "core/records.h"
#include "records/record_details.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/offline_mutation_queue.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/navigation.h"
#include "workspace_view/workspace_view.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// The id serves as the title too, so it is copied into both fields, while the other two strings
// are moved.
NativePage page(std::string id, std::string group = "Service", std::string source = "restaurant") {
    NativePage p;
    p.id = id;
    p.title = id;
    p.group = std::move(group);
    p.source = std::move(source);
    return p;
}

// Packs each destination into one string so a whole row can be compared at once: "Orders:orders*"
// is the label, the id of the page it opens, and a star if it is selected.
std::vector<std::string> labels(const std::vector<WorkspaceDestination>& destinations) {
    std::vector<std::string> out;
    for (const auto& d : destinations)
        out.push_back(d.label.toStdString() + ":" + d.page.id + (d.selected ? "*" : ""));
    return out;
}

// Pins both sides of each boundary: 1100 is the smallest wide width, 841 the smallest medium one,
// and 840 is already narrow.
TEST(WorkspaceLayout, ClassBoundaries) {
    const std::pair<int, LayoutClass> cases[] = {
        {1280, LayoutClass::Wide},  {1100, LayoutClass::Wide},  {1099, LayoutClass::Medium},
        {841, LayoutClass::Medium}, {840, LayoutClass::Narrow}, {400, LayoutClass::Narrow}};
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(layoutClassFor(width), expected) << width;
}

TEST(WorkspaceLayout, BottomNavigationPerRole) {
    const std::vector<NativePage> pages = {page("overview"), page("pos"),    page("orders"),
                                           page("kitchen"),  page("tables"), page("rider")};
    // The orders page is current throughout, so it carries the star wherever a role is offered it.
    const std::optional<NativePage> current = pages[2];
    struct Case {
        const char* role;
        std::vector<std::string> expected;
    };
    // "Home" opens a different page for each role, and that page is not listed a second time. The
    // kitchen role has the kitchen page as its home, so only "Orders" follows. A rider gets the
    // home entry alone, although all six pages are passed in.
    const Case cases[] = {
        {"restaurant_admin", {"Home:overview", "POS:pos", "Orders:orders*"}},
        {"kitchen", {"Home:kitchen", "Orders:orders*"}},
        {"rider", {"Home:rider"}},
        // The cashier's home is the register, so "POS" is not offered twice.
        {"cashier", {"Home:pos", "Orders:orders*", "Kitchen:kitchen"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(bottomDestinations(pages, current, c.role)), c.expected) << c.role;

    // Two task pages share a single "Tasks" entry that opens the first of them. It is selected
    // although the current page is the second, the list.
    const std::vector<NativePage> platform = {
        page("platform/tasks/board", "Tasks & Projects", "platform"),
        page("platform/tasks/list", "Tasks & Projects", "platform"),
        page("platform/leads", "Sales", "platform")};
    EXPECT_EQ(labels(bottomDestinations(platform, platform[1], "superadmin")),
              (std::vector<std::string>{"Tasks:platform/tasks/board*", "Leads:platform/leads"}));
}

TEST(WorkspaceLayout, PageSearchKeepsGroupsInFirstOccurrenceOrder) {
    std::vector<NativePage> pages = {page("orders", "Service"), page("bills", "Accounts"),
                                     page("ledger", "Accounts"), page("account", "Settings"),
                                     page("menu", "Management")};
    pages[3].title = "Account";
    // The search ignores case and also looks at group names: "bills" and "ledger" are found only
    // because their group is "Accounts", while "account" is found by its own title in "Settings".
    const auto groups = groupPages(pages, QStringLiteral("ACC"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Accounts");
    EXPECT_EQ(groups[0].pages.size(), 2u);
    EXPECT_EQ(groups[1].name, "Settings");
    // A search without a match gives no groups at all, not groups without pages.
    EXPECT_EQ(groupPages(pages, QStringLiteral("zzz")).size(), 0u);
}

// A signed-in owner against a server that answers the session and the restaurant workspace.
class WorkspaceScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Json orders = Json::array();
        const char* statuses[] = {"New", "Preparing", "Ready", "Served", "Cancelled"};
        // Order i takes status i % 5, so 4, 9, 14 and 19 are cancelled and 19 of the 23 stay
        // listed. Each third order is part paid, which makes seven, and one of those, order 9, is
        // cancelled.
        for (int i = 1; i <= 23; ++i)
            orders.push_back({{"id", "ord-" + std::to_string(i)},
                              {"customerName", "Guest " + std::to_string(i)},
                              {"status", statuses[i % 5]},
                              {"payment", i % 3 ? "Paid" : "Part paid"},
                              {"total", 120.5 + i},
                              {"createdAt", "2026-12-03T09:00:00.000Z"},
                              {"lines", Json::array({{{"item", "Masala dosa"}, {"qty", 2}}})}});
        Json session = test::signedInSession(
            "restaurant_admin",
            Json::array({{{"id", "o1"}, {"name", "Main Street"}, {"status", "Active"}},
                         {{"id", "o2"}, {"name", "Harbour Front"}, {"status", "Active"}}}));
        // Gives the user one secret at the top level and one inside a nested record, next to a
        // harmless phone number, for the test of the account page.
        session["user"]["passwordHash"] = "hash-1";
        session["user"]["profile"] = {{"password", "secret-2"}, {"phone", "555-0100"}};
        const Json envelope = {{"db",
                                {{"revision", 4},
                                 {"settings", {{"name", "Dosa Corner"}, {"currency", "INR"}}},
                                 {"orders", orders}}},
                               {"users", Json::array()},
                               {"user", session["user"]},
                               {"outlets", session["outlets"]},
                               {"outletId", "o1"}};
        // The answers are copied into the handler, but the flag is read through this object on
        // each request, so a test can cut the restaurant off after a normal start.
        terminal.server.setHandler([this, session, envelope](const test::RecordedRequest& request) {
            if (request.target.startsWith("/api/session"))
                return test::ScriptedResponse::json(200, session);
            // Has to stand before the next check, which matches the same targets and would answer
            // them normally.
            if (request.target.startsWith("/api/restaurant") && restaurantUnreachable)
                return test::ScriptedResponse::dropConnection();
            if (request.target.startsWith("/api/restaurant"))
                return test::ScriptedResponse::json(200, envelope);
            return test::ScriptedResponse::json(200, Json::object());
        });
        api = terminal.openApi();
        // The connection is made before the workspace is created, so the first load goes to the
        // scripted server.
        QCoro::waitFor(api->connectToAppServer());
        sessionRecord = std::make_shared<Json>(session);
        workspace = std::make_unique<NativeWorkspace>(WorkspaceServices{
            *api, sessionRecord, terminal.preferences, terminal.clock,
            [] {
                return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json"));
            },
            &api->mutationQueue(), &api->random(), nullptr, std::string("orders")});
        view = std::make_unique<WorkspaceView>(
            *workspace, [this] { ++signOuts; }, QStringLiteral("http://127.0.0.1"));
        ui::applyTheme(view.get());
        view->resize(1280, 720);
        view->show();
        // Starts only when the view is shown, and the wait below ends once the first load is over,
        // so each test begins on a loaded orders page.
        workspace->start();
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
        ASSERT_TRUE(workspace->page().has_value());
        ASSERT_EQ(workspace->page()->id, "orders");
    }

    // The order matters: the view refers to the workspace and the workspace to the API. Work still
    // running in the API is allowed to finish before it is closed.
    void TearDown() override {
        view.reset();
        workspace.reset();
        QCoro::waitFor(api->settle());
        api->close();
    }

    // Widgets replaced by a render are deleted by the event loop; finish that before looking.
    template <typename T> T* find(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChild<T*>(name);
    }

    void navigateTo(const std::string& id) {
        // An id that no page has leaves the current page in place without a failure, so callers
        // check that the widgets they expect are there.
        for (const NativePage& p : workspace->pages())
            if (p.id == id)
                workspace->navigate(p);
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
    }

    // Records a change of this user for an outlet that was never confirmed: refused with the
    // status, or unanswered without one.
    void recordUnconfirmedChange(const std::string& outletId, const char* command,
                                 std::optional<int> status) {
        const Json body = {{"command", command}, {"data", {{"orderId", "ord-1"}}}};
        // The signature is the key of the record: the same value must be used to create the entry
        // and to mark it as failed.
        const std::string signature =
            workspace->commands()->signature("/api/restaurant", body, outletId, std::nullopt);
        OfflineMutationQueue& queue = api->mutationQueue();
        queue.acquireKey(signature, "/api/restaurant", body, outletId, std::nullopt);
        // A status means the server answered and refused. Without one the outcome is unknown, and
        // the entry stays a candidate for another try.
        queue.markFailed(signature, status);
        // Moves the test clock on, so two changes recorded one after the other do not carry the
        // same time.
        terminal.clock.advance(std::chrono::milliseconds(5));
    }

    // Waits for a dialog of the view to open.
    QDialog* dialogNamed(const QString& name) {
        QDialog* dialog = nullptr;
        // An EXPECT is used because an ASSERT cannot leave a function that returns a value. After
        // a timeout the result is null if the dialog was never found, so callers test the pointer.
        EXPECT_TRUE(eventually([&] {
            dialog = view->findChild<QDialog*>(name);
            return dialog && dialog->isVisible();
        })) << name.toStdString();
        return dialog;
    }

    test::Terminal terminal;
    // While true, requests for the restaurant lose their connection, but the session is still
    // answered.
    bool restaurantUnreachable = false;
    std::unique_ptr<OfflineFirstApi> api;
    std::shared_ptr<Json> sessionRecord;
    std::unique_ptr<NativeWorkspace> workspace;
    std::unique_ptr<WorkspaceView> view;
    int signOuts = 0;
};

TEST_F(WorkspaceScreen, OrdersPageInTheThreeLayouts) {
    struct Case {
        QSize size;
        LayoutClass layout;
        const char* screenshot;
    };
    const Case cases[] = {{{1280, 720}, LayoutClass::Wide, "workspace-orders-1280x720"},
                          {{1000, 700}, LayoutClass::Medium, "workspace-orders-1000x700"},
                          {{400, 800}, LayoutClass::Narrow, "workspace-orders-400x800"}};
    for (const Case& c : cases) {
        // The same view is resized from case to case, so the test also covers moving from one
        // layout to the next, not just starting in it.
        view->resize(c.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->layoutClass(), c.layout);
        const bool narrow = c.layout == LayoutClass::Narrow;
        EXPECT_EQ(find<QWidget>(QStringLiteral("side-panel"))->isVisible(),
                  c.layout == LayoutClass::Wide);
        EXPECT_EQ(find<QWidget>(QStringLiteral("bottom-navigation"))->isVisible(), narrow);
        EXPECT_EQ(find<QWidget>(QStringLiteral("workspace-compact-header"))->isVisible(), narrow);
        // The separate sign-out button belongs to the medium layout alone.
        EXPECT_EQ(find<QWidget>(QStringLiteral("workspace-sign-out"))->isVisible(),
                  c.layout == LayoutClass::Medium);
        EXPECT_EQ(find<QWidget>(QStringLiteral("outlet-chooser"))->isVisible(), !narrow);
        // Cancelled orders are never listed on the orders page.
        EXPECT_EQ(find<QLabel>(QStringLiteral("records-count"))->text(),
                  QStringLiteral("19 records"));
        if (narrow) {
            // The narrow layout shows the records as cards, the other two as a table.
            EXPECT_NE(find<QWidget>(QStringLiteral("record-cards")), nullptr);
            EXPECT_EQ(find<QLabel>(QStringLiteral("workspace-compact-subtitle"))->text(),
                      QStringLiteral("Dosa Corner"));
        } else {
            EXPECT_NE(find<QTableWidget>(QStringLiteral("records-table")), nullptr);
        }
        test::saveScreenshot(view.get(), QString::fromLatin1(c.screenshot));
    }
}

TEST_F(WorkspaceScreen, MoreSheetAndBottomNavigation) {
    view->resize(400, 800);
    QCoreApplication::processEvents();
    auto* orders = find<QToolButton>(QStringLiteral("nav-orders"));
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->property("current").toBool());
    // "More" must not look selected while the current page has an entry of its own in the bar.
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("nav-more"))->property("current").toBool());
    find<QToolButton>(QStringLiteral("nav-more"))->click();
    QWidget* sheet = view->window()->findChild<QWidget*>(QStringLiteral("more-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view->window()->findChild<QWidget*>(QStringLiteral("more-outlet"))->isEnabled());
    test::saveScreenshot(view.get(), QStringLiteral("workspace-more-sheet"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("more-search")),
                     QStringLiteral("zzzz"));
    // The search rebuilds the sheet's contents. The old widgets are still children until their
    // deferred delete is delivered, so without this line the outlet entry could still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("more-outlet")), nullptr);
    sheet->findChild<QToolButton*>(QStringLiteral("more-close"))->click();
    // Closing the sheet destroys it through the event loop, so the test polls until it can no
    // longer be found.
    EXPECT_TRUE(eventually(
        [&] { return !view->window()->findChild<QWidget*>(QStringLiteral("more-sheet")); }));
}

TEST_F(WorkspaceScreen, SidePanelSearchAndBackNavigation) {
    auto* search = find<QLineEdit>(QStringLiteral("page-search"));
    QTest::keyClicks(search, QStringLiteral("acc"));
    EXPECT_EQ(workspace->pageFilter(), QStringLiteral("acc"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("page-orders")), nullptr);
    // The expected pages come from the same function that the layout tests check on its own, so
    // the list need not be repeated here.
    for (const PageGroup& group : groupPages(workspace->pages(), QStringLiteral("acc")))
        for (const NativePage& p : group.pages)
            EXPECT_NE(find<QWidget>(QString::fromStdString("page-" + p.id)), nullptr) << p.id;
    // The filter has to be emptied first, or the buttons of most pages clicked below would not
    // exist.
    search->clear();

    std::vector<std::string> visited = {"orders"};
    // The loop runs over its own list, so the navigation inside it cannot disturb the iteration.
    const std::vector<NativePage> pages = workspace->pages();
    for (const NativePage& p : pages) {
        if (visited.size() == 4)
            break;
        // Takes the first three restaurant pages other than the start page, which makes four
        // visited pages in all.
        if (p.source == "restaurant" && p.id != "orders") {
            find<QToolButton>(QString::fromStdString("page-" + p.id))->click();
            ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
            visited.push_back(p.id);
        }
    }
    ASSERT_EQ(visited.size(), 4u);
    // The last visited page, index 3, is the current one, so going back passes through indexes 2,
    // 1 and 0.
    for (int i = 2; i >= 0; --i) {
        EXPECT_TRUE(view->goBack());
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
        EXPECT_EQ(workspace->page()->id, visited[i]);
    }
    // Back on the start page the history is used up, and the false result tells the caller that
    // nothing happened.
    EXPECT_FALSE(view->goBack());
}

TEST_F(WorkspaceScreen, RowsOpenTheirDetails) {
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("records-search")),
                     QStringLiteral("part paid"));
    ASSERT_TRUE(eventually([&] {
        // Seven orders are part paid (3, 6, 9, 12, 15, 18 and 21), but order 9 is cancelled and
        // not listed, which leaves six.
        return find<QLabel>(QStringLiteral("records-count"))->text() == QStringLiteral("6 records");
    }));
    auto* open = find<QToolButton>(QStringLiteral("record-details-button"));
    ASSERT_NE(open, nullptr);
    open->click();
    auto* dialog = view->findChild<QDialog*>(QStringLiteral("record-details-dialog"));
    ASSERT_NE(dialog, nullptr);
    // Only the start of the title is compared, so the test does not depend on which order is
    // listed first.
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Guest ")));
}

// Two changes of this user for the outlet were recorded and never confirmed: the server refused
// one (422) and the answer to the other never came.
TEST_F(WorkspaceScreen, PendingChangesAreReviewedAndARejectedOneAcknowledged) {
    recordUnconfirmedChange("o1", "orderPay", 422);
    recordUnconfirmedChange("o1", "order.create", std::nullopt);
    // The changes were written straight to the queue, so the workspace has to count again before
    // the review button can appear.
    QCoro::waitFor(workspace->refreshRecoveryCount());
    ASSERT_EQ(workspace->pendingRecovery(), 2);
    auto* review = find<QPushButton>(QStringLiteral("review-changes"));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(review->isVisible());

    review->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(eventually([&] {
        dialog = view->findChild<QDialog*>(QStringLiteral("pending-changes-dialog"));
        return dialog != nullptr;
    }));
    test::saveScreenshot(dialog, QStringLiteral("pending-changes"));
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    // A command in camel case is split into words for display, so "orderPay" reads "order Pay",
    // while one with a dot is shown as it is.
    EXPECT_TRUE(texts.contains(QStringLiteral("order Pay")));
    EXPECT_TRUE(texts.contains(QStringLiteral("order.create")));
    // The state is the last label of an entry. Its middle part is left unchecked, and "1 retries"
    // matches the single markFailed call made for this change.
    const QString failed = dialog->findChild<QWidget*>(QStringLiteral("pending-entry-1"))
                               ->findChildren<QLabel*>()
                               .last()
                               ->text();
    EXPECT_TRUE(failed.startsWith(QStringLiteral("failed · "))) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral(" · 1 retries"))) << failed.toStdString();
    // Only the refused change can be acknowledged. The outcome of the unanswered one is unknown,
    // so it has no review button, and it is what keeps the retry button enabled.
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("pending-review-0")), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("pending-review-1")), nullptr);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("pending-retry"))->isEnabled());

    dialog->findChild<QPushButton*>(QStringLiteral("pending-review-0"))->click();
    auto* confirm = dialog->findChild<QMessageBox*>(QStringLiteral("acknowledge-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Acknowledge rejected change?"));
    // Accepting may close and destroy the dialog, which would leave the plain pointer dangling.
    // The wait accepts either outcome, destroyed or hidden.
    QPointer<QDialog> open(dialog);
    confirm->findChild<QPushButton*>(QStringLiteral("acknowledge-accept"))->click();
    ASSERT_TRUE(eventually([&] { return !open || !open->isVisible(); }));
    // Acknowledging removes just the refused change, and the one whose answer never came is still
    // there to be retried.
    EXPECT_EQ(workspace->pendingRecovery(), 1);
    EXPECT_EQ(workspace->commands()->recoveryEntries(std::string("o1")).front().status,
              mutation_status::failed);
}

TEST_F(WorkspaceScreen, AccountPageHidesTheUsersSecretsAtEveryDepth) {
    navigateTo("account");
    auto* account = find<QWidget>(QStringLiteral("account-page"));
    ASSERT_NE(account, nullptr);
    // Every list and map open, nested ones too.
    for (bool opened = true; opened;) {
        // Opening a group can bring up nested groups that were not there before, so the search is
        // repeated until a pass finds nothing left to open.
        opened = false;
        for (auto* group : account->findChildren<RecordDetailsGroup*>())
            if (!group->expanded()) {
                group->setExpanded(true);
                opened = true;
            }
    }
    QStringList texts;
    for (const QLabel* shown : account->findChildren<QLabel*>())
        texts << shown->text();
    // The phone number lies in the same nested record as the second secret. Without this check the
    // next two could pass merely because the record was never opened.
    EXPECT_TRUE(texts.contains(QStringLiteral("555-0100"))) << "the nested record is open";
    // Compares whole label texts, so it looks for a label that shows exactly the secret.
    EXPECT_FALSE(texts.contains(QStringLiteral("secret-2")));
    EXPECT_FALSE(texts.contains(QStringLiteral("hash-1")));
}

// The outlet cannot be loaded and nothing of it is saved: the saved-copy strip shows, changes
// are refused, but the changes that wait for confirmation can still be reviewed.
TEST_F(WorkspaceScreen, PendingChangesCanBeReviewedWhileTheOfflineCopyIsShown) {
    // The change belongs to the second outlet, the one switched to below, because the count covers
    // the outlet that is open.
    recordUnconfirmedChange("o2", "order.create", std::nullopt);
    // Set only now, after the normal start: the first outlet was loaded, but the second has never
    // been fetched and so has no saved data.
    restaurantUnreachable = true;
    QCoro::waitFor(workspace->switchOutlet("o2"));
    ASSERT_TRUE(workspace->offlineCopy());
    ASSERT_EQ(workspace->pendingRecovery(), 1);
    auto* review = find<QPushButton>(QStringLiteral("review-changes"));
    ASSERT_TRUE(review->isVisible());
    EXPECT_TRUE(review->isEnabled());
    test::saveScreenshot(view.get(), QStringLiteral("workspace-offline-copy-pending"));
    review->click();
    QDialog* dialog = dialogNamed(QStringLiteral("pending-changes-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("pending-entry-0")), nullptr);
    // Reading the list is possible offline, but sending the changes again is not.
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("pending-retry"))->isEnabled());
}

// Walks through the states of the screen that bring up different controls: the three layouts, the
// drawer, the "More" sheet, a filtered list and three dialogs. Each must report an empty list of
// unnamed controls, so a failure prints the names of the offenders.
TEST_F(WorkspaceScreen, ScreenReadersCanNameEveryControl) {
    const QSize sizes[] = {{1280, 720}, {1000, 700}, {400, 800}};
    for (const QSize size : sizes) {
        view->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(test::unnamedControls(view.get()), QStringList()) << size.width();
    }
    // In the medium layout the side panel is hidden, and the menu button opens it as a drawer.
    view->resize(1000, 700);
    QCoreApplication::processEvents();
    find<QToolButton>(QStringLiteral("workspace-menu"))->click();
    ASSERT_TRUE(view->drawerOpen());
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("page-search")), QStringLiteral("ord"));
    EXPECT_EQ(test::unnamedControls(view.get()), QStringList()) << "drawer with a search";
    // The filter is kept in the workspace, not in the drawer, so it is emptied before the other
    // layouts are checked.
    find<QLineEdit>(QStringLiteral("page-search"))->clear();

    view->resize(400, 800);
    QCoreApplication::processEvents();
    view->openMoreSheet();
    EXPECT_EQ(test::unnamedControls(view.get()), QStringList()) << "More sheet";
    view->window()->findChild<QToolButton*>(QStringLiteral("more-close"))->click();

    view->resize(1280, 720);
    QCoreApplication::processEvents();
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("records-search")), QStringLiteral("Guest"));
    EXPECT_EQ(test::unnamedControls(view.get()), QStringList()) << "records with a search";
    find<QToolButton>(QStringLiteral("record-details-button"))->click();
    QDialog* details = dialogNamed(QStringLiteral("record-details-dialog"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(test::unnamedControls(details), QStringList());
    details->close();

    // A refused change is needed here, because an unanswered one has no review button and could
    // not lead to the confirmation.
    recordUnconfirmedChange("o1", "orderPay", 422);
    QCoro::waitFor(workspace->refreshRecoveryCount());
    find<QPushButton>(QStringLiteral("review-changes"))->click();
    QDialog* pending = dialogNamed(QStringLiteral("pending-changes-dialog"));
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(test::unnamedControls(pending), QStringList());
    pending->findChild<QPushButton*>(QStringLiteral("pending-review-0"))->click();
    auto* confirm = pending->findChild<QMessageBox*>(QStringLiteral("acknowledge-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(test::unnamedControls(confirm), QStringList());
    // Leaves the confirmation without acknowledging anything.
    confirm->reject();
}

// Screen readers open a page with the entry's default action, in the side panel and in the
// bottom navigation; the entry of the current page says so.
TEST_F(WorkspaceScreen, NavigationEntriesOpenTheirPageByTheirDefaultAccessibleAction) {
    // The same steps run on both kinds of navigation: a side panel entry in the wide layout and a
    // bottom entry in the narrow one.
    const struct {
        QSize size;
        const char* entry;
        const char* page;
    } cases[] = {{{1280, 720}, "page-menu", "menu"}, {{400, 800}, "nav-pos", "pos"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        view->resize(c.size);
        QCoreApplication::processEvents();
        auto* entry = find<QToolButton>(QString::fromLatin1(c.entry));
        ASSERT_NE(entry, nullptr);
        QAccessibleActionInterface* actions =
            QAccessible::queryAccessibleInterface(entry)->actionInterface();
        ASSERT_NE(actions, nullptr);
        ASSERT_FALSE(actions->actionNames().isEmpty());
        // Assistive tools take the first action as the default, so pressing has to come first in
        // the list.
        EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::pressAction());
        // The action goes through the accessibility interface and not through a mouse click, which
        // is the path a screen reader uses.
        actions->doAction(actions->actionNames().first());
        // The page is awaited before the loading flag, which could still be false from the
        // previous page if the navigation had not begun.
        ASSERT_TRUE(eventually([&] { return workspace->page()->id == c.page; }));
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
        // The entry is looked up again by name, because the navigation may have been rebuilt and
        // the earlier pointer may no longer be valid.
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(find<QToolButton>(QString::fromLatin1(c.entry)))
                ->text(QAccessible::Description),
            QStringLiteral("Current page"));
    }
}

} // namespace
} // namespace brovana
