/*
 * Drives the API client against a scripted HTTP server and checks both sides of the exchange: the
 * method, headers and body the server recorded, and the value or failure the caller gets back. A
 * test queues an answer or installs a handler first, then starts a request, because the usual
 * helper returns only once the request has ended. Tests that need something to happen while a
 * request is still running capture the task instead and hold the answer back until release(). The
 * fake secure storage, the preferences and the client's session cookie are shared state, so many
 * tests also check what a failure leaves behind in them.
 */
#include "api/api_messages.h"
#include "api/offline_workspace_cache.h"
#include "api_test_support.h"

#include <QTest>
#include <arpa/inet.h>
#include <array>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brovana::test {
namespace {

using namespace std::chrono_literals;

class RequestPipeline : public ApiTest {
protected:
    void SetUp() override {
        // Stored before connectApi() so that the client starts out signed in. Later tests count on
        // cookie-1 being sent, and on finding it unchanged after failures that must not sign the
        // user out.
        secureStorage.entries["tovik-session"] = "cookie-1";
        connectApi();
    }

    // Saves an offline session so tests can see whether it was forgotten.
    void rememberOfflineSession() {
        api->offlineCache().rememberSession(api->serverUrl(), api->sessionCookie(),
                                            sessionRecord());
        // Without this check, a test that expects the entry to be gone could pass because it was
        // never written. A failed ASSERT here leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(secureStorage.entries.contains(secure_keys::offlineSession));
    }

    // Runs the request to its end and returns what came of it. The method follows from the
    // options: without a body the server sees a GET, with options.body set it sees a POST.
    Outcome<Json> get(std::string path, RequestOptions options = {}) {
        return outcomeOf(api->request(std::move(path), std::move(options)));
    }
};

// Reduces a request to the headers the client itself is responsible for, in lower case and in the
// order received. Headers the HTTP stack adds on its own, such as Host, are left out, so tests can
// compare the whole list exactly. A header sent twice would appear twice and fail the comparison.
std::vector<QByteArray> namesOf(const RecordedRequest& request) {
    static const QByteArrayList ours = {"accept",          "x-kitchen-token", "x-table-token",
                                        "x-receipt-token", "idempotency-key", "cookie",
                                        "x-outlet-id",     "content-type"};
    std::vector<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        if (ours.contains(name.toLower())) {
            names.push_back(name.toLower());
        }
    }
    return names;
}

TEST_F(RequestPipeline, GetSendsOnlyTheHeadersItHasValuesFor) {
    server.enqueue(ScriptedResponse::json(200, {{"ok", true}}));
    RequestOptions options;
    // Set but empty, which is not the same as unset: the header must be left out in this case too,
    // as the list expected below shows.
    options.outletId = "";
    const auto outcome = get("/api/restaurant?since=4", options);
    ASSERT_TRUE(outcome.value) << outcome.unexpected;
    EXPECT_EQ(*outcome.value, Json({{"ok", true}}));

    const RecordedRequest& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/restaurant?since=4");
    // The exact list also shows that a request without a body carries no content-type.
    EXPECT_EQ(namesOf(sent), (std::vector<QByteArray>{"accept", "cookie"}));
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Cookie"), "tovik-session=cookie-1");
    EXPECT_TRUE(sent.body.isEmpty());
}

