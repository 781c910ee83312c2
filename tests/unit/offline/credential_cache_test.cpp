/*
 * Checks the cache that lets a user sign in offline with a password or PIN used online before.
 * remember derives a hash from the secret and stores it with a reduced copy of the session; verify
 * derives it again and returns that session when it matches and is not too old. The fixture
 * supplies the database, a clock that tests move by hand and a predictable random source, so ages
 * and salts can be compared exactly. Separate tests check the key derivation against published
 * values.
 */
#include "offline/credential_cache.h"
#include "offline_fixture.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>

namespace brovana::test {
namespace {

using namespace std::chrono;

// Writes two digits per byte, the high half first: 31 becomes "1f".
std::string hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Contains expiresAt and token on purpose, so that the tests can show that neither is kept.
const Json signIn = Json::parse(R"({
    "user": {"id": "u1", "email": "asha@example.com"}, "outlets": [{"id": "o1"}],
    "needsSetup": false, "expiresAt": 99, "token": "not kept"})");

class CredentialCacheTest : public ::testing::Test, public OfflineFixture {
protected:
    // Few iterations keep the tests quick; the derivation itself is checked separately.
    CredentialCacheTest()
        : db(open())
        , cache(*db, 10, CredentialCache::defaultMaxAge, random, *clock) {}

