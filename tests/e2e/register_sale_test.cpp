/*
 * Drives the register window end to end against a sandbox server process, typing and clicking on
 * widgets found by their object names. The fixture starts the server first, opens the terminal's
 * API on its origin, and hands that API to the window; each test then signs in before it touches
 * the register. Helpers wait for each dialog or result, as the work behind a click finishes later
 * in the event loop. Results are checked on the register itself and again in the orders the server
 * holds, and one test kills and restarts the server in between.
 */
#include "core/money.h"
#include "core/records.h"
#include "model/native_page.h"
#include "offline/local_database.h"
#include "platform/clock.h"
#include "platform/file_secure_storage.h"
#include "platform/secure_random.h"
#include "platform/settings_preference_store.h"
#include "platform/user_folders.h"
#include "pos/menu_grid.h"
#include "pos/native_register.h"
#include "pos/register_view.h"
#include "records/records_view.h"
#include "register_driver.h"
#include "sandbox_process.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "shell/tovik_home.h"
#include "sync/offline_first_api.h"
#include "sync/outlet_request.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

constexpr const char* outletId = "out-main";

// The platform services of one terminal, all real, with their files in a temporary folder.
struct RealTerminal {
    // The initialisers call dir.filePath, which works only because dir is declared, and so
    // constructed, before the members that use it.
    RealTerminal()
        : folders(dir.filePath("documents"), dir.filePath("support"))
        , preferences(dir.filePath("config/Brovana.conf"))
        , secureStorage(dir.filePath("support/secure-storage.json")) {
        // QTemporaryDir creates just its own root, so the support folder is made here, before
        // openApi puts the services to use.
        QDir().mkpath(dir.filePath("support"));
    }

    // Runs the event loop until the opening coroutine is done, so the caller gets a finished API.
    // The server's address must already be known, so the sandbox has to be listening first.
    std::unique_ptr<OfflineFirstApi> openApi(const QString& server) {
        return QCoro::waitFor(OfflineFirstApi::open(OfflineServices{
            .preferences = preferences,
            .secureStorage = secureStorage,
            .folders = folders,
            .clock = clock,
            .random = random,
            .defaultServer = server.toStdString(),
        }));
    }

    // Declared first so that it is destroyed last: the folder is removed only after the services
    // with files in it are gone.
    QTemporaryDir dir;
    StandardUserFolders folders;
    SettingsPreferenceStore preferences;
    FileSecureStorage secureStorage;
    SystemClock clock;
    OpenSslRandom random;
};

// Answers an array rather than the first match, so that a test can tell a missing order (size 0)
// from a duplicated one (size 2). It takes any JSON with an "orders" list: the server's data, the
// local copy or a page's data.
Json ordersWithId(const Json& db, const std::string& id) {
    Json found = Json::array();
    for (const Json& order : records(atPath(db, "orders")))
        if (label(atPath(order, "id")) == id)
            found.push_back(order);
    return found;
}

