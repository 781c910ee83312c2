#include "api/session_cookie.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

TEST(SessionCookie, FindsTheFirstSessionCookieByExactName) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"tovik-session=abc123", "abc123"},
        {"theme=dark; Path=/, tovik-session=abc123; HttpOnly; Path=/", "abc123"},
        {"theme=dark,tovik-session=v2", "v2"},
        {"tovik-session=first, tovik-session=second", "first"},
        {"tovik-session=; Max-Age=0; Path=/", ""},
        {"tovik-session=abc def", "abc"},
        {"xtovik-session=abc", std::nullopt},
        {"theme=dark, my-tovik-session=abc", std::nullopt},
        {"theme=dark; tovik-session=abc", std::nullopt},
        {"Tovik-Session=abc", std::nullopt},
        {"theme=dark", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [header, expected] : cases) {
        EXPECT_EQ(findSessionCookie(header), expected) << header;
    }
}

} // namespace
} // namespace brovana
