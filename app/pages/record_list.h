#pragma once

#include "core/json.h"
#include "records/record_columns.h"

#include <QWidget>
#include <string>
#include <vector>

namespace brovana {

class RecordCards;
class RecordTable;

// A fixed list of records shown as the record table on a window wider than 840 pixels and as
// record cards on a narrower one; opening a record shows its details dialog.
class RecordList final : public QWidget {
    Q_OBJECT
public:
    explicit RecordList(MoneyFormat money, QWidget* parent = nullptr);

    // Shows the records under the columns chosen for a page of `kind`; unchanged records keep
    // the table's current page.
    void setRecords(const Json& records, std::string_view kind);
    const Json& records() const { return m_records; }
    bool wide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateWidth();
    void render();
    void openDetails(const Json& record);

    Json m_records = Json::array();
    std::shared_ptr<const RowList> m_rows = std::make_shared<const RowList>();
    std::vector<std::string> m_columns;
    bool m_wide = true;
    RecordTable* m_table;
    RecordCards* m_cards;
};

} // namespace brovana
