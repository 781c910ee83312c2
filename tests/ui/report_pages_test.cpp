/*
 * Checks the report page, the analytics overview and the CSV export inside a workspace screen, the
 * pages both wide and narrow, and saves screenshots. sixWeeksOutlet() derives its orders and
 * payments from a counter, so the expected counts can be worked out by hand. A test navigates to a
 * page, waits for its controller to finish computing and then compares the controller and the
 * widgets with that data. Results arrive later than the navigation, so fetch a page through
 * reportView() or overviewView() before reading from it.
 */
#include "core/records.h"
#include "pages/overview_page.h"
#include "pages/overview_page_view.h"
#include "pages/report_page.h"
#include "pages/report_page_view.h"
#include "reports/restaurant_report.h"
#include "screenshots.h"
#include "sync/offline_first_api.h"
#include "workspace/native_workspace.h"
#include "workspace_screen.h"
#include "workspace_view/workspace_view.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace brovana {
namespace {

using test::eventually;

// Six weeks of a busy outlet: orders of four types (a few cancelled), their lines and taxes,
// payments, refunds and stock.
Json sixWeeksOutlet() {
    const char* types[] = {"Dine-in", "Takeaway", "Delivery", "Online"};
    const char* dishes[] = {"Masala dosa", "Idli sambar", "Filter coffee", "Paneer tikka"};
    Json orders = Json::array();
    Json payments = Json::array();
    // 420 orders over 42 days make 10 a day. Type and dish both follow i % 4, so an order type
    // goes with the same dish throughout.
    for (int i = 0; i < 420; ++i) {
        const int day = 1 + i % 42;
        const QDate date = QDate(2025, 2, 1).addDays(day - 1);
        // The hours run from 10 to 18, so they have two digits without padding.
        const std::string at = date.toString(Qt::ISODate).toStdString() + "T" +
                               std::to_string(10 + i % 9) + ":15:00.000Z";
        const int quantity = 1 + i % 3;
        const double price = 60 + 20 * (i % 4) + (i % 7) * 5;
        // For i = 1 this is 2 × 85 × 1.1 = 187. The tax below is then round(935) / 100 = 9.35,
        // which is 5 % rounded to two decimals.
        const double total = quantity * price * (1 + (i % 11) / 10.0);
        const std::string id = "ord-" + std::to_string(1000 + i);
        // Multiples of 23 from 0 to 414 are cancelled, 19 orders in all. That test comes first, so
        // i = 207, a multiple of both 9 and 23, is Cancelled and not Ready.
        orders.push_back(
            {{"id", id},
             {"invoiceId", "INV-" + std::to_string(5000 + i)},
             {"createdAt", at},
             {"customerName", i % 5 ? "Guest " + std::to_string(i % 37) : "Walk-in"},
             {"type", types[i % 4]},
             {"status", i % 23 == 0 ? "Cancelled" : (i % 9 == 0 ? "Ready" : "Completed")},
             {"payment", i % 9 == 0 ? "Due" : "Paid"},
             {"subtotal", total},
             {"discountAmount", i % 6 == 0 ? 10 : 0},
             {"taxAmount", std::round(total * 5) / 100},
             {"total", total},
             {"paidAmount", i % 9 == 0 ? 0.0 : total},
             {"items",
              {{{"name", dishes[i % 4]},
                {"qty", quantity},
                {"price", price},
                {"category", "Mains"}}}},
             {"taxes",
              {{{"name", "GST"}, {"rate", 5}, {"taxable", total}, {"amount", total / 20}}}}});
        // Orders still due have no payment: the 47 multiples of 9 leave 373 payments.
        if (i % 9 != 0)
            payments.push_back({{"orderId", id},
                                {"kind", i % 2 ? "Cash" : "Card"},
                                {"methodName", i % 2 ? "Cash" : "Card"},
                                {"amount", total},
                                {"at", at}});
    }
    return {{"revision", 9},
            {"settings", {{"name", "Dosa Corner"}, {"currency", "INR"}, {"city", "Pune"}}},
            {"orders", orders},
            {"payments", payments},
            {"refunds", {{{"amount", 120}, {"method", "Cash"}, {"at", "2025-02-10T12:00:00Z"}}}},
            {"inventory",
             {{{"id", "rice"}, {"name", "Rice"}, {"quantity", 40}, {"minimum", 10}, {"cost", 55}},
              {{"id", "oil"}, {"name", "Oil"}, {"quantity", 4}, {"minimum", 6}, {"cost", 140}}}}};
}

class ReportPagesScreen : public test::WorkspaceScreenFixture {
protected:
    void SetUp() override { start(sixWeeksOutlet(), "orders"); }

    void resize(QSize size) {
        view->resize(size);
        // Each level of nested layouts posts its own layout request.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        // processEvents() leaves deferred deletes waiting, so widgets replaced during the resize
        // are removed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ReportPageView* reportView() {
        ReportPageView* page = nullptr;
        // EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that returns a value;
        // callers check for nullptr themselves. The page is looked up again on each try, since it
        // may not exist at first.
        EXPECT_TRUE(eventually([&] {
            page = find<ReportPageView>(QStringLiteral("report-page"));
            return page && !page->controller().computing();
        }));
        return page;
    }