TEST_F(RequestPipeline, PostSendsEveryHeaderInOrderAndAUtf8JsonBody) {
    server.enqueue(ScriptedResponse::json(200, {{"result", Json::object()}}));
    RequestOptions options;
    options.body =
        Json{{"command", "order.create"}, {"data", {{"note", "Cr\u00e8me br\u00fbl\u00e9e"}}}};
    options.idempotencyKey = "key-1";
    options.kitchenToken = "kitchen-1";
    options.tableToken = "table-1";
    options.receiptToken = "receipt-1";
    options.outletId = "o1";
    ASSERT_TRUE(get("/api/restaurant", options).value);

    const RecordedRequest& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(namesOf(sent), (std::vector<QByteArray>{"accept", "x-kitchen-token", "x-table-token",
                                                      "x-receipt-token", "idempotency-key",
                                                      "cookie", "x-outlet-id", "content-type"}));
    EXPECT_EQ(sent.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(sent.header("X-Outlet-Id"), "o1");
    EXPECT_EQ(sent.header("Idempotency-Key"), "key-1");
    // Compares bytes, not just meaning. A body with other spacing or escapes would still pass the
    // parsed comparison that follows, but not this one.
    EXPECT_EQ(sent.body, QByteArray::fromStdString(options.body->dump()));
    EXPECT_EQ(sent.json(), *options.body);
}

TEST_F(RequestPipeline, AnswersBecomeValuesOrTheRightFailure) {
    // A row with a value expects success and leaves message unused. The other rows expect an error
    // whose message and status both match, where an empty status means the error must carry no
    // code at all.
    struct Case {
        ScriptedResponse response;
        std::optional<Json> value;
        const char* message;
        std::optional<int> status;
    };
    // The body decides how much of the status survives. An HTML page with status 502 counts as an
    // unreadable answer and loses its code, while an empty 503 keeps it in "Request failed
    // (503).". The server's own text is used only if error is a string: "Table 4 is closed." comes
    // through, but 42 gives "Request failed (400).". A 200 holding an array is valid JSON and
    // still fails, because request() wants an object.
    const Case cases[] = {
        {ScriptedResponse::raw(204, "application/json", ""), Json::object(), nullptr, {}},
        {ScriptedResponse::raw(502, "text/html", "<html><h1>Bad Gateway</h1></html>"),
         {},
         messages::invalidResponse,
         {}},
        {ScriptedResponse::json(400, {{"error", 42}}), {}, "Request failed (400).", 400},
        {ScriptedResponse::json(422, {{"error", "Table 4 is closed."}}),
         {},
         "Table 4 is closed.",
         422},
        {ScriptedResponse::json(500, Json::array({"error"})), {}, "Request failed (500).", 500},
        {ScriptedResponse::raw(503, "text/plain", ""), {}, "Request failed (503).", 503},
        {ScriptedResponse::json(200, Json::array({1})), {}, messages::invalidRecord, {}},
    };
    for (const Case& c : cases) {
        server.enqueue(c.response);
        const auto outcome = get("/api/orders");
        SCOPED_TRACE(c.response.status);
        ASSERT_TRUE(outcome.unexpected.empty()) << outcome.unexpected;
        if (c.value) {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(*outcome.value, *c.value);
            continue;
        }
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->message(), c.message);
        EXPECT_EQ(outcome.error->statusCode(), c.status);
        // The server did answer in these cases, so callers must not take the failure for a lost
        // connection.
        EXPECT_FALSE(outcome.error->connectivityFailure());
    }
}

// An array like this one makes request() fail with invalidRecord; send() makes no demand on the
// shape and passes it through.
TEST_F(RequestPipeline, SendReturnsAnyJsonValue) {
    server.enqueue(ScriptedResponse::json(200, Json::array({1, "two"})));
    const auto outcome = outcomeOf(api->send("GET", "/api/public/directory", {}));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, Json::array({1, "two"}));
}

