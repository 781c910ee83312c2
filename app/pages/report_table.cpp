/*
 * Shows rows in a QTableView whose height follows the number of rows up to visibleRows. New rows
 * and every resize run fitColumns() and then fitHeight(), in that order, because the height
 * includes a sideways scroll bar only if the fitted columns overflow. Clicks and activations both
 * end in detailsRequested with the record of the row.
 */
#include "pages/report_table.h"

#include "pages/record_table_model.h"
#include "ui/card.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

// Widths in pixels. Three data columns, for example, need 3 * 140 + 84 = 504 before they can share
// the table's width.
constexpr int minimumColumnWidth = 140;
constexpr int detailsColumnWidth = 84;
constexpr int maximumColumnWidth = 260;
constexpr int rowPadding = 20;

// Enter and Return on the current row open it, like a click.
class RowTable final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Returning early matters where QAbstractItemView itself emits activated for these keys:
    // passing the event on would open the details twice. Without a current row there is no record
    // to open, so the key goes to the base class.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            currentIndex().isValid()) {
            emit activated(currentIndex());
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

} // namespace

ReportTable::ReportTable(const QString& objectName, MoneyFormat money, QWidget* parent)
    : QWidget(parent)
    , m_model(new RecordTableModel(std::move(money), this))
    , m_view(new RowTable(this)) {
    m_view->setObjectName(objectName);
    m_view->setAccessibleName(QStringLiteral("Rows"));
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setCursor(Qt::PointingHandCursor);
    m_view->verticalHeader()->hide();
    // Fixed sections keep every row at the default height, which fitHeight() relies on when it
    // multiplies that height by the number of rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().lineSpacing() +
                                                    rowPadding);
    QHeaderView* header = m_view->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    // The limits must enclose the widths that fitColumns() sets, 84 and 140.
    header->setMinimumSectionSize(detailsColumnWidth);
    header->setMaximumSectionSize(maximumColumnWidth);
    // Where the two scroll bars meet, the table's own background.
    m_view->setCornerWidget(new QWidget);
    // Only the row of the index counts, so a click on any cell opens the record.
    connect(m_view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        emit detailsRequested(m_model->recordAt(index.row()));
    });
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex& index) {
        emit detailsRequested(m_model->recordAt(index.row()));
    });

    auto* card = new ui::Card(this, 0);
    card->body()->addWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    // As tall as its rows, never taller.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ReportTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
    fitHeight();
}

void ReportTable::setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns) {
    // The model comes first, since both fitting steps read their counts from it.
    m_model->setRows(std::move(rows), std::move(columns));
    fitColumns();
    fitHeight();
}

// The last column is the details column, so `details` is both its index and the number of data
// columns; a model without columns gives -1 and nothing to fit. With five data columns the limit
// is 5 * 140 + 84 = 784: a viewport of 900 stretches them, one of 600 holds each at 140 and
// scrolls.
void ReportTable::fitColumns() {
    const int details = m_model->columnCount() - 1;
    if (details < 0)
        return;
    QHeaderView* header = m_view->horizontalHeader();
    // The columns share the width while each gets its minimum; else they keep it and the table
    // scrolls sideways.
    const bool share =
        m_view->viewport()->width() >= details * minimumColumnWidth + detailsColumnWidth;
    for (int column = 0; column < details; ++column) {
        header->setSectionResizeMode(column, share ? QHeaderView::Stretch : QHeaderView::Fixed);
        if (!share)
            header->resizeSection(column, minimumColumnWidth);
    }
    header->setSectionResizeMode(details, QHeaderView::Fixed);
    header->resizeSection(details, detailsColumnWidth);
}

// Adds up the header, the shown rows, a possible sideways scroll bar and the frame. Thirty rows
// give the height of twelve and a vertical scroll bar; five rows give the height of five with that
// bar switched off, as nothing is left to scroll to.
void ReportTable::fitHeight() {
    const int rows = m_model->rowCount();
    const int shown = std::min(rows, visibleRows);
    m_view->setVerticalScrollBarPolicy(rows > visibleRows ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
    // Room for the sideways scroll bar only when the columns are wider than the table.
    const bool sideways = m_view->horizontalHeader()->length() > m_view->viewport()->width();
    const int height = m_view->horizontalHeader()->sizeHint().height() +
                       shown * m_view->verticalHeader()->defaultSectionSize() +
                       (sideways ? m_view->horizontalScrollBar()->sizeHint().height() : 0) +
                       2 * m_view->frameWidth() + 2;
    // setFixedHeight() triggers a new layout, which can come back here through resizeEvent();
    // skipping an unchanged height ends that cycle.
    if (m_view->height() != height)
        m_view->setFixedHeight(height);
}

} // namespace brovana
