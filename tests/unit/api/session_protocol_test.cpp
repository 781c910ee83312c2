#include "api/api_messages.h"
#include "api/offline_workspace_cache.h"
#include "api_test_support.h"

namespace brovana::test {
namespace {

using Session = ApiTest;

const std::string cookieEntry(secure_keys::sessionCookie);
const std::string offlineEntry(secure_keys::offlineSession);

ScriptedResponse signedIn(const Json& session, const char* cookie) {
    return ScriptedResponse::json(200, session)
        .header("Set-Cookie", QByteArray("tovik-session=") + cookie + "; HttpOnly; Path=/");
}

TEST_F(Session, ConnectStoresTheOriginAndLoadsTheCookie) {
    secureStorage.entries[cookieEntry] = "cookie-1";
    connectApi();
    EXPECT_EQ(preferences.values["tovik-api-server"], server.origin().toStdString());
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
    EXPECT_EQ(api->serverGeneration(), 0u);
}

TEST_F(Session, ConnectToAnotherServerDropsTheOldSession) {
    preferences.values["tovik-api-server"] = "https://old.example.com";
    secureStorage.entries[cookieEntry] = "old-cookie";
    secureStorage.entries[offlineEntry] = "{}";
    connectApi();
    EXPECT_EQ(api->serverUrl(), server.origin().toStdString());
    EXPECT_EQ(api->serverGeneration(), 1u);
    EXPECT_FALSE(api->sessionCookie());
    EXPECT_FALSE(secureStorage.entries.contains(cookieEntry));
    EXPECT_FALSE(secureStorage.entries.contains(offlineEntry));
}

TEST_F(Session, ConnectRunsOnceForConcurrentAndLaterCallers) {
    auto first = capture(api->connectToAppServer());
    auto second = capture(api->connectToAppServer());
    EXPECT_TRUE(QCoro::waitFor(first).value);
    EXPECT_TRUE(QCoro::waitFor(second).value);

    // Were connect to run again, it would find this other address and drop the session.
    preferences.values["tovik-api-server"] = "https://other.example.com";
    secureStorage.entries[cookieEntry] = "cookie-9";
    connectApi();
    EXPECT_EQ(api->serverUrl(), "https://other.example.com");
    EXPECT_EQ(api->serverGeneration(), 0u);
    EXPECT_TRUE(secureStorage.entries.contains(cookieEntry));
}

TEST_F(Session, FailedConnectIsTriedAgain) {
    secureStorage.entries[cookieEntry] = "cookie-1";
    secureStorage.failReads = true;
    EXPECT_FALSE(outcomeOf(api->connectToAppServer()).value);
    secureStorage.failReads = false;
    connectApi();
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
}

TEST_F(Session, ConnectRefusesABuiltInAddressOutsideThePolicy) {
    TovikApi plain(preferences, secureStorage, clock, "http://192.168.1.20:4001");
    const auto outcome = outcomeOf(plain.connectToAppServer());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), messages::useHttps);
    EXPECT_FALSE(preferences.values.contains("tovik-api-server"));
}

TEST_F(Session, PasswordSignInSendsTheFormAndKeepsTheSessionForOffline) {
    connectApi();
    server.enqueue(signedIn(sessionRecord(), "cookie-1"));
    const auto outcome = outcomeOf(api->signIn("  owner@example.com \n", " pass word "));
    ASSERT_TRUE(outcome.value) << outcome.unexpected;
    EXPECT_EQ(*outcome.value, sessionRecord());

    const RecordedRequest& sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/session");
    EXPECT_EQ(
        sent.json(),
        Json({{"action", "signin"}, {"email", "owner@example.com"}, {"password", " pass word "}}));
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
    EXPECT_EQ(secureStorage.entries[cookieEntry], "cookie-1");
    EXPECT_EQ(api->currentUserId(), "u1");
    EXPECT_EQ(api->cachedSession(), sessionRecord());
}

TEST_F(Session, PinSignInDoesNotKeepTheSessionForOffline) {
    connectApi();
    server.enqueue(signedIn(sessionRecord(), "cookie-1"));
    ASSERT_TRUE(outcomeOf(api->signInWithPin(" cashier@example.com", "4321")).value);
    EXPECT_EQ(server.requests().at(0).json(),
              Json({{"action", "pin"}, {"email", "cashier@example.com"}, {"pin", "4321"}}));
    EXPECT_EQ(api->sessionCookie(), "cookie-1");
    EXPECT_FALSE(secureStorage.entries.contains(offlineEntry));
}

