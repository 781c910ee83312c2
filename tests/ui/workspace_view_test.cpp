#include "core/records.h"
#include "records/record_details.h"
#include "screenshots.h"
#include "server_fixture.h"
#include "workspace_screen.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"
#include "sync/offline_mutation_queue.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"
#include "workspace/workspace_configuration.h"
#include "workspace_view/navigation.h"
#include "workspace_view/workspace_view.h"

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

NativePage page(std::string id, std::string group = "Service", std::string source = "restaurant") {
    NativePage p;
    p.id = id;
    p.title = id;
    p.group = std::move(group);
    p.source = std::move(source);
    return p;
}

std::vector<std::string> labels(const std::vector<WorkspaceDestination>& destinations) {
    std::vector<std::string> out;
    for (const auto& d : destinations)
        out.push_back(d.label.toStdString() + ":" + d.page.id + (d.selected ? "*" : ""));
    return out;
}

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
    const std::optional<NativePage> current = pages[2];
    struct Case {
        const char* role;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"restaurant_admin", {"Home:overview", "POS:pos", "Orders:orders*"}},
        {"kitchen", {"Home:kitchen", "Orders:orders*"}},
        {"rider", {"Home:rider"}},
        // The cashier's home is the register, so "POS" is not offered twice.
        {"cashier", {"Home:pos", "Orders:orders*", "Kitchen:kitchen"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(bottomDestinations(pages, current, c.role)), c.expected) << c.role;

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
    const auto groups = groupPages(pages, QStringLiteral("ACC"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Accounts");
    EXPECT_EQ(groups[0].pages.size(), 2u);
    EXPECT_EQ(groups[1].name, "Settings");
    EXPECT_EQ(groupPages(pages, QStringLiteral("zzz")).size(), 0u);
}

TEST(RecordDetailsView, HidesSecretsAtEveryDepth) {
    const Json user = {{"name", "Asha"},
                       {"passwordHash", "x"},
                       {"sessionToken", "y"},
                       {"note", ""},
                       {"manager", nullptr},
                       {"tags", Json::array()},
                       {"profile", {{"password", "z"}, {"phone", "555"}}}};
    RecordDetails details(user);
    QStringList texts;
    for (const QLabel* l : details.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("x")));
    EXPECT_FALSE(texts.contains(QStringLiteral("z")));
    EXPECT_EQ(texts.count(QStringLiteral("—")), 2);
}

// A signed-in owner on the orders page of an outlet with 23 orders.
class WorkspaceScreen : public test::WorkspaceScreenFixture {
protected:
    void SetUp() override {
        Json orders = Json::array();
        const char* statuses[] = {"New", "Preparing", "Ready", "Served", "Cancelled"};
        for (int i = 1; i <= 23; ++i)
            orders.push_back({{"id", "ord-" + std::to_string(i)},
                              {"customerName", "Guest " + std::to_string(i)},
                              {"status", statuses[i % 5]},
                              {"payment", i % 3 ? "Paid" : "Part paid"},
                              {"total", 120.5 + i},
                              {"createdAt", "2026-12-03T09:00:00.000Z"},
                              {"lines", Json::array({{{"item", "Masala dosa"}, {"qty", 2}}})}});
        start({{"revision", 4},
               {"settings", {{"name", "Dosa Corner"}, {"currency", "INR"}}},
               {"orders", orders}},
              "orders");
    }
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
        view->resize(c.size);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->layoutClass(), c.layout);
        const bool narrow = c.layout == LayoutClass::Narrow;
        EXPECT_EQ(find<QWidget>(QStringLiteral("side-panel"))->isVisible(),
                  c.layout == LayoutClass::Wide);
        EXPECT_EQ(find<QWidget>(QStringLiteral("bottom-navigation"))->isVisible(), narrow);
        EXPECT_EQ(find<QWidget>(QStringLiteral("workspace-compact-header"))->isVisible(), narrow);
        EXPECT_EQ(find<QWidget>(QStringLiteral("workspace-sign-out"))->isVisible(),
                  c.layout == LayoutClass::Medium);
        EXPECT_EQ(find<QWidget>(QStringLiteral("outlet-chooser"))->isVisible(), !narrow);
        // Cancelled orders are never listed on the orders page.
        EXPECT_EQ(find<QLabel>(QStringLiteral("records-count"))->text(),
                  QStringLiteral("19 records"));
        if (narrow) {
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
    EXPECT_TRUE(orders->isChecked());
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("nav-more"))->isChecked());
    find<QToolButton>(QStringLiteral("nav-more"))->click();
    QWidget* sheet = view->window()->findChild<QWidget*>(QStringLiteral("more-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(view->window()->findChild<QWidget*>(QStringLiteral("more-outlet"))->isEnabled());
    test::saveScreenshot(view.get(), QStringLiteral("workspace-more-sheet"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("more-search")),
                     QStringLiteral("zzzz"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("more-outlet")), nullptr);
    sheet->findChild<QToolButton*>(QStringLiteral("more-close"))->click();
    EXPECT_TRUE(eventually(
        [&] { return !view->window()->findChild<QWidget*>(QStringLiteral("more-sheet")); }));
}

TEST_F(WorkspaceScreen, SidePanelSearchAndBackNavigation) {
    auto* search = find<QLineEdit>(QStringLiteral("page-search"));
    QTest::keyClicks(search, QStringLiteral("acc"));
    EXPECT_EQ(workspace->pageFilter(), QStringLiteral("acc"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("page-orders")), nullptr);
    for (const PageGroup& group : groupPages(workspace->pages(), QStringLiteral("acc")))
        for (const NativePage& p : group.pages)
            EXPECT_NE(find<QWidget>(QString::fromStdString("page-" + p.id)), nullptr) << p.id;
    search->clear();

    std::vector<std::string> visited = {"orders"};
    const std::vector<NativePage> pages = workspace->pages();
    for (const NativePage& p : pages) {
        if (visited.size() == 4)
            break;
        if (p.source == "restaurant" && p.id != "orders") {
            find<QToolButton>(QString::fromStdString("page-" + p.id))->click();
            ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
            visited.push_back(p.id);
        }
    }
    ASSERT_EQ(visited.size(), 4u);
    for (int i = 2; i >= 0; --i) {
        EXPECT_TRUE(view->goBack());
        ASSERT_TRUE(eventually([&] { return !workspace->loading(); }));
        EXPECT_EQ(workspace->page()->id, visited[i]);
    }
    EXPECT_FALSE(view->goBack());
}

TEST_F(WorkspaceScreen, RowsOpenTheirDetails) {
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("records-search")),
                     QStringLiteral("part paid"));
    ASSERT_TRUE(eventually([&] {
        return find<QLabel>(QStringLiteral("records-count"))->text() == QStringLiteral("6 records");
    }));
    auto* open = find<QToolButton>(QStringLiteral("record-details-button"));
    ASSERT_NE(open, nullptr);
    open->click();
    auto* dialog = view->findChild<QDialog*>(QStringLiteral("record-details-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Guest ")));
}

