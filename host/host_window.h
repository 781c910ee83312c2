#pragma once

#include <QPoint>
#include <QSize>
#include <QWidget>

namespace brovana {

// The one top-level window of the program. Its content is the application's root view; the
// window is shown only once that content has rendered its first frame.
class HostWindow final : public QWidget {
    Q_OBJECT
public:
    HostWindow();

    // Title, origin and size in logical units (the platform scales them to the display).
    void openWindow(const QString& title, QPoint origin, QSize size);
    // Makes content fill the window and gives it the keyboard focus; the window is presented
    // after the content's first frame.
    void adoptContent(QWidget* content);

signals:
    void presented();

private:
    void presentAfterFirstFrame();

    QWidget* m_content = nullptr;
};

} // namespace brovana
