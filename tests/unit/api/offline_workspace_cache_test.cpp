/*
 * Exercises the offline cache over in-memory storage and a clock the tests move by hand. A session
 * entry is tied to a server and token, a workspace entry to a server, user and outlet, and a
 * workspace is served only to a session whose access matches the one stored with it. The cache
 * also remembers what it last wrote so that it can skip repeats. Several tests therefore erase or
 * replace the stored entry directly, or make writes fail, to see whether a write was attempted.
 */
#include "api/offline_access.h"
#include "api/offline_workspace_cache.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using namespace std::chrono_literals;

const std::string server = "https://api.example.com";
const std::string sessionEntry(secure_keys::offlineSession);

class OfflineCache : public ::testing::Test {
protected:
    // Expiry is one hour after the clock's time at the call, so a session built after advancing
    // the clock expires later than one built before.
    Json session() const {
        return {{"user",
                 {{"id", "u1"},
                  {"active", true},
                  {"role", "owner"},
                  {"permissions", Json::array({"orders", "reports"})}}},
                {"outlets", Json::array({{{"id", "o1"}, {"name", "Main"}, {"status", "Active"}},
                                         {{"id", "o2"}, {"name", "Annex"}}})},
                {"expiresAt", epochMillis(clock.now()) + 3'600'000}};
    }

    // Each call makes a new pointer, even for equal content. The repeat-write test depends on that
    // difference.
    static std::shared_ptr<const Json> shared(Json envelope) {
        return std::make_shared<const Json>(std::move(envelope));
    }

    // The user id and default outlet match session(), since an envelope for another user or outlet
    // is refused.
    static Json envelope(const std::string& outletId = "o1") {
        return {{"db", {{"revision", 7}, {"orders", Json::array()}}},
                {"users", Json::array()},
                {"user", {{"id", "u1"}, {"active", true}}},
                {"outlets", Json::array()},
                {"outletId", outletId}};
    }

    // Storage and clock must stay declared before cache, because members are initialised in
    // declaration order and cache is built from both.
    MemorySecureStorage storage;
    FakeClock clock;
    OfflineWorkspaceCache cache{SecureOfflineCacheStorage(storage), clock};
};

