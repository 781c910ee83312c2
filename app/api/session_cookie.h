#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// The value of the first "tovik-session" cookie in a Set-Cookie header whose cookies are joined
// with ", " (the name at the start or after a comma, the value up to ";", "," or white space).
// nullopt when the header names no such cookie; an empty value means the cookie was cleared.
std::optional<std::string> findSessionCookie(std::string_view setCookieHeader);

} // namespace brovana
