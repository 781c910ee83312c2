/*
 * Follows one row action from its button in the details dialog, through the confirmation, to the
 * command the server receives and the new revision in the page data. The fixture joins a
 * RecordsView and a workspace to a scripted server and a pending-change queue in a temporary
 * folder. The server's answers are built from fixture members, so the test can compare what was
 * sent with what the workspace holds afterwards.
 */
#include "api/tovik_api.h"
#include "core/records.h"
#include "records/records_view.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "sync/offline_mutation_queue.h"
#include "ui/theme.h"
#include "widget_test_support.h"
#include "workspace/native_workspace.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// Used both for the session and for the server's answers, so a reply describes the same signed-in
// user that the session started with.
Json adminUser() {
    return {{"id", "u1"}, {"active", true}, {"role", "restaurant_admin"}, {"name", "Ana"}};
}

Json outlets() {
    return Json::array({{{"id", "out-main"}, {"name", "Main"}, {"status", "Active"}}});
}

// An owner's orders page served by a scripted restaurant server, shown by a RecordsView; changes
// go through a real pending-change file.
class RowActionViewTest : public ::testing::Test {
protected:
    // The queue needs the folder, clock and random source, and the workspace needs the queue, so
    // the declaration order of the members below has to keep that sequence.
    RowActionViewTest()
        : api(preferences, secureStorage, clock, server.origin().toStdString())
        , queue(QDir(folders.applicationSupport()).filePath("pending.db"), clock, random)
        , session(std::make_shared<Json>(
              Json{{"user", adminUser()}, {"outlets", outlets()}, {"expiresAt", 1893456000000}}))
        , workspace(WorkspaceServices{.api = api,
                                      .session = session,
                                      .preferences = preferences,
                                      .clock = clock,
                                      .configuration = [] { return Json::object(); },
                                      .mutations = &queue,
                                      .random = &random,
                                      .startPage = "orders"}) {
        server.setHandler([this](const test::RecordedRequest& request) {
            // Every request gets the whole snapshot. The members are read when the request
            // arrives, so each answer carries the current revision.
            Json answer = {{"db", {{"revision", revision}, {"orders", orders}}},
                           {"users", Json::array({adminUser()})},
                           {"user", adminUser()},
                           {"outlets", outlets()},
                           {"outletId", "out-main"}};
            if (request.method == "POST") {
                sent.push_back(request.json());
                // The revision is raised before it is written, so a command sent with revision 4
                // is answered with 5. The orders themselves stay unchanged.
                answer["db"]["revision"] = ++revision;
                answer["result"] = Json::object();
            }
            return test::ScriptedResponse::json(200, answer);
        });
        ui::applyTheme(&frame);
        frame.setProperty("surface", QStringLiteral("page"));
        auto* layout = new QVBoxLayout(&frame);
        view = new RecordsView(workspace, true, &frame);
        layout->addWidget(view);
    }

    // Looked up anew on each call; it is null until openDetails has created the dialog.
    QDialog* details() const {
        return view->findChild<QDialog*>(QStringLiteral("record-details-dialog"));
    }
    // Needs an open details dialog, since the result of details() is used without a check.
    QPushButton* action(const char* name) const {
        return details()->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    test::TempUserFolders folders;
    test::MemoryPreferenceStore preferences;
    test::MemorySecureStorage secureStorage;
    test::FakeClock clock;
    test::SequenceRandom random;
    test::ScriptedHttpServer server;
    TovikApi api;
    OfflineMutationQueue queue;
    std::shared_ptr<Json> session;
    NativeWorkspace workspace;
    Json orders = Json::parse(R"([
        {"id": "ord-1", "customerName": "Asha Menon", "status": "New", "type": "Dine-in",
         "total": 500, "paidAmount": 200, "payment": "Part paid",
         "lines": [{"name": "Masala dosa", "quantity": 2}]}])");
    int revision = 4;
    // The bodies of POST requests in order of arrival; other requests are answered but not
    // recorded.
    std::vector<Json> sent;
    QWidget frame;
    RecordsView* view = nullptr;
};

TEST_F(RowActionViewTest, TheDetailsDialogOffersTheRowActionsAndSendsThem) {
    frame.resize(1180, 860);
    frame.show();
    // Runs the event loop until the coroutine has finished. With the start page set to orders,
    // this alone brings in the row, without a call to navigate.
    QCoro::waitFor(workspace.initialize());
    ASSERT_EQ(workspace.error(), "");
    ASSERT_EQ(view->rows().size(), 1u);

    view->openDetails(view->rows()[0]);
    ASSERT_NE(details(), nullptr);
    QStringList labels;
    // The search is limited to the row-actions widget so that other buttons of the dialog do not
    // join the list.
    for (auto* button : details()
                            ->findChild<QWidget*>(QStringLiteral("row-actions"))
                            ->findChildren<QPushButton*>())
        labels << button->text();
    // The amount to collect is 500 - 200 = 300. The answer names no currency, and INR is used.
    EXPECT_EQ(labels.join(QStringLiteral(", ")).toStdString(),
              "Start preparing, Collect INR 300.00, Split bill, Cancel order, Refund");
    test::saveScreenshot(*details(), QStringLiteral("record-row-actions"));

    // While a change is on its way only the actions that may run meanwhile stay enabled.
    workspace.setBusy(true);
    EXPECT_FALSE(action("row-action-start-preparing")->isEnabled());
    EXPECT_TRUE(action("row-action-collect-inr-300-00")->isEnabled());
    // A disabled button ignores mouse clicks, so the busy state must end before the action is
    // pressed.
    workspace.setBusy(false);

    QTest::mouseClick(action("row-action-start-preparing"), Qt::LeftButton);
    // The confirmation deletes itself once it is answered.
    QPointer<QDialog> confirm;
    // The confirmation may appear only after the event loop has run, so each poll looks it up
    // again and also requires it to be visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        confirm = details()->findChild<QDialog*>(QStringLiteral("record-form-dialog"));
        return confirm && confirm->isVisible();
    }));
    auto* save = confirm->findChild<QPushButton*>(QStringLiteral("record-form-submit"));
    QTest::mouseClick(save, Qt::LeftButton);
    // Closing counts whether the dialog is only hidden or already deleted, in which case the
    // QPointer has become null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirm || !confirm->isVisible(); }));
    ASSERT_EQ(sent.size(), 1u);
    // The command names revision 4, the state the user was looking at, and not the one the server
    // gives out in reply.
    EXPECT_EQ(sent[0], Json::parse(R"({"command": "order.status", "revision": 4,
                                       "data": {"orderId": "ord-1", "status": "Preparing"}})"));
    // The revision from the server's answer has reached the page data.
    EXPECT_EQ(atPath(workspace.pageData(), "revision"), 5);
    EXPECT_TRUE(details()->isVisible()) << "the details dialog stays open";
}

} // namespace
} // namespace brovana
