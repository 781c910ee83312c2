#include "records/record_cards.h"

#include "core/records.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/theme.h"
#include "workspace/native_workspace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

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
    : ui::Card(parent, 14) {
    setObjectName(QStringLiteral("record-card"));
    setCursor(Qt::PointingHandCursor);
    const std::string title = NativeWorkspace::title(record);
    const bool modified = isModified(record);
    setProperty("modified", modified);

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
    for (const auto& key : columns) {
        if (shown == cardCells)
            break;
        const std::string text = cellText(key, atPath(record, key), money, CellStyle::Card);
        if (text.empty() || text == title)
            continue;
        grid->addWidget(cell(key, text, this), shown / 2, shown % 2);
        ++shown;
    }
    if (shown > 0)
        body()->addLayout(grid.release());
}

void RecordCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
    ui::Card::mouseReleaseEvent(event);
}

RecordCards::RecordCards(MoneyFormat money, QWidget* parent)
    : QWidget(parent)
    , m_money(std::move(money))
    , m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("record-cards"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
}

void RecordCards::setRows(std::shared_ptr<const RowList> rows, std::vector<std::string> columns) {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // A card may be the sender of the click that led here: delete it later.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    if (!rows)
        return;
    for (const Json& row : *rows) {
        auto* card = new RecordCard(row, columns, m_money, this);
        // The card keeps the rows alive for as long as it may be clicked.
        connect(card, &RecordCard::activated, this,
                [this, rows, record = &row] { emit detailsRequested(*record); });
        m_layout->addWidget(card);
    }
}

} // namespace brovana
