#pragma once

#include "core/json.h"
#include "model/native_page.h"
#include "pages/latest_computation.h"
#include "pages/overview_summary.h"
#include "records/row_list.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <tuple>

namespace brovana {

class NativeWorkspace;

// An analytics overview (kind "reports") without widgets: the page's rows as its record table
// selects them (search, status and date range included) and the summary of the counted rows,
// computed on the thread pool over the shared page data. A newer computation supersedes an older
// one, whose result is dropped.
class OverviewPage final : public QObject {
    Q_OBJECT
public:
    OverviewPage(NativeWorkspace& workspace, NativePage page, QObject* parent = nullptr);
    // Large rows are freed on the thread pool.
    ~OverviewPage() override;

    // Starts a computation when the page data, the search, the status or the dates changed.
    void refresh();

    const NativePage& page() const { return m_page; }
    // The overview of an order page shows money figures and the sales by day.
    bool orderPage() const { return m_page.collection == "orders"; }
    bool computing() const { return m_computing; }
    bool ready() const { return m_rows != nullptr; }
    // Every row of the page after the filters, cancelled and voided ones included.
    const std::shared_ptr<const RowList>& rows() const { return m_rows; }
    std::size_t rowCount() const { return m_rows ? m_rows->size() : 0; }
    const OverviewSummary& summary() const { return m_summary; }
    // The distinct statuses of the rows, for the status filter.
    const std::vector<std::string>& statuses() const { return m_statuses; }
    // The record table's columns for the rows.
    const std::vector<std::string>& columns() const { return m_columns; }

signals:
    void changed();

private:
    using Inputs = std::tuple<int, QString, QString, QDate, QDate>;
    QCoro::Task<void> compute(Inputs inputs);

    QPointer<NativeWorkspace> m_workspace;
    NativePage m_page;
    std::optional<Inputs> m_requested;
    LatestComputation m_computations;
    bool m_computing = false;
    std::shared_ptr<const RowList> m_rows;
    OverviewSummary m_summary;
    std::vector<std::string> m_statuses;
    std::vector<std::string> m_columns;
};

} // namespace brovana
