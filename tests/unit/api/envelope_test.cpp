/*
 * Checks the functions that pick users, collections, scalars and the revision out of a server
 * envelope. In the cases here, a missing or mistyped part gives an empty value or nullopt, not an
 * exception.
 */
#include "api/envelope.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

TEST(Envelope, UsersComeFromTheEnvelopeThenTheDatabaseThenNowhere) {
    const Json staff = Json::array({{{"id", "u1"}}});
    const Json dbStaff = Json::array({{{"id", "u2"}}});
    // A users member counts only if it is an array: the text "u1" is passed over for the
    // database's list.
    const std::pair<Json, Json> cases[] = {
        {{{"users", staff}, {"db", {{"users", dbStaff}}}}, staff},
        {{{"db", {{"users", dbStaff}}}}, dbStaff},
        {{{"users", "u1"}, {"db", {{"users", dbStaff}}}}, dbStaff},
        {{{"outletId", "o1"}}, Json::array()},
        {Json(nullptr), Json::array()},
    };
    for (const auto& [envelope, users] : cases) {
        EXPECT_EQ(envelopeUsers(envelope), users) << envelope.dump();
    }
}

TEST(Envelope, ArraysAreCollectionsEverythingElseIsAScalar) {
    const Json db = {{"orders", Json::array()},
                     {"settings", {{"currency", "INR"}}},
                     {"menu", Json::array({{{"id", 1}}})},
                     {"revision", 4},
                     {"note", nullptr}};
    EXPECT_EQ(collections(db).dump(), R"({"orders":[],"menu":[{"id":1}]})");
    EXPECT_EQ(scalars(db).dump(), R"({"settings":{"currency":"INR"},"revision":4,"note":null})");
    EXPECT_EQ(collections(Json::array()), Json::object());
}

TEST(Envelope, RevisionMustBeAnInteger) {
    EXPECT_EQ(envelopeRevision({{"db", {{"revision", 42}}}}), 42);
    // The type decides, not the value: 42.0 equals 42 but is stored as a floating-point number.
    EXPECT_EQ(envelopeRevision({{"db", {{"revision", 42.0}}}}), std::nullopt);
    EXPECT_EQ(envelopeRevision({{"db", {{"revision", "42"}}}}), std::nullopt);
    // A revision outside db is not looked at.
    EXPECT_EQ(envelopeRevision({{"revision", 42}}), std::nullopt);
}

} // namespace
} // namespace brovana
