#pragma once

#include "core/json.h"
#include "records/record_columns.h"
#include "records/row_list.h"
#include "ui/card.h"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QVBoxLayout;

namespace brovana {

// One record as a card ("record-card"): its title in bold, the "Modified" badge
// ("record-card-modified") and a chevron, then up to four other cells in two columns. A modified
// bill gets an amber border and tint. Clicking the card asks for its details.
class RecordCard final : public ui::Card {
    Q_OBJECT
public:
    RecordCard(const Json& record, const std::vector<std::string>& columns,
               const MoneyFormat& money, QWidget* parent = nullptr);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The narrow record list: one RecordCard per row, in order.
class RecordCards final : public QWidget {
    Q_OBJECT
public:
    explicit RecordCards(MoneyFormat money, QWidget* parent = nullptr);

    void setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns);

signals:
    void detailsRequested(const brovana::Json& record);

private:
    MoneyFormat m_money;
    QVBoxLayout* m_layout;
};

} // namespace brovana
