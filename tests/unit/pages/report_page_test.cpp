/*
 * Tests the report page from its date pickers to its exported file, mostly through a
 * ReportPageView over the sample outlet. Expected rows are not written out by hand: engine calls
 * restaurantReport directly with the workspace's current dates and the fixture's clock, and the
 * page has to show the same. Reports are computed on a background pool, so tests wait for
 * computing() to end before they read rows. One test uses a bare ReportPage to control when
 * computations start and finish, and another checks the priority of the pool's threads.
 */
#include "core/records.h"
#include "page_fixture.h"
#include "pages/date_range_bar.h"
#include "pages/record_table_model.h"
#include "pages/report_page.h"
#include "pages/report_page_view.h"
#include "reports/restaurant_report.h"
#include "workspace/thread_pool.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QtGlobal>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace brovana {
namespace {

using test::waitFor;

// The id also ends up in the name of an exported file, with a dash for the slash: the export test
// expects reports-invoice-detail.
NativePage reportPage(const std::string& id) {
    NativePage page;
    page.id = "reports/" + id;
    page.title = id;
    page.collection = id;
    page.kind = "report";
    return page;
}

// An invalid QDate stands for an open end of the range and becomes an empty optional.
std::optional<CalendarDate> calendarDate(QDate date) {
    if (!date.isValid())
        return std::nullopt;
    using namespace std::chrono;
    return CalendarDate{year{date.year()}, month{unsigned(date.month())},
                        day{unsigned(date.day())}};
}

class ReportPageTest : public ::testing::Test {
protected:
    ReportPageTest() { fixture.setPageData(test::marchOutlet()); }

    // Uses EXPECT because a function that returns a value cannot use ASSERT, so after a timeout
    // the view is still returned. Set the date range before this call if the first computation is
    // to use it.
    ReportPageView* open(const std::string& id, QSize size = {1180, 860}) {
        auto* view = new ReportPageView(fixture.workspace, reportPage(id));
        fixture.show(view, size);
        EXPECT_TRUE(waitFor([view] { return !view->controller().computing(); }));
        return view;
    }

