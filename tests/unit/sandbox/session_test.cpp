/*
 * Exercises sign-in, logout, restart and staff accounts through HTTP requests to the shared
 * sandbox server. A sign-in answers with a cookie value, which the tests pass back on later
 * requests to prove who is asking; the outlet id passed beside it selects the restaurant whose
 * access is checked. The restart test replaces the fixture's static server and port, so requests
 * made after it go to the new instance.
 */
#include "sandbox_fixture.h"

#include <filesystem>
#include <fstream>
#include <regex>

namespace brovana::sandbox::test {
namespace {

using SessionTest = SandboxTest;

TEST_F(SessionTest, SignInSetsARandomHttpOnlyCookieThatLogoutClears) {
    // The address is sent with spaces and a capital letter; the answer below must hold it trimmed
    // and in lower case, and still find the account.
    const Answer first = post("/api/session", {{"action", "signin"},
                                               {"email", "  Cashier@Sandbox.test "},
                                               {"password", "cashier-pass-1"}});
    ASSERT_EQ(first.status, 200) << first.body.dump();
    // regex_match has to cover the whole header, so one more attribute, or a token that is not 64
    // lowercase hex digits, fails the test.
    const std::regex cookiePattern("tovik-session=([0-9a-f]{64}); Path=/; HttpOnly; SameSite=Lax");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(first.setCookie, match, cookiePattern)) << first.setCookie;
    const std::string cookie = match[1];
    // A second sign-in gets a different token and leaves the first session open: the first cookie
    // is used again below.
    EXPECT_NE(signIn("cashier@sandbox.test", "cashier-pass-1"), cookie);

    EXPECT_EQ(first.body["user"]["email"], "cashier@sandbox.test");
    EXPECT_EQ(first.body["user"]["active"], true);
    EXPECT_FALSE(first.body["user"].contains("passwordHash"));
    EXPECT_GT(first.body["expiresAt"].get<std::int64_t>(), server().state().nowMillis());
    Json outletIds = Json::array();
    for (const Json& outlet : first.body["outlets"])
        outletIds.push_back(outlet["id"]);
    EXPECT_EQ(outletIds, Json::array({"out-main", "out-harbour"}));

