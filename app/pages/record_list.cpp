/*
 * Keeps one list of records and shows it in one of two child views, a table or cards, depending on
 * the width of the window. New records and a crossing of the width limit both lead to render,
 * which gives the rows to the view in use. Either view's request for details opens the same
 * dialog.
 */
#include "pages/record_list.h"

#include "records/record_cards.h"
#include "records/record_details.h"
#include "records/record_table.h"

#include <QVBoxLayout>

namespace brovana {

namespace {

constexpr int wideWidth = 840;

} // namespace

RecordList::RecordList(MoneyFormat money, QWidget* parent)
    : QWidget(parent)
    , m_table(new RecordTable(money, this))
    , m_cards(new RecordCards(money, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    layout->addWidget(m_cards);
    connect(m_table, &RecordTable::detailsRequested, this, &RecordList::openDetails);
    connect(m_cards, &RecordCards::detailsRequested, this, &RecordList::openDetails);
    render();
}

void RecordList::setRecords(const Json& records, std::string_view kind) {
    if (records == m_records)
        return;
    // Anything but an array is shown as an empty list.
    m_records = records.is_array() ? records : Json::array();
    m_rows = std::make_shared<const RowList>(RowList::owning(m_records));
    m_columns = chooseColumns(kind, *m_rows);
    render();
}

void RecordList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateWidth();
}

void RecordList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateWidth();
}

void RecordList::updateWidth() {
    // The width of the whole window decides, not that of this widget; exactly 840 still counts as
    // narrow.
    const bool wide = window()->width() > wideWidth;
    if (wide == m_wide)
        return;
    m_wide = wide;
    render();
}

void RecordList::render() {
    m_table->setVisible(m_wide);
    m_cards->setVisible(!m_wide);
    // The hidden view gets an empty list, so that it holds no rows for records nobody sees.
    const auto none = std::make_shared<const RowList>();
    m_table->setRows(m_wide ? m_rows : none, m_columns);
    m_cards->setRows(m_wide ? none : m_rows, m_columns);
}

void RecordList::openDetails(const Json& record) {
    auto* dialog = new RecordDetailsDialog(record, this);
    // open returns at once, so the dialog outlives this call and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace brovana
