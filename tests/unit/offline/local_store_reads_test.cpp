/*
 * Checks how LocalDatabase keeps an outlet's workspace as separate records and puts it together
 * again. SetUp stores one workspace at revision 7; the tests then read selected parts of it with
 * local rows laid over them, or apply a set of server changes to it. Changes count only when they
 * start at the stored revision, and a refused set must leave the stored workspace as it was.
 */
#include "offline/local_database.h"
#include "offline_fixture.h"

#include <gtest/gtest.h>

namespace brovana::test {
namespace {

// Parses a fresh value on each call, so a test may edit its copy to build the expected result. S-3
// has no total, and payments holds a single record, which lets a test empty that collection with
// one removal.
Json outlet() {
    return Json::parse(R"({
      "outletId": "o1", "user": {"id": "u1"}, "outlets": [{"id": "o1"}],
      "db": {
        "revision": 7,
        "settings": {"currency": "INR", "name": "Main"},
        "menu": [{"id": "m1", "price": 100}, {"id": "m2", "price": 150}],
        "taxes": [{"id": "gst", "rate": 5}],
        "orders": [{"id": "S-1", "total": 10}, {"id": "S-2", "total": 20}, {"id": "S-3"}],
        "payments": [{"id": "S-1-P0", "orderId": "S-1"}]
      }
    })");
}

class LocalStoreReadsTest : public ::testing::Test, public OfflineFixture {
protected:
    void SetUp() override {
        db = open();
        await(db->saveWorkspace("o1", outlet()));
    }
    std::unique_ptr<LocalDatabase> db;
};

// A selection reads only what it names, with the outlet's settings and user, and local rows laid
// over the records it names.
TEST_F(LocalStoreReadsTest, SelectedWorkspaceHoldsOnlyTheNamedRecords) {
    // The three local rows cover both situations: S-2 exists on the server and is replaced, while
    // OFF-1 and m3 exist only locally and are added.
    await(db->putLocal("o1", "orders", {{"id", "S-2"}, {"total", 25}}));
    await(db->putLocal("o1", "orders", {{"id", "OFF-1"}, {"localOnly", true}}));
    await(db->putLocal("o1", "menu", {{"id", "m3"}, {"localOnly", true}}));
    struct Case {
        const char* name;
        RecordSelection selection;
        Json expectedDb;
    };
    // Local-only records come before the server's, so m3 precedes m1, and OFF-1 precedes S-3
    // although the selection names it last. Naming S-3 twice yields it once, the unknown id "nope"
    // is left out without an error, and collections that were not selected do not appear at all.
    // Even an empty selection returns the revision and settings.
    const Case cases[] = {
        {"whole collections",
         {{"menu", "taxes"}, {}},
         Json::parse(R"({"revision": 7, "settings": {"currency": "INR", "name": "Main"},
             "menu": [{"id": "m3", "localOnly": true}, {"id": "m1", "price": 100},
                      {"id": "m2", "price": 150}],
             "taxes": [{"id": "gst", "rate": 5}]})")},
        {"a record by id, replaced by its local row",
         {{}, {{"orders", "S-2"}}},
         Json::parse(R"({"revision": 7, "settings": {"currency": "INR", "name": "Main"},
             "orders": [{"id": "S-2", "total": 25}]})")},
        {"records named twice, unknown and local only",
         {{}, {{"orders", "S-3"}, {"orders", "S-3"}, {"orders", "nope"}, {"orders", "OFF-1"}}},
         Json::parse(R"({"revision": 7, "settings": {"currency": "INR", "name": "Main"},
             "orders": [{"id": "OFF-1", "localOnly": true}, {"id": "S-3"}]})")},
        {"nothing", {}, Json::parse(R"({"revision": 7, "settings": {"currency": "INR",
             "name": "Main"}})")},
    };
    for (const Case& c : cases) {
        const std::optional<Json> selected = await(db->selectedWorkspace("o1", c.selection));
        ASSERT_TRUE(selected) << c.name;
        EXPECT_EQ((*selected)["db"], c.expectedDb) << c.name;
        EXPECT_EQ((*selected)["user"], outlet()["user"]) << c.name;
    }
    // An outlet that was never saved gives no value, unlike the empty selection above, which gives
    // a workspace without collections.
    EXPECT_FALSE(await(db->selectedWorkspace("o2", {{"menu"}, {}})));
}