    // The order of these members matters: they are built from top to bottom, and the cache takes
    // the random source and the database in its constructor. Destruction runs in reverse, so the
    // cache goes before what it uses.
    SequenceRandom random;
    std::unique_ptr<LocalDatabase> db;
    CredentialCache cache;
};

TEST(CredentialDerivation, MatchesKnownVectorsAndPlainHmac) {
    // PBKDF2-HMAC-SHA256 test vectors (RFC 7914 style, dkLen 32).
    EXPECT_EQ(hex(CredentialCache::pbkdf2("password", bytes("salt"), 1)),
              "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    EXPECT_EQ(hex(CredentialCache::pbkdf2("password", bytes("salt"), 2)),
              "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
    // Covers a long chain of iterations, where a fault in combining the rounds would surface even
    // if one or two rounds came out right.
    EXPECT_EQ(hex(CredentialCache::pbkdf2("password", bytes("salt"), 4096)),
              "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");

    // The empty secret: one iteration is HMAC with an empty key over salt || 00 00 00 01.
    const std::vector<std::uint8_t> block = {'s', 'a', 'l', 't', 0, 0, 0, 1};
    unsigned char expected[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), "", 0, block.data(), block.size(), expected, &length);
    // With one iteration and a 32-byte result, the derivation consists of this single HMAC, so
    // both must agree. The braces form a span from the array and the length that HMAC reported.
    EXPECT_EQ(hex(CredentialCache::pbkdf2("", bytes("salt"), 1)), hex({expected, length}));
}

TEST(CredentialDerivation, NormalizeTrimsAndLowerCases) {
    EXPECT_EQ(CredentialCache::normalize("  Asha@Example.COM \t\n"), "asha@example.com");
    EXPECT_EQ(CredentialCache::normalize(""), "");
}

TEST_F(CredentialCacheTest, RememberedSecretVerifiesUnderAnySpellingOfTheAddress) {
    // Stored with a leading space, a trailing space and capitals, then looked up in plain form:
    // the address is normalized on both paths.
    await(cache.remember(" Asha@Example.com ", "password", "s3cret", signIn));
    const std::optional<Json> session =
        await(cache.verify("asha@example.com", "password", "s3cret"));
    ASSERT_TRUE(session.has_value());
    // The returned session lacks expiresAt and token, which belong to the online sign-in.
    EXPECT_EQ(*session, Json::parse(R"({"user": {"id": "u1", "email": "asha@example.com"},
                                        "outlets": [{"id": "o1"}], "needsSetup": false})"));
    EXPECT_TRUE(await(cache.knows("ASHA@EXAMPLE.COM")));
    EXPECT_FALSE(await(cache.knows("other@example.com")));

    // Unlike the address, the secret is taken literally: a trailing space or a capital letter
    // makes it a different one. The last pair has the right secret under the wrong kind.
    const std::pair<const char*, const char*> wrong[] = {
        {"password", "s3cret "}, {"password", "S3cret"}, {"password", ""}, {"pin", "s3cret"}};
    for (const auto& [kind, secret] : wrong)
        EXPECT_FALSE(await(cache.verify("asha@example.com", kind, secret)).has_value())
            << kind << " " << secret;
}

TEST_F(CredentialCacheTest, PinAndPasswordAreIndependent) {
    // Address and kind together identify a stored secret, so saving the password later must leave
    // the PIN usable.
    await(cache.remember("asha@example.com", "pin", "1234", signIn));
    EXPECT_TRUE(await(cache.knows("asha@example.com")));
    EXPECT_FALSE(await(cache.verify("asha@example.com", "password", "1234")).has_value());
    await(cache.remember("asha@example.com", "password", "long password", signIn));
    EXPECT_TRUE(await(cache.verify("asha@example.com", "pin", "1234")).has_value());
    EXPECT_TRUE(await(cache.verify("asha@example.com", "password", "long password")).has_value());
}

TEST_F(CredentialCacheTest, ThirtyDaysToTheMicrosecond) {
    await(cache.remember("asha@example.com", "pin", "1234", signIn));
    // The limit is inclusive: exactly thirty days still verifies, and one microsecond more does
    // not.
    clock->advance(days(30));
    EXPECT_TRUE(await(cache.verify("asha@example.com", "pin", "1234")).has_value());
    clock->advance(microseconds(1));
    EXPECT_FALSE(await(cache.verify("asha@example.com", "pin", "1234")).has_value());
    // knows ignores the age, so an expired user is still recognised as someone who signed in here
    // before.
    EXPECT_TRUE(await(cache.knows("asha@example.com")));

    // Signing in online again restarts the period with a new salt.
    await(cache.remember("asha@example.com", "pin", "5678", signIn));
    // This is 59 days after the first remember but 29 after the second, so success proves that the
    // stored time was replaced. The old PIN must fail, as its hash was replaced along with it.
    clock->advance(days(29));
    EXPECT_TRUE(await(cache.verify("asha@example.com", "pin", "5678")).has_value());
    EXPECT_FALSE(await(cache.verify("asha@example.com", "pin", "1234")).has_value());
}

TEST_F(CredentialCacheTest, StoredRowHoldsNoSecret) {
    await(cache.remember("asha@example.com", "password", "s3cret-password", signIn));
    // Reads the row directly from the database, past the cache, to see what is really stored.
    const std::optional<StoredCredential> row =
        await(db->credential("asha@example.com", "password"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->iterations, 10);
    // A fixed salt can be expected because the cache draws it from the fixture's SequenceRandom.
    EXPECT_EQ(row->salt, "AAECAwQFBgcICQoLDA0ODw==");
    // A 32-byte hash takes 44 characters in base64: eleven groups of four, padding included.
    EXPECT_EQ(row->hash.size(), 44u);
    EXPECT_EQ(row->session.dump().find("s3cret"), std::string::npos);
    EXPECT_EQ(row->updatedAt, isoUtcMicros(clock->now()));
}

TEST_F(CredentialCacheTest, DamagedRowsDoNotVerify) {
    // Values that remember would not write, such as an unreadable time or zero iterations. verify
    // must answer with no session and must not throw.
    const std::pair<const char*, StoredCredential> rows[] = {
        {"unreadable time", {"a@b.c", "pin", "AAAA", "AAAA", 10, Json::object(), "yesterday"}},
        {"bad salt",
         {"a@b.c", "pin", "!!", "AAAA", 10, Json::object(), isoUtcMicros(clock->now())}},
        {"zero iterations",
         {"a@b.c", "pin", "AAAA", "AAAA", 0, Json::object(), isoUtcMicros(clock->now())}},
        {"short hash",
         {"a@b.c", "pin", "AAAA", "AAAA", 10, Json::object(), isoUtcMicros(clock->now())}},
    };
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        // Writes straight to the database, since the cache itself offers no way to store such a
        // row.
        await(db->putCredential(row));
        EXPECT_FALSE(await(cache.verify("a@b.c", "pin", "")).has_value());
    }
}

} // namespace
} // namespace brovana::test
