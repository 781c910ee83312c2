/*
 * Recomputes an overview's rows and figures on the thread pool and publishes them together.
 * refresh compares the current inputs with the last requested ones, compute runs the work, and
 * changed is emitted once when a run starts and again when its result is in place.
 */
#include "pages/overview_page.h"

#include "core/records.h"
#include "records/record_columns.h"
#include "records/record_rows.h"
#include "reports/report_rules.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

namespace brovana {

namespace {

struct OverviewOutcome {
    std::shared_ptr<const RowList> rows;
    std::shared_ptr<const OverviewSummary> summary;
    std::vector<std::string> statuses;
    std::vector<std::string> columns;
};

} // namespace

OverviewPage::OverviewPage(NativeWorkspace& workspace, NativePage page, QObject* parent)
    : QObject(parent)
    , m_workspace(&workspace)
    , m_page(std::move(page)) {}

OverviewPage::~OverviewPage() {
    releaseInBackground(std::move(m_rows));
}

void OverviewPage::refresh() {
    if (!m_workspace)
        return;
    const Inputs inputs{m_workspace->pageDataVersion(), m_workspace->searchText(),
                        m_workspace->statusFilter(), m_workspace->dateFrom(),
                        m_workspace->dateTo()};
    // m_requested is set when a run starts, so repeated signals with the same inputs do not start
    // it again, even while it is running.
    if (m_requested == inputs)
        return;
    m_requested = inputs;
    QCoro::connect(compute(inputs), this, [] {});
}

QCoro::Task<void> OverviewPage::compute(Inputs inputs) {
    // The page can be destroyed during the wait; self then reads null and no member is touched.
    QPointer<OverviewPage> self(this);
    m_computing = true;
    emit changed();

    RowFilters filters;
    filters.search = std::get<1>(inputs).toStdString();
    filters.status = std::get<2>(inputs).toStdString();
    filters.from = std::get<3>(inputs);
    filters.to = std::get<4>(inputs);
    // Everything is captured by value, so the pool thread reads neither this object nor the
    // workspace object.
    std::function<OverviewOutcome()> work = [data = m_workspace->sharedPageData(), page = m_page,
                                             filters, user = atPath(m_workspace->session(), "user"),
                                             orders = orderPage()] {
        auto rows = std::make_shared<const RowList>(pageRows(page, data, user, filters));
        auto summary = std::make_shared<const OverviewSummary>(
            summarizeOverview(*rows, reports::member(*data.data, "refunds"), orders));
        return OverviewOutcome{rows, summary, statusChoices(*rows, filters.status),
                               chooseColumns(page.kind, *rows)};
    };
    auto computing = m_computations.run(std::move(work));
    std::optional<OverviewOutcome> outcome = co_await std::move(computing);
    // A superseded run leaves m_computing alone too, since the flag then belongs to the newer run.
    if (!self || !outcome)
        co_return;
    releaseInBackground(std::exchange(m_rows, std::move(outcome->rows)));
    m_summary = *outcome->summary;
    m_statuses = std::move(outcome->statuses);
    m_columns = std::move(outcome->columns);
    m_computing = false;
    emit changed();
}

} // namespace brovana
