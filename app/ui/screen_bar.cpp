/*
 * Lays out a back button, a title and a group of trailing actions, and decides whether the actions
 * share the title's row or get one of their own. Adding a control and resizing both end in
 * placeActions(), which compares the bar's width with the room one row needs and moves the actions
 * widget between the horizontal and the vertical layout. m_wrapped records which of the two holds
 * the widget now.
 */
#include "ui/screen_bar.h"

#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace brovana::ui {

namespace {
// The title keeps at least this much room beside the actions before they wrap.
constexpr int titleRoom = 160;
} // namespace

ScreenBar::ScreenBar(const QString& title, QWidget* parent)
    : QFrame(parent)
    , m_back(iconButton("arrow-back", QStringLiteral("Back"), QStringLiteral("screen-back")))
    , m_title(new ElidedLabel(title))
    , m_actions(new QWidget)
    , m_actionsLayout(new FlowLayout(m_actions, 8))
    , m_top(new QHBoxLayout)
    , m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("screen-bar"));
    setProperty("surface", QStringLiteral("white"));
    setAttribute(Qt::WA_StyledBackground);
    m_title->setObjectName(QStringLiteral("screen-title"));
    m_title->setProperty("text-style", QStringLiteral("headline"));
    m_column->setContentsMargins(8, 8, 12, 8);
    m_column->setSpacing(8);
    m_top->setSpacing(8);
    m_top->addWidget(m_back);
    m_top->addWidget(m_title, 1);
    m_top->addWidget(m_actions);
    m_column->addLayout(m_top);
    m_actionsLayout->setContentsMargins(0, 0, 0, 0);
    connect(m_back, &QToolButton::clicked, this, &ScreenBar::backRequested);
}

void ScreenBar::setTitle(const QString& title) {
    m_title->setFullText(title);
}

QString ScreenBar::title() const {
    return m_title->fullText();
}

void ScreenBar::addTrailing(QWidget* widget) {
    m_actionsLayout->addWidget(widget);
    placeActions();
}

void ScreenBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeActions();
}

// Sums the size hints of the controls with the spacing between them: hints of 40, 60 and 30 with a
// spacing of 8 give 146. Hidden controls take no room. isVisibleTo() asks about the control
// relative to m_actions, so the sum also holds before the bar itself is on screen.
int ScreenBar::actionsWidth() const {
    int width = 0;
    for (int i = 0; i < m_actionsLayout->count(); ++i) {
        const QLayoutItem* item = m_actionsLayout->itemAt(i);
        if (item->widget() && !item->widget()->isVisibleTo(m_actions))
            continue;
        width += (width ? m_actionsLayout->spacing() : 0) + item->sizeHint().width();
    }
    return width;
}

void ScreenBar::placeActions() {
    const QMargins margins = m_column->contentsMargins();
    const int oneRow = actionsWidth();
    // With a back button 36 wide and 200 pixels of actions this is 8 + 36 + 160 + 200 + 16 + 12 =
    // 432, so a bar of 431 wraps and one of 432 does not.
    const int needed = margins.left() + m_back->sizeHint().width() + titleRoom + oneRow +
                       2 * m_top->spacing() + margins.right();
    const bool wrap = m_actionsLayout->count() > 0 && width() < needed;
    // Beside the title the actions keep one row; under it they wrap as the width allows.
    m_actions->setMinimumWidth(wrap ? 0 : oneRow);
    // The minimum width above is refreshed even when the row stays the same, because a new control
    // changes it.
    if (wrap == m_wrapped)
        return;
    m_wrapped = wrap;
    if (wrap) {
        m_top->removeWidget(m_actions);
        m_column->addWidget(m_actions);
    } else {
        m_column->removeWidget(m_actions);
        m_top->addWidget(m_actions);
    }
}

} // namespace brovana::ui