TEST_F(Session, WrongPasswordIsTheServersMessage) {
    connectApi();
    server.enqueue(ScriptedResponse::json(401, {{"error", "Wrong e-mail or password."}}));
    const auto outcome = outcomeOf(api->signIn("owner@example.com", "nope"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->message(), "Wrong e-mail or password.");
    EXPECT_EQ(outcome.error->statusCode(), 401);
}

TEST_F(Session, SessionReadSetsTheUserUnlessTheAccountIsInactive) {
    secureStorage.entries[cookieEntry] = "cookie-1";
    connectApi();
    Json inactive = sessionRecord();
    inactive["user"]["active"] = "true";
    const std::pair<Json, std::optional<std::string>> cases[] = {
        {sessionRecord(), "u1"},
        {inactive, std::nullopt},
        {Json::object(), std::nullopt},
    };
    for (const auto& [session, userId] : cases) {
        server.enqueue(ScriptedResponse::json(200, session));
        const auto outcome = outcomeOf(api->getSession());
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(server.requests().back().target, "/api/session");
        EXPECT_EQ(api->currentUserId(), userId) << session.dump();
        EXPECT_EQ(secureStorage.entries.contains(offlineEntry), userId.has_value());
    }
}

TEST_F(Session, SessionReadOverlappedBySignOutIsNotKeptForOffline) {
    secureStorage.entries[cookieEntry] = "cookie-1";
    connectApi();
    server.setHandler([this](const RecordedRequest& request) {
        if (request.method == "POST") {
            return ScriptedResponse::json(200, Json::object());
        }
        return ScriptedResponse::json(200, sessionRecord()).heldUntilRelease();
    });
    auto reading = capture(api->getSession());
    ASSERT_TRUE(outcomeOf(api->signOut()).value);
    server.release();
    ASSERT_TRUE(QCoro::waitFor(reading).value);
    EXPECT_FALSE(api->currentUserId());
    EXPECT_FALSE(secureStorage.entries.contains(offlineEntry));
}

TEST_F(Session, SignOutWithoutNetworkStillSignsOutLocally) {
    connectApi();
    server.enqueue(signedIn(sessionRecord(), "cookie-1"));
    ASSERT_TRUE(outcomeOf(api->signIn("owner@example.com", "pw")).value);
    ASSERT_TRUE(secureStorage.entries.contains(offlineEntry));

    server.stop();
    const auto outcome = outcomeOf(api->signOut());
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(outcome.error->connectivityFailure());
    EXPECT_FALSE(api->sessionCookie());
    EXPECT_FALSE(api->currentUserId());
    EXPECT_FALSE(secureStorage.entries.contains(cookieEntry));
    EXPECT_FALSE(secureStorage.entries.contains(offlineEntry));
    EXPECT_FALSE(api->cachedSession());
}

TEST_F(Session, SignOutPostsLogout) {
    connectApi();
    server.enqueue(ScriptedResponse::raw(204, "application/json", ""));
    ASSERT_TRUE(outcomeOf(api->signOut()).value);
    EXPECT_EQ(server.requests().at(0).json(), Json({{"action", "logout"}}));
}

TEST_F(Session, CachedSessionSurvivesARestartForTheSameServerAndCookie) {
    connectApi();
    server.enqueue(signedIn(sessionRecord(), "cookie-1"));
    ASSERT_TRUE(outcomeOf(api->signIn("owner@example.com", "pw")).value);
    api.reset();

    TovikApi restarted(preferences, secureStorage, clock, server.origin().toStdString());
    ASSERT_TRUE(outcomeOf(restarted.connectToAppServer()).value);
    EXPECT_FALSE(restarted.currentUserId());
    EXPECT_EQ(restarted.cachedSession(), sessionRecord());
    EXPECT_EQ(restarted.currentUserId(), "u1");

    secureStorage.entries[cookieEntry] = "another-cookie";
    TovikApi otherCookie(preferences, secureStorage, clock, server.origin().toStdString());
    ASSERT_TRUE(outcomeOf(otherCookie.connectToAppServer()).value);
    EXPECT_FALSE(otherCookie.cachedSession());

    secureStorage.failReads = true;
    EXPECT_FALSE(restarted.cachedSession());
}

TEST_F(Session, WorkspaceAccessIsReconciledOnlyForTheSameActiveUser) {
    connectApi();
    const Json session = sessionRecord();
    const Json sameUser = {{"id", "u1"},
                           {"active", true},
                           {"role", "manager"},
                           {"permissions", Json::array({"orders", "reports"})}};
    const Json newOutlets = Json::array({{{"id", "o2"}, {"name", "Annex"}}});

    struct Case {
        const char* what;
        Json workspace;
        std::optional<Json> outlets; // nullopt: refused
    };
    Json inactive = sameUser;
    inactive["active"] = false;
    Json otherUser = sameUser;
    otherUser["id"] = "u2";
    Json noId = sameUser;
    noId.erase("id");
    const Case cases[] = {
        {"same user, new outlets", {{"user", sameUser}, {"outlets", newOutlets}}, newOutlets},
        {"outlets absent", {{"user", sameUser}}, session["outlets"]},
        {"outlets empty", {{"user", sameUser}, {"outlets", Json::array()}}, Json::array()},
        {"outlets not a list", {{"user", sameUser}, {"outlets", "o2"}}, session["outlets"]},
        {"inactive", {{"user", inactive}}, std::nullopt},
        {"another user", {{"user", otherUser}}, std::nullopt},
        {"no user", {{"db", Json::object()}}, std::nullopt},
        {"no id", {{"user", noId}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const Json updated = api->reconcileWorkspaceAccess(session, c.workspace);
            ASSERT_TRUE(c.outlets) << "accepted";
            EXPECT_EQ(updated["user"], sameUser);
            EXPECT_EQ(updated["outlets"], *c.outlets);
            EXPECT_EQ(updated["expiresAt"], session["expiresAt"]);
            EXPECT_EQ(api->currentUserId(), "u1");
        } catch (const ApiException& error) {
            EXPECT_FALSE(c.outlets) << "refused";
            EXPECT_EQ(error.message(), messages::accountChanged);
            EXPECT_EQ(error.statusCode(), 401);
        }
    }
    Json noIdSession = session;
    noIdSession["user"].erase("id");
    EXPECT_THROW(api->reconcileWorkspaceAccess(noIdSession, {{"user", noId}}), ApiException);
}

TEST_F(Session, InvalidatingOfflineAccessSwallowsStorageFailures) {
    connectApi();
    secureStorage.entries[offlineEntry] = "{}";
    api->invalidateOfflineAccess();
    EXPECT_FALSE(secureStorage.entries.contains(offlineEntry));
    secureStorage.failWrites = true;
    EXPECT_NO_THROW(api->invalidateOfflineAccess());
}

} // namespace
} // namespace brovana::test
