#pragma once

#include "offline/local_database.h"
#include "offline/worker_call.h"
#include "support/fake_platform.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <string>

namespace brovana::test {

constexpr const char* testKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A local database in a temporary application-support folder, with a fake clock.
class OfflineFixture {
    template <typename T>
    using Outcome = worker::Outcome<std::conditional_t<std::is_void_v<T>, worker::Done, T>>;

    template <typename T> static QCoro::Task<Outcome<T>> captured(QCoro::Task<T> task) {
        Outcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome.value.emplace();
            } else {
                outcome.value.emplace(co_await task);
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    }

public:
    OfflineFixture();

    std::string path() const;
    std::unique_ptr<LocalDatabase> open(std::optional<std::string> key = std::string(testKey));
    // The whole content of a file, "" when it cannot be read.
    static std::string bytesOf(const std::string& path);

    // Runs task to its end; its exception is rethrown here (waitFor alone never returns when
    // the task throws).
    template <typename T> static T await(QCoro::Task<T> task) {
        auto outcome = QCoro::waitFor(captured(std::move(task)));
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*outcome.value);
    }

    TempUserFolders folders;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
};

} // namespace brovana::test
