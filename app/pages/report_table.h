#pragma once

#include "core/json.h"
#include "records/record_columns.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QTableView;

namespace brovana {

class RecordTableModel;

// Rows of any number in a card: a scrolling model/view table (uniform row heights, cells made
// only when painted) with the given columns and a "Details" column. Clicking a row, or Enter on
// it, asks for the record's details. The table's object name is given; it shows at most
// `visibleRows` rows at a time and scrolls for the rest.
class ReportTable final : public QWidget {
    Q_OBJECT
public:
    static constexpr int visibleRows = 12;

    ReportTable(const QString& objectName, MoneyFormat money, QWidget* parent = nullptr);

    void setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns);
    QTableView* view() const { return m_view; }
    RecordTableModel* model() const { return m_model; }

signals:
    void detailsRequested(const brovana::Json& record);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();
    void fitHeight();

    RecordTableModel* m_model;
    QTableView* m_view;
};

} // namespace brovana