// Builds the server's answer with "changes" in place of "db". The user's name differs from the
// stored one so that a test can see the envelope being renewed.
Json changedOutlet(Json changes) {
    return {{"changes", std::move(changes)},
            {"user", {{"id", "u1"}, {"name", "Renamed"}}},
            {"outlets", Json::array({{{"id", "o1"}}})},
            {"outletId", "o1"}};
}

// The server's changes since the stored revision land on the rows they name: a changed record in
// its place, a new one after the last, a removed one gone, a collection replaced whole, scalars
// and the envelope's other members renewed.
TEST_F(LocalStoreReadsTest, ServerChangesApplyToTheRowsTheyName) {
    // "since" equals the stored revision 7, which is what lets the set apply. Orders go from S-1,
    // S-2, S-3 to S-2, S-3, S-4: S-1 is removed, S-2 changes its total from 20 to 22 in place, and
    // S-4 goes last. "taxes" is replaced whole, so gst disappears without being listed under
    // "removed".
    const Json answer = changedOutlet(Json::parse(R"({
        "since": 7, "revision": 9,
        "records": {"orders": [{"id": "S-2", "total": 22}, {"id": "S-4", "total": 40}],
                    "customers": [{"id": "c1"}]},
        "removed": {"orders": ["S-1"], "payments": ["S-1-P0"]},
        "collections": {"taxes": [{"id": "vat", "rate": 12}]},
        "scalars": {"settings": {"currency": "INR", "name": "Main Street"}}})"));
    const std::shared_ptr<const Json> workspace = await(db->refreshWithChanges("o1", answer));
    ASSERT_TRUE(workspace);

    Json expected = outlet();
    expected["user"]["name"] = "Renamed";
    Json& data = expected["db"];
    data["revision"] = 9;
    data["settings"]["name"] = "Main Street";
    data["orders"] = Json::parse(R"([{"id": "S-2", "total": 22}, {"id": "S-3"},
                                     {"id": "S-4", "total": 40}])");
    // The only payment was removed, and a collection left without records has no member in the
    // workspace, not an empty array.
    data.erase("payments");
    data["taxes"] = Json::parse(R"([{"id": "vat", "rate": 12}])");
    data["customers"] = Json::parse(R"([{"id": "c1"}])");
    EXPECT_EQ(workspace->at("user"), expected["user"]);
    // value() with a null default turns a missing member into a mismatch instead of an exception,
    // so the loop still reports the other members. "menu" was not in the changes and must be
    // unchanged.
    for (const char* member : {"revision", "settings", "orders", "taxes", "customers", "menu"})
        EXPECT_EQ(workspace->at("db").value(member, Json()), data[member]) << member;
    EXPECT_FALSE(workspace->at("db").contains("payments"));
    EXPECT_EQ(await(db->revision("o1")), 9);
    // What a later read of the file gives is the same.
    EXPECT_EQ(await(db->loadWorkspace("o1"))->at("db"), workspace->at("db"));
}

// Changes that do not start at the stored revision, or are malformed, change nothing.
TEST_F(LocalStoreReadsTest, ChangesThatDoNotApplyChangeNothing) {
    // In order: a start at revision 6 while 7 is stored, a revision given as text, records given
    // as an object instead of an array, a record without an id, and changes that are not an
    // object.
    const Json cases[] = {
        Json::parse(R"({"since": 6, "revision": 9, "records": {"orders": [{"id": "S-9"}]}})"),
        Json::parse(R"({"since": 7, "revision": "9"})"),
        Json::parse(R"({"since": 7, "revision": 9, "records": {"orders": {"id": "S-9"}}})"),
        Json::parse(R"({"since": 7, "revision": 9, "records": {"orders": [{"total": 1}]}})"),
        Json::parse(R"([])"),
    };
    const Json before = *await(db->loadWorkspace("o1"));
    // Both ways of applying changes must refuse each case. The stored workspace is compared once
    // after the loop, so a partial write by any case would show up there.
    for (const Json& changes : cases) {
        EXPECT_FALSE(await(db->refreshWithChanges("o1", changedOutlet(changes)))) << changes;
        EXPECT_FALSE(await(db->applyServerChanges("o1", changedOutlet(changes)))) << changes;
    }
    EXPECT_EQ(*await(db->loadWorkspace("o1")), before);
    EXPECT_FALSE(await(db->applyServerChanges("o2", changedOutlet(cases[0]))));
}

} // namespace
} // namespace brovana::test
