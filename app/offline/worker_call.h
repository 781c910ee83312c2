#pragma once

#include "offline/worker_lifetime.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace brovana::worker {

// The result of a worker call that returns nothing.
struct Done {};

// What a worker call produced: a value (Done for none) or the exception it threw.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <typename Fn> using ResultOf = std::invoke_result_t<Fn&>;

template <typename Fn>
using StoredResult = std::conditional_t<std::is_void_v<ResultOf<Fn>>, Done, ResultOf<Fn>>;

// Shared, so that handing a large result (a whole workspace) through the future copies nothing.
template <typename T> using SharedOutcome = std::shared_ptr<Outcome<T>>;

template <typename Fn> SharedOutcome<StoredResult<Fn>> capture(Fn& fn) {
    auto outcome = std::make_shared<Outcome<StoredResult<Fn>>>();
    try {
        if constexpr (std::is_void_v<ResultOf<Fn>>) {
            fn();
            outcome->value.emplace();
        } else {
            outcome->value.emplace(fn());
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    return outcome;
}

template <typename T>
QCoro::Task<T> finish(QFuture<SharedOutcome<T>> future, std::weak_ptr<const void> owner) {
    SharedOutcome<T> outcome = co_await future;
    if (owner.expired())
        throw Abandoned();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

inline QCoro::Task<void> finishVoid(QFuture<SharedOutcome<Done>> future,
                                    std::weak_ptr<const void> owner) {
    co_await finish(std::move(future), std::move(owner));
}

// Runs fn on pool for the object that owns lifetime; the awaiting caller gets its result or its
// exception, or Abandoned when that object is gone by then.
template <typename Fn> auto runOn(QThreadPool* pool, const Lifetime& lifetime, Fn fn) {
    auto future = QtConcurrent::run(pool, [fn = std::move(fn)]() mutable { return capture(fn); });
    if constexpr (std::is_void_v<ResultOf<Fn>>)
        return finishVoid(std::move(future), lifetime.guard());
    else
        return finish(std::move(future), lifetime.guard());
}

} // namespace brovana::worker