// Two changes of this user for the outlet were recorded and never confirmed: the server refused
// one (422) and the answer to the other never came.
TEST_F(WorkspaceScreen, PendingChangesAreReviewedAndARejectedOneAcknowledged) {
    NativeCommands& commands = *workspace->commands();
    OfflineMutationQueue& queue = api->mutationQueue();
    const struct {
        const char* command;
        std::optional<int> status;
    } recorded[] = {{"orderPay", 422}, {"order.create", std::nullopt}};
    for (const auto& change : recorded) {
        const Json body = {{"command", change.command}, {"data", {{"orderId", "ord-1"}}}};
        const std::string signature =
            commands.signature("/api/restaurant", body, std::string("o1"), std::nullopt);
        queue.acquireKey(signature, "/api/restaurant", body, std::string("o1"), std::nullopt);
        queue.markFailed(signature, change.status);
        terminal.clock.advance(std::chrono::milliseconds(5));
    }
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
    EXPECT_TRUE(texts.contains(QStringLiteral("order Pay")));
    EXPECT_TRUE(texts.contains(QStringLiteral("order.create")));
    const QString failed = dialog->findChild<QWidget*>(QStringLiteral("pending-entry-1"))
                               ->findChildren<QLabel*>()
                               .last()
                               ->text();
    EXPECT_TRUE(failed.startsWith(QStringLiteral("failed · "))) << failed.toStdString();
    EXPECT_TRUE(failed.endsWith(QStringLiteral(" · 1 retries"))) << failed.toStdString();
    EXPECT_NE(dialog->findChild<QPushButton*>(QStringLiteral("pending-review-0")), nullptr);
    EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("pending-review-1")), nullptr);
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("pending-retry"))->isEnabled());

    dialog->findChild<QPushButton*>(QStringLiteral("pending-review-0"))->click();
    auto* confirm = dialog->findChild<QMessageBox*>(QStringLiteral("acknowledge-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), QStringLiteral("Acknowledge rejected change?"));
    QPointer<QDialog> open(dialog);
    confirm->findChild<QPushButton*>(QStringLiteral("acknowledge-accept"))->click();
    ASSERT_TRUE(eventually([&] { return !open || !open->isVisible(); }));
    EXPECT_EQ(workspace->pendingRecovery(), 1);
    EXPECT_EQ(commands.recoveryEntries(std::string("o1")).front().status, mutation_status::failed);
}

} // namespace
} // namespace brovana
