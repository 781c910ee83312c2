#pragma once

#include "platform/thread_handover.h"

#include <QCoro/QCoroTask>
#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace brovana {

// Runs work on a thread of pool and hands its result over. The result is moved, never left
// behind in the pool's future (which would free it wherever that future happens to go), and the
// work, with whatever it holds, is destroyed on the pool. work must not throw.
template <typename Result>
QCoro::Task<Result> runOnPool(QThreadPool& pool, std::function<Result()> work) {
    auto result = std::make_shared<std::optional<Result>>();
    // Built apart from the co_await: GCC 12 mishandles temporaries inside one.
    auto run = [work = std::move(work), result]() mutable {
        handover::receive(result.get());
        result->emplace(work());
        work = nullptr;
        handover::send(result.get());
    };
    handover::send(result.get());
    QFuture<void> done =
        handover::unobserved([&] { return QtConcurrent::run(&pool, std::move(run)); });
    co_await done;
    handover::receive(result.get());
    co_return std::move(**result);
}

} // namespace brovana
