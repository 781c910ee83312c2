/*
 * Shows a list of records as a paged table that is refilled for the page in view. The table shares
 * ownership of the whole row list; setRows and setPage both bring m_page into range and then call
 * render, which makes cells for the current page, fits the table's height to them and updates the
 * range text and the arrows. A click on a cell or on a details button goes through openRow, which
 * turns the visible row into an index in the full list and emits detailsRequested.
 */
#include "records/record_table.h"

#include "core/records.h"
#include "ui/card.h"
#include "ui/controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

namespace brovana {

namespace {

constexpr int minimumColumnWidth = 170;
constexpr int maximumCellWidth = 230;
constexpr int cellPadding = 20;
constexpr int cellLines = 2;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

RecordTable::RecordTable(MoneyFormat money, QWidget* parent)
    : QWidget(parent)
    , m_money(std::move(money))
    , m_table(new QTableWidget(this))
    , m_range(ui::label({}, "caption", this))
    , m_previous(ui::iconButton("chevron-left", QStringLiteral("Previous page"),
                                QStringLiteral("records-table-previous"), this))
    , m_next(ui::iconButton("chevron-right", QStringLiteral("Next page"),
                            QStringLiteral("records-table-next"), this)) {
    setObjectName(QStringLiteral("records-table-view"));
    m_table->setObjectName(QStringLiteral("records-table"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setWordWrap(true);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setShowGrid(false);
    // render fixes the height to hold the rows of the page, so the table needs no vertical bar of
    // its own.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setMinimumSectionSize(minimumColumnWidth);
    // The columns share the width but do not go below minimumColumnWidth; when they no longer fit,
    // the table scrolls sideways.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setHighlightSections(false);
    const int lineHeight = m_table->fontMetrics().lineSpacing();
    // With a line spacing of 16 pixels a row is 16 * 2 + 20 = 52 pixels high.
    m_table->verticalHeader()->setDefaultSectionSize(lineHeight * cellLines + cellPadding);
    m_table->setCursor(Qt::PointingHandCursor);
    connect(m_table, &QTableWidget::cellClicked, this,
            [this](int row, int /*column*/) { openRow(row); });

    m_range->setObjectName(QStringLiteral("records-table-range"));
    // Stepping past either end is harmless, as setPage clamps the page.
    connect(m_previous, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });

    auto* card = new ui::Card(this, 0);
    card->body()->setSpacing(0);
    card->body()->addWidget(m_table);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 6, 8, 6);
    footer->addStretch();
    footer->addWidget(m_range);
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    card->body()->addLayout(footer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

void RecordTable::setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns) {
    // A null list becomes an empty one, so m_rows is never null and the other methods read it
    // without a test.
    m_rows = rows ? std::move(rows) : std::make_shared<const RowList>();
    m_columns = std::move(columns);
    // The new list may be shorter: at page index 3 with 12 rows there are two pages, so the index
    // becomes 1.
    m_page = std::clamp(m_page, 0, pageCount() - 1);
    render();
}

int RecordTable::pageCount() const {
    // Rounds up: 21 rows give (21 + 9) / 10 = 3 pages and 20 rows give 2. An empty list still
    // counts as one page, which keeps the upper bound of the clamps at 0 and not -1.
    return std::max<int>(1, (int(m_rows->size()) + rowsPerPage - 1) / rowsPerPage);
}

void RecordTable::setPage(int page) {
    m_page = std::clamp(page, 0, pageCount() - 1);
    render();
}

void RecordTable::render() {
    const int first = m_page * rowsPerPage;
    // The last page may be partly filled: with 23 rows, page index 2 starts at 20 and shows 3.
    const int shown = std::clamp(int(m_rows->size()) - first, 0, rowsPerPage);
    const int columnCount = int(m_columns.size()) + 1;

    m_table->clear();
    m_table->setColumnCount(columnCount);
    m_table->setRowCount(shown);
    QStringList headings;
    for (const auto& key : m_columns)
        headings << qtext(humanize(key));
    headings << QStringLiteral("Details");
    m_table->setHorizontalHeaderLabels(headings);

    // The text is measured as one run against both lines together, less one average character:
    // with a 7 pixel character that is 230 * 2 - 7 = 453 pixels.
    const QFontMetrics metrics = m_table->fontMetrics();
    for (int row = 0; row < shown; ++row) {
        const Json& record = (*m_rows)[std::size_t(first + row)];
        for (int column = 0; column < int(m_columns.size()); ++column) {
            const std::string& key = m_columns[std::size_t(column)];
            const QString text =
                qtext(cellText(key, atPath(record, key), m_money, CellStyle::Table));
            // Two lines at most of 230 pixels; the full text stays in the tooltip.
            const QString fitted = metrics.elidedText(
                text, Qt::ElideRight, maximumCellWidth * cellLines - metrics.averageCharWidth());
            auto* item = new QTableWidgetItem(fitted);
            item->setToolTip(text);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            // The table takes ownership of the item.
            m_table->setItem(row, column, item);
        }
        auto* details = ui::iconButton("open", QStringLiteral("View details"),
                                       QStringLiteral("record-details-button"));
        // The captured row counts from the top of the page; openRow adds the page's offset.
        connect(details, &QToolButton::clicked, this, [this, row] { openRow(row); });
        // Under its heading, like the text of the other cells.
        auto* cell = new QWidget;
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(4, 0, 0, 0);
        cellLayout->addWidget(details);
        cellLayout->addStretch();
        m_table->setCellWidget(row, columnCount - 1, cell);
    }

    // Header, rows and both frame edges plus 12 pixels: a 30 pixel header, three rows of 52 and a
    // 1 pixel frame give 30 + 156 + 2 + 12 = 200.
    const int height = m_table->horizontalHeader()->sizeHint().height() +
                       shown * m_table->verticalHeader()->defaultSectionSize() +
                       2 * m_table->frameWidth() + 12;
    m_table->setFixedHeight(height);

    const int total = int(m_rows->size());
    // Positions are shown counting from 1, so 23 rows at page index 2 read "21–23 of 23". The
    // empty list has its own text because the formula would give "1–0 of 0".
    m_range->setText(
        total == 0 ? QStringLiteral("0 of 0")
                   : QStringLiteral("%1–%2 of %3").arg(first + 1).arg(first + shown).arg(total));
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pageCount());
}

void RecordTable::openRow(int row) {
    // Row 1 of page index 2 is record 21 of the full list. The test below ignores a row beyond the
    // end.
    const std::size_t index = std::size_t(m_page * rowsPerPage + row);
    // Held here: what the details open may replace the rows.
    const std::shared_ptr<const RowList> rows = m_rows;
    if (index < rows->size())
        emit detailsRequested((*rows)[index]);
}

} // namespace brovana
