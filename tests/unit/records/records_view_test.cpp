/*
 * Runs a RecordsView against a real workspace and API client that talk to a local scripted HTTP
 * server, and checks how the view follows width, search, status and paging. The fixture wires the
 * parts together, openPage navigates and waits for the load, and the tests then act on child
 * widgets and read back both the labels and the workspace state. The server repeats the same 23
 * orders for every page while reporting a total of 120, so counts of loaded rows and counts of all
 * records can be told apart.
 */
#include "api/tovik_api.h"
#include "records/records_view.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "ui/empty_state.h"
#include "ui/theme.h"
#include "widget_test_support.h"
#include "workspace/native_workspace.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace brovana {
namespace {

// A customer's order listing served 50 at a time by a scripted server, shown by a RecordsView
// inside a themed page.
class RecordsViewTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not as listed here: the server must exist
    // before api asks for its origin, and api, session and the stores before workspace receives
    // them.
    RecordsViewTest()
        : api(preferences, secureStorage, clock, server.origin().toStdString())
        , session(std::make_shared<Json>(Json{{"user", {{"id", "u1"}, {"role", "customer"}}}}))
        , workspace(WorkspaceServices{.api = api,
                                      .session = session,
                                      .preferences = preferences,
                                      .clock = clock,
                                      .configuration = [] { return Json::object(); }}) {
        server.setHandler([this](const test::RecordedRequest& request) {
            const QUrl url(QString::fromUtf8(request.target));
            // Each request leaves one entry, so the list shows repeated requests as well as the
            // page order. A missing or non-numeric page parameter would appear as 0.
            pagesAsked.push_back(QUrlQuery(url).queryItemValue("page").toInt());
            return test::ScriptedResponse::json(
                200, {{"orders", test::sampleOrders(23)}, {"total", 120}});
        });
        page.id = "customer/orders";
        page.title = "My orders";
        page.source = "customerOrders";
        page.collection = "orders";
        ui::applyTheme(&frame);
        frame.setProperty("surface", QStringLiteral("page"));
        auto* layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(24, 24, 24, 24);
        view = new RecordsView(workspace, true, &frame);
        layout->addWidget(view);
    }

    // Loading finishes through the event loop, so the frame must be sized and shown before this
    // call and the widgets read after it.
    void openPage() {
        workspace.navigate(page);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !workspace.loading(); }));
        ASSERT_TRUE(workspace.error().empty()) << workspace.error();
    }

    // Gives nullptr when no child has both this type and this name.
    template <typename T> T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    test::MemoryPreferenceStore preferences;
    test::MemorySecureStorage secureStorage;
    test::FakeClock clock;
    test::ScriptedHttpServer server;
    TovikApi api;
    std::shared_ptr<Json> session;
    NativeWorkspace workspace;
    NativePage page;
    std::vector<int> pagesAsked;
    // Declared after workspace and therefore destroyed before it, taking the child view along
    // while the workspace still exists.
    QWidget frame;
    RecordsView* view = nullptr;
};

