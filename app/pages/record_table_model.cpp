/*
 * Presents a shared list of records to a table view, with one extra column after the data columns
 * for opening the details. setRows swaps rows and columns together inside a model reset, and the
 * view then asks for counts, headers and cells. Cell text is formatted from the record on request
 * and not stored. Replaced rows are handed off for release in the background.
 */
#include "pages/record_table_model.h"

#include "core/records.h"
#include "ui/icons.h"
#include "ui/theme.h"
#include "workspace/thread_pool.h"

namespace brovana {

RecordTableModel::RecordTableModel(MoneyFormat money, QObject* parent)
    : QAbstractTableModel(parent)
    , m_money(std::move(money))
    , m_rows(std::make_shared<const RowList>())
    , m_detailsIcon(ui::icon("open", ui::ColorScheme::brovana().primary)) {}

RecordTableModel::~RecordTableModel() {
    releaseInBackground(std::move(m_rows));
}

void RecordTableModel::setRows(std::shared_ptr<const RowList> rows,
                               std::vector<std::string> columns) {
    beginResetModel();
    // The old rows are kept until the reset has ended and are released after it, so that freeing a
    // long list does not delay the view.
    std::shared_ptr<const RowList> previous = std::move(m_rows);
    // A null list becomes an empty one, so the other methods can use m_rows without a test.
    m_rows = rows ? std::move(rows) : std::make_shared<const RowList>();
    m_columns = std::move(columns);
    endResetModel();
    releaseInBackground(std::move(previous));
}

// The row is not checked here: it must be at least 0 and less than rowCount.
const Json& RecordTableModel::recordAt(int row) const {
    return (*m_rows)[std::size_t(row)];
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : int(m_rows->size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    // Without rows there are no columns either, so the header goes too. With rows, 4 keys make 5
    // columns and the details column has index 4.
    return parent.isValid() || m_rows->empty() ? 0 : int(m_columns.size()) + 1;
}

// Must not be called for the details column, whose index is one past the end of m_columns. A
// record without the key is formatted as a null value.
QString RecordTableModel::text(const QModelIndex& index) const {
    const std::string& key = m_columns[std::size_t(index.column())];
    const Json& row = recordAt(index.row());
    const auto value = row.find(key);
    return QString::fromStdString(
        cellText(key, value != row.end() ? *value : Json(), m_money, CellStyle::Table));
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Handled before the other roles because this column has no key to look up.
    if (isDetailsColumn(index.column())) {
        if (role == Qt::DecorationRole)
            return m_detailsIcon;
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return QStringLiteral("View details");
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return text(index);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == int(m_columns.size()))
        return QStringLiteral("Details");
    if (section < 0 || section > int(m_columns.size()))
        return {};
    return QString::fromStdString(humanize(m_columns[std::size_t(section)]));
}

} // namespace brovana
