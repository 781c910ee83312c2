#pragma once

#include "platform/background_threads.h"
#include "platform/pool_task.h"
#include "platform/thread_handover.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <utility>

namespace brovana {

// Hands a value to the background threads to be destroyed there: a large result (a report of
// 250,000 rows) takes longer to free than the window may wait.
template <typename Value> void releaseInBackground(Value value) {
    static const char released = 0;
    handover::send(&released);
    handover::unobserved([&] {
        backgroundPool().start([held = std::move(value)]() mutable {
            handover::receive(&released);
            lowerToBackgroundPriority();
            [[maybe_unused]] Value gone = std::move(held);
        });
    });
}

// Runs work on the background threads, below the window thread's priority (see runOnPool).
template <typename Result> QCoro::Task<Result> onThreadPool(std::function<Result()> work) {
    return runOnPool<Result>(backgroundPool(), [work = std::move(work)]() mutable {
        lowerToBackgroundPriority();
        Result result = work();
        work = nullptr;
        return result;
    });
}

} // namespace brovana
