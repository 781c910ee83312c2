/*
 * Runs the public tools and the screens opened from them (kitchen display, queue board, customer
 * display and a guest's table menu) against a sandbox server. The fixture starts that server and
 * signs the owner in at one terminal, whose API the screens share. Forms opened by the tools are
 * answered from a script, so an answer has to be queued before the call that asks for it; the
 * dialogs of the register and the workspace are real and get clicked. What a screen shows is then
 * compared with the outlet's data, read through the API.
 */
#include "api/commands.h"
#include "core/records.h"
#include "pos/customer_menu_view.h"
#include "pos/live_display.h"
#include "pos/live_display_view.h"
#include "pos/native_customer_menu.h"
#include "pos/native_register.h"
#include "pos/service_board.h"
#include "public/public_tools_view.h"
#include "sandbox_process.h"
#include "screenshots.h"
#include "support/fake_platform.h"
#include "support/form_filling.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "test_computer.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/workspace_view.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";
constexpr const char* restaurantPath = "/api/restaurant";

// Keeps handling events while it waits, so timers, replies and repaints go on, and answers false
// after 15 seconds. The condition runs many times, so it must bear being repeated.
bool eventually(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 15000);
}

// The public tools on a themed window, their forms typed from `forms`.
struct ToolsScreen {
    // Shows the view at once, with forms.opener() standing in for the dialogs the tools would
    // open.
    ToolsScreen(OfflineFirstApi& api, SecureStorage& storage, const Clock& clock, int tab)
        : tools(api, storage, tab)
        , view(tools, {api, clock, forms.opener()}) {
        ui::applyTheme(&view);
        view.resize(1280, 860);
        view.show();
    }

    // The order of these members counts twice. The view is built from the two before it, and the
    // tests unpack the struct as [forms, tools, view], so an added member breaks that line and a
    // swapped one changes what its names mean.
    ScriptedForms forms;
    NativePublicTools tools;
    PublicToolsView view;
};

// The sandbox and one terminal that talks to it.
class ServiceScreens : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.start(true));
        api = computer.openTerminal(sandbox.origin().toStdString());
        // The sign-in answer is kept because placeOrder needs the user's id from it and the
        // kitchen test uses it as the workspace's session.
        owner = signInSettled(*api, "owner@sandbox.test", "owner-pass-1");
    }

    // Places an order for two plates of the first dish at the register of Main Street, as the
    // owner; answers its id.
    std::string placeOrder(const std::string& note) {
        // One read supplies both the dish and the revision that order.create sends along, so the
        // two belong to the same state of the outlet.
        const Json workspace = valueOf(api->request(restaurantPath, outletRequest(outletId)));
        const Json dish = records(atPath(workspace, "db.menu")).at(0);
        const Json draft = {{"items", Json::array({{{"productId", dish["id"]}, {"qty", 2}}})},
                            {"type", "Takeaway"},
                            {"notes", note}};
        // The price is asked for first because order.create must name the total it expects. A
        // quote changes nothing, so it carries no revision.
        const Json quote = valueOf(api->request(
            restaurantPath,
            outletRequest(outletId, commandBody("quote", std::nullopt, {{"draft", draft}}))));
        NativeCommands sender(*api, label(atPath(owner, "user.id")));
        // The order goes to the kitchen with no payments and no printing, so it turns up as a
        // ticket on the kitchen display.
        const Json answer =
            valueOf(sender.send(restaurantPath,
                                commandBody("order.create", Json(atPath(workspace, "db.revision")),
                                            {{"draft", draft},
                                             {"expectedTotal", atPath(quote, "quote.total")},
                                             {"payments", Json::array()},
                                             {"sendKitchen", true},
                                             {"print", false}}),
                                outletId));
        return label(atPath(answer, "result.orderId"));
    }

    // Reads the workspace again on each call, so the answer is never older than the call. An
    // unknown id gives an empty object rather than a failure; the caller notices it by the field
    // it checks.
    Json serverOrder(const std::string& id) {
        const Json workspace = valueOf(api->request(restaurantPath, outletRequest(outletId)));
        for (const Json& order : records(atPath(workspace, "db.orders")))
            if (label(order["id"]) == id)
                return order;
        return Json::object();
    }

    // Destroyed from the bottom up: the API goes before the computer whose services it was opened
    // with, and the server is stopped before its data folder is removed.
    QTemporaryDir sandboxData;
    SandboxProcess sandbox{sandboxData.path()};
    TestComputer computer;
    std::unique_ptr<OfflineFirstApi> api;
    Json owner;
};