    // Null when the view has no child of this type and name.
    template <typename T> T* child(QWidget* view, const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    // Reads the workspace's dates at the time of the call, so call it after the range is set. It
    // holds only while the page data is the sample outlet.
    Json engine(const std::string& id) {
        return restaurantReport(test::marchOutlet(), id, calendarDate(fixture.workspace.dateFrom()),
                                calendarDate(fixture.workspace.dateTo()), fixture.clock.now());
    }

    test::PageFixture fixture;
};

TEST_F(ReportPageTest, ShowsTheEnginesRowsForTheDateRange) {
    struct Case {
        const char* id;
        QDate from;
        QDate until;
    };
    // The ranges cover both ends open, each end open alone, and a single day.
    const Case cases[] = {
        {"summary", {}, {}},
        {"sales-by-day", QDate(2025, 3, 2), {}},
        {"invoice-detail", {}, QDate(2025, 3, 3)},
        {"cancelled-invoices", QDate(2025, 3, 2), QDate(2025, 3, 2)},
        {"stock-value", QDate(2025, 3, 4), QDate(2025, 3, 4)},
    };
    for (const Case& c : cases) {
        fixture.workspace.setDateRange(c.from, c.until);
        ReportPageView* view = open(c.id);
        const Json expected = engine(c.id);
        ASSERT_FALSE(expected.empty()) << c.id;
        ASSERT_TRUE(view->controller().rows()) << c.id;
        EXPECT_EQ(view->controller().rows()->toJson(), expected) << c.id;

        auto* table = child<QTableView>(view, "report-table");
        ASSERT_TRUE(table && table->isVisible()) << c.id;
        const QAbstractItemModel* model = table->model();
        ASSERT_EQ(model->rowCount(), int(expected.size())) << c.id;
        const auto& first = expected.front();
        // One column for each key of the first row, in the row's own order, plus the Details
        // column at the end.
        ASSERT_EQ(model->columnCount(), int(first.size()) + 1) << c.id;
        int column = 0;
        for (const auto& [key, value] : first.items()) {
            EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString().toStdString(),
                      humanize(key))
                << c.id;
            EXPECT_EQ(model->index(0, column).data().toString().toStdString(), label(value))
                << c.id << " " << key;
            ++column;
        }
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Details"));
        auto* exportButton = child<QPushButton>(view, "report-export");
        EXPECT_EQ(exportButton->text(), QStringLiteral("Export %1 rows").arg(expected.size()));
        EXPECT_TRUE(exportButton->isEnabled());
        EXPECT_FALSE(child<QProgressBar>(view, "report-progress")->isVisible());
        if (std::string(c.id) == "invoice-detail")
            fixture.screenshot(QStringLiteral("report-invoice-detail-wide"));
        // Takes the view out of the window, whose layout would otherwise hold it together with the
        // next case's view.
        delete view;
    }
}

TEST_F(ReportPageTest, DatePickersAreBoundedAndClearDatesRemovesBoth) {
    ReportPageView* view = open("sales-by-day");
    auto* from = child<QPushButton>(view, "report-date-from");
    auto* until = child<QPushButton>(view, "report-date-until");
    auto* clear = child<QPushButton>(view, "report-clear-dates");
    EXPECT_EQ(from->text(), QStringLiteral("From: All dates"));
    EXPECT_EQ(until->text(), QStringLiteral("Until: All dates"));
    EXPECT_FALSE(clear->isEnabled());

    // The click returns while the dialog is still open, so the test can find it here and work it
    // like a user. It is looked up again after each click.
    const auto picker = [&] {
        QApplication::processEvents();
        return view->findChild<DatePickerDialog*>(QStringLiteral("date-picker"));
    };
    // Without a date the picker starts today, and offers 2000-01-01 to 2100-01-01.
    QTest::mouseClick(from, Qt::LeftButton);
    DatePickerDialog* dialog = picker();
    ASSERT_NE(dialog, nullptr);
    QCalendarWidget* calendar = dialog->calendar();
    // This is the day of the fixture's fake clock, so the test does not depend on the date it is
    // run.
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 1, 1));
    EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    // A date outside the limits is moved to the nearest one, here from 1999-12-31 to 2000-01-01.
    calendar->setSelectedDate(QDate(1999, 12, 31));
    EXPECT_EQ(calendar->selectedDate(), QDate(2000, 1, 1));
    calendar->setSelectedDate(QDate(2100, 1, 2));
    EXPECT_EQ(calendar->selectedDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2025, 3, 2));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("date-picker-ok")),
                      Qt::LeftButton);
    // Confirming writes the date to the workspace. The button's text and a new computation follow
    // from that.
    EXPECT_EQ(fixture.workspace.dateFrom(), QDate(2025, 3, 2));
    EXPECT_EQ(from->text(), QStringLiteral("From: 2025-03-02"));
    ASSERT_TRUE(waitFor([view] { return !view->controller().computing(); }));
    EXPECT_EQ(view->controller().rows()->toJson(), engine("sales-by-day"));

    // Dismissing changes nothing; a picker starts at its bound's date.
    QTest::mouseClick(until, Qt::LeftButton);
    dialog = picker();
    ASSERT_NE(dialog, nullptr);
    // A different day is selected before Cancel, so the unchanged range shows that the selection
    // was dropped and not that there was none.
    dialog->calendar()->setSelectedDate(QDate(2025, 3, 3));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("date-picker-cancel")),
                      Qt::LeftButton);
    EXPECT_FALSE(fixture.workspace.dateTo().isValid());
    EXPECT_EQ(until->text(), QStringLiteral("Until: All dates"));
    QTest::mouseClick(from, Qt::LeftButton);
    dialog = picker();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2025, 3, 2));
    dialog->reject();

    fixture.workspace.setDateRange(QDate(2025, 3, 2), QDate(2025, 3, 3));
    ASSERT_TRUE(clear->isEnabled());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(fixture.workspace.dateFrom().isValid());
    EXPECT_FALSE(fixture.workspace.dateTo().isValid());
    EXPECT_EQ(from->text(), QStringLiteral("From: All dates"));
    EXPECT_FALSE(clear->isEnabled());
}

TEST_F(ReportPageTest, RangeWithoutActivityShowsTheEmptyCard) {
    fixture.workspace.setDateRange(QDate(2024, 1, 1), QDate(2024, 1, 31));
    ReportPageView* view = open("invoice-detail", {400, 800});
    auto* empty = child<QWidget>(view, "report-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    // The table still exists and is only hidden, so both widgets can be looked up in either state.
    EXPECT_FALSE(child<QTableView>(view, "report-table")->isVisible());
    QStringList texts;
    for (auto* label : empty->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No report records")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Choose another date range or record activity.")));
    auto* exportButton = child<QPushButton>(view, "report-export");
    EXPECT_EQ(exportButton->text(), QStringLiteral("Export 0 rows"));
    EXPECT_FALSE(exportButton->isEnabled());
    fixture.screenshot(QStringLiteral("report-empty-narrow"));
}

// Both computations wait for the thread pool, so the first is still running when the second
// starts: only the second one's rows ever show.
TEST_F(ReportPageTest, SupersededComputationIsDropped) {
    // There is no view here, so the test calls refresh itself.
    ReportPage page(fixture.workspace, "invoice-detail");
    // Collects the row count each time the page reports a finished result, so a superseded result
    // that got through would show up as an extra entry.
    std::vector<std::size_t> shown;
    QObject::connect(&page, &ReportPage::changed, [&] {
        if (!page.computing() && page.rows())
            shown.push_back(page.rows()->size());
    });
    QThreadPool& pool = backgroundPool();
    const int threads = pool.maxThreadCount();
    QSemaphore gate;
    // Occupies every thread of the pool, so the computations started below can only queue up. The
    // gate lives on the stack and has to be released before the test ends.
    for (int thread = 0; thread < threads; ++thread)
        pool.start([&gate] { gate.acquire(); });
    page.refresh();
    ASSERT_TRUE(page.computing());
    fixture.workspace.setDateRange(QDate(2025, 3, 4), QDate(2025, 3, 4));
    page.refresh();
    gate.release(threads);
    ASSERT_TRUE(waitFor([&] { return !page.computing(); }));
    // Gives the superseded computation time to deliver, had it not been dropped.
    QTest::qWait(50);
    EXPECT_EQ(page.computations(), 2);
    // Only o6 falls on March 4, hence a single row. The first computation, without dates, would
    // have shown four.
    EXPECT_EQ(shown, std::vector<std::size_t>{1});
    EXPECT_EQ(page.rows()->toJson(), engine("invoice-detail"));

    // New page data is a new computation; the same data and dates are not.
    page.refresh();
    EXPECT_EQ(page.computations(), 2);
    // The content is the same as before, but setting it again counts as new data. The page does
    // not compare the contents.
    fixture.setPageData(test::marchOutlet());
    page.refresh();
    EXPECT_EQ(page.computations(), 3);
}

