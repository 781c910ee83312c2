#pragma once

#include "core/json.h"
#include "pages/latest_computation.h"
#include "records/row_list.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace brovana {

class NativeWorkspace;

// A report page without widgets: the rows of one report over the workspace's current page data
// and date range. The rows are computed on the thread pool over the shared page data; a newer
// computation (the data or the dates changed) supersedes an older one, whose rows are dropped.
// Nothing is cached: every change of the data or the dates computes again.
class ReportPage final : public QObject {
    Q_OBJECT
public:
    ReportPage(NativeWorkspace& workspace, std::string reportId, QObject* parent = nullptr);
    // Large rows are freed on the thread pool.
    ~ReportPage() override;

    // Starts a computation when the page data or the date range differ from the last one's.
    void refresh();

    const std::string& reportId() const { return m_reportId; }
    bool computing() const { return m_computing; }
    // The rows of the latest finished computation; none before the first one finishes.
    const std::shared_ptr<const RowList>& rows() const { return m_rows; }
    std::size_t rowCount() const { return m_rows ? m_rows->size() : 0; }
    // The table's columns: the keys of the first row.
    const std::vector<std::string>& columns() const { return m_columns; }
    // Why the report could not be made ("Unknown report: …"), or empty.
    const std::string& error() const { return m_error; }
    // "Export N rows"
    QString exportText() const;
    // Export is offered for the rows on screen once they are current.
    bool canExport() const { return !m_computing && rowCount() > 0; }
    // Computations started, including superseded ones.
    int computations() const { return m_computations.started(); }

signals:
    void changed();

private:
    using Inputs = std::tuple<int, QDate, QDate>;
    QCoro::Task<void> compute(Inputs inputs);

    QPointer<NativeWorkspace> m_workspace;
    std::string m_reportId;
    std::optional<Inputs> m_requested;
    LatestComputation m_computations;
    bool m_computing = false;
    std::shared_ptr<const RowList> m_rows;
    std::vector<std::string> m_columns;
    std::string m_error;
};

} // namespace brovana
