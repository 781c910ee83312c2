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
    const char* what() const noexcept override { return m_message.c_str(); }

    static ApiException connectivity();

private:
    std::string m_message;
    std::optional<int> m_statusCode;
    bool m_connectivityFailure;
};

namespace messages {
inline constexpr const char* couldNotConnect =
    "Could not connect to Brovana. Check your internet connection and try again.";
} // namespace messages

} // namespace brovana
