#include "ui/transient_notice.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace brovana::ui {

namespace {
constexpr int noticeMilliseconds = 4000;
}

void showNotice(QWidget* over, const QString& text) {
    QWidget* window = over->window();
    const auto objectName = QStringLiteral("transient-notice");
    delete window->findChild<QLabel*>(objectName, Qt::FindDirectChildrenOnly);
    auto* notice = new QLabel(text, window);
    notice->setObjectName(objectName);
    notice->setWordWrap(true);
    notice->setAccessibleDescription(text);
    notice->setStyleSheet(QStringLiteral("background: #322F35; color: #F5EFF7; border-radius: 8px;"
                                         " padding: 12px 16px;"));
    const int width = std::min(560, window->width() - 32);
    notice->setFixedWidth(width);
    notice->adjustSize();
    notice->move((window->width() - width) / 2, window->height() - notice->height() - 24);
    notice->show();
    notice->raise();
    QTimer::singleShot(noticeMilliseconds, notice, &QObject::deleteLater);
}

void launch(QWidget* over, QCoro::Task<void> task) {
    task.then([] {},
              [guard = QPointer<QWidget>(over)](const std::exception& failure) {
                  if (guard)
                      showNotice(guard, QString::fromUtf8(failure.what()));
              });
}

} // namespace brovana::ui