    OverviewPageView* overviewView() {
        OverviewPageView* page = nullptr;
        // Waiting for the controller matters here too: the summary is read straight after this
        // returns.
        EXPECT_TRUE(eventually([&] {
            page = find<OverviewPageView>(QStringLiteral("overview-page"));
            return page && !page->controller().computing();
        }));
        return page;
    }
};

TEST_F(ReportPagesScreen, ReportPageWithRowsWideAndNarrow) {
    navigateTo("reports/invoice-detail");
    ReportPageView* page = reportView();
    ASSERT_NE(page, nullptr);
    // Computed from the same data as the page, so the test needs no row count kept by hand.
    const std::size_t expected = restaurantReport(sixWeeksOutlet(), "invoice-detail").size();
    EXPECT_EQ(page->controller().rowCount(), expected);
    auto* table = find<QTableView>(QStringLiteral("report-table"));
    ASSERT_TRUE(table && table->isVisible());
    EXPECT_EQ(table->model()->rowCount(), int(expected));
    test::saveScreenshot(view.get(), QStringLiteral("report-invoice-detail-1280x720"));

    auto* from = find<QPushButton>(QStringLiteral("report-date-from"));
    auto* clear = find<QPushButton>(QStringLiteral("report-clear-dates"));
    // A top edge above the other button's bottom edge means that both are on one line. The check
    // after the resize is the reverse.
    EXPECT_LT(clear->y(), from->geometry().bottom());

    // The same page follows the narrower window: "Clear dates" moves to a second line.
    resize({400, 860});
    // The page has to be the same object after the resize; from and clear are used again below and
    // would not survive a rebuild.
    EXPECT_EQ(reportView(), page);
    EXPECT_TRUE(find<QTableView>(QStringLiteral("report-table"))->isVisible());
    EXPECT_GT(clear->y(), from->geometry().bottom());
    EXPECT_LE(page->width(), 400);

    test::saveScreenshot(view.get(), QStringLiteral("report-invoice-detail-400x860"));

    // Moving to another page clears the dates.
    workspace->setDateRange(QDate(2025, 2, 3), QDate(2025, 2, 9));
    navigateTo("reports/sales-by-day");
    EXPECT_FALSE(workspace->dateFrom().isValid());
    EXPECT_FALSE(workspace->dateTo().isValid());
}

TEST_F(ReportPagesScreen, EmptyReportWideAndNarrow) {
    navigateTo("reports/sales-by-day");
    resize({1280, 800});
    // The range ends before the first order, so the report has no rows.
    workspace->setDateRange(QDate(2024, 1, 1), QDate(2024, 1, 31));
    ReportPageView* page = reportView();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->controller().rowCount(), 0u);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("report-empty"))->isVisible());
    test::saveScreenshot(view.get(), QStringLiteral("report-empty-1280x800"));
    resize({400, 860});
    ASSERT_NE(reportView(), nullptr);
    EXPECT_TRUE(find<QWidget>(QStringLiteral("report-empty"))->isVisible());
    test::saveScreenshot(view.get(), QStringLiteral("report-empty-400x860"));
}

TEST_F(ReportPagesScreen, AnalyticsOverviewWithItsChartWideAndNarrow) {
    navigateTo("reports");
    resize({1280, 1000});
    OverviewPageView* page = overviewView();
    ASSERT_NE(page, nullptr);
    const OverviewSummary& summary = page->controller().summary();
    // The 19 cancelled orders are left out.
    EXPECT_EQ(summary.records, 420u - 19u);
    // Cancelled orders are 23 apart and the orders of one day 42 apart, so a day loses at most one
    // of its 10 and all 42 days still have sales.
    EXPECT_EQ(summary.salesByDay.size(), 42u);
    EXPECT_EQ(summary.breakdown.size(), 4u);
    test::saveScreenshot(view.get(), QStringLiteral("overview-1280x1000"));
    resize({400, 1000});
    ASSERT_NE(overviewView(), nullptr);
    test::saveScreenshot(view.get(), QStringLiteral("overview-400x1000"));
    auto* body = find<QScrollArea>(QStringLiteral("workspace-body"));
    // Narrow, the page fits the body's width: it scrolls down, not sideways.
    EXPECT_FALSE(body->horizontalScrollBar()->isVisible());
    EXPECT_LE(page->width(), body->viewport()->width());
    QScrollBar* scroll = body->verticalScrollBar();
    // The maximum is read after the narrow layout has settled, so the picture shows the true end
    // of the page.
    scroll->setValue(scroll->maximum());
    test::saveScreenshot(view.get(), QStringLiteral("overview-400x1000-end"));
}

TEST_F(ReportPagesScreen, RecordsToolbarExportsTheListedRows) {
    // The file name ends in the clock's milliseconds, so the clock has to be set before the click.
    terminal.clock.current = fromEpochMillis(1'767'225'600'000);
    auto* exportButton = find<QPushButton>(QStringLiteral("records-export"));
    ASSERT_TRUE(exportButton && exportButton->isVisible());
    exportButton->click();
    QDialog* saved = nullptr;
    // The dialog appears some time after the click, and the file is opened only once it is there.
    ASSERT_TRUE(eventually([&] {
        saved = view->findChild<QDialog*>(QStringLiteral("csv-saved"));
        return saved != nullptr;
    }));
    test::saveScreenshot(saved, QStringLiteral("csv-saved"));
    QFile file(QDir(terminal.folders.documents())
                   .filePath(QStringLiteral("Brovana-orders-1767225600000.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The orders page lists every order but the cancelled ones.
    EXPECT_EQ(file.readAll().count("\r\n"), 420 - 19);
}

} // namespace
} // namespace brovana