TEST_F(OfflineCache, OnlyEligibleSessionsAreKept) {
    // Replaces a single field of an eligible session, so each case built with it breaks one rule.
    const auto changed = [this](const char* path, Json value) {
        Json s = session();
        s[Json::json_pointer(path)] = std::move(value);
        return s;
    };
    // Expiry must be a number later than now: one millisecond ago and exactly now are both
    // refused, and so is a far-off time given as text. The active flag must be the boolean true
    // and the user id a non-empty text.
    const struct {
        const char* what;
        Json session;
        bool kept;
    } cases[] = {
        {"eligible", session(), true},
        {"expired", changed("/expiresAt", epochMillis(clock.now()) - 1), false},
        {"expires now", changed("/expiresAt", epochMillis(clock.now())), false},
        {"expiry as text", changed("/expiresAt", "9999999999999"), false},
        {"inactive", changed("/user/active", false), false},
        {"active as text", changed("/user/active", "true"), false},
        {"numeric id", changed("/user/id", 5), false},
        {"empty id", changed("/user/id", ""), false},
        {"customer", changed("/user/role", "customer"), false},
        {"superadmin", changed("/user/role", "superadmin"), false},
        {"sales person", changed("/user/role", "sales_person"), false},
        {"support", changed("/user/role", "support"), false},
        {"team member", changed("/user/role", "team_member"), false},
        {"no user", {{"expiresAt", epochMillis(clock.now()) + 1000}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A leftover entry is planted before each case, so a refused session must also remove what
        // was stored, not merely skip its own write.
        storage.entries[sessionEntry] = "previous";
        cache.rememberSession(server, "token-1", c.session);
        EXPECT_EQ(storage.entries.contains(sessionEntry), c.kept);
        EXPECT_EQ(cache.session(server, "token-1"),
                  c.kept ? std::optional(c.session) : std::nullopt);
    }
    cache.rememberSession(server, "", session());
    EXPECT_FALSE(storage.entries.contains(sessionEntry));
}

TEST_F(OfflineCache, SessionIsServedOnlyForItsServerAndTokenWhileUnexpired) {
    cache.rememberSession(server, "token-1", session());
    // Server and token are stored beside the session, which lets a later read refuse a different
    // pair.
    EXPECT_EQ(Json::parse(storage.entries[sessionEntry]),
              Json({{"origin", server}, {"token", "token-1"}, {"session", session()}}));
    EXPECT_TRUE(cache.session(server, "token-1"));
    EXPECT_FALSE(cache.session("https://other.example.com", "token-1"));
    EXPECT_FALSE(cache.session(server, "token-2"));
    EXPECT_FALSE(cache.session(server, std::nullopt));
    EXPECT_FALSE(cache.session(server, ""));

    // Two hours is past the one-hour expiry, so the entry must be judged again on reading, not
    // only when saved.
    clock.advance(2h);
    EXPECT_FALSE(cache.session(server, "token-1"));

    // The last two are valid JSON of the wrong shape. They must read as absent too, without an
    // exception.
    for (const char* undecodable : {"not json", "[1]", "\"text\""}) {
        storage.entries[sessionEntry] = undecodable;
        EXPECT_FALSE(cache.session(server, "token-1")) << undecodable;
    }
}

TEST_F(OfflineCache, WorkspaceEntryNameIsTheUrlSafeBase64OfServerUserAndOutlet) {
    // Names are compared as whole text because a copy is found again only by computing its name
    // from the same three values. A change of format would leave copies saved earlier out of
    // reach.
    EXPECT_EQ(OfflineWorkspaceCache::workspaceEntryName("https://api.example.com", "u1", "o1"),
              "selvaro-native-workspace-v1-WyJodHRwczovL2FwaS5leGFtcGxlLmNvbSIsInUxIiwibzEiXQ==");
    EXPECT_EQ(OfflineWorkspaceCache::workspaceEntryName("http://127.0.0.1:4001", "\u00fc?", "o>1"),
              "selvaro-native-workspace-v1-WyJodHRwOi8vMTI3LjAuMC4xOjQwMDEiLCLDvD8iLCJvPjEiXQ==");
}

TEST_F(OfflineCache, WorkspaceRoundTripAddsTheSavingTime) {
    cache.rememberWorkspace(server, session(), "o1", shared(envelope()));
    const std::string name = OfflineWorkspaceCache::workspaceEntryName(server, "u1", "o1");
    const Json stored = Json::parse(storage.entries.at(name));
    EXPECT_EQ(stored["savedAt"], "2026-01-01T00:00:00.000Z");
    // This is the access that later reads and writes compare with the session they are given.
    EXPECT_EQ(stored["access"], Json::parse(R"(["owner",true,["orders","reports"]])"));

    Json expected = envelope();
    // The saving time comes back as an extra member of the envelope; the rest must be unchanged.
    expected["offlineSavedAt"] = "2026-01-01T00:00:00.000Z";
    EXPECT_EQ(cache.workspace(server, session(), "o1"), expected);
    EXPECT_FALSE(cache.workspace("https://other.example.com", session(), "o1"));
    // The session does list o2 as an outlet, so the copy is absent because none was saved for it.
    EXPECT_FALSE(cache.workspace(server, session(), "o2"));
}

// The saved copy keeps the newest 500 records of each history collection (the server lists them
// oldest first) and every record made on this terminal; other collections whole.
TEST_F(OfflineCache, TheSavedCopyKeepsOnlyTheNewestHistory) {
    const auto numbered = [](const char* prefix, int count) {
        Json records = Json::array();
        for (int i = 0; i < count; ++i)
            records.push_back({{"id", prefix + std::to_string(i)}});
        return records;
    };
    Json busy = envelope();
    // This reference points into busy. Adding payments and menu to db below may move its members,
    // so do not use it after that.
    Json& orders = busy["db"]["orders"];
    orders = Json::array(
        {{{"id", "OFF-2"}, {"localOnly", true}}, {{"id", "OFF-1"}, {"localOnly", true}}});
    // The temporary array lives until the loop ends, so its records can be moved out.
    for (Json& order : numbered("S-", 600))
        orders.push_back(std::move(order));
    busy["db"]["payments"] = numbered("P-", 3);
    // 700 records exceed the history limit, yet the menu must come back whole because it is not
    // history.
    busy["db"]["menu"] = numbered("m", 700);
    cache.rememberWorkspace(server, session(), "o1", shared(busy));

    const Json copy = *cache.workspace(server, session(), "o1");
    const Json& saved = copy["db"]["orders"];
    // Of 602 orders, the two local ones stay and do not count towards the limit, and the newest
    // 500 of the 600 others stay, S-100 to S-599. The size is asserted first because indexing a
    // const array past its end is undefined.
    ASSERT_EQ(saved.size(), 502u);
    EXPECT_EQ(saved[0]["id"], "OFF-2");
    EXPECT_EQ(saved[1]["id"], "OFF-1");
    EXPECT_EQ(saved[2]["id"], "S-100");
    EXPECT_EQ(saved[501]["id"], "S-599");
    EXPECT_EQ(copy["db"]["payments"], busy["db"]["payments"]);
    EXPECT_EQ(copy["db"]["menu"], busy["db"]["menu"]);
    EXPECT_EQ(copy["db"]["revision"], 7);
}

TEST_F(OfflineCache, TheSameSessionIsWrittenAgainOnlyAfterItWasForgottenOrItsWriteFailed) {
    // Erasing the entry first means that its presence afterwards proves a write. The cache is not
    // told of the erasure, so its own memory of the last write still decides.
    const auto writes = [&](const std::string& token, const Json& session) {
        storage.entries.erase(sessionEntry);
        cache.rememberSession(server, token, session);
        return storage.entries.contains(sessionEntry);
    };
    Json renamed = session();
    renamed["user"]["name"] = "Renamed";

    // A failed write must not be remembered as done, or the retry below would be skipped and
    // nothing stored.
    storage.failWrites = true;
    EXPECT_THROW(writes("token-1", session()), SecureStorageError);
    storage.failWrites = false;
    EXPECT_TRUE(writes("token-1", session())) << "after the failed write";
    EXPECT_FALSE(writes("token-1", session())) << "the same session again";
    EXPECT_TRUE(writes("token-2", session())) << "another cookie";
    EXPECT_TRUE(writes("token-2", renamed)) << "a changed session";
    cache.forgetSession();
    EXPECT_TRUE(writes("token-2", renamed)) << "after forgetting";
    EXPECT_TRUE(cache.session(server, "token-2"));
}

TEST_F(OfflineCache, TheSameEnvelopeIsWrittenAgainOnlyForOtherAccessOrAfterAFailedWrite) {
    const std::string name = OfflineWorkspaceCache::workspaceEntryName(server, "u1", "o1");
    const std::shared_ptr<const Json> held = shared(envelope());
    // Works like the session helper above: the entry is erased first, so finding it afterwards
    // proves a write.
    const auto writes = [&](const Json& session, const std::shared_ptr<const Json>& envelope) {
        storage.entries.erase(name);
        cache.rememberWorkspace(server, session, "o1", envelope);
        return storage.entries.contains(name);
    };
    Json fewer = session();
    fewer["user"]["permissions"] = Json::array({"orders"});

    storage.failWrites = true;
    EXPECT_THROW(writes(session(), held), SecureStorageError);
    storage.failWrites = false;
    EXPECT_TRUE(writes(session(), held)) << "after the failed write";
    // Skipped although the entry is gone: the same pointer with the same access is enough, without
    // a look at storage.
    EXPECT_FALSE(writes(session(), held)) << "the same envelope again";
    // A new pointer is not recognised, and no stored entry is left to compare with, so the
    // envelope is written.
    EXPECT_TRUE(writes(session(), shared(envelope()))) << "an equal but new envelope";
    EXPECT_TRUE(writes(fewer, held)) << "other access";
    EXPECT_FALSE(writes(fewer, held));
}

// A later start of the program finds the copy it would write already stored: it writes only
// when the envelope or the access differs from the stored one.
TEST_F(OfflineCache, AStoredEntryWithTheSameContentIsNotWrittenAgain) {
    const std::string name = OfflineWorkspaceCache::workspaceEntryName(server, "u1", "o1");
    Json changed = envelope();
    changed["db"]["revision"] = 8;
    Json fewer = session();
    fewer["user"]["permissions"] = Json::array({"orders"});
    const struct {
        const char* what;
        // No value keeps the entry as saved, an empty text removes it, and other text replaces the
        // part before the response.
        std::optional<std::string> stored;
        Json session;
        Json envelope;
        bool written;
    } cases[] = {
        {"the same envelope and access", std::nullopt, session(), envelope(), false},
        {"another revision", std::nullopt, session(), changed, true},
        {"other access", std::nullopt, fewer, envelope(), true},
        {"no entry", "", session(), envelope(), true},
        {"an entry that is not one", "garbage", session(), envelope(), true},
        {"an entry with a damaged time", R"({"savedAt":"x\"y)", session(), envelope(), true},
    };
    OfflineWorkspaceCache earlier(SecureOfflineCacheStorage(storage), clock);
    earlier.rememberWorkspace(server, session(), "o1", shared(envelope()));
    const std::string savedEntry = storage.entries.at(name);
    for (const auto& c : cases) {
        storage.entries[name] = savedEntry;
        // The original response is kept behind the replaced start, so only the damaged start can
        // call for a write. This needs the response to come after another member in the entry;
        // otherwise find fails and substr throws.
        if (c.stored && c.stored->empty())
            storage.entries.erase(name);
        else if (c.stored)
            storage.entries[name] = *c.stored + savedEntry.substr(savedEntry.find(",\"response\""));
        const std::string before = storage.entries.contains(name) ? storage.entries[name] : "";
        // The later time shows that a different saving time alone is no reason to write. Six cases
        // add six minutes, well within the hour for which the sessions built above stay valid.
        clock.advance(std::chrono::minutes(1));
        // A new cache has no memory of earlier writes, so it can only compare with the stored
        // entry.
        OfflineWorkspaceCache later(SecureOfflineCacheStorage(storage), clock);
        // With writes failing, an exception reveals an attempted write, and the stored entry must
        // stay as it was in both outcomes.
        storage.failWrites = true;
        if (c.written)
            EXPECT_THROW(later.rememberWorkspace(server, c.session, "o1", shared(c.envelope)),
                         SecureStorageError)
                << c.what;
        else
            EXPECT_NO_THROW(later.rememberWorkspace(server, c.session, "o1", shared(c.envelope)))
                << c.what;
        storage.failWrites = false;
        EXPECT_EQ(storage.entries.contains(name) ? storage.entries[name] : "", before) << c.what;
        if (!c.written) {
            EXPECT_TRUE(later.workspace(server, c.session, "o1")) << c.what;
        }
    }
}

TEST_F(OfflineCache, OnlyTheSessionUsersEnvelopeForAnOpenOutletIsSaved) {
    const auto with = [](Json value, const char* path, Json member) {
        value[Json::json_pointer(path)] = std::move(member);
        return value;
    };
    Json suspended = session();
    suspended["outlets"][0]["status"] = "Suspended";
    Json customer = session();
    customer["user"]["role"] = "customer";
    Json outletsMissing = session();
    outletsMissing.erase("outlets");
    // Each case spoils one thing. For o3 the argument and envelope agree, so only the session's
    // outlet list can refuse it; for the o2 envelope the outlet is known but differs from the o1
    // asked for.
    const struct {
        const char* what;
        Json session;
        std::string outletId;
        Json envelope;
    } refused[] = {
        {"unknown outlet", session(), "o3", envelope("o3")},
        {"suspended outlet", suspended, "o1", envelope()},
        {"no outlets", outletsMissing, "o1", envelope()},
        {"customer", customer, "o1", envelope()},
        {"decimal revision", session(), "o1", with(envelope(), "/db/revision", 7.5)},
        {"no db", session(), "o1", with(envelope(), "/db", nullptr)},
        {"other outlet's envelope", session(), "o1", envelope("o2")},
        {"other user's envelope", session(), "o1", with(envelope(), "/user/id", "u2")},
        {"user not an object", session(), "o1", with(envelope(), "/user", "u1")},
    };
    for (const auto& c : refused) {
        cache.rememberWorkspace(server, c.session, c.outletId, shared(c.envelope));
        // The whole store must be empty, which also rules out a write under another name.
        EXPECT_TRUE(storage.entries.empty()) << c.what;
    }
}

TEST_F(OfflineCache, ChangedAccessOrStatusStopsServingTheCopy) {
    // One copy is saved with the original access, and the cases change only the session used to
    // read it.
    cache.rememberWorkspace(server, session(), "o1", shared(envelope()));
    const auto with = [this](const char* path, Json member) {
        Json s = session();
        s[Json::json_pointer(path)] = std::move(member);
        return s;
    };
    // Permissions are compared without regard to order, but any difference in content stops the
    // copy, an added permission as much as a removed one. The outlet's status and the session's
    // expiry are checked again on reading.
    const struct {
        const char* what;
        Json session;
        bool served;
    } cases[] = {
        {"same", session(), true},
        {"permissions reordered", with("/user/permissions", Json::array({"reports", "orders"})),
         true},
        {"permission added", with("/user/permissions", Json::array({"orders", "reports", "x"})),
         false},
        {"permission removed", with("/user/permissions", Json::array({"orders"})), false},
        {"role changed", with("/user/role", "cashier"), false},
        {"outlet suspended", with("/outlets/0/status", "Suspended"), false},
        {"outlet archived", with("/outlets/0/status", "Archived"), false},
        {"outlet deleted", with("/outlets/0/status", "Deleted"), false},
        {"session expired", with("/expiresAt", 0), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cache.workspace(server, c.session, "o1").has_value(), c.served) << c.what;
    }
}

TEST_F(OfflineCache, ForgettingTheSessionHidesWorkspacesUntilTheNextSession) {
    cache.rememberSession(server, "token-1", session());
    cache.rememberWorkspace(server, session(), "o1", shared(envelope()));
    // This outlet has no status member in the session, and that counts as open.
    cache.rememberWorkspace(server, session(), "o2", shared(envelope("o2")));

    cache.forgetSession();
    EXPECT_FALSE(storage.entries.contains(sessionEntry));
    // The session passed in is still eligible, so it is the forgetting that hides the copy.
    EXPECT_FALSE(cache.workspace(server, session(), "o1"));
    EXPECT_FALSE(cache.workspace(server, session(), "o2"));

    cache.rememberSession(server, "token-1", session());
    // Nothing was saved again in between, so the copies had stayed in storage and were only
    // hidden.
    EXPECT_TRUE(cache.workspace(server, session(), "o1"));
    EXPECT_TRUE(cache.workspace(server, session(), "o2"));
}

TEST_F(OfflineCache, StorageFailuresReachTheCallerAndDamagedEntriesAreAbsent) {
    cache.rememberWorkspace(server, session(), "o1", shared(envelope()));
    const std::string name = OfflineWorkspaceCache::workspaceEntryName(server, "u1", "o1");
    // Broken JSON, a wrong top-level type and objects lacking needed members all count as no copy.
    for (const char* damaged : {"{", "[]", R"({"response":"x"})", R"({"savedAt":"t"})"}) {
        storage.entries[name] = damaged;
        EXPECT_FALSE(cache.workspace(server, session(), "o1")) << damaged;
    }
    // Unlike a damaged entry, a failing store must not pass for a missing copy, so the exception
    // has to reach the caller.
    storage.failReads = true;
    EXPECT_THROW(cache.workspace(server, session(), "o1"), SecureStorageError);
    storage.failWrites = true;
    EXPECT_THROW(cache.rememberSession(server, "token-1", session()), SecureStorageError);
}

} // namespace
} // namespace brovana::test
