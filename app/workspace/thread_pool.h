#pragma once

#include "platform/background_threads.h"

#include <QCoro/QCoroTask>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brovana {

// Hands a value to the background threads to be destroyed there: a large result (a report of
// 250,000 rows) takes longer to free than the window may wait.
template <typename Value> void releaseInBackground(Value value) {
    backgroundPool().start([held = std::move(value)]() mutable {
        lowerToBackgroundPriority();
        [[maybe_unused]] Value gone = std::move(held);
    });
}

// Runs work on the background threads and hands its result over. The result is moved, never left
// behind in the pool's future (which would free it wherever that future happens to go), and the
// work, with whatever it holds, is destroyed on the pool.
template <typename Result> QCoro::Task<Result> onThreadPool(std::function<Result()> work) {
    auto result = std::make_shared<std::optional<Result>>();
    // Built apart from the co_await: GCC 12 mishandles temporaries inside one.
    auto run = [work = std::move(work), result]() mutable {
        lowerToBackgroundPriority();
        result->emplace(work());
        work = nullptr;
    };
    co_await QtConcurrent::run(&backgroundPool(), std::move(run));
    co_return std::move(**result);
}

} // namespace brovana
