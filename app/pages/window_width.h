#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace brovana {

// Calls back with the width of a widget's window whenever the widget is shown and whenever that
// window is resized, also after the widget moves to another window. A view whose wide layout is
// wider than a narrow window can follow the window this way: its own width stays at its minimum
// and would never tell it the window narrowed.
class WindowWidthFollower final : public QObject {
    Q_OBJECT
public:
    WindowWidthFollower(QWidget* widget, std::function<void(int)> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget* m_widget;
    QPointer<QWidget> m_window;
    std::function<void(int)> m_changed;
};

} // namespace brovana