    EXPECT_EQ(get("/api/session", cookie).body["user"]["id"], "usr-cashier");
    const Answer logout = post("/api/session", {{"action", "logout"}}, cookie);
    EXPECT_EQ(logout.status, 200);
    // Only the start is compared, which leaves room for further attributes after SameSite.
    EXPECT_TRUE(logout.setCookie.starts_with("tovik-session=; Path=/; HttpOnly; SameSite=Lax"))
        << logout.setCookie;
    // With the logged-out cookie, asking for the session is still answered with 200 and a null
    // user, while restaurant data is refused with 401.
    const Answer after = get("/api/session", cookie);
    EXPECT_EQ(after.status, 200);
    EXPECT_TRUE(after.body["user"].is_null());
    EXPECT_EQ(get("/api/restaurant", cookie, "out-main").status, 401);
}

TEST_F(SessionTest, SignInChecksEverySecret) {
    struct Case {
        const char* action;
        const char* email;
        const char* key;
        const char* secret;
        int status;
    };
    // A wrong password, an empty one and an unknown email all give 401. An empty PIN must not
    // match either, and a correct password sent under the pin action does not count. The last row
    // has correct credentials but an action the server does not know, hence 400 instead of 401.
    const Case cases[] = {
        {"signin", "owner@sandbox.test", "password", "owner-pass-1", 200},
        {"signin", "owner@sandbox.test", "password", "owner-pass-2", 401},
        {"signin", "owner@sandbox.test", "password", "", 401},
        {"signin", "nobody@sandbox.test", "password", "owner-pass-1", 401},
        {"pin", "waiter@sandbox.test", "pin", "445566", 200},
        {"pin", "waiter@sandbox.test", "pin", "135790", 401},
        {"pin", "admin@sandbox.test", "pin", "", 401},
        {"pin", "waiter@sandbox.test", "password", "waiter-pass-1", 401},
        {"signout", "owner@sandbox.test", "password", "owner-pass-1", 400},
    };
    for (const Case& c : cases) {
        const Answer answer =
            post("/api/session", {{"action", c.action}, {"email", c.email}, {c.key, c.secret}});
        EXPECT_EQ(answer.status, c.status) << c.action << " " << c.email << " " << c.secret;
        // A refusal has to explain itself in the error text and must not hand out a cookie.
        if (c.status != 200) {
            EXPECT_TRUE(answer.body["error"].is_string()) << answer.body.dump();
            EXPECT_TRUE(answer.setCookie.empty());
        }
    }
}

TEST_F(SessionTest, SessionsSurviveARestartAndPasswordsAreNotStoredInTheClear) {
    const std::string cookie = signIn("owner@sandbox.test", "owner-pass-1");
    ASSERT_EQ(
        command(cookie, "out-main", "order.create", {{"draft", butterChickenDraft(1)}}).status,
        200);
    // Taken after the order, so the comparison after the restart shows that the command's change
    // reached the disk.
    const std::int64_t before = revision("out-main");

    const std::filesystem::path dir = s_dir->path().toStdString();
    // The server is destroyed before its files are read and before a second one opens the same
    // folder.
    s_server.reset();
    // The write-ahead log is searched too, as recent writes can sit there before they reach the
    // main file. A log that no longer exists reads as empty and passes.
    for (const char* name : {"sandbox.db", "sandbox.db-wal"}) {
        std::ifstream file(dir / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(bytes.find("owner-pass-1"), std::string::npos) << name;
        EXPECT_EQ(bytes.find("135790"), std::string::npos) << name;
        // The cookie value must not be in the files as such, yet the new server has to recognise
        // it below.
        EXPECT_EQ(bytes.find(cookie), std::string::npos) << name;
    }
    ServerOptions options;
    options.dataDir = dir;
    // Port 0 asks for any free port, so s_port has to take the number that start() returns.
    options.port = 0;
    s_server = std::make_unique<SandboxServer>(options);
    s_port = s_server->start();

    EXPECT_EQ(revision("out-main"), before);
    EXPECT_EQ(get("/api/session", cookie).body["user"]["id"], "usr-owner");
}

TEST_F(SessionTest, StaffSaveNeedsTheTeamPermissionAndMakesAWorkingAccount) {
    const Json newStaff = {{"action", "user.save"},
                           {"name", "Nina New"},
                           {"email", "nina@sandbox.test"},
                           {"password", "nina-pass-1"},
                           {"role", "waiter"},
                           {"active", true},
                           {"permissions", Json::array({"tables", "waiter"})},
                           {"outletIds", Json::array({"out-harbour"})}};
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    EXPECT_EQ(post("/api/session", newStaff, cashier, "out-main").status, 403);

    const std::string owner = signIn("owner@sandbox.test", "owner-pass-1");
    // The refused attempts come before the valid one. This one uses Nina's email, so had it
    // created an account despite the 400, the save below would meet a taken address.
    Json superadmin = newStaff;
    superadmin["role"] = "superadmin";
    EXPECT_EQ(post("/api/session", superadmin, owner, "out-main").status, 400);
    Json taken = newStaff;
    taken["email"] = "kitchen@sandbox.test";
    EXPECT_EQ(post("/api/session", taken, owner, "out-main").status, 409);

    ASSERT_EQ(post("/api/session", newStaff, owner, "out-main").status, 200);
    const std::string nina = signIn("nina@sandbox.test", "nina-pass-1");
    // The account was created through out-main but lists only out-harbour, and that list decides
    // where Nina gets in.
    EXPECT_EQ(get("/api/restaurant", nina, "out-harbour").status, 200);
    EXPECT_EQ(get("/api/restaurant", nina, "out-main").status, 403);
}

} // namespace
} // namespace brovana::sandbox::test
