#pragma once

#include <QCoro/QCoroTask>
#include <QCoroFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <utility>

namespace brovana {

// Hands a value to the thread pool to be destroyed there: large results (a report of 250,000
// rows) take longer to free than the window may wait.
template <typename Value> void releaseInBackground(Value value) {
    QThreadPool::globalInstance()->start(
        [held = std::move(value)]() mutable { [[maybe_unused]] Value gone = std::move(held); });
}

// Runs computations on the thread pool where the newest request wins: a result reaches `apply`
// only when no computation was started after it and its owner still exists; an older result is
// dropped (and released on the pool). Owned by the QObject it is made for.
template <typename Result> class LatestComputation {
public:
    explicit LatestComputation(QObject* owner)
        : m_owner(owner) {}

    // Starts work on the pool; any computation still running is superseded.
    void start(std::function<Result()> work, std::function<void(Result)> apply) {
        QCoro::connect(run(std::move(work), std::move(apply)), m_owner, [] {});
    }
    // The running computation's result, if any, will be dropped.
    void supersede() {
        ++m_number;
        m_running = false;
    }
    bool running() const { return m_running; }

private:
    QCoro::Task<void> run(std::function<Result()> work, std::function<void(Result)> apply) {
        QPointer<QObject> owner(m_owner);
        const int number = ++m_number;
        m_running = true;
        Result result = co_await QtConcurrent::run(std::move(work));
        if (!owner || number != m_number) {
            releaseInBackground(std::move(result));
            co_return;
        }
        m_running = false;
        apply(std::move(result));
    }

    QObject* m_owner;
    int m_number = 0;
    bool m_running = false;
};

} // namespace brovana
