#include "host_window.h"

#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace brovana {

HostWindow::HostWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HostWindow::openWindow(const QString& title, QPoint origin, QSize size) {
    setWindowTitle(title);
    resize(size);
    move(origin);
}

void HostWindow::adoptContent(QWidget* content) {
    m_content = content;
    layout()->addWidget(content);
    setFocusProxy(content);
    content->setFocus();
    QTimer::singleShot(0, this, &HostWindow::presentAfterFirstFrame);
}

void HostWindow::presentAfterFirstFrame() {
    if (!m_content)
        return;
    // Lay out and render the content once at the window's size, so the first frame exists
    // before the window appears.
    m_content->resize(size());
    QPixmap firstFrame(m_content->size());
    m_content->render(&firstFrame);
    show();
    m_content->setFocus();
    emit presented();
}

} // namespace brovana