// Null when nothing is open and also when the open screen is of another kind, so the tests use it
// to show that no display was opened.
LiveDisplayView* openedDisplay(PublicToolsView& view) {
    return qobject_cast<LiveDisplayView*>(view.openedScreen());
}

// Every ticket's button has the same object name, so the order id in its property tells them
// apart. Null while the order has no such button.
QPushButton* advanceButton(QWidget* display, const std::string& orderId) {
    for (auto* button : display->findChildren<QPushButton*>(QStringLiteral("advance-ticket")))
        if (button->property("orderId").toString().toStdString() == orderId)
            return button;
    return nullptr;
}

// The first visible widget of this name in any window, once one shows.
template <typename T = QWidget> T* shown(const QString& name) {
    T* found = nullptr;
    eventually([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            for (T* widget : window->findChildren<T*>(name))
                if (widget->isVisible())
                    found = widget;
        }
        return found != nullptr;
    });
    return found;
}

// The card of this record on the board, and the column it stands in.
std::pair<QWidget*, QString> boardCard(QWidget& view, const std::string& id) {
    // Cards waiting for their deletion are removed first; otherwise a card that has just moved
    // could still be found in its old column.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* card : view.findChildren<QWidget*>(QStringLiteral("board-card")))
        if (card->isVisible() && card->property("recordId").toString().toStdString() == id)
            for (QWidget* up = card->parentWidget(); up; up = up->parentWidget())
                if (up->objectName() == QStringLiteral("board-column"))
                    return {card, up->property("status").toString()};
    return {nullptr, {}};
}

