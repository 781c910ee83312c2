#pragma once

#include "core/api_exception.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace brovana::test {

// The value or the ApiException of a task. QCoro::waitFor never returns when the awaited task
// throws, so tests wait for capture(task) instead.
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<ApiException> error;
    std::string unexpected; // what() of any other exception
};

template <typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (const ApiException& error) {
        outcome.error = error;
    } catch (const std::exception& error) {
        outcome.unexpected = error.what();
    }
    co_return outcome;
}

struct Done {};

inline QCoro::Task<Outcome<Done>> capture(QCoro::Task<void> task) {
    Outcome<Done> outcome;
    try {
        co_await task;
        outcome.value = Done{};
    } catch (const ApiException& error) {
        outcome.error = error;
    } catch (const std::exception& error) {
        outcome.unexpected = error.what();
    }
    co_return outcome;
}

template <typename T> auto outcomeOf(QCoro::Task<T> task) {
    return QCoro::waitFor(capture(std::move(task)));
}

// What a failed task threw, for a test's message: the ApiException's text, else what().
template <typename T> std::string failureOf(const Outcome<T>& outcome) {
    return outcome.error ? outcome.error->message() : outcome.unexpected;
}

template <typename T> void expectNoFailure(const Outcome<T>& outcome) {
    if (outcome.error)
        ADD_FAILURE() << "unexpected failure: " << outcome.error->message();
    if (!outcome.unexpected.empty())
        ADD_FAILURE() << "unexpected exception: " << outcome.unexpected;
}

// The value of a task that is expected to succeed.
template <typename T> T valueOf(QCoro::Task<T> task) {
    auto outcome = outcomeOf(std::move(task));
    expectNoFailure(outcome);
    return outcome.value.value_or(T{});
}

// Runs a task that is expected to succeed.
inline void run(QCoro::Task<void> task) {
    expectNoFailure(outcomeOf(std::move(task)));
}

} // namespace brovana::test