TEST_F(RequestPipeline, RequestTextHandsBackTheAnswerUnreadAndFailsAsRequestDoes) {
    // Breaks off after "tail": and so is not valid JSON. Any attempt to parse it on the way would
    // fail, which is how the test shows that the text is handed back untouched.
    const QByteArray partial = R"({"result":{"id":"R-1"},"db":{"revision":2},"tail":)";
    server.enqueue(ScriptedResponse::raw(200, "application/json", partial));
    const auto text = outcomeOf(api->requestText("/api/restaurant"));
    ASSERT_TRUE(text.value);
    EXPECT_EQ(*text.value, partial.toStdString());

    // With an error status the body is read after all, so message and code match what request()
    // reports for the same answer.
    server.enqueue(ScriptedResponse::json(422, {{"error", "Table 4 is closed."}}));
    const auto refused = outcomeOf(api->requestText("/api/restaurant"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->message(), "Table 4 is closed.");
    EXPECT_EQ(refused.error->statusCode(), 422);
}

// A loopback port whose queue of connections waiting to be accepted is full: the kernel drops
// further connection attempts, so a client waits as it does for a server that has gone from the
// network.
class UnansweredPort {
public:
    UnansweredPort() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof address;
        // The zeroed address asks for port 0, so the kernel picks a free port and getsockname()
        // writes it back into address. The steps depend on each other in this order, and the
        // fillers below connect to the address that results.
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no listening socket";
        m_port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            // Non-blocking because a connection attempt that finds the queue full gets no reply,
            // and a blocking connect() would hold up the constructor.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
    }
    ~UnansweredPort() {
        for (const int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    // Usable only while the object lives: once the destructor has closed the listener, the port no
    // longer leaves clients waiting.
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    std::array<int, 2> m_fillers{};
    int m_port = 0;
};

TEST_F(RequestPipeline, UnreachableServerIsAConnectivityFailure) {
    // Started and stopped at once to obtain an address where nothing listens, so that connecting
    // is refused rather than left waiting.
    ScriptedHttpServer gone;
    gone.stop();
    UnansweredPort unanswered;
    preferences.setString(preference_keys::serverAddress, gone.origin().toStdString());
    // Covers requests beyond the queued answers, such as a repeat sent after a dropped connection:
    // it is dropped as well instead of being answered.
    server.setHandler([](const RecordedRequest&) { return ScriptedResponse::dropConnection(); });

    // The rows share one message, so unsent is what tells them apart: it is true only where no
    // connection came about. In the trickled row the pauses of 25ms are far shorter than the 300ms
    // limit, so the limit has to cover the whole answer and not just the silence between pieces.
    const struct {
        const char* what;
        std::string server;
        std::optional<ScriptedResponse> response;
        std::chrono::milliseconds timeout;
        // Limits only the connecting phase. With 10min in total and 200ms to connect, only the
        // connect limit can end the unanswered row in reasonable time. In the last row 100ms to
        // connect must stop counting once connected, leaving the 400ms total to cut off an answer
        // due after 3s.
        std::optional<std::chrono::milliseconds> connectTimeout;
        bool unsent; // the server cannot have seen the request
    } cases[] = {
        {"refused", gone.origin().toStdString(), {}, 20s, std::nullopt, true},
        {"dropped", server.origin().toStdString(), ScriptedResponse::dropConnection(), 20s,
         std::nullopt, false},
        {"too slow to answer", server.origin().toStdString(),
         ScriptedResponse::json(200, Json::object()).after(3s), 200ms, std::nullopt, false},
        {"too slow in total", server.origin().toStdString(),
         ScriptedResponse::json(200, {{"padding", std::string(60, 'x')}}).trickled(25ms), 300ms,
         std::nullopt, false},
        {"no connection within the connect limit", unanswered.origin(), {}, 10min, 200ms, true},
        {"connected in time, then too slow to answer", server.origin().toStdString(),
         ScriptedResponse::json(200, Json::object()).after(3s), 400ms, 100ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preferences.setString(preference_keys::serverAddress, c.server);
        // Rows aimed at another port queue nothing, since the scripted server would keep that
        // answer and give it to a later row.
        if (c.response) {
            server.enqueue(*c.response);
        }
        RequestOptions options;
        options.timeout = c.timeout;
        options.connectTimeout = c.connectTimeout;
        const auto outcome = get("/api/session", options);
        ASSERT_TRUE(outcome.error) << outcome.unexpected;
        EXPECT_EQ(outcome.error->message(), messages::couldNotConnect);
        EXPECT_TRUE(outcome.error->connectivityFailure());
        EXPECT_FALSE(outcome.error->statusCode());
        EXPECT_EQ(outcome.error->requestUnsent(), c.unsent);
    }
    // Losing the connection says nothing about the session, so the user stays signed in through
    // all these failures.
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
}

TEST_F(RequestPipeline, EmptyServerAddressFailsBeforeSending) {
    preferences.setString(preference_keys::serverAddress, "");
    const auto outcome = get("/api/session");
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), messages::enterServerAddress);
    EXPECT_FALSE(outcome.error->connectivityFailure());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestPipeline, HeaderValuesWithLineBreaksAreNotSent) {
    RequestOptions options;
    // Written out as it stands, this value would end its own header line and add an X-Outlet-Id
    // header. The request must fail before anything reaches the server.
    options.tableToken = "t1\r\nX-Outlet-Id: other";
    const auto outcome = get("/api/public/cafe/table", options);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), messages::invalidHeaderValue);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestPipeline, BodyWithATextThatIsNotUtf8IsNotSent) {
    RequestOptions options;
    // The byte e9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence that is missing
    // here. The caller must get an ordinary error with its own message, not a stray exception.
    options.body = Json{{"command", "order.create"}, {"data", {{"note", "caf\xe9"}}}};
    const auto outcome = get("/api/restaurant", options);
    ASSERT_TRUE(outcome.error) << outcome.unexpected;
    EXPECT_EQ(outcome.error->message(), messages::invalidRequestText);
    EXPECT_FALSE(outcome.error->connectivityFailure());
    EXPECT_FALSE(outcome.error->statusCode());
    EXPECT_TRUE(server.requests().empty());
}

