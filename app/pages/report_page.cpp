#include "pages/report_page.h"

#include "core/api_exception.h"
#include "pages/page_snapshot.h"
#include "platform/clock.h"
#include "records/record_columns.h"
#include "reports/restaurant_report.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

namespace brovana {

namespace {

std::optional<CalendarDate> calendarDate(QDate date) {
    if (!date.isValid())
        return std::nullopt;
    using namespace std::chrono;
    return CalendarDate{year{date.year()}, month{unsigned(date.month())},
                        day{unsigned(date.day())}};
}

struct ReportOutcome {
    std::shared_ptr<const Json> rows;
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
    m_requested = inputs;
    QCoro::connect(compute(inputs), this, [] {});
}

QCoro::Task<void> ReportPage::compute(Inputs inputs) {
    QPointer<ReportPage> self(this);
    const int number = ++m_requests;
    m_computing = true;
    emit changed();

    std::vector<std::string> members;
    try {
        for (const auto name : reportInputs(m_reportId))
            members.emplace_back(name);
    } catch (const ApiException& unknown) {
        m_rows = std::make_shared<const Json>(Json::array());
        m_error = unknown.message();
        m_computing = false;
        emit changed();
        co_return;
    }
    auto copying = snapshotPageData(m_workspace, std::move(members));
    std::shared_ptr<const Json> snapshot = co_await copying;
    if (!self || number != m_requests) {
        releaseInBackground(std::move(snapshot));
        co_return;
    }
    if (!snapshot) {
        // The page data was replaced while it was copied: compute over the new data.
        m_requested.reset();
        refresh();
        co_return;
    }
    auto work =
        [snapshot = std::move(snapshot), id = m_reportId, from = calendarDate(std::get<1>(inputs)),
         until = calendarDate(std::get<2>(inputs)), now = m_workspace->clock().now()]() mutable {
            ReportOutcome result;
            try {
                result.rows =
                    std::make_shared<const Json>(restaurantReport(*snapshot, id, from, until, now));
                result.columns = chooseColumns("report", *result.rows);
            } catch (const ApiException& failure) {
                result.error = failure.message();
            }
            snapshot.reset();
            return result;
        };
    auto computing = onThreadPool<ReportOutcome>(std::move(work));
    ReportOutcome outcome = co_await std::move(computing);
    if (!self || number != m_requests) {
        releaseInBackground(std::move(outcome));
        co_return;
    }
    releaseInBackground(std::exchange(m_rows, outcome.rows));
    m_columns = std::move(outcome.columns);
    m_error = std::move(outcome.error);
    m_computing = false;
    emit changed();
}

QString ReportPage::exportText() const {
    return QStringLiteral("Export %1 rows").arg(rowCount());
}

} // namespace brovana