// Pair the kitchen with KITCHEN1, see an order placed at the register on the kitchen display
// within one refresh, advance it there and find its new status on the server.
TEST_F(ServiceScreens, APairedKitchenShowsANewOrderAndAdvancesIt) {
    ToolsScreen screen(*api, computer.secureStorage, computer.clock,
                       NativePublicTools::Restaurants);
    auto& [forms, tools, view] = screen;
    run(tools.load());
    ASSERT_GE(tools.restaurants().size(), 2u) << tools.message().toStdString();
    saveScreenshot(&view, QStringLiteral("public-tools-restaurants"));

    run(tools.chooseTab(NativePublicTools::KitchenDevice));
    // A wrong code comes first. It must leave exactly one error and open no display, so that the
    // pairing further down is known to come from the right code.
    forms.answers.push_back(Json{{"code", "WRONG123"}});
    run(tools.pair());
    EXPECT_EQ(forms.errors, std::vector<QString>{"This pairing code is not valid."});
    EXPECT_EQ(openedDisplay(view), nullptr);
    saveScreenshot(&view, QStringLiteral("public-tools-kitchen"));

    // Typed in lower case, the code pairs all the same.
    forms.answers.push_back(Json{{"code", "kitchen1"}});
    run(tools.pair());
    ASSERT_TRUE(computer.secureStorage.entries.contains(kitchenTokenKey));
    LiveDisplayView* display = openedDisplay(view);
    ASSERT_NE(display, nullptr);
    // The first refresh must be over before the order is placed, so that the order can reach the
    // display only through a later one.
    ASSERT_TRUE(eventually([&] { return display->display().lastRefreshed().has_value(); }));

    const std::string orderId = placeOrder("Extra spicy, no onions");
    ASSERT_FALSE(orderId.empty());
    // Asked for directly, so the test does not depend on when the display would refresh by itself.
    run(display->display().refresh());
    QPushButton* advance = nullptr;
    // The assignment inside the condition keeps the button that ended the wait, so it need not be
    // searched for again.
    ASSERT_TRUE(eventually([&] { return (advance = advanceButton(display, orderId)) != nullptr; }));
    saveScreenshot(&view, QStringLiteral("live-display-kitchen"));

    advance->click();
    ASSERT_TRUE(eventually([&] {
        for (const Json& ticket : display->display().tickets())
            if (label(ticket["id"]) == orderId)
                return label(ticket["status"]) == "Preparing";
        return false;
    }));
    EXPECT_EQ(display->display().error(), "");
    // The display's own tickets could have changed locally only, so the new status is looked up in
    // the outlet's data as well.
    EXPECT_EQ(label(serverOrder(orderId)["status"]), "Preparing");

    // The workspace's kitchen board shows the order under "Preparing"; marking it ready there
    // moves it to "Ready".
    auto session = std::make_shared<Json>(owner);
    NativeWorkspace workspace(WorkspaceServices{
        *api, session, computer.preferences, computer.clock,
        [] { return readWorkspaceConfiguration(QStringLiteral(":/assets/workspace_config.json")); },
        &api->mutationQueue(), &api->random(), nullptr, std::string("kitchen")});
    WorkspaceView workspaceView(
        workspace, [] {}, sandbox.origin());
    ui::applyTheme(&workspaceView);
    workspaceView.resize(1280, 800);
    workspaceView.show();
    workspace.start();
    ASSERT_TRUE(eventually([&] { return !workspace.loading() && workspace.page(); }));
    ASSERT_EQ(workspace.page()->id, "kitchen");
    ASSERT_TRUE(eventually([&] { return boardCard(workspaceView, orderId).first != nullptr; }));
    // The order was advanced on the paired display, not here, so this column shows that the board
    // reads the same state from the server.
    EXPECT_EQ(boardCard(workspaceView, orderId).second, "Preparing");
    saveScreenshot(&workspaceView, QStringLiteral("workspace-kitchen-board"));

    // The card is looked up anew rather than kept from the wait above, since the board may replace
    // its cards when its data changes.
    auto* markReady = boardCard(workspaceView, orderId)
                          .first->findChild<QPushButton*>(QStringLiteral("row-action-mark-ready"));
    ASSERT_NE(markReady, nullptr);
    markReady->click();
    // The workspace was given no scripted forms, so a real dialog asks for confirmation and has to
    // be found among the open windows.
    auto* confirm = shown<QPushButton>(QStringLiteral("record-form-submit"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    ASSERT_TRUE(eventually([&] { return boardCard(workspaceView, orderId).second == "Ready"; }));
    EXPECT_EQ(label(serverOrder(orderId)["status"]), "Ready");
    saveScreenshot(&workspaceView, QStringLiteral("workspace-kitchen-board-ready"));

    // The table floor of the same outlet.
    for (const NativePage& page : workspace.pages())
        if (page.id == "tables")
            workspace.navigate(page);
    ASSERT_TRUE(eventually([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !workspace.loading() &&
               !workspaceView.findChildren<QWidget*>(QStringLiteral("board-table")).isEmpty();
    }));
    saveScreenshot(&workspaceView, QStringLiteral("workspace-table-floor"));
    run(api->settle());

    // Back on the tools: forget the pairing; the kitchen can no longer be opened.
    display->findChild<QToolButton*>(QStringLiteral("screen-back"))->click();
    EXPECT_EQ(openedDisplay(view), nullptr);
    // Opening the kitchen without a pairing is refused at once with a message, before any request
    // that would have to be waited for.
    tools.forgetPairing();
    tools.openPairedKitchen();
    EXPECT_EQ(tools.message(), "Pair this device first.");
    EXPECT_EQ(openedDisplay(view), nullptr);
}

// The guest queue board and the customer display "display-main", opened from the queue tab.
TEST_F(ServiceScreens, TheQueueBoardAndTheCustomerDisplayShowTheirPayloads) {
    // One guest joins the waitlist online, so the queue has a token up next.
    NativeCommands guest(*api);
    valueOf(
        guest.send("/api/public/sandbox-bistro-main",
                   commandBody("guest.waitlist", std::nullopt,
                               {{"name", "Asha"}, {"phone", "+91 98450 00000"}, {"party", 3}})));

    ToolsScreen screen(*api, computer.secureStorage, computer.clock,
                       NativePublicTools::QueueAndCounter);
    auto& [forms, tools, view] = screen;
    run(tools.load());
    saveScreenshot(&view, QStringLiteral("public-tools-queue"));

    forms.answers.push_back(Json{{"slug", "sandbox-bistro-main"}});
    run(tools.openQueueBoard());
    LiveDisplayView* board = openedDisplay(view);
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(eventually([&] { return board->display().lastRefreshed().has_value(); }));
    EXPECT_EQ(board->display().mode(), DisplayMode::QueueBoard);
    EXPECT_FALSE(board->display().queueTokens("Waiting").empty());
    // Lets the view lay out and paint what it has just received, so the screenshot does not catch
    // it half drawn.
    QTest::qWait(100);
    saveScreenshot(&view, QStringLiteral("live-display-queue"));
    // Closes the board before the next display opens, so the display found below can only be the
    // new one.
    board->findChild<QToolButton*>(QStringLiteral("screen-back"))->click();

    forms.answers.push_back(Json{{"token", "display-main"}});
    run(tools.openCustomerDisplay());
    LiveDisplayView* counter = openedDisplay(view);
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(eventually([&] { return counter->display().lastRefreshed().has_value(); }));
    EXPECT_EQ(counter->display().mode(), DisplayMode::CustomerDisplay);
    EXPECT_EQ(counter->display().restaurantName(), "Sandbox Bistro");
    // The order at the counter shows as the guest reads it, with the full payload folded below.
    QTest::qWait(100);
    auto* heading = counter->findChild<QLabel*>(QStringLiteral("display-customer-heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->text().startsWith(QStringLiteral("Order ord-main-")))
        << heading->text().toStdString();
    // isVisibleTo asks whether the heading is hidden within the display, whatever the state of the
    // window around it.
    EXPECT_TRUE(heading->isVisibleTo(counter));
    saveScreenshot(&view, QStringLiteral("live-display-customer"));

    // The server goes away: the last payload stays under a clear message.
    sandbox.stop();
    // The refresh still runs to its end with the server gone: the failure is reported through
    // error() and not to the caller.
    run(counter->display().refresh());
    EXPECT_FALSE(counter->display().error().empty());
    EXPECT_EQ(counter->display().restaurantName(), "Sandbox Bistro");
    QTest::qWait(100);
    saveScreenshot(&view, QStringLiteral("live-display-customer-offline"));
}

// A guest at table 1 opens the table menu from the queue tab, orders a dish through the register
// in guest mode, sees the receipt, calls the waiter, and the order is in the workspace.
TEST_F(ServiceScreens, AGuestOrdersAtATableAndTheOrderIsInTheWorkspace) {
    ToolsScreen screen(*api, computer.secureStorage, computer.clock,
                       NativePublicTools::QueueAndCounter);
    auto& [forms, tools, view] = screen;
    forms.answers.push_back(Json{{"slug", "sandbox-bistro-main"}, {"token", "table-main-T1"}});
    run(tools.openTableMenu());
    auto* menuView = qobject_cast<CustomerMenuView*>(view.openedScreen());
    ASSERT_NE(menuView, nullptr);
    NativeCustomerMenu& menu = menuView->controller();
    // The menu has no register until its data has arrived, so pos() may be dereferenced only after
    // this wait.
    ASSERT_TRUE(eventually([&] { return menu.pos() != nullptr && !menu.loading(); }));
    // The guest has entered neither of these: the order type and the table come from the table's
    // token.
    EXPECT_EQ(menu.pos()->details()["type"], "Dine-in");
    EXPECT_EQ(menu.pos()->details()["table"], "T1");
    QTest::qWait(100);
    saveScreenshot(&view, QStringLiteral("guest-menu"));

    NativeRegister& pos = *menu.pos();
    // Looks for the first dish that can be added without questions: no variants, add-ons or combo
    // groups, a fixed price, and available. A missing field counts as its harmless default, so a
    // dish without "available" qualifies. The index is the position in pos.menu(), which add()
    // expects, and -1 means that none was found.
    int plain = -1;
    for (int i = 0; i < static_cast<int>(pos.menu().size()) && plain < 0; ++i) {
        const Json& dish = pos.menu()[static_cast<std::size_t>(i)];
        if (dish.value("variants", Json::array()).empty() &&
            dish.value("addonGroups", Json::array()).empty() &&
            dish.value("groups", Json::array()).empty() &&
            dish.value("variablePricing", false) != true && dish.value("available", true) != false)
            plain = i;
    }
    ASSERT_GE(plain, 0);
    run(pos.add(plain));
    run(pos.add(plain));
    run(pos.review());
    ASSERT_TRUE(pos.quote().has_value()) << pos.error();
    // place() does not finish until its confirmation is answered, so waiting for it here would
    // block before the button could be clicked. It is left running while the test finds the dialog
    // and confirms it.
    QCoro::connect(pos.place(false), &pos, [] {});
    auto* place = shown<QPushButton>(QStringLiteral("pos-confirm-place"));
    ASSERT_NE(place, nullptr);
    QTest::qWait(50);
    saveScreenshot(place->window(), QStringLiteral("guest-menu-confirm"));
    place->click();
    // The lines are emptied once the order is placed; if they are not, the failure prints the
    // register's error.
    ASSERT_TRUE(eventually([&] { return pos.lines().empty() && !pos.busy(); })) << pos.error();
    ASSERT_TRUE(menu.receiptToken().has_value());
    // The token alone is not enough: the menu loads again with it, and only then does its payload
    // hold the receipt.
    ASSERT_TRUE(eventually([&] { return menu.payload()->contains("receipt") && !menu.loading(); }));
    const std::string orderId = label(atPath(*menu.payload(), "receipt.orderId"));
    ASSERT_FALSE(orderId.empty());
    QTest::qWait(100);
    saveScreenshot(&view, QStringLiteral("guest-menu-receipt"));

    // The receipt's summary names the order; its details fold away on a narrow window, where
    // they would leave the dishes no room, and the guest's own choice then holds at any width.
    auto* summary = menuView->findChild<QLabel*>(QStringLiteral("guest-receipt-summary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->text().startsWith(QString::fromStdString(orderId)));
    auto* toggle = menuView->findChild<QPushButton*>(QStringLiteral("guest-receipt-toggle"));
    ASSERT_NE(toggle, nullptr);
    // Handles the events of the resize before looking, because the details fold or unfold in
    // response to the new width.
    const auto detailsShownAt = [&](int width) {
        view.window()->resize(width, 800);
        QCoreApplication::processEvents();
        return menuView->findChild<QWidget*>(QStringLiteral("guest-receipt-scroll"))
            ->isVisibleTo(menuView);
    };
    EXPECT_TRUE(detailsShownAt(1280));
    EXPECT_FALSE(detailsShownAt(400));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Show details of your order"));
    saveScreenshot(&view, QStringLiteral("guest-menu-receipt-narrow"));
    // Opened by hand, the details stay open at 400, where they folded by themselves before. Closed
    // by hand, they stay closed at 1280, where they were open at first.
    toggle->click();
    EXPECT_TRUE(detailsShownAt(400));
    EXPECT_EQ(toggle->text(), QStringLiteral("Hide details"));
    toggle->click();
    EXPECT_FALSE(detailsShownAt(1280));

    // Call the waiter: a request for table 1 reaches the restaurant.
    forms.answers.push_back(Json{{"name", "Table one"}});
    // The waiter call is the menu's first action, so this depends on the order of the list. The
    // form it opens takes the name queued above.
    run(menu.runAction(menu.actions().at(0)));
    EXPECT_TRUE(forms.errors.empty());

    const Json order = serverOrder(orderId);
    EXPECT_EQ(label(order["table"]), "T1");
    EXPECT_EQ(label(order["status"]), "New");
    const Json workspace = valueOf(api->request(restaurantPath, outletRequest(outletId)));
    // Table and name must match in the same request, so another request already stored for this
    // table does not count.
    bool called = false;
    for (const Json& request : records(atPath(workspace, "db.waiterRequests")))
        called =
            called || (label(request["tableId"]) == "T1" && label(request["name"]) == "Table one");
    EXPECT_TRUE(called);

    // "Orders & bill" shows the table's open orders.
    run(menu.ordersAndBill());
    auto* bill = shown(QStringLiteral("guest-orders-and-bill"));
    ASSERT_NE(bill, nullptr);
    QTest::qWait(50);
    saveScreenshot(bill, QStringLiteral("guest-orders-and-bill"));
    // Closed by hand because shown() searches every open window, and one left behind could be
    // found by a later test.
    bill->close();
}

} // namespace
} // namespace brovana::test