// Appended directly to the server's origin, this path would turn the origin into user information
// and make other.example.com the host. The refusal shows up as unexpected, not as an error, so it
// is kept apart from failures of the request itself.
TEST_F(RequestPipeline, PathMustStartAtTheServerRoot) {
    const auto outcome = get("@other.example.com/api/session");
    EXPECT_FALSE(outcome.unexpected.empty());
    EXPECT_TRUE(server.requests().empty());
}

// A redirect away from the server would carry the session cookie and tokens to another host.
TEST_F(RequestPipeline, RedirectsAreFollowedOnlyWithinTheServer) {
    ScriptedHttpServer elsewhere;
    elsewhere.setHandler([](const RecordedRequest&) {
        return ScriptedResponse::json(200, {{"from", "elsewhere"}});
    });
    const QByteArray away = (elsewhere.origin() + "/api/collect").toUtf8();
    server.setHandler([away](const RecordedRequest& request) {
        if (request.target == "/api/moved") {
            return ScriptedResponse::json(200, {{"from", "here"}});
        }
        // /api/old leads to /api/moved on the same server and ends in a 200. Any other path is
        // sent to the second server, which records whatever reaches it.
        const QByteArray location = request.target == "/api/old" ? "/api/moved" : away;
        return ScriptedResponse::raw(302, "text/plain", "").header("Location", location);
    });

    const auto moved = get("/api/old");
    ASSERT_TRUE(moved.value);
    EXPECT_EQ(*moved.value, Json({{"from", "here"}}));

    const auto left = get("/api/away");
    ASSERT_TRUE(left.error) << left.unexpected;
    // A refused redirect is reported like an unreachable server; the empty request list below
    // proves that it was not followed.
    EXPECT_TRUE(left.error->connectivityFailure());
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(RequestPipeline, AnswerAfterAServerChangeIsRefusedAndItsCookieIgnored) {
    server.enqueue(ScriptedResponse::json(200, {{"ok", true}})
                       .header("Set-Cookie", "tovik-session=from-old-server")
                       .heldUntilRelease());
    // QCoro tasks start running when called, so the request has begun with the old address before
    // the preference changes on the next line.
    auto running = capture(api->request("/api/session"));
    preferences.setString(preference_keys::serverAddress, "https://other.example.com");
    server.release();
    const auto outcome = QCoro::waitFor(running);
    ASSERT_TRUE(outcome.error) << outcome.unexpected;
    EXPECT_EQ(outcome.error->message(), messages::serverChanged);
    EXPECT_FALSE(outcome.error->connectivityFailure());
    // The late answer carried a new session cookie. Neither the client nor the storage may take it
    // over, as it belongs to a server no longer in use.
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
    EXPECT_EQ(secureStorage.entries["tovik-session"], "cookie-1");
}

TEST_F(RequestPipeline, JoinsEverySetCookieHeaderAndNeverSendsOtherCookies) {
    // The session cookie comes in the second Set-Cookie header, so reading just the first would
    // miss it. The theme cookie must not come back in the next request.
    server.enqueue(ScriptedResponse::json(200, Json::object())
                       .header("Set-Cookie", "theme=dark; Path=/")
                       .header("Set-Cookie", "tovik-session=cookie-2; HttpOnly; Path=/"));
    server.enqueue(ScriptedResponse::json(200, Json::object()));
    ASSERT_TRUE(get("/api/restaurant").value);
    EXPECT_EQ(api->sessionCookie(), "cookie-2");
    EXPECT_EQ(secureStorage.entries["tovik-session"], "cookie-2");

    ASSERT_TRUE(get("/api/restaurant").value);
    EXPECT_EQ(server.requests().at(1).header("Cookie"), "tovik-session=cookie-2");
}

TEST_F(RequestPipeline, EmptySessionCookieSignsOutEvenOnAFailedAnswer) {
    server.enqueue(ScriptedResponse::json(400, {{"error", "Bad request"}})
                       .header("Set-Cookie", "tovik-session=; Max-Age=0; Path=/"));
    // The answer's cookies count even though its status is 400.
    ASSERT_TRUE(get("/api/restaurant").error);
    EXPECT_FALSE(api->sessionCookie());
    EXPECT_FALSE(secureStorage.entries.contains("tovik-session"));

    server.enqueue(ScriptedResponse::json(200, Json::object()));
    ASSERT_TRUE(get("/api/restaurant").value);
    EXPECT_FALSE(server.requests().at(1).hasHeader("Cookie"));
}

TEST_F(RequestPipeline, UnauthorizedForTheCurrentSessionSignsOut) {
    // The first round sends a bare 401, the second also clears the cookie. Both must end in the
    // same signed-out state, and each round signs in afresh because the one before signed out.
    for (const QByteArray& clearing : {QByteArray(), QByteArray("tovik-session=; Max-Age=0")}) {
        SCOPED_TRACE(clearing.toStdString());
        server.enqueue(ScriptedResponse::json(200, sessionRecord())
                           .header("Set-Cookie", "tovik-session=cookie-2"));
        ASSERT_TRUE(outcomeOf(api->signIn("owner@example.com", "pw")).value);
        // These checks make sure there is a user and an offline session to lose; otherwise the
        // expectations at the end would prove nothing.
        ASSERT_EQ(api->currentUserId(), "u1");
        ASSERT_TRUE(secureStorage.entries.contains(secure_keys::offlineSession));

        ScriptedResponse unauthorized = ScriptedResponse::json(401, {{"error", "Sign in again."}});
        if (!clearing.isEmpty()) {
            unauthorized.header("Set-Cookie", clearing);
        }
        server.enqueue(unauthorized);
        const auto outcome = get("/api/restaurant");
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->message(), "Sign in again.");
        EXPECT_EQ(outcome.error->statusCode(), 401);
        EXPECT_FALSE(api->sessionCookie());
        EXPECT_FALSE(api->currentUserId());
        EXPECT_FALSE(secureStorage.entries.contains("tovik-session"));
        EXPECT_FALSE(secureStorage.entries.contains(secure_keys::offlineSession));
    }
}

