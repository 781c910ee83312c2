#include "records/record_cards.h"

#include "core/records.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

constexpr int cardCells = 4;

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

QWidget* cell(const std::string& key, const std::string& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(ui::label(qtext(humanize(key)), "caption", box));
    auto* value = new ui::ElidedLabel(qtext(text), box);
    value->setObjectName(QStringLiteral("record-card-value"));
    value->setProperty("key", qtext(key));
    layout->addWidget(value);
    return box;
}

} // namespace

RecordCard::RecordCard(const Json& record, const std::vector<std::string>& columns,
                       const MoneyFormat& money, QWidget* parent)
    : ui::ActionCard(parent, 14) {
    setObjectName(QStringLiteral("record-card"));
    const std::string title = NativeWorkspace::title(record);
    const bool modified = isModified(record);
    setProperty("modified", modified);
    setAccessibleName(qtext(title));

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* heading = new ui::ElidedLabel(qtext(title), this);
    heading->setObjectName(QStringLiteral("record-card-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    header->addWidget(heading, 1);
    if (modified) {
        auto* badge = ui::label(QStringLiteral("Modified"), "badge", this);
        badge->setObjectName(QStringLiteral("record-card-modified"));
        header->addWidget(badge);
    }
    header->addWidget(
        ui::iconLabel("chevron-right", 20, ui::ColorScheme::brovana().onSurfaceVariant, this));
    body()->addLayout(header);

    // Owned until it is placed: a card with no other cells shows no grid.
    auto grid = std::make_unique<QGridLayout>();
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int shown = 0;
    QStringList described;
    for (const auto& key : columns) {
        if (shown == cardCells)
            break;
        const std::string text = cellText(key, atPath(record, key), money, CellStyle::Card);
        if (text.empty() || text == title)
            continue;
        grid->addWidget(cell(key, text, this), shown / 2, shown % 2);
        described << qtext(humanize(key)) + QStringLiteral(": ") + qtext(text);
        ++shown;
    }
    if (shown > 0)
        body()->addLayout(grid.release());
    if (modified)
        described << QStringLiteral("Modified");
    setAccessibleDescription(described.join(QStringLiteral(", ")));
}

RecordCards::RecordCards(MoneyFormat money, QWidget* parent)
    : QWidget(parent)
    , m_money(std::move(money))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("record-cards"));
    setAccessibleName(QStringLiteral("Records"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    describe();
}

void RecordCards::setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns) {
    // The same records under the same columns (a rebuild over unchanged data) keep their cards,
    // and with them the place the list is scrolled to.
    if (rows && m_rows && columns == m_columns &&
        std::ranges::equal(rows->records(), m_rows->records())) {
        m_rows = std::move(rows);
        return;
    }
    // Keyboard focus on a card stays in the list instead of passing from card to card as each
    // is hidden.
    const QWidget* current = window()->focusWidget();
    const bool focused = current && isAncestorOf(current);
    if (focused)
        setFocus(Qt::OtherFocusReason);
    m_made = 0;
    m_last = nullptr;
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // A card may be the sender of the click that led here: delete it later.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows = std::move(rows);
    m_columns = std::move(columns);
    if (m_rows)
        makeBatch();
    describe();
    if (focused && m_made > 0)
        m_layout->itemAt(0)->widget()->setFocus(Qt::OtherFocusReason);
}

void RecordCards::makeBatch() {
    const std::size_t end = std::min(m_rows->size(), m_made + batchSize);
    for (; m_made < end; ++m_made) {
        const Json& row = (*m_rows)[m_made];
        auto* card = new RecordCard(row, m_columns, m_money, this);
        // The card keeps the rows alive for as long as it may be clicked.
        connect(card, &RecordCard::activated, this,
                [this, rows = m_rows, record = &row] { emit detailsRequested(*record); });
        card->installEventFilter(this);
        m_layout->addWidget(card);
        // Later batches follow the earlier cards in the tab order, not the window's last widget.
        if (m_last)
            QWidget::setTabOrder(m_last, card);
        m_last = card;
        // Shown at once, not by the event loop, so that Tab from the last card finds the next.
        if (isVisible())
            card->show();
    }
    describe();
}

bool RecordCards::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == m_last && m_made < m_rows->size())
        makeBatch();
    return QWidget::eventFilter(watched, event);
}

void RecordCards::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followScrollArea();
    lookAhead();
}

void RecordCards::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lookAhead();
}

void RecordCards::followScrollArea() {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(ancestor);
    if (area == m_scrollArea)
        return;
    if (m_scrollArea)
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    m_scrollArea = area;
    if (!area)
        return;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecordCards::lookAhead);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &RecordCards::lookAhead);
}

// Scroll bars move while layouts settle: look once they have.
void RecordCards::lookAhead() {
    if (m_lookPending || !m_rows || m_made >= m_rows->size())
        return;
    m_lookPending = true;
    QMetaObject::invokeMethod(this, &RecordCards::makeBatchWhenNearEnd, Qt::QueuedConnection);
}

void RecordCards::makeBatchWhenNearEnd() {
    m_lookPending = false;
    if (!m_rows || m_made >= m_rows->size() || !m_scrollArea || !isVisible())
        return;
    // The last batch is not laid out yet; its resize looks again.
    if (height() < m_layout->minimumSize().height())
        return;
    QWidget* viewport = m_scrollArea->viewport();
    const int end = mapTo(viewport, QPoint(0, height())).y();
    if (end <= 2 * viewport->height())
        makeBatch();
}

void RecordCards::describe() {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const std::size_t total = m_rows ? m_rows->size() : 0;
    setAccessibleDescription(
        QStringLiteral("Showing %1 of %2 records")
            .arg(english.toString(qulonglong(m_made)), english.toString(qulonglong(total))));
}

} // namespace brovana