class RegisterSale : public ::testing::Test {
protected:
    void SetUp() override {
        // The origin is set only by a successful start, so this must come before openApi. The
        // reset gives every test fresh demo data.
        ASSERT_TRUE(sandbox.start(true));
        home = std::make_unique<TovikHome>(terminal.openApi(sandbox.origin()), terminal.preferences,
                                           terminal.clock);
        ui::applyTheme(home.get());
        home->resize(1280, 800);
        home->show();
        // The tests send real mouse and key events and check isVisible, and both need the window
        // to be on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(home.get()));
    }

    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so there may be no window
        // yet. The API is settled while the window still exists, since it is reached through the
        // window.
        if (home)
            QCoro::waitFor(home->api().settle());
        home.reset();
    }

    template <typename T> T* find(const char* name) const {
        // A widget closed with deleteLater stays a child until its deletion event is handled.
        // Without this flush the search could answer an old widget of the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return home->findChild<T*>(QString::fromLatin1(name));
    }
    // A failed ASSERT leaves only this helper, and the test goes on with the failure recorded. The
    // check for an enabled button matters because a disabled one would swallow the click silently.
    void click(const char* name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Null while another page is shown. pos() dereferences it unchecked, so call that only while
    // the register is open. Both look the view up anew each time instead of keeping a pointer
    // across page changes.
    RegisterView* registerView() const { return find<RegisterView>("pos-register"); }
    NativeRegister& pos() const { return registerView()->controller(); }

    void signIn() {
        ASSERT_TRUE(eventually([&] { return find<QWidget>("login-email")->isEnabled(); }));
        QTest::keyClicks(find<QLineEdit>("login-email"), QStringLiteral("cashier@sandbox.test"));
        QTest::keyClicks(find<QLineEdit>("login-password"), QStringLiteral("cashier-pass-1"));
        click("login-submit");
        // Signing in builds the workspace, loads its data and then shows a page, so each stage is
        // checked in turn: workspace() and page() can still be null while this polls.
        ASSERT_TRUE(eventually([&] {
            NativeWorkspace* workspace = home->workspace();
            return workspace && !workspace->loading() && workspace->page() &&
                   workspace->page()->id == "pos" && registerView() != nullptr;
        }));
        QCoro::waitFor(home->api().settle());
    }

    void clickDish(const char* id) {
        ASSERT_TRUE(test::clickDish(registerView(), QString::fromLatin1(id))) << id;
    }

    // In the open form: picks a drop-down's choice, toggles chips, submits.
    static void choose(const char* key, const char* id) {
        auto* box = openRecordForm()->findChild<QComboBox*>(QString::fromLatin1(key));
        ASSERT_NE(box, nullptr) << key;
        // findData answers -1 for an unknown id, which the assertion turns into a failure naming
        // that id.
        const int index = box->findData(QString::fromLatin1(id));
        ASSERT_GE(index, 0) << id;
        box->setCurrentIndex(index);
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user.
        // It is emitted by hand so that code listening for the user's choice runs too.
        emit box->activated(index);
    }
    static void toggle(const char* chip) {
        auto* button = openRecordForm()->findChild<QAbstractButton*>(QString::fromLatin1(chip));
        ASSERT_NE(button, nullptr) << chip;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void submit() {
        QTest::mouseClick(
            openRecordForm()->findChild<QPushButton*>(QStringLiteral("record-form-submit")),
            Qt::LeftButton);
        // The form has to close for the test to go on, so one that stays open, for example over a
        // missing choice, fails here after the wait.
        ASSERT_TRUE(eventually([] { return openRecordForm() == nullptr; }));
    }
    void confirmOrder() {
        ASSERT_TRUE(eventually([] { return openConfirmation() != nullptr; }));
        QTest::mouseClick(
            openConfirmation()->findChild<QPushButton*>(QStringLiteral("pos-confirm-place")),
            Qt::LeftButton);
        // An error ends the wait as well, so a refused order fails at once with its message in the
        // next check instead of running into the time limit. review() waits for its quote in the
        // same way.
        ASSERT_TRUE(
            eventually([&] { return pos().lastPlaced().has_value() || !pos().error().empty(); }));
        ASSERT_EQ(pos().error(), "");
    }
    // Review total: the details form opens first (no order type yet) and is taken as it is.
    void review() {
        click("pos-review");
        ASSERT_TRUE(eventually([] { return openRecordForm() != nullptr; }));
        submit();
        ASSERT_TRUE(
            eventually([&] { return pos().quote().has_value() || !pos().error().empty(); }));
        ASSERT_EQ(pos().error(), "");
    }
    // Goes through remoteRequest rather than the local database, so the checks compare with what
    // the server holds.
    Json serverWorkspace() {
        return QCoro::waitFor(
            home->api().remoteRequest("/api/restaurant", outletRequest(outletId)));
    }
    // The path spells out out-main, so it has to change together with outletId. The demo data may
    // hold orders already, so callers compare with a count taken earlier, not with a fixed number.
    int serverOrderCount() {
        const Json state = QCoro::waitFor(home->api().remoteRequest("/__sandbox/state", {}));
        return static_cast<int>(number(atPath(state, "outlets.out-main.orders")));
    }

    // The order of these members matters: the sandbox needs the folder's path when it is built,
    // and destruction runs backwards, so the window goes first and the server is stopped before
    // its data folder is removed.
    QTemporaryDir sandboxData;
    SandboxProcess sandbox{sandboxData.path()};
    RealTerminal terminal;
    std::unique_ptr<TovikHome> home;
};

// A cashier sells a butter chicken (variant and add-on), a thali (combo choices) and a samosa,
// pays by card and finds the order on the server; then, with the server gone, sells a samosa on
// the local estimate under the local number, and after the server is back sees it synced under
// the server's number.
TEST_F(RegisterSale, CardSaleThenOfflineSaleSyncedAfterRestart) {
    signIn();
    const int ordersBefore = serverOrderCount();

    auto* search = find<QLineEdit>("pos-search");
    QTest::keyClicks(search, QStringLiteral("butter chicken"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(eventually([] { return openRecordForm() != nullptr; }));
    choose("variantId", "full");
    toggle("addon_extras:extra-butter");
    submit();
    search->clear();
    clickDish("combo-thali");
    ASSERT_TRUE(eventually([] { return openRecordForm() != nullptr; }));
    toggle("combo_main:dish-paneer-butter");
    toggle("combo_bread:dish-garlic-naan");
    submit();
    // The samosa has no choices to make, so it becomes the third line without a form in between.
    clickDish("dish-samosa");
    ASSERT_EQ(pos().lines().size(), 3u);
    review();
    EXPECT_FALSE(find<QWidget>("pos-quote-estimate")->isVisible());
    // Kept as the reference: the printed bill, the server's order and the card payment must all
    // show this same amount.
    const double total = number((*pos().quote())["total"]);
    saveScreenshot(home.get(), QStringLiteral("e2e-register-review"));

    // Collecting takes two steps: a form for the payment method, then the confirmation that places
    // the order.
    click("pos-collect");
    ASSERT_TRUE(eventually([] { return openRecordForm() != nullptr; }));
    choose("method", "card");
    submit();
    confirmOrder();
    const std::string orderId = *pos().lastPlaced();
    EXPECT_TRUE(orderId.starts_with("ord-main-")) << orderId;
    EXPECT_EQ(find<QLabel>("pos-order-placed")->text().toStdString(),
              "Order " + orderId + " placed.");
    EXPECT_FALSE(find<QPushButton>("pos-split-bill")->isVisible())
        << "a paid order has no bill to split";
    // "Print bill": with no printer set up, the bill goes to the print folder with the order's
    // total.
    click("pos-print-bill");
    LocalDatabase& database = home->api().database();
    // Printing finishes some time after the click, so the job is polled until it has a printing
    // time. Its key is "BILL:" followed by the order's id.
    ASSERT_TRUE(eventually([&] {
        const auto job = QCoro::waitFor(database.printJob("BILL:" + orderId));
        return job && job->printedAt;
    }));
    const auto bill = QCoro::waitFor(database.printJob("BILL:" + orderId));
    EXPECT_NE(bill->body.find("TOTAL"), std::string::npos) << bill->body;
    EXPECT_NE(bill->body.find(formatMoney("INR", total)), std::string::npos) << bill->body;

    // Exactly one more, so the sale was neither lost nor sent twice.
    EXPECT_EQ(serverOrderCount(), ordersBefore + 1);
    const Json online = serverWorkspace();
    const Json order = ordersWithId(online["db"], orderId);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0]["payment"], "Paid");
    EXPECT_DOUBLE_EQ(number(order[0]["total"]), total);
    const Json items = records(order[0]["items"]);
    // The items stand in the order they were added: 0 is the butter chicken, 1 the thali and 2 the
    // samosa.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["name"], "Butter Chicken (Full)");
    EXPECT_EQ(atPath(items[0], "variant.id"), "full");
    ASSERT_EQ(records(items[0]["addons"]).size(), 1u);
    EXPECT_EQ(items[0]["addons"][0]["id"], "extra-butter");
    EXPECT_EQ(items[1]["comboId"], "combo-thali");
    // The thali's paneer butter masala (40) and garlic naan (10) cost extra.
    EXPECT_DOUBLE_EQ(number(items[1]["price"]), 370);
    EXPECT_EQ(items[2]["productId"], "dish-samosa");
    // Order, method and amount must match in one and the same payment; three payments that each
    // match in part do not count.
    bool paidByCard = false;
    for (const Json& payment : records(online["db"]["payments"]))
        paidByCard = paidByCard || (payment["orderId"] == orderId && payment["method"] == "card" &&
                                    number(payment["amount"]) == total);
    EXPECT_TRUE(paidByCard);

    // The server goes away: the sale goes on with the local estimate and the local number.
    sandbox.stop();
    clickDish("dish-samosa");
    review();
    EXPECT_TRUE(pos().quoteIsEstimate());
    EXPECT_TRUE(find<QWidget>("pos-quote-estimate")->isVisible());
    saveScreenshot(home.get(), QStringLiteral("e2e-register-offline-estimate"));
    click("pos-send");
    confirmOrder();
    const std::string localNumber = *pos().lastPlaced();
    const std::string deviceId = QCoro::waitFor(home->api().deviceId());
    // The counter ends in 1 although this is the second sale: the online sale took no local
    // number. Device "abc" would give OFF-abc-1.
    EXPECT_EQ(localNumber, "OFF-" + deviceId + "-1");
    EXPECT_EQ(find<QLabel>("pos-order-placed")->text().toStdString(),
              "Order " + localNumber + " placed.");
    EXPECT_EQ(home->api().sync().current().pending, 1);
    // It is among the outlet's orders at once: in the local copy, which the register's page data
    // (no history) is not read again for.
    const auto stored = QCoro::waitFor(
        home->api().database().selectedWorkspace(outletId, {{}, {{"orders", localNumber}}}));
    ASSERT_TRUE(stored);
    EXPECT_EQ(ordersWithId((*stored)["db"], localNumber).size(), 1u);
    saveScreenshot(home.get(), QStringLiteral("e2e-register-offline-placed"));
    // Sent with payment due, its bill can be split: "Split bill" opens over the register.
    click("pos-split-bill");
    // A QPointer turns null when the dialog is deleted, so the wait after closing can accept a
    // deleted dialog as well as a hidden one.
    QPointer<QWidget> split;
    ASSERT_TRUE(eventually([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("split-bill-dialog") && top->isVisible())
                split = top;
        return split != nullptr;
    }));
    EXPECT_TRUE(split->findChild<QLabel*>(QStringLiteral("split-summary"))
                    ->text()
                    .startsWith(QString::fromStdString("Order " + localNumber + " · Balance ")));
    saveScreenshot(split, QStringLiteral("e2e-register-split-bill"));
    QTest::mouseClick(split->findChild<QPushButton*>(QStringLiteral("split-close")),
                      Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return !split || !split->isVisible(); }));

    // The server is back: "Sync now" sends it, and it comes back under the server's number.
    ASSERT_TRUE(sandbox.start());
    click("sync-now");
    ASSERT_TRUE(eventually([&] {
        const SyncStatus status = home->api().sync().current();
        return status.online == true && status.pending == 0;
    }));
    const auto references = QCoro::waitFor(home->api().database().sentOrderReferences());
    ASSERT_TRUE(references.contains(localNumber));
    // The references map each local number to the id the server gave the order.
    const std::string serverId = references.at(localNumber);
    EXPECT_TRUE(serverId.starts_with("ord-main-")) << serverId;
    // One order from the online sale and one from the sync; a third would mean that the offline
    // order was sent twice.
    EXPECT_EQ(serverOrderCount(), ordersBefore + 2);
    const Json synced = ordersWithId(serverWorkspace()["db"], serverId);
    ASSERT_EQ(synced.size(), 1u);
    EXPECT_TRUE(synced[0].contains("number"));
    EXPECT_EQ(synced[0]["payment"], "Unpaid");

    // Read again so that the page data reflects the sync. The order must then appear once, under
    // the server's id, and no longer under its local number as well.
    QCoro::waitFor(home->workspace()->load());
    EXPECT_EQ(ordersWithId(home->workspace()->pageData(), localNumber).size(), 0u);
    EXPECT_EQ(ordersWithId(home->workspace()->pageData(), serverId).size(), 1u);
}