TEST_F(RequestPipeline, UnauthorizedAfterANewerSignInLeavesTheNewSessionAlone) {
    // Answers by method instead of from a queue, so the result does not depend on which of the two
    // requests arrives first.
    server.setHandler([this](const RecordedRequest& request) {
        if (request.method == "POST") {
            return ScriptedResponse::json(200, sessionRecord("u2"))
                .header("Set-Cookie", "tovik-session=cookie-2; HttpOnly");
        }
        return ScriptedResponse::json(401, {{"error", "Expired"}})
            .header("Set-Cookie", "tovik-session=; Max-Age=0")
            .heldUntilRelease();
    });
    // Starts while cookie-1 is current. The sign-in then replaces it with cookie-2, so the 401
    // released afterwards concerns a session that is already gone, and neither its status nor its
    // clearing cookie may touch the new one.
    auto stale = capture(api->request("/api/restaurant"));
    const auto signedIn = outcomeOf(api->signIn("owner@example.com", "pw"));
    ASSERT_TRUE(signedIn.value) << signedIn.unexpected;
    server.release();

    const auto outcome = QCoro::waitFor(stale);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->statusCode(), 401);
    EXPECT_EQ(api->sessionCookie(), "cookie-2");
    EXPECT_EQ(api->currentUserId(), "u2");
    EXPECT_EQ(secureStorage.entries["tovik-session"], "cookie-2");
    EXPECT_TRUE(secureStorage.entries.contains(secure_keys::offlineSession));
}

TEST_F(RequestPipeline, ForbiddenWorkspaceForgetsTheOfflineSession) {
    // The flag says whether the offline session must be forgotten. /api/restaurants begins like
    // /api/restaurant but is another path, so a prefix match would be wrong, while a query such as
    // ?since=4 must make no difference.
    const std::pair<const char*, bool> cases[] = {
        {"/api/platform", false},
        {"/api/restaurants", false},
        {"/api/restaurant", true},
        {"/api/restaurant?since=4", true},
    };
    for (const auto& [path, forgets] : cases) {
        // Saved again in each round, since an earlier one may have removed it.
        rememberOfflineSession();
        server.enqueue(ScriptedResponse::json(403, {{"error", "No access to this outlet."}}));
        const auto outcome = get(path);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->statusCode(), 403);
        EXPECT_EQ(secureStorage.entries.contains(secure_keys::offlineSession), !forgets) << path;
        // Unlike a 401, a 403 leaves the user signed in.
        EXPECT_EQ(api->sessionCookie(), "cookie-1");
    }
}

