/*
 * Shows a label at the bottom of a window, removes it after a while, and reports failed tasks
 * through it. showNotice() replaces the former label and gives the new one a NoticePlacement,
 * which follows the window's size. The window owns the label and the label owns its placement, so
 * deleting the label ends both.
 */
#include "ui/transient_notice.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace brovana::ui {

namespace {

constexpr int noticeMilliseconds = 4000;

// Keeps a notice centred at the bottom of its window, also when the window is resized while the
// notice shows.
class NoticePlacement final : public QObject {
public:
    // The notice must already have a parent, since that is the widget being watched.
    explicit NoticePlacement(QLabel* notice)
        : QObject(notice)
        , m_notice(notice) {
        notice->parentWidget()->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            place();
        return QObject::eventFilter(watched, event);
    }

private:
    void place() {
        const QWidget* window = m_notice->parentWidget();
        // At most 560 wide with 16 pixels free on each side: a window of 400 gives 368 at x 16,
        // one of 1000 gives 560 at x 220.
        const int width = std::min(560, window->width() - 32);
        m_notice->setFixedWidth(width);
        // The height of wrapped text depends on the width, so the width is fixed first and the
        // position computed last.
        m_notice->adjustSize();
        m_notice->move((window->width() - width) / 2, window->height() - m_notice->height() - 24);
    }

    QLabel* m_notice;
};

} // namespace

void showNotice(QWidget* over, const QString& text) {
    QWidget* window = over->window();
    const auto objectName = QStringLiteral("transient-notice");
    // Deleted at once, not later, so that two notices never share the name; deleting null is
    // harmless.
    delete window->findChild<QLabel*>(objectName, Qt::FindDirectChildrenOnly);
    auto* notice = new QLabel(text, window);
    notice->setObjectName(objectName);
    notice->setWordWrap(true);
    notice->setAccessibleDescription(text);
    notice->setStyleSheet(QStringLiteral("background: #322F35; color: #F5EFF7; border-radius: 8px;"
                                         " padding: 12px 16px;"));
    new NoticePlacement(notice);
    notice->show();
    notice->raise();
    // With the notice as context, the timer does nothing if a newer notice has already deleted
    // this one.
    QTimer::singleShot(noticeMilliseconds, notice, &QObject::deleteLater);
}

void launch(QWidget* over, QCoro::Task<void> task) {
    // The task may outlast the widget; the QPointer turns null when the widget dies, and the
    // failure is then dropped.
    task.then([] {},
              [guard = QPointer<QWidget>(over)](const std::exception& failure) {
                  if (guard)
                      showNotice(guard, QString::fromUtf8(failure.what()));
              });
}

} // namespace brovana::ui
