/*
 * Computes a report from the workspace's page data on another thread and keeps the latest rows,
 * columns and error for display. refresh compares the data version and the date range with the
 * last request and starts compute when they differ. compute hands the work to the pool, waits for
 * its outcome, stores it and signals the change.
 */
#include "pages/report_page.h"

#include "core/api_exception.h"
#include "platform/clock.h"
#include "records/record_columns.h"
#include "reports/restaurant_report.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

namespace brovana {

namespace {

// An invalid QDate means no date is set and becomes an empty optional.
std::optional<CalendarDate> calendarDate(QDate date) {
    if (!date.isValid())
        return std::nullopt;
    using namespace std::chrono;
    return CalendarDate{year{date.year()}, month{unsigned(date.month())},
                        day{unsigned(date.day())}};
}

// What the work brings back from the other thread; error stays empty when the report succeeds.
struct ReportOutcome {
    std::shared_ptr<const RowList> rows;
    std::vector<std::string> columns;
    std::string error;
};

} // namespace

ReportPage::ReportPage(NativeWorkspace& workspace, std::string reportId, QObject* parent)
    : QObject(parent)
    , m_workspace(&workspace)
    , m_reportId(std::move(reportId)) {}

ReportPage::~ReportPage() {
    releaseInBackground(std::move(m_rows));
}

void ReportPage::refresh() {
    if (!m_workspace)
        return;
    const Inputs inputs{m_workspace->pageDataVersion(), m_workspace->dateFrom(),
                        m_workspace->dateTo()};
    if (m_requested == inputs)
        return;
    // Recorded before the computation starts, so repeated calls with the same inputs do not start
    // it again while it runs.
    m_requested = inputs;
    QCoro::connect(compute(inputs), this, [] {});
}

QCoro::Task<void> ReportPage::compute(Inputs inputs) {
    QPointer<ReportPage> self(this);
    m_computing = true;
    // The earlier rows stay in place during the computation; this signal announces just the new
    // computing state.
    emit changed();

    // Everything the work needs is captured here, on the calling thread, so that it touches
    // neither the page nor the workspace while it runs elsewhere. The current time is fixed here
    // as well.
    std::function<ReportOutcome()> work =
        [data = m_workspace->sharedPageData().data, id = m_reportId,
         from = calendarDate(std::get<1>(inputs)), until = calendarDate(std::get<2>(inputs)),
         now = m_workspace->clock().now()] {
            ReportOutcome result;
            try {
                result.rows = std::make_shared<const RowList>(
                    RowList::owning(restaurantReport(*data, id, from, until, now)));
                result.columns = chooseColumns("report", *result.rows);
            } catch (const ApiException& failure) {
                // A failed report yields an empty list, not a null one, along with its message.
                result.rows = std::make_shared<const RowList>();
                result.error = failure.message();
            }
            return result;
        };
    auto computing = m_computations.run(std::move(work));
    std::optional<ReportOutcome> outcome = co_await std::move(computing);
    // The page may be gone after the wait, so self is tested before any member is used. Without an
    // outcome the earlier rows stay.
    if (!self || !outcome)
        co_return;
    // The replaced rows are handed off because freeing a long list here could hold up the event
    // loop.
    releaseInBackground(std::exchange(m_rows, std::move(outcome->rows)));
    m_columns = std::move(outcome->columns);
    m_error = std::move(outcome->error);
    m_computing = false;
    emit changed();
}

QString ReportPage::exportText() const {
    return QStringLiteral("Export %1 rows").arg(rowCount());
}

} // namespace brovana
