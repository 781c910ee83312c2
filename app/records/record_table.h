#pragma once

#include "core/json.h"
#include "records/record_columns.h"

#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QTableWidget;
class QToolButton;

namespace brovana {

// The wide record list: a paged table in a card, ten rows a page, the chosen columns and a
// "Details" column. Clicking a row or its details button asks for the record's details.
// Object names: "records-table" (the table), "records-table-range", "records-table-previous",
// "records-table-next", and "record-details-button" in each row.
class RecordTable final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowsPerPage = 10;

    explicit RecordTable(MoneyFormat money, QWidget* parent = nullptr);

    // Shows rows under columns; the current page is kept when it still exists.
    void setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns);
    int pageCount() const;
    int page() const { return m_page; }
    void setPage(int page);
    const RowList& rows() const { return *m_rows; }

signals:
    void detailsRequested(const brovana::Json& record);

private:
    void render();
    void openRow(int row);

    MoneyFormat m_money;
    std::shared_ptr<const RowList> m_rows = std::make_shared<const RowList>();
    std::vector<std::string> m_columns;
    int m_page = 0;
    QTableWidget* m_table;
    QLabel* m_range;
    QToolButton* m_previous;
    QToolButton* m_next;
};

} // namespace brovana
