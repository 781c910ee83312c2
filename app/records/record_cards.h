#pragma once

#include "core/json.h"
#include "records/record_columns.h"
#include "records/row_list.h"
#include "ui/action_card.h"

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QVBoxLayout;

namespace brovana {

// One record as a card ("record-card"): its title in bold, the "Modified" badge
// ("record-card-modified") and a chevron, then up to four other cells in two columns. A modified
// bill gets an amber border and tint. Clicking the card, or Enter on it, asks for its details; a
// screen reader names it by its title and describes it by its cells.
class RecordCard final : public ui::ActionCard {
    Q_OBJECT
public:
    RecordCard(const Json& record, const std::vector<std::string>& columns,
               const MoneyFormat& money, QWidget* parent = nullptr);
};

// The narrow record list: one RecordCard per row, in order. Cards are made a batch at a time:
// the first batch with the rows, the next when the cards made so far end within a screen of the
// visible part of the enclosing scroll area, or when keyboard focus reaches the last of them, so
// scrolling and Tab reach every row. The list's accessible description tells how many rows the
// cards show so far ("Showing 50 of 10,000 records").
class RecordCards final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t batchSize = 50;

    explicit RecordCards(MoneyFormat money, QWidget* parent = nullptr);

    // Replaces the cards with the first batch of these rows (none for null); the same records
    // under the same columns keep the cards made so far.
    void setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns);
    std::size_t cardCount() const { return m_made; }

signals:
    void detailsRequested(const brovana::Json& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeBatch();
    void followScrollArea();
    void lookAhead();
    void makeBatchWhenNearEnd();
    void describe();

    MoneyFormat m_money;
    QVBoxLayout* m_layout;
    std::shared_ptr<const RowList> m_rows;
    std::vector<std::string> m_columns;
    std::size_t m_made = 0;
    RecordCard* m_last = nullptr;
    QPointer<QAbstractScrollArea> m_scrollArea;
    bool m_lookPending = false;
};

} // namespace brovana