TEST_F(RecordsViewTest, WideTableFollowsSearchAndStatus) {
    frame.resize(1180, 860);
    frame.show();
    openPage();
    auto* table = child<QTableWidget>("records-table");
    auto* count = child<QLabel>("records-count");
    ASSERT_TRUE(table && count);
    EXPECT_TRUE(view->wide());
    EXPECT_TRUE(table->isVisible());
    // This counts the 23 rows that arrived, not the server's total of 120; the table then shows
    // the first 10 of them.
    EXPECT_EQ(count->text(), QStringLiteral("23 records"));
    EXPECT_EQ(table->rowCount(), 10);
    test::saveScreenshot(frame, QStringLiteral("records-orders-wide"));

    QTest::keyClicks(child<QLineEdit>("records-search"), QStringLiteral("ASHA"));
    EXPECT_EQ(workspace.searchText(), QStringLiteral("ASHA"));
    EXPECT_EQ(count->text(), QStringLiteral("5 records"));

    // Choosing a status narrows further; the choices then hold only that status.
    auto* status = child<QComboBox>("records-status-filter");
    ASSERT_TRUE(status->isVisible());
    const int ready = status->findText(QStringLiteral("New"));
    // findText gives -1 when the text is missing, and index 0 is a different entry, so a usable
    // status has to come after it.
    ASSERT_GT(ready, 0);
    status->setCurrentIndex(ready);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test emits it itself.
    emit status->activated(ready);
    EXPECT_EQ(workspace.statusFilter(), QStringLiteral("New"));
    // The count stays at 5 because the orders matching the search all have this status already.
    EXPECT_EQ(count->text(), QStringLiteral("5 records"));
    EXPECT_EQ(status->count(), 2);

    // The keys are added to the text already in the box, so the search becomes "ASHA nobody".
    QTest::keyClicks(child<QLineEdit>("records-search"), QStringLiteral(" nobody"));
    EXPECT_EQ(count->text(), QStringLiteral("0 records"));
    auto* empty = child<ui::EmptyState>("records-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_FALSE(table->isVisible());
    QStringList texts;
    for (auto* label : empty->findChildren<QLabel*>())
        texts << label->text();
    // The message is built from the page title, with "My orders" put in lower case.
    EXPECT_TRUE(texts.contains(QStringLiteral("No my orders yet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Records from your account will appear here.")));
    // Every line of the wrapped text shows (the label is as high as its text at its width).
    QCoreApplication::processEvents();
    for (auto* label : empty->findChildren<QLabel*>()) {
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->text().toStdString();
        }
    }
    // The chosen status stays offered while no row has it.
    EXPECT_TRUE(status->isVisible());
}

TEST_F(RecordsViewTest, NarrowWindowShowsCards) {
    frame.resize(420, 900);
    frame.show();
    openPage();
    EXPECT_FALSE(view->wide());
    EXPECT_FALSE(child<QTableWidget>("records-table")->isVisible());
    // processEvents alone does not promise to carry out deleteLater, so pending deletions are
    // flushed first; otherwise discarded widgets could still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const auto cards = view->findChildren<QWidget*>("record-card");
    // Cards are not split into pages of ten as table rows are: all 23 are visible at once.
    EXPECT_EQ(std::ranges::count_if(cards, [](QWidget* card) { return card->isVisible(); }), 23);
    test::saveScreenshot(frame, QStringLiteral("records-orders-narrow"));

    // The same view must switch back on a resize alone, without a new load. The frame's margins
    // take 48 of the width, which leaves the view 952.
    frame.resize(1000, 900);
    QApplication::processEvents();
    EXPECT_TRUE(view->wide());
    EXPECT_TRUE(child<QTableWidget>("records-table")->isVisible());
}

TEST_F(RecordsViewTest, CustomerPagerAsksForTheNextFifty) {
    frame.resize(1180, 860);
    frame.show();
    openPage();
    auto* text = child<QLabel>("records-pager-text");
    auto* next = child<QToolButton>("records-pager-next");
    auto* previous = child<QToolButton>("records-pager-previous");
    ASSERT_TRUE(text && next && previous);
    // The pager uses the server's total of 120, unlike the record count, which uses the loaded
    // rows.
    EXPECT_EQ(text->text(), QStringLiteral("Page 1 · 120 records"));
    EXPECT_FALSE(previous->isEnabled());

    // 120 records at 50 a page make three pages, so two turns reach the last one. Each turn waits
    // for its load to end before the next click.
    for (int turn = 0; turn < 2; ++turn) {
        ASSERT_TRUE(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !workspace.loading(); }));
    }
    // One request for opening the page and one for each click; a repeated or skipped request would
    // break the equality.
    EXPECT_EQ(pagesAsked, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(text->text(), QStringLiteral("Page 3 · 120 records"));
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
}

} // namespace
} // namespace brovana
