/*
 * Watches a widget and its window through one event filter and reports the window's width. Show
 * and parent changes look the window up again, because either may follow a move to another window.
 */
#include "pages/window_width.h"

#include <QEvent>
#include <QWidget>

namespace brovana {

WindowWidthFollower::WindowWidthFollower(QWidget* widget, std::function<void(int)> changed)
    : QObject(widget)
    , m_widget(widget)
    , m_changed(std::move(changed)) {
    widget->installEventFilter(this);
    watchWindow();
}

void WindowWidthFollower::watchWindow() {
    QWidget* window = m_widget->window();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_widget)
            window->installEventFilter(this);
    }
    // Runs even if the width is unchanged, so the callback must tolerate repeats.
    m_changed(window->width());
}

bool WindowWidthFollower::eventFilter(QObject* watched, QEvent* event) {
    const bool ownChange = watched == m_widget &&
                           (event->type() == QEvent::Show || event->type() == QEvent::ParentChange);
    const bool windowResized = watched == m_window && event->type() == QEvent::Resize;
    if (ownChange || windowResized)
        watchWindow();
    // The filter only observes; returning true would withhold the event from its receiver.
    return false;
}

} // namespace brovana
