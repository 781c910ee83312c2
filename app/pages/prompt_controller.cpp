/*
 * Runs one operation at a time as a coroutine and signals a change at its start and at its end.
 */
#include "pages/prompt_controller.h"

#include "core/api_exception.h"

#include <QPointer>
#include <optional>

namespace brovana {

PromptController::PromptController(PromptOperation operation, QObject* parent)
    : QObject(parent)
    , m_operation(std::move(operation)) {}

QCoro::Task<void> PromptController::submit(QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || m_working)
        co_return;
    QPointer<PromptController> self(this);
    m_working = true;
    emit changed();
    QString answer;
    try {
        answer = co_await m_operation(trimmed);
    } catch (const std::exception& failure) {
        answer = QString::fromStdString(failure.what());
    }
    // The controller may have been destroyed during the wait, so the members may be touched only
    // after this test.
    if (!self)
        co_return;
    m_answer = answer;
    m_working = false;
    emit changed();
}

} // namespace brovana
