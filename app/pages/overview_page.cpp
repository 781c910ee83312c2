#include "pages/overview_page.h"

#include "core/records.h"
#include "pages/background_release.h"
#include "pages/page_snapshot.h"
#include "records/record_rows.h"
#include "workspace/native_workspace.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace brovana {

namespace {

struct OverviewOutcome {
    std::shared_ptr<const Json> rows;
    std::shared_ptr<const OverviewSummary> summary;
    std::vector<std::string> statuses;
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
    std::shared_ptr<const Json> snapshot = co_await snapshotPageData(m_workspace, members);
    if (!self || number != m_requests) {
        releaseInBackground(std::move(snapshot));
        co_return;
    }
    if (!snapshot) {
        m_requested.reset();
        refresh();
        co_return;
    }
    const auto [version, search, status, from, until] = inputs;
    RowFilters filters;
    filters.search = search.toStdString();
    filters.status = status.toStdString();
    filters.from = from;
    filters.to = until;
    OverviewOutcome outcome = co_await QtConcurrent::run(
        [snapshot = std::move(snapshot), page = m_page, filters,
         user = atPath(m_workspace->session(), "user"), orders = orderPage()]() mutable {
            auto rows = std::make_shared<const Json>(pageRows(page, *snapshot, user, filters));
            auto summary = std::make_shared<const OverviewSummary>(
                summarizeOverview(*rows, atPath(*snapshot, "refunds"), orders));
            OverviewOutcome result{rows, summary, statusChoices(*rows, filters.status)};
            snapshot.reset();
            return result;
        });
    if (!self || number != m_requests) {
        releaseInBackground(std::move(outcome));
        co_return;
    }
    releaseInBackground(std::exchange(m_rows, outcome.rows));
    m_summary = *outcome.summary;
    m_statuses = std::move(outcome.statuses);
    m_computing = false;
    emit changed();
}

} // namespace brovana
