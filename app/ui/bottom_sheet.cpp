/*
 * Covers a host widget with a dimmed overlay and sets a content panel along its bottom edge.
 * Opening saves the focus, disables the host's other children if modal, then places and shows the
 * sheet; dismissing undoes this and schedules deletion. The modal flag is read at opening, so it
 * must be set before that.
 */
#include "ui/bottom_sheet.h"

#include "ui/controls.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace brovana::ui {

BottomSheet::BottomSheet(QWidget* over, int maxWidth, double heightFraction)
    : QWidget(overlayHost(over))
    , m_maxWidth(maxWidth)
    , m_heightFraction(heightFraction)
    , m_panel(new QFrame(this))
    , m_content(new QVBoxLayout(m_panel)) {
    m_panel->setProperty("surface", QStringLiteral("sheet"));
    m_content->setContentsMargins(20, 14, 20, 16);
    m_content->setSpacing(8);
    setFocusPolicy(Qt::StrongFocus);
    parentWidget()->installEventFilter(this);
    m_panel->installEventFilter(this);
}

BottomSheet::~BottomSheet() {
    // Covers a sheet destroyed without dismiss(), which would leave the siblings disabled; after
    // dismiss() the list is empty and this does nothing.
    releaseBackground();
}

void BottomSheet::setModal(bool modal) {
    m_modal = modal;
}

void BottomSheet::open() {
    // Read before the siblings are disabled, because a focused widget loses its focus when
    // disabled.
    m_focusBefore = QApplication::focusWidget();
    if (m_modal) {
        for (QWidget* sibling : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (sibling != this && sibling->isEnabled() && !sibling->isWindow()) {
                // Only siblings that were enabled are recorded, so one disabled beforehand stays
                // so after closing.
                sibling->setEnabled(false);
                m_disabled.append(sibling);
            }
    }
    place();
    show();
    raise();
    setFocus();
}

void BottomSheet::dismiss() {
    if (m_dismissed)
        return;
    m_dismissed = true;
    // Must precede restoring the focus: a disabled widget cannot take it.
    releaseBackground();
    hide();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    emit dismissed();
    deleteLater();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // It follows the size of the view it covers and of its own content.
    if ((watched == parentWidget() && event->type() == QEvent::Resize) ||
        (watched == m_panel && event->type() == QEvent::LayoutRequest))
        place();
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(20, 16, 14, 96));
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!m_modal && !m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_modal)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

void BottomSheet::releaseBackground() {
    for (const QPointer<QWidget>& widget : std::as_const(m_disabled))
        if (widget)
            widget->setEnabled(true);
    m_disabled.clear();
}

void BottomSheet::place() {
    const QRect area = parentWidget()->rect();
    setGeometry(area);
    const int width = std::min(m_maxWidth, area.width());
    const int wanted = m_panel->sizeHint().height();
    // With a host of 1000 by 800, a maximum width of 600, a fraction of 0.5 and content 500 high,
    // the panel is 600 by 400 at (200, 400).
    const int height = std::min(wanted, static_cast<int>(area.height() * m_heightFraction));
    m_panel->setGeometry((area.width() - width) / 2, area.height() - height, width, height);
}

} // namespace brovana::ui
