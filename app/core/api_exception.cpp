/*
 * Builds the errors for a server that was not reached. Both factories share one message and carry
 * no status; unsent() adds the mark that no constructor argument can set.
 */
#include "core/api_exception.h"

namespace brovana {

ApiException::ApiException(std::string message, std::optional<int> statusCode,
                           bool connectivityFailure)
    : m_message(std::move(message))
    , m_statusCode(statusCode)
    , m_connectivityFailure(connectivityFailure) {}

ApiException ApiException::connectivity() {
    return ApiException(messages::couldNotConnect, std::nullopt, true);
}

ApiException ApiException::unsent() {
    ApiException failure = connectivity();
    failure.m_requestUnsent = true;
    return failure;
}

} // namespace brovana
