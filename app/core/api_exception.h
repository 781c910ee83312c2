#pragma once

#include <exception>
#include <optional>
#include <string>

namespace brovana {

// The one error shown to users. Its text is its message; connectivityFailure is true only when
// the server could not be reached, which is what the offline engine falls back on.
class ApiException : public std::exception {
public:
    explicit ApiException(std::string message, std::optional<int> statusCode = std::nullopt,
                          bool connectivityFailure = false);

    const std::string& message() const noexcept { return m_message; }
    std::optional<int> statusCode() const noexcept { return m_statusCode; }
    bool connectivityFailure() const noexcept { return m_connectivityFailure; }
    // True only for a connectivity failure of a request that never left this computer (no
    // connection was made), so that the server cannot have acted on it.
    bool requestUnsent() const noexcept { return m_requestUnsent; }
    const char* what() const noexcept override { return m_message.c_str(); }

    static ApiException connectivity();
    // A connectivity failure before the request was sent.
    static ApiException unsent();

private:
    std::string m_message;
    std::optional<int> m_statusCode;
    bool m_connectivityFailure;
    bool m_requestUnsent = false;
};

namespace messages {
inline constexpr const char* couldNotConnect =
    "Could not connect to Brovana. Check your internet connection and try again.";
} // namespace messages

} // namespace brovana