TEST_F(RequestPipeline, ClosedClientSendsNothing) {
    api->close();
    const auto outcome = get("/api/session");
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->connectivityFailure());
    EXPECT_TRUE(server.requests().empty());
}

// Sets into once the request's task has ended, leaving the test free to act meanwhile.
QCoro::Task<void> collect(QCoro::Task<Json> task, std::optional<Outcome<Json>>& into) {
    into = co_await capture(std::move(task));
}

TEST_F(RequestPipeline, RequestInFlightWhenTheClientGoesAwayFailsAsUnreachable) {
    server.enqueue(ScriptedResponse::json(200, Json::object()).heldUntilRelease());
    // collect() writes here through a reference, so this must stay alive until the task has ended.
    std::optional<Outcome<Json>> outcome;
    auto waiting = collect(api->request("/api/session"), outcome);
    // Makes sure the request has reached the server; otherwise the client might go away before
    // sending anything, which is a different case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }));

    // The answer is still held back at this point, so only the client's own destruction can end
    // the request.
    api.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 2000));
    ASSERT_TRUE(outcome->error) << outcome->unexpected;
    EXPECT_EQ(outcome->error->message(), messages::couldNotConnect);
    EXPECT_TRUE(outcome->error->connectivityFailure());
    server.release();
}

// The caller owns the client and lets it go as soon as it has its answer, from within the step
// that received it.
QCoro::Task<void> askThenRelease(std::unique_ptr<TovikApi>& api, RequestOptions options,
                                 std::optional<Outcome<Json>>& into) {
    into = co_await capture(api->request("/api/session", std::move(options)));
    // Runs as part of resuming the caller, so the client may be destroyed while its own code is
    // still finishing the request.
    api.reset();
}

TEST_F(RequestPipeline, CallerMayReleaseTheClientOnceItHasTheAnswer) {
    const struct {
        const char* what;
        ScriptedResponse response;
        std::chrono::milliseconds timeout;
        std::optional<std::string> failure; // the answer's failure message, if it fails
    } cases[] = {
        {"answered", ScriptedResponse::json(200, {{"ok", true}}), 20s, std::nullopt},
        {"refused", ScriptedResponse::json(500, {{"error", "Down."}}), 20s, "Down."},
        {"dropped", ScriptedResponse::dropConnection(), 20s, messages::couldNotConnect},
        {"too slow, cut off", ScriptedResponse::json(200, Json::object()).after(3s), 200ms,
         messages::couldNotConnect},
        {"closed meanwhile", ScriptedResponse::json(200, Json::object()).heldUntilRelease(), 20s,
         messages::couldNotConnect},
    };
    // A request Qt sends again after a dropped connection is dropped too.
    server.setHandler([](const RecordedRequest&) { return ScriptedResponse::dropConnection(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous round released the fixture's client, so every round but the first has to
        // build and connect a new one.
        if (!api) {
            api = std::make_unique<TovikApi>(preferences, secureStorage, clock,
                                             server.origin().toStdString());
            connectApi();
        }
        server.enqueue(c.response);
        std::optional<Outcome<Json>> outcome;
        RequestOptions options;
        options.timeout = c.timeout;
        // Kept because api belongs to askThenRelease() from here on. It is valid only until the
        // request ends, so it is used just for the held answer, where the client is still alive.
        TovikApi* client = api.get();
        // Recorded requests add up over the rounds, so the wait below compares with this count
        // instead of asking whether there are any.
        const std::size_t sentBefore = server.requests().size();
        auto asking = askThenRelease(api, options, outcome);
        if (c.response.held) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > sentBefore; }));
            // Ending the request this way may release the client as well, so nothing uses the
            // pointer after this call.
            client->close();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }));
        EXPECT_FALSE(api);
        EXPECT_EQ(outcome->value.has_value(), !c.failure) << outcome->unexpected;
        // A success has no failure text, so rows without one compare with the empty string.
        EXPECT_EQ(failureOf(*outcome), c.failure.value_or(""));
        // Anything left queued for the released client must not touch it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Does not replace the call above: processEvents() leaves deletions deferred at this event
        // loop level pending, so they are sent explicitly first.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace brovana::test
