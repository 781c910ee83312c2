#pragma once

#include "core/json.h"
#include "records/record_columns.h"
#include "records/row_list.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <memory>
#include <string>
#include <vector>

namespace brovana {

// Rows of records as a table model for a scrolling table of any length: one row per record, the
// given columns (headed by their humanized key) and a last "Details" column with the open icon.
// Cell texts are made when a cell is painted; the rows are shared, never copied.
class RecordTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(MoneyFormat money, QObject* parent = nullptr);
    ~RecordTableModel() override;

    void setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns);
    const Json& recordAt(int row) const;
    bool isDetailsColumn(int column) const { return column == int(m_columns.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString text(const QModelIndex& index) const;

    MoneyFormat m_money;
    std::shared_ptr<const RowList> m_rows;
    std::vector<std::string> m_columns;
    QIcon m_detailsIcon;
};

} // namespace brovana
