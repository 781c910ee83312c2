#pragma once

#include "workspace/thread_pool.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace brovana {

// A page's computations on the thread pool, of which only the latest counts: one started later
// supersedes it, and the older one's outcome is dropped and freed on the pool. A computation
// that finishes after its owner is gone is dropped too.
class LatestComputation {
public:
    LatestComputation() = default;
    LatestComputation(const LatestComputation&) = delete;
    LatestComputation& operator=(const LatestComputation&) = delete;
    ~LatestComputation() { ++*m_latest; }

    // Computations started, superseded ones included.
    int started() const { return *m_latest; }

    // Runs work on the pool; gives its outcome, or none when it was superseded meanwhile.
    template <typename Outcome>
    QCoro::Task<std::optional<Outcome>> run(std::function<Outcome()> work) {
        const int number = ++*m_latest;
        // The counter outlives this object, which may be gone when the work is done.
        const std::shared_ptr<int> latest = m_latest;
        auto computing = onThreadPool<Outcome>(std::move(work));
        Outcome outcome = co_await std::move(computing);
        if (*latest != number) {
            releaseInBackground(std::move(outcome));
            co_return std::nullopt;
        }
        co_return std::optional<Outcome>(std::move(outcome));
    }

private:
    std::shared_ptr<int> m_latest = std::make_shared<int>(0);
};

} // namespace brovana
