#include "api/answer_decoding.h"
#include "api/api_messages.h"
#include "api/response_body.h"
#include "core/api_exception.h"
#include "support/task_outcome.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

struct BodyCase {
    const char* contentType;
    QByteArray body;
    std::optional<Json> expected; // nullopt: invalid response
};

TEST(ResponseBody, DecodesByCharsetAndRefusesMalformedBytes) {
    const Json eAcute = {{"name", "Caf\u00e9"}};
    const BodyCase cases[] = {
        {"application/json", "{\"name\":\"Caf\xc3\xa9\"}", eAcute},
        {"application/json; charset=UTF-8", "{\"name\":\"Caf\xc3\xa9\"}", eAcute},
        {"application/json;charset=\"utf-8\"", "{\"name\":\"Caf\xc3\xa9\"}", eAcute},
        {"application/json; charset=iso-8859-1", "{\"name\":\"Caf\xe9\"}", eAcute},
        {"application/json; charset=windows-1252", "{\"name\":\"Caf\xe9\"}", eAcute},
        {"text/plain", "{\"name\":\"Caf\xe9\"}", eAcute},
        {"", "{\"name\":\"Caf\xe9\"}", eAcute},
        {"application/json; charset=us-ascii", "{\"n\":1}", Json{{"n", 1}}},
        {"application/json", "\xef\xbb\xbf{\"name\":\"Caf\xc3\xa9\"}", eAcute},
        {"application/json", "", Json::object()},
        {"text/html", "", Json::object()},
        {"application/json", "[1,2.5]", Json::array({1, 2.5})},
        {"application/json", "{\"name\":\"Caf\xc3(\"}", std::nullopt},
        {"application/json", "{\"name\":\"\xed\xa0\x80\"}", std::nullopt},
        {"application/json; charset=us-ascii", "{\"name\":\"Caf\xe9\"}", std::nullopt},
        {"text/html", "<html><body>Bad gateway</body></html>", std::nullopt},
        {"application/json", " ", std::nullopt},
        {"application/json", "{\"a\":1", std::nullopt},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(std::string(c.contentType) + " | " + c.body.toStdString());
        if (c.expected) {
            EXPECT_EQ(decodeResponseBody(c.contentType, c.body), *c.expected);
            continue;
        }
        try {
            decodeResponseBody(c.contentType, c.body);
            ADD_FAILURE() << "decoded";
        } catch (const ApiException& error) {
            EXPECT_EQ(error.message(), messages::invalidResponse);
            EXPECT_FALSE(error.statusCode());
        }
    }
}

TEST(ResponseBody, KeepsMemberOrderAndIntegers) {
    const Json value = decodeResponseBody("application/json", R"({"z":1,"a":2.0,"m":3})");
    EXPECT_EQ(value.dump(), R"({"z":1,"a":2.0,"m":3})");
    EXPECT_TRUE(value["z"].is_number_integer());
    EXPECT_TRUE(value["a"].is_number_float());
}

// Large answers are parsed on a thread of their own: with the same value, or the same refusal.
TEST(ResponseBody, AnswersParseAlikeWhateverTheirSize) {
    std::string large = R"({"rows":[)";
    for (int i = 0; i < 20000; ++i)
        large += (i ? "," : "") + Json{{"id", std::to_string(i)}, {"note", "Caf\u00e9"}}.dump();
    large += "]}";
    ASSERT_GT(large.size(), std::size_t(256) << 10);
    const struct {
        const char* name;
        std::string text;
        std::optional<std::size_t> rows; // none: refused
    } cases[] = {
        {"small", R"({"rows":[1]})", 1},
        {"large", large, 20000},
        {"empty", "", 0},
        {"small, cut off", R"({"rows":[)", std::nullopt},
        {"large, cut off", large.substr(0, large.size() - 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = test::outcomeOf(parseAnswerText(c.text));
        if (c.rows) {
            ASSERT_TRUE(parsed.value) << test::failureOf(parsed);
            EXPECT_EQ(parsed.value->value("rows", Json::array()).size(), *c.rows);
            EXPECT_EQ(*parsed.value, parseResponseText(c.text));
        } else {
            ASSERT_TRUE(parsed.error);
            EXPECT_EQ(parsed.error->message(), messages::invalidResponse);
        }
    }
}

} // namespace
} // namespace brovana
