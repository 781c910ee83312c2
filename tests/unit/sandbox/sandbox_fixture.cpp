/*
 * Runs one sandbox server for a test suite and gives the tests short calls to reach it over HTTP.
 * get() and post() add the headers, send the request with a new client and turn the result into an
 * Answer, and the other helpers build on them. Server, port and directory are shared by the tests
 * of a suite, so the data is reset before each one.
 */
#include "sandbox_fixture.h"

namespace brovana::sandbox::test {

void SandboxTest::SetUpTestSuite() {
    s_dir = std::make_unique<QTemporaryDir>();
    ServerOptions options;
    options.dataDir = s_dir->path().toStdString();
    // The system picks a free port, and start() returns the one in use.
    options.port = 0;
    options.reset = true;
    s_server = std::make_unique<SandboxServer>(options);
    s_port = s_server->start();
}

void SandboxTest::TearDownTestSuite() {
    // The server goes first because its data lies in the directory removed next.
    s_server.reset();
    s_dir.reset();
}

void SandboxTest::SetUp() {
    // A failed assertion here skips the test body, so no test runs on data left by another.
    ASSERT_EQ(post("/__sandbox/reset", Json::object()).status, 200);
}

httplib::Client SandboxTest::client() {
    httplib::Client http("127.0.0.1", s_port);
    http.set_read_timeout(60, 0);
    return http;
}

namespace {

SandboxTest::Answer toAnswer(const httplib::Result& result) {
    // No result means that the connection failed or broke off. HTTP has no status 0, so tests can
    // tell this from an answer.
    if (!result)
        return {0, Json(), {}};
    // With false as the last argument a body that is not JSON gives a discarded value instead of
    // an exception, and the status can still be checked.
    SandboxTest::Answer answer{result->status, Json::parse(result->body, nullptr, false),
                               result->get_header_value("Set-Cookie")};
    return answer;
}

httplib::Headers headers(const std::string& cookie, const std::string& outletId,
                         httplib::Headers extra) {
    if (!cookie.empty())
        extra.emplace("Cookie", "tovik-session=" + cookie);
    if (!outletId.empty())
        extra.emplace("X-Outlet-Id", outletId);
    return extra;
}

} // namespace

SandboxTest::Answer SandboxTest::get(const std::string& path, const std::string& cookie,
                                     const std::string& outletId, httplib::Headers extra) {
    return toAnswer(client().Get(path, headers(cookie, outletId, std::move(extra))));
}

SandboxTest::Answer SandboxTest::post(const std::string& path, const Json& body,
                                      const std::string& cookie, const std::string& outletId,
                                      httplib::Headers extra) {
    return toAnswer(client().Post(path, headers(cookie, outletId, std::move(extra)), body.dump(),
                                  "application/json; charset=utf-8"));
}

std::string SandboxTest::signIn(const std::string& email, const std::string& password) {
    const Answer answer =
        post("/api/session", {{"action", "signin"}, {"email", email}, {"password", password}});
    EXPECT_EQ(answer.status, 200) << answer.body.dump();
    // The value lies between the first '=' and the first ';'. For "name=abc; Path=/" these are at
    // 4 and 8, so three characters from 5 are taken.
    const auto start = answer.setCookie.find('=');
    const auto end = answer.setCookie.find(';');
    return answer.setCookie.substr(start + 1, end - start - 1);
}

SandboxTest::Answer SandboxTest::command(const std::string& cookie, const std::string& outletId,
                                         const std::string& name, const Json& data,
                                         const std::string& idempotencyKey) {
    httplib::Headers extra;
    if (!idempotencyKey.empty())
        extra.emplace("Idempotency-Key", idempotencyKey);
    // The revision is read just before the post, so the change is not refused as stale unless
    // another one comes between.
    return post("/api/restaurant",
                {{"command", name}, {"revision", revision(outletId)}, {"data", data}}, cookie,
                outletId, extra);
}

std::int64_t SandboxTest::revision(const std::string& outletId) {
    // No cookie is needed here, so this works whichever user a test acts as. An outlet missing
    // from the state makes the conversion throw.
    return get("/__sandbox/state").body["outlets"][outletId]["revision"].get<std::int64_t>();
}

std::size_t SandboxTest::orderCount(const std::string& outletId) {
    return get("/__sandbox/state").body["outlets"][outletId]["orders"].get<std::size_t>();
}

Json SandboxTest::butterChickenDraft(int quantity) {
    // With 360 for each dish, a quantity of 2 gives the 720 on which the expected totals rest.
    return {{"type", "Takeaway"},
            {"items", Json::array({{{"lineId", "1"},
                                    {"productId", "dish-butter-chicken"},
                                    {"qty", quantity},
                                    {"price", 360}}})}};
}

} // namespace brovana::sandbox::test
