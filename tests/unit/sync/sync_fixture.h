#pragma once

#include "core/api_exception.h"
#include "fake_restaurant.h"
#include "offline/local_database.h"
#include "support/fake_platform.h"
#include "support/scripted_http_server.h"
#include "sync/offline_first_api.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace brovana::test {

// The value or the ApiException of a task (QCoro::waitFor does not return from a task that
// throws, so tests wait for outcomeOf instead).
template <typename T> struct Outcome {
    std::optional<T> value;
    std::optional<ApiException> error;
};

template <typename T> QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value = co_await task;
    } catch (const ApiException& error) {
        outcome.error = error;
    }
    co_return outcome;
}

inline QCoro::Task<Outcome<bool>> capture(QCoro::Task<void> task) {
    Outcome<bool> outcome;
    try {
        co_await task;
        outcome.value = true;
    } catch (const ApiException& error) {
        outcome.error = error;
    }
    co_return outcome;
}

template <typename T> auto outcomeOf(QCoro::Task<T> task) {
    return QCoro::waitFor(capture(std::move(task)));
}

template <typename T> T valueOf(QCoro::Task<T> task) {
    auto outcome = outcomeOf(std::move(task));
    if (outcome.error)
        ADD_FAILURE() << "unexpected failure: " << outcome.error->message();
    return outcome.value.value_or(T{});
}

inline void run(QCoro::Task<void> task) {
    auto outcome = outcomeOf(std::move(task));
    if (outcome.error)
        ADD_FAILURE() << "unexpected failure: " << outcome.error->message();
}

// The offline-first facade over a fake restaurant, with temporary folders and in-memory
// platform services.
class FacadeTest : public ::testing::Test {
protected:
    FacadeTest();
    ~FacadeTest() override;

    // The cashier's session record.
    Json session() const;
    // Pulls the outlet while the server is reachable, so that it is stored locally.
    void pull(const std::string& outletId = "o1");
    // Sends a command through the facade as the register does.
    Outcome<Json> send(const std::string& name, const Json& data,
                       const std::string& outletId = "o1",
                       std::optional<std::string> key = std::nullopt);
    std::vector<OutboxEntry> outbox(const std::string& status = "pending");
    // A draft of one line of product m1.
    static Json draft(int quantity = 1);

    TempUserFolders folders;
    MemoryPreferenceStore preferences;
    MemorySecureStorage secureStorage;
    FakeClock clock;
    SequenceRandom random;
    ScriptedHttpServer server;
    FakeRestaurant restaurant{server};
    std::unique_ptr<OfflineFirstApi> api;
};

} // namespace brovana::test
