/*
 * Builds a dialog around a scrolling list and sizes it to its rows. Subclasses make rows with
 * row() and hand them to setRows, which replaces the former ones. The height is fitted when the
 * dialog is shown, and again after rows change while it is visible.
 */
#include "workspace_view/list_dialog.h"

#include "ui/controls.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace brovana {

namespace {

// Longer lists scroll.
constexpr int maxListHeight = 360;

} // namespace

ListDialog::ListDialog(const QString& title, int listWidth, const QString& dialogName,
                       const QString& prefix, QWidget* parent)
    : QDialog(parent)
    , m_list(new QVBoxLayout)
    , m_scroll(new QScrollArea)
    , m_buttons(new QDialogButtonBox)
    , m_prefix(prefix) {
    setObjectName(dialogName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(ui::label(title, "headline"));

    m_list->setContentsMargins(0, 8, 0, 8);
    auto* content = new QWidget;
    // The fixed width lets fitListHeight work out how high the wrapped subtitles become.
    content->setFixedWidth(listWidth);
    content->setLayout(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the content, and with it of m_list and its rows.
    m_scroll->setWidget(content);
    // Leaves 20 pixels beside the fixed-width content.
    m_scroll->setMinimumWidth(listWidth + 20);
    layout->addWidget(m_scroll, 1);

    auto* close = ui::button(QStringLiteral("Close"), "text", prefix + QStringLiteral("-close"));
    m_buttons->addButton(close, QDialogButtonBox::RejectRole);
    // Wired directly to the button, as the button box's own rejected signal is not connected.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(m_buttons);
}

// The row has no parent until setRows puts it into the list, so a row that is never passed on must
// be deleted by its maker.
QWidget* ListDialog::row(const QString& title, const QString& subtitle, QPushButton* trailing) {
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->addWidget(ui::label(title, "title"));
    auto* second = ui::label(subtitle, "body-muted");
    second->setWordWrap(true);
    texts->addWidget(second);
    rowLayout->addLayout(texts, 1);
    if (trailing)
        rowLayout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// The list takes over the rows and deletes them on the next call, so callers must not keep or pass
// them again.
void ListDialog::setRows(const std::vector<QWidget*>& rows, const QString& whenEmpty) {
    // takeAt hands the item to the caller, so widget and item are both deleted. The stretch has no
    // widget, and deleting null does nothing. The widgets go at once, so a row's button must not
    // call this directly from its own click.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (rows.empty() && !whenEmpty.isEmpty()) {
        auto* none = ui::label(whenEmpty, "body-muted");
        none->setObjectName(m_prefix + QStringLiteral("-none"));
        m_list->addWidget(none);
    }
    for (QWidget* row : rows)
        m_list->addWidget(row);
    // Takes up the spare space, so that a few rows stay at the top.
    m_list->addStretch();
    // Rows added to a shown dialog get their themed fonts when the event loop shows them.
    if (isVisible())
        QMetaObject::invokeMethod(this, &ListDialog::fitListHeight, Qt::QueuedConnection);
}

void ListDialog::showEvent(QShowEvent* event) {
    fitListHeight();
    QDialog::showEvent(event);
}

void ListDialog::fitListHeight() {
    // The rows' height is known once their labels carry their themed fonts; wrapped subtitles
    // make it depend on the list's fixed width.
    const QWidget* content = m_scroll->widget();
    const int wanted = content->hasHeightForWidth() ? content->heightForWidth(content->width())
                                                    : content->sizeHint().height();
    // A list needing 200 pixels gets 200; one needing 900 gets 360 and scrolls.
    m_scroll->setMinimumHeight(std::min(wanted, maxListHeight));
    // Lets the dialog itself follow the new minimum height.
    adjustSize();
}

} // namespace brovana
