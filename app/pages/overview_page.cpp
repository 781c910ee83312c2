#include "pages/overview_page.h"

#include "core/records.h"
#include "pages/page_snapshot.h"
#include "records/record_columns.h"
#include "records/record_rows.h"
#include "workspace/native_workspace.h"
#include "workspace/thread_pool.h"

namespace brovana {

namespace {

struct OverviewOutcome {
    std::shared_ptr<const Json> rows;
    std::shared_ptr<const OverviewSummary> summary;
    std::vector<std::string> statuses;
    std::vector<std::string> columns;
};

// The first member of a dotted collection path ("recruitment.jobs" lives in "recruitment").
std::string topMember(const std::string& collection) {
    return collection.substr(0, collection.find('.'));
}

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
    if (m_requested == inputs)
        return;
    m_requested = inputs;
    QCoro::connect(compute(inputs), this, [] {});
}

QCoro::Task<void> OverviewPage::compute(Inputs inputs) {
    QPointer<OverviewPage> self(this);
    const int number = ++m_requests;
    m_computing = true;
    emit changed();

    std::vector<std::string> members{topMember(m_page.collection)};
    if (orderPage())
        members.emplace_back("refunds");
    auto copying = snapshotPageData(m_workspace, std::move(members));
    std::shared_ptr<const Json> snapshot = co_await copying;
    if (!self || number != m_requests) {
        releaseInBackground(std::move(snapshot));
        co_return;
    }
    if (!snapshot) {
        m_requested.reset();
        refresh();
        co_return;
    }
    RowFilters filters;
    filters.search = std::get<1>(inputs).toStdString();
    filters.status = std::get<2>(inputs).toStdString();
    filters.from = std::get<3>(inputs);
    filters.to = std::get<4>(inputs);
    auto work = [snapshot = std::move(snapshot), page = m_page, filters,
                 user = atPath(m_workspace->session(), "user"), orders = orderPage()]() mutable {
        auto rows = std::make_shared<const Json>(pageRows(page, *snapshot, user, filters));
        auto summary = std::make_shared<const OverviewSummary>(
            summarizeOverview(*rows, atPath(*snapshot, "refunds"), orders));
        OverviewOutcome result{rows, summary, statusChoices(*rows, filters.status),
                               chooseColumns(page.kind, *rows)};
        snapshot.reset();
        return result;
    };
    auto computing = onThreadPool<OverviewOutcome>(std::move(work));
    OverviewOutcome outcome = co_await std::move(computing);
    if (!self || number != m_requests) {
        releaseInBackground(std::move(outcome));
        co_return;
    }
    releaseInBackground(std::exchange(m_rows, outcome.rows));
    m_summary = *outcome.summary;
    m_statuses = std::move(outcome.statuses);
    m_columns = std::move(outcome.columns);
    m_computing = false;
    emit changed();
}

} // namespace brovana