// The order on the register stays while the cashier looks at another page; another outlet has
// a register of its own, which starts empty.
TEST_F(RegisterSale, TheOrderStaysAcrossPagesAndEachOutletHasItsOwn) {
    signIn();
    NativeWorkspace& workspace = *home->workspace();
    // Answers a copy, so nothing points into the workspace's page list while it navigates. An
    // unknown id records a failure and gives an empty page.
    const auto pageWithId = [&](const char* id) {
        for (const NativePage& page : workspace.pages())
            if (page.id == id)
                return page;
        ADD_FAILURE() << id;
        return NativePage{};
    };
    clickDish("dish-samosa");
    clickDish("dish-samosa");
    workspace.navigate(pageWithId("orders"));
    // Waiting for the view to disappear is the point of the test: the lines found after coming
    // back must have been kept outside the view.
    ASSERT_TRUE(eventually([&] { return !workspace.loading() && registerView() == nullptr; }));
    workspace.navigate(pageWithId("pos"));
    ASSERT_TRUE(eventually([&] { return !workspace.loading() && registerView() != nullptr; }));
    // Two clicks on the same dish make two lines, not one line with a quantity of 2.
    EXPECT_EQ(pos().lines().size(), 2u);
    EXPECT_EQ(pos().objectName(), QStringLiteral("pos-out-main"));

    QCoro::waitFor(workspace.switchOutlet("out-harbour"));
    // The register's name is part of the condition because the previous outlet's register may
    // still be found while the switch is under way.
    ASSERT_TRUE(eventually([&] {
        return !workspace.loading() && registerView() &&
               pos().objectName() == QStringLiteral("pos-out-harbour");
    }));
    EXPECT_TRUE(pos().lines().empty());
    EXPECT_EQ(find<RegisterView>("pos-register"), registerView());
    clickDish("dish-samosa");
    // One line, not three: the two samosas of the other outlet stay with that outlet's register.
    EXPECT_EQ(pos().lines().size(), 1u);
}

} // namespace
} // namespace brovana::test
