#pragma once

#include "offline/worker_lifetime.h"
#include "platform/thread_handover.h"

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

// Shared between the caller and the worker, so that a large result (a whole workspace) is
// handed over without a copy.
template <typename T> using SharedOutcome = std::shared_ptr<Outcome<T>>;

template <typename Fn> void capture(Fn& fn, Outcome<StoredResult<Fn>>& outcome) {
    try {
        if constexpr (std::is_void_v<ResultOf<Fn>>) {
            fn();
            outcome.value.emplace();
        } else {
            outcome.value.emplace(fn());
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

template <typename T>
QCoro::Task<T> finish(QFuture<void> done, SharedOutcome<T> outcome,
                      std::weak_ptr<const void> owner) {
    co_await done;
    handover::receive(outcome.get());
    if (owner.expired())
        throw Abandoned();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

inline QCoro::Task<void> finishVoid(QFuture<void> done, SharedOutcome<Done> outcome,
                                    std::weak_ptr<const void> owner) {
    co_await finish(std::move(done), std::move(outcome), std::move(owner));
}

// Runs fn on pool for the object that owns lifetime; the awaiting caller gets its result or its
// exception, or Abandoned when that object is gone by then.
template <typename Fn> auto runOn(QThreadPool* pool, const Lifetime& lifetime, Fn fn) {
    auto outcome = std::make_shared<Outcome<StoredResult<Fn>>>();
    handover::send(outcome.get());
    QFuture<void> done = handover::unobserved([&] {
        return QtConcurrent::run(pool, [fn = std::move(fn), outcome]() mutable {
            handover::receive(outcome.get());
            capture(fn, *outcome);
            handover::send(outcome.get());
        });
    });
    if constexpr (std::is_void_v<ResultOf<Fn>>)
        return finishVoid(std::move(done), std::move(outcome), lifetime.guard());
    else
        return finish(std::move(done), std::move(outcome), lifetime.guard());
}

} // namespace brovana::worker
