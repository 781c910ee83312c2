#include "api/answer_decoding.h"

#include "api/api_messages.h"
#include "api/response_body.h"
#include "core/api_exception.h"
#include "platform/background_threads.h"
#include "platform/pool_task.h"

#include <QThreadPool>

namespace brovana {

namespace {

// Smaller texts parse within a millisecond or two, less than a hand-over to another thread.
constexpr std::size_t parsedAsideFrom = std::size_t(256) << 10;

// At the window thread's priority: the window waits for what it parses.
QThreadPool& decodingPool() {
    static LastingThreadPool pool;
    return pool;
}

QCoro::Task<Json> parsedHere(std::string text) {
    co_return parseResponseText(text);
}

QCoro::Task<Json> parsedAside(std::shared_ptr<const std::string> text) {
    // Built apart from the co_await: GCC 12 mishandles temporaries inside one.
    auto parse = [text = std::move(text)]() mutable {
        Json parsed = Json::parse(*text, nullptr, false);
        text.reset();
        return parsed;
    };
    QCoro::Task<Json> parsing = runOnPool<Json>(decodingPool(), std::move(parse));
    Json value = co_await std::move(parsing);
    if (value.is_discarded())
        throw ApiException(messages::invalidResponse);
    co_return value;
}

} // namespace

QCoro::Task<Json> parseAnswerText(std::string text) {
    if (text.size() < parsedAsideFrom)
        return parsedHere(std::move(text));
    return parsedAside(std::make_shared<const std::string>(std::move(text)));
}

} // namespace brovana