#ifdef Q_OS_LINUX
// The window's thread keeps a processor while a report computes: the work runs below its
// priority.
TEST(BackgroundWork, RunsBelowTheWindowThreadsPriority) {
    // On Linux the nice value belongs to the thread, so getpriority is asked with the thread id. A
    // higher value means a lower priority, which is why the work's value must be the greater one.
    const int window = getpriority(PRIO_PROCESS, gettid());
    std::optional<int> work;
    QCoro::connect(onThreadPool<int>([] { return getpriority(PRIO_PROCESS, gettid()); }), qApp,
                   [&](int nice) { work = nice; });
    ASSERT_TRUE(waitFor([&] { return work.has_value(); }));
    EXPECT_GT(*work, window);
    // The window's own thread must keep its value: only the pool's threads are lowered.
    EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), window);
}
#endif

TEST_F(ReportPageTest, UnknownReportShowsWhy) {
    ReportPageView* view = open("sales-by-week");
    auto* error = child<QWidget>(view, "report-error");
    ASSERT_TRUE(error && error->isVisible());
    EXPECT_EQ(error->findChild<QLabel*>()->text(), QStringLiteral("Unknown report: sales-by-week"));
    EXPECT_FALSE(child<QPushButton>(view, "report-export")->isEnabled());
}

TEST_F(ReportPageTest, ExportWritesTheRowsAndShowsWhere) {
    // The file name ends in the clock's time in milliseconds, so fixing it makes the path known in
    // advance.
    fixture.clock.current = fromEpochMillis(1'767'225'600'123);
    ReportPageView* view = open("invoice-detail");
    const std::size_t rows = view->controller().rowCount();
    ASSERT_EQ(rows, 4u);
    QTest::mouseClick(child<QPushButton>(view, "report-export"), Qt::LeftButton);
    QDialog* saved = nullptr;
    // The file is written after the click has returned, so the dialog appears only some time
    // later.
    ASSERT_TRUE(waitFor([&] {
        saved = view->findChild<QDialog*>(QStringLiteral("csv-saved"));
        return saved != nullptr;
    }));
    const QString path =
        QDir(fixture.folders.documents())
            .filePath(QStringLiteral("Brovana-reports-invoice-detail-1767225600123.csv"));
    EXPECT_EQ(saved->findChild<QLabel*>(QStringLiteral("csv-saved-path"))->text(),
              QDir::toNativeSeparators(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Four rows and the header make five lines. A line break after the last row would add an empty
    // sixth, so the file must end without one.
    ASSERT_EQ(lines.size(), qsizetype(rows + 1));
    EXPECT_TRUE(lines.front().startsWith("\"Invoice\",\"Order\",\"Date\""));
    QTest::mouseClick(saved->findChild<QPushButton*>(QStringLiteral("csv-saved-done")),
                      Qt::LeftButton);
    // findChild also finds hidden dialogs, so this waits until the dialog is really gone from the
    // view.
    EXPECT_TRUE(waitFor([&] { return !view->findChild<QDialog*>(QStringLiteral("csv-saved")); }));
}

TEST_F(ReportPageTest, ExportToAFolderThatCannotBeWrittenGivesANoticeAndNoDialog) {
    ReportPageView* view = open("invoice-detail");
    // A file where the documents folder should be.
    const QString documents = fixture.folders.documents();
    // With a plain file in its place the folder cannot be created or written into, whatever rights
    // the user running the tests has.
    QDir(documents).removeRecursively();
    QFile blocker(documents);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The spy must exist before the click, or an early notice would be missed.
    QSignalSpy notices(&fixture.workspace, &NativeWorkspace::noticeRequested);
    QTest::mouseClick(child<QPushButton>(view, "report-export"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return notices.count() == 1; }));
    const QString notice = notices.front().front().toString();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Could not write "))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Brovana-reports-invoice-detail-")));
    // Leaves time for a dialog to appear, so that its absence means something.
    QTest::qWait(50);
    EXPECT_EQ(view->findChild<QDialog*>(QStringLiteral("csv-saved")), nullptr);
}

} // namespace
} // namespace brovana
