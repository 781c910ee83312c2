/*
 * Turns a card into a control that emits one signal for mouse and keyboard alike.
 */
#include "ui/action_card.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace brovana::ui {

ActionCard::ActionCard(QWidget* parent, int padding)
    : Card(parent, padding) {
    setProperty("clickable", true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ActionCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even outside it, so dragging off the
    // card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
    Card::mouseReleaseEvent(event);
}

void ActionCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    Card::keyPressEvent(event);
}

} // namespace brovana::ui
