#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

namespace brovana {

// Runs an operation on entered text and answers the text to show. It must not be a coroutine
// lambda with captures: let a plain lambda call a coroutine that takes what it needs by value.
using PromptOperation = std::function<QCoro::Task<QString>(QString text)>;

// The state of a prompt panel without widgets: the answer of the last run and whether a run is
// going on. A run's failure becomes the answer.
class PromptController final : public QObject {
    Q_OBJECT
public:
    explicit PromptController(PromptOperation operation, QObject* parent = nullptr);

    const QString& answer() const { return m_answer; }
    bool working() const { return m_working; }

    // Runs the operation with the trimmed text; text that is empty once trimmed, or a submit
    // while working, runs nothing.
    QCoro::Task<void> submit(QString text);

signals:
    void changed();

private:
    PromptOperation m_operation;
    QString m_answer;
    bool m_working = false;
};

} // namespace brovana
