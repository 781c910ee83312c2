/*
 * Exercises LocalDatabase, which keeps each outlet's workspace in an SQLite file. A save splits
 * the server's envelope into one row per record, local rows are laid over these on reading, and
 * the outbox decides which local rows may be cleared. Many tests check the shortcuts: the decoded
 * copy held in memory and the saves that write just the changed rows must give what a full read or
 * save gives. For this they open a second connection to the same file, to inspect or change its
 * rows. The rest covers opening, encryption, locks, and operations that outlive the database.
 */
#include "core/time.h"
#include "offline/db_encryption.h"
#include "offline/local_database.h"
#include "offline/sqlite_connection.h"
#include "offline_fixture.h"

#include <QDir>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace brovana::test {
namespace {

namespace fs = std::filesystem;

// Holds what the storage has to cope with: a numeric id, an empty collection, an empty id, a
// record without an id and a bare number. The two orders and five tables make 7 stored rows.
Json envelope() {
    return Json::parse(R"({
      "outletId": "o1", "user": {"id": "u1"}, "result": {"ok": true}, "offline": true,
      "db": {
        "revision": 42,
        "settings": {"currency": "INR"},
        "orders": [{"id": "A", "total": 10}, {"id": 2, "total": 20}],
        "menu": [],
        "tables": [{"id": "T1"}, {"id": "T2"}, {"id": ""}, {"name": "no id"}, 7]
      }
    })");
}

// GoogleTest builds a new fixture for each test, so the state the fixture holds does not carry
// over from one test to the next.
class LocalDatabaseTest : public ::testing::Test, public OfflineFixture {};

TEST_F(LocalDatabaseTest, SavedWorkspaceLoadsBack) {
    auto db = open();
    EXPECT_TRUE(db->encrypted());
    // An outlet that was never saved has no value, unlike one saved without a revision, which
    // reads as 0.
    EXPECT_FALSE(await(db->loadWorkspace("o1")).has_value());
    EXPECT_FALSE(await(db->revision("o1")).has_value());

    await(db->saveWorkspace("o1", envelope()));
    const Json loaded = *await(db->loadWorkspace("o1"));

    EXPECT_EQ(await(db->revision("o1")), 42);
    EXPECT_EQ(loaded["outletId"], "o1");
    // These parts of the envelope are not kept. dbScalars is not in the saved envelope at all, so
    // it must not show up in what is read.
    EXPECT_FALSE(loaded.contains("result"));
    EXPECT_FALSE(loaded.contains("offline"));
    EXPECT_FALSE(loaded.contains("dbScalars"));
    const Json& data = loaded["db"];
    EXPECT_EQ(data["revision"], 42);
    EXPECT_EQ(data["settings"], (Json{{"currency", "INR"}}));
    EXPECT_EQ(data["orders"], envelope()["db"]["orders"]);
    // An empty collection leaves no rows, so nothing brings it back on reading.
    EXPECT_FALSE(data.contains("menu"));
    // Records without a usable id, and a value that is not a record, keep their place.
    EXPECT_EQ(data["tables"], envelope()["db"]["tables"]);
    EXPECT_FALSE(await(db->loadWorkspace("o2")).has_value());
}

TEST_F(LocalDatabaseTest, SavingReplacesTheServerLayerOnly) {
    auto db = open();
    await(db->saveWorkspace("o1", envelope()));
    await(db->saveWorkspace("o2", envelope()));
    await(db->putLocal("o1", "orders", {{"id", "OFF-1"}, {"localOnly", true}}));

    // The revision arrives as text with a fraction and is cut to 43. Of the two records with id B
    // the later one wins.
    Json next = {
        {"db", {{"revision", "43.9"}, {"orders", {{{"id", "B"}}, {{"id", "B"}, {"v", 2}}}}}}};
    await(db->saveWorkspace("o1", next));

    const Json loaded = *await(db->loadWorkspace("o1"));
    EXPECT_EQ(await(db->revision("o1")), 43);
    EXPECT_EQ(loaded["db"]["orders"],
              Json::parse(R"([{"id": "OFF-1", "localOnly": true}, {"id": "B", "v": 2}])"));
    // A collection the new envelope does not mention is removed, not kept from the earlier save.
    EXPECT_FALSE(loaded["db"].contains("tables"));
    EXPECT_EQ((*await(db->loadWorkspace("o2")))["db"]["orders"], envelope()["db"]["orders"]);
}

TEST_F(LocalDatabaseTest, LocalRowsOverlayTheServerLayer) {
    auto db = open();
    await(db->saveWorkspace("o1", envelope()));
    await(db->putLocal("o1", "orders", {{"id", "OFF-1"}, {"localOnly", true}}));
    // The newest localOnly rows come first, so the two need different times; stored times are
    // written down to the microsecond.
    clock->advance(std::chrono::microseconds(1));
    await(db->putLocal("o1", "orders", {{"id", "OFF-2"}, {"localOnly", true}}));
    // The text id 2 matches the server's numeric 2: the local row replaces that record in its
    // place.
    await(db->putLocal("o1", "orders", {{"id", "2"}, {"total", 25}, {"syncState", "pending"}}));
    // Matches no server record and is not marked localOnly, so it is left out of the workspace.
    await(db->putLocal("o1", "orders", {{"id", "gone"}, {"total", 1}}));
    // The envelope has no payments; the local row alone makes the collection appear.
    await(db->putLocal("o1", "payments", {{"id", "OFF-2-P0"}, {"localOnly", true}}));

    const Json orders = (*await(db->loadWorkspace("o1")))["db"]["orders"];
    EXPECT_EQ(orders, Json::parse(R"([
        {"id": "OFF-2", "localOnly": true},
        {"id": "OFF-1", "localOnly": true},
        {"id": "A", "total": 10},
        {"id": "2", "total": 25, "syncState": "pending"}])"));
    const Json loaded = *await(db->loadWorkspace("o1"));
    EXPECT_EQ(loaded["db"]["payments"], Json::parse(R"([{"id": "OFF-2-P0", "localOnly": true}])"));

    EXPECT_EQ(await(db->localRow("o1", "orders", "2")),
              (Json{{"id", "2"}, {"total", 25}, {"syncState", "pending"}}));
    // localRow looks at the local layer alone; A exists as a server record and is still not found.
    EXPECT_FALSE(await(db->localRow("o1", "orders", "A")).has_value());
    EXPECT_FALSE(await(db->localRow("o2", "orders", "2")).has_value());
}

TEST_F(LocalDatabaseTest, EnvelopeWithoutRecordsKeepsItsScalars) {
    auto db = open();
    await(db->saveWorkspace(
        "o1", {{"outletId", "o1"}, {"db", {{"revision", 5}, {"orders", Json::array()}}}}));
    EXPECT_EQ(*await(db->loadWorkspace("o1")),
              (Json{{"outletId", "o1"}, {"db", {{"revision", 5}}}}));

    // An envelope without db still counts as saved: revision 0 and an empty object, not a missing
    // workspace.
    await(db->saveWorkspace("o2", {{"outletId", "o2"}}));
    EXPECT_EQ(await(db->revision("o2")), 0);
    EXPECT_EQ((*await(db->loadWorkspace("o2")))["db"], Json::object());
}

TEST_F(LocalDatabaseTest, ClearSyncedLocalRowsKeepsWhatTheOutboxNeeds) {
    auto db = open();
    // The four orders end up in four states: waiting, rejected, sent, and without any outbox
    // entry. The first two are still needed and stay; the last two go.
    for (const std::string id : {"OFF-1", "OFF-2", "OFF-3", "OFF-4"}) {
        await(db->putLocal("o1", "orders", {{"id", id}, {"localOnly", true}}));
        await(db->putLocal("o1", "payments", {{"id", id + "-P0"}, {"orderId", id}}));
    }
    await(db->putLocal("o2", "orders", {{"id", "OFF-9"}, {"localOnly", true}}));
    await(db->enqueue("order.create", Json::object(), "k1", "OFF-1", "o1", "t"));
    await(db->enqueue("order.create", Json::object(), "k2", "OFF-2", "o1", "t"));
    await(db->enqueue("order.create", Json::object(), "k3", "OFF-3", "o1", "t"));
    // An entry without a local id must not affect which rows go. In SQL, a NULL in the list of a
    // NOT IN would make the condition true for no row.
    await(db->enqueue("table.visit.open", Json::object(), "k4", std::nullopt, "o1", "t"));
    const auto entries = await(db->outbox("o1"));
    // The indexes rely on the outbox listing entries in the order they were queued: 1 is OFF-2 and
    // 2 is OFF-3.
    await(db->markRejected(entries[1].seq, "Refused"));
    await(db->markSent(entries[2].seq, "srv-3"));

    await(db->clearSyncedLocalRows("o1"));

    // A payment stays as long as its order does.
    for (const auto& [id, kept] : std::vector<std::pair<std::string, bool>>{
             {"OFF-1", true}, {"OFF-2", true}, {"OFF-3", false}, {"OFF-4", false}}) {
        EXPECT_EQ(await(db->localRow("o1", "orders", id)).has_value(), kept) << id;
        EXPECT_EQ(await(db->localRow("o1", "payments", id + "-P0")).has_value(), kept) << id;
    }
    EXPECT_TRUE(await(db->localRow("o2", "orders", "OFF-9")).has_value());
}

// The outlet saved or read last is also held decoded: reading it from memory must give what a
// fresh read of the file gives, to the JSON types.
TEST_F(LocalDatabaseTest, HeldWorkspaceReadsAsTheFileDoes) {
    // The values are ones that memory and file could treat differently: whole floats, negative
    // zero, an integer beyond the signed range, and NaN, which is written as null. The record
    // without an id at index 2 is stored as #2 and is then replaced by the record with that very
    // id; the second A replaces the first and takes the later place.
    Json first = {{"outletId", "o1"},
                  {"db",
                   {{"revision", 3},
                    {"orders", Json::array({{{"id", "A"}, {"total", 1.0}, {"credit", -0.0}},
                                            {{"id", "B"}, {"count", 18446744073709551615u}},
                                            {{"note", "no id"}},
                                            {{"id", "#2"}, {"note", "takes the place of #2"}},
                                            {{"id", "A"}, {"total", 2}},
                                            {{"id", "C"}, {"ratio", std::nan("")}},
                                            7})}}}};
    Json second = first;
    // 2 and 2.0 compare equal in the JSON library, so a save that looked for changes with == would
    // skip this one and leave the integer in the file.
    second["db"]["orders"][4]["total"] = 2.0;
    second["db"]["orders"][1]["count"] = 5;
    second["db"]["revision"] = 4;

    auto db = open();
    for (const Json& envelope : {first, second}) {
        await(db->saveWorkspace("o1", envelope));
        await(db->putLocal("o1", "orders", {{"id", "B"}, {"count", 6}}));
        // Compared as text, because dump shows the difference between 2 and 2.0 that == hides.
        const std::string held = await(db->loadWorkspace("o1"))->dump();
        // The old database has to go first, so that the next one starts with nothing held and
        // reads the file.
        db.reset();
        db = open();
        EXPECT_EQ(await(db->loadWorkspace("o1"))->dump(), held);
    }
    const Json orders = (*await(db->loadWorkspace("o1")))["db"]["orders"];
    EXPECT_EQ(orders, Json::parse(R"([{"id": "B", "count": 6},
        {"id": "#2", "note": "takes the place of #2"}, {"id": "A", "total": 2.0},
        {"id": "C", "ratio": null}, 7])"));
    EXPECT_TRUE(orders[2]["total"].is_number_float());
}

// A database that keeps no decoded copy of an outlet (for a program that reads it once) reads,
// changes and saves it as one that keeps it.
TEST_F(LocalDatabaseTest, ADatabaseKeepingNoDecodedCopyReadsAndSavesAlike) {
    const auto readings = [this](bool keep) {
        // A separate file per run, so the second run does not start from the first one's rows.
        const QString file = QString::fromStdString(path() + (keep ? "" : ".once"));
        auto db = await(LocalDatabase::open(file, std::string(testKey), clock, keep));
        std::vector<std::string> seen;
        await(db->saveWorkspace("o1", envelope()));
        seen.push_back(await(db->loadWorkspace("o1"))->dump());
        await(db->putLocal("o1", "orders", {{"id", "2"}, {"total", 25}}));
        seen.push_back(await(db->sharedWorkspace("o1"))->dump());
        Json changed = envelope();
        changed["db"]["orders"][0]["total"] = 11;
        changed["db"]["revision"] = 43;
        await(db->saveWorkspace("o1", changed));
        seen.push_back(await(db->loadWorkspace("o1"))->dump());
        // A second read with nothing in between must not depend on whether the first left a copy
        // behind.
        seen.push_back(await(db->loadWorkspace("o1"))->dump());
        return seen;
    };
    EXPECT_EQ(readings(false), readings(true));
}

// One decoded workspace is handed out again while nothing it was built from changed, and a new
// one as soon as anything did; each reads as loadWorkspace does.
TEST_F(LocalDatabaseTest, SharedWorkspaceIsRenewedExactlyWhenTheOutletsRowsChange) {
    auto db = open();
    // An outlet that is not stored gives a null pointer here, where loadWorkspace gives an empty
    // optional.
    EXPECT_EQ(await(db->sharedWorkspace("o1")), nullptr);
    await(db->saveWorkspace("o1", envelope()));
    Json changed = envelope();
    changed["db"]["orders"][0]["total"] = 11;
    changed["db"]["revision"] = 43;
    const auto otherConnection = [this] {
        SqliteConnection other(path());
        DbEncryption::applyKey(other, testKey);
        other.exec("UPDATE records SET data = '{\"id\":\"A\",\"total\":12}' "
                   "WHERE id = 'A' AND origin = 'server'");
    };
    // The steps build on one another: there is nothing left to clear because the step before
    // cleared it, and the changed answer pulled again renews nothing because it was just saved.
    const struct {
        const char* what;
        std::function<void()> step;
        bool renewed;
    } steps[] = {
        {"asked again", [] {}, false},
        {"pulled, unchanged", [&] { await(db->refreshWorkspace("o1", std::nullopt)); }, false},
        {"the same answer saved again", [&] { await(db->saveWorkspace("o1", envelope())); }, false},
        {"a local row",
         [&] {
             await(db->putLocal("o1", "orders", {{"id", "A"}, {"total", 9}}));
         },
         true},
        {"another local row",
         [&] {
             // This row does not show in the workspace, having no server record and no localOnly
             // mark, yet a new workspace is expected: renewal follows the rows, not the visible
             // result.
             await(db->putLocal("o1", "menu", {{"id", "M"}}));
         },
         true},
        {"synced local rows cleared", [&] { await(db->clearSyncedLocalRows("o1")); }, true},
        {"nothing left to clear", [&] { await(db->clearSyncedLocalRows("o1")); }, false},
        {"a changed answer", [&] { await(db->saveWorkspace("o1", changed)); }, true},
        {"the changed answer pulled again", [&] { await(db->refreshWorkspace("o1", changed)); },
         false},
        {"another connection's change", otherConnection, true},
    };
    std::shared_ptr<const Json> shared = await(db->sharedWorkspace("o1"));
    for (const auto& step : steps) {
        step.step();
        // The previous pointer is still held here, so a renewed workspace cannot land at the same
        // address and pass for the old one.
        std::shared_ptr<const Json> now = await(db->sharedWorkspace("o1"));
        ASSERT_NE(now, nullptr) << step.what;
        EXPECT_EQ(now != shared, step.renewed) << step.what;
        EXPECT_EQ(*now, *await(db->loadWorkspace("o1"))) << step.what;
        shared = now;
    }
    // The 12 is from the other connection, which left the revision of the last saved answer alone.
    EXPECT_EQ((*shared)["db"]["orders"][0]["total"], 12);
    EXPECT_EQ((*shared)["db"]["revision"], 43);
}

// The server rows in the file, as (collection, id, position, data) text lines in key order.
std::vector<std::string> storedServerRows(const std::string& path) {
    SqliteConnection connection(path);
    DbEncryption::applyKey(connection, testKey);
    // Leaves out updated_at, so files written at different times compare equal, and the outlet, so
    // it suits files holding a single outlet.
    Statement rows = connection.prepare("SELECT collection, id, position, data FROM records "
                                        "WHERE origin = 'server' ORDER BY collection, id");
    std::vector<std::string> lines;
    while (rows.step())
        lines.push_back(rows.text(0) + " " + rows.text(1) + " " + std::to_string(rows.integer(2)) +
                        " " + rows.text(3));
    return lines;
}

// What saving the envelope into an empty file leaves there.
std::vector<std::string> rowsOfAFreshSave(const Json& envelope) {
    OfflineFixture fresh;
    // The temporary database lives until the end of the statement: long enough for the save to
    // finish, and gone before the file is read back.
    OfflineFixture::await(fresh.open()->saveWorkspace("o1", envelope));
    return storedServerRows(fresh.path());
}

// The ids of the server rows written at that time.
std::vector<std::string> rowsWrittenAt(const std::string& path, Instant at) {
    SqliteConnection connection(path);
    DbEncryption::applyKey(connection, testKey);
    Statement written = connection.prepare("SELECT id FROM records WHERE origin = 'server' AND "
                                           "updated_at = ?1 ORDER BY id");
    // Matches the stored time exactly, so a test has to advance the clock before the save it wants
    // to look at.
    written.bind(1, isoUtcMicros(at));
    std::vector<std::string> ids;
    while (written.step())
        ids.push_back(written.text(0));
    return ids;
}

// The connection is opened and closed within the call, so a LocalDatabase that is open meanwhile
// has to notice the change from the file itself.
void changeThroughAnotherConnection(const std::string& path, const char* statement) {
    SqliteConnection other(path);
    DbEncryption::applyKey(other, testKey);
    other.exec(statement);
}

// Saving over a stored outlet writes only what changed; the file must end up as a save into an
// empty file leaves it, also after another connection changed the rows behind this one's back.
TEST_F(LocalDatabaseTest, SavingOverAStoredOutletLeavesTheRowsOfAFullSave) {
    const Json base = envelope();
    // Works on a copy of base, so the edits do not pile up; the saves do, each one going over the
    // rows left by the one before.
    const auto edited = [&](const std::function<void(Json & db)>& edit) {
        Json changed = base;
        edit(changed["db"]);
        return changed;
    };
    const struct {
        const char* what;
        Json envelope;
        // Run before the save, or null. The saves that use it send the unchanged base, so the save
        // itself has to put the changed, added or unreadable row right.
        const char* otherConnection;
    } saves[] = {
        {"a record appended", edited([](Json& db) {
             db["orders"].push_back({{"id", "C"}, {"total", 30}});
         }),
         nullptr},
        {"a record changed", edited([](Json& db) { db["orders"][0]["total"] = 11; }), nullptr},
        {"a record removed", edited([](Json& db) { db["tables"].erase(1); }), nullptr},
        {"two records swapped",
         edited([](Json& db) { std::swap(db["orders"][0], db["orders"][1]); }), nullptr},
        {"a record moved to another collection", edited([](Json& db) {
             // The record keeps its id and changes its collection, so the old row must go and a
             // new one appear.
             db["menu"].push_back(db["orders"][1]);
             db["orders"].erase(1);
         }),
         nullptr},
        {"a collection gone", edited([](Json& db) { db.erase("tables"); }), nullptr},
        {"ids gone, duplicated", edited([](Json& db) {
             // The first record has no id and is stored under its position; the two with id A
             // collapse into the later one.
             db["orders"] = Json::array({{{"total", 1}}, {{"id", "A"}}, {{"id", "A"}, {"n", 2}}});
         }),
         nullptr},
        {"the first answer again", base, nullptr},
        {"a row changed by another connection", base,
         "UPDATE records SET data = '{\"id\":\"A\",\"total\":99}' WHERE id = 'A'"},
        {"a row added by another connection", base,
         "INSERT INTO records VALUES ('o1', 'orders', 'X', 'server', 9, '{\"id\":\"X\"}', 'now')"},
        {"an unreadable row added by another connection", base,
         "INSERT INTO records VALUES ('o1', 'orders', 'Y', 'server', 9, '{broken', 'now')"},
    };
    auto db = open();
    await(db->saveWorkspace("o1", base));
    for (const auto& save : saves) {
        if (save.otherConnection) {
            changeThroughAnotherConnection(path(), save.otherConnection);
            // Read back, so that the rows held for the outlet are those of the changed file.
            await(db->loadWorkspace("o1"));
        }
        await(db->saveWorkspace("o1", save.envelope));
        EXPECT_EQ(storedServerRows(path()), rowsOfAFreshSave(save.envelope)) << save.what;
    }
}

// The first save over an outlet stored before this start (nothing held for it yet) writes only
// the rows that changed, and leaves the file as a save into an empty file does.
TEST_F(LocalDatabaseTest, FirstSaveSinceTheStartWritesOnlyTheRowsThatChanged) {
    // This database is gone at the end of the statement, so the next one opens with nothing held
    // for the outlet.
    await(open()->saveWorkspace("o1", envelope()));
    Json changed = envelope();
    changed["db"]["orders"][0]["total"] = 11;
    changed["db"]["orders"].push_back({{"id", "C"}, {"total", 30}});
    // Rows written by the second save carry a later time, which tells them from the untouched
    // ones.
    clock->advance(std::chrono::hours(1));
    await(open()->saveWorkspace("o1", changed));

    EXPECT_EQ(storedServerRows(path()), rowsOfAFreshSave(changed));
    EXPECT_EQ(rowsWrittenAt(path(), clock->now()), (std::vector<std::string>{"A", "C"}));
}

// The workspace handed out of an outlet without local rows holds the records the database
// compares a save with: a save while it is in use writes only the rows that changed, and what
// was handed out before reads as it did.
TEST_F(LocalDatabaseTest, SavingWhileTheSharedWorkspaceIsInUseWritesOnlyTheRowsThatChanged) {
    auto db = open();
    await(db->saveWorkspace("o1", envelope()));
    const std::shared_ptr<const Json> before = await(db->sharedWorkspace("o1"));
    // A deep copy, to show later that the object behind the shared pointer was not altered by the
    // save.
    const Json first = *before;
    Json changed = envelope();
    changed["db"]["orders"][0]["total"] = 11;
    // Added at the end of the tables, so no other record changes its position and needs writing.
    changed["db"]["tables"].push_back({{"id", "T3"}});
    changed["db"]["revision"] = 43;
    clock->advance(std::chrono::hours(1));
    await(db->saveWorkspace("o1", changed));

    EXPECT_EQ(rowsWrittenAt(path(), clock->now()), (std::vector<std::string>{"A", "T3"}));
    EXPECT_EQ(storedServerRows(path()), rowsOfAFreshSave(changed));
    EXPECT_EQ(*before, first);
    const std::shared_ptr<const Json> after = await(db->sharedWorkspace("o1"));
    EXPECT_EQ((*after)["db"]["orders"][0]["total"], 11);

    // A local row laid over it and cleared again, then the first answer saved back.
    await(db->putLocal("o1", "orders", {{"id", "A"}, {"total", 9}}));
    EXPECT_EQ((*await(db->sharedWorkspace("o1")))["db"]["orders"][0]["total"], 9);
    // The outbox is empty, so the local row for A has nothing to wait for and is cleared.
    await(db->clearSyncedLocalRows("o1"));
    EXPECT_EQ(*await(db->sharedWorkspace("o1")), *after);
    clock->advance(std::chrono::hours(1));
    await(db->saveWorkspace("o1", envelope()));
    // Going back removes T3, but a removal writes no row; A is the one record with new content.
    EXPECT_EQ(rowsWrittenAt(path(), clock->now()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(*await(db->sharedWorkspace("o1")), first);
}

// Saving another outlet leaves the shared workspace of the outlet in use as it is.
TEST_F(LocalDatabaseTest, SavingAnotherOutletKeepsTheSharedWorkspace) {
    auto db = open();
    await(db->saveWorkspace("o1", envelope()));
    const std::shared_ptr<const Json> shared = await(db->sharedWorkspace("o1"));
    Json other = envelope();
    other["outletId"] = "o2";
    await(db->saveWorkspace("o2", other));
    // Compares the pointers, not the content: the same object must be handed out.
    EXPECT_EQ(await(db->sharedWorkspace("o1")), shared);
    EXPECT_EQ((*await(db->loadWorkspace("o2")))["outletId"], "o2");
}

TEST_F(LocalDatabaseTest, RevisionReadByIsTheStoredRevisionOfThatUsersCopyOnly) {
    auto db = open();
    EXPECT_EQ(await(db->revisionReadBy("o1", "u1")), std::nullopt);
    await(db->saveWorkspace("o1", envelope()));
    // The envelope names u1 as its user; another user, an empty id or an outlet not stored gets no
    // revision.
    EXPECT_EQ(await(db->revisionReadBy("o1", "u1")), 42);
    EXPECT_EQ(await(db->revisionReadBy("o1", "u2")), std::nullopt);
    EXPECT_EQ(await(db->revisionReadBy("o1", "")), std::nullopt);
    EXPECT_EQ(await(db->revisionReadBy("o2", "u1")), std::nullopt);
}

TEST_F(LocalDatabaseTest, ChangesMadeThroughAnotherConnectionAreRead) {
    auto db = open();
    await(db->saveWorkspace("o1", envelope()));
    EXPECT_EQ((*await(db->loadWorkspace("o1")))["db"]["orders"][0]["total"], 10);
    {
        SqliteConnection other(path());
        DbEncryption::applyKey(other, testKey);
        other.exec("UPDATE records SET data = '{\"id\":\"A\",\"total\":11}' "
                   "WHERE id = 'A' AND origin = 'server'");
    }
    EXPECT_EQ((*await(db->loadWorkspace("o1")))["db"]["orders"][0]["total"], 11);
}

// Larger pages than SQLCipher's default make bulk writes several times cheaper; a connection
// that does not ask for them cannot read the file.
TEST_F(LocalDatabaseTest, FileIsWrittenInFourKilobytePages) {
    {
        auto db = open();
        await(db->saveWorkspace("o1", envelope()));
    }
    SqliteConnection keyed(path());
    DbEncryption::applyKey(keyed, testKey);
    EXPECT_EQ(keyed.scalarText("PRAGMA page_size"), "4096");
    EXPECT_EQ(keyed.scalarText("SELECT COUNT(*) FROM records"), "7");

    SqliteConnection defaultPages(path());
    // The key is the right one, so a wrong key is not why the read below fails.
    defaultPages.exec("PRAGMA hexkey = '" + std::string(testKey) + "'");
    EXPECT_THROW(defaultPages.scalarText("SELECT COUNT(*) FROM records"), DatabaseError);
}

TEST_F(LocalDatabaseTest, MetaValues) {
    auto db = open();
    EXPECT_FALSE(await(db->meta(meta_keys::deviceId)).has_value());
    await(db->setMeta(meta_keys::deviceId, "1A2B"));
    await(db->setMeta(meta_keys::deviceId, "3C4D"));
    EXPECT_EQ(await(db->meta(meta_keys::deviceId)), "3C4D");
}

TEST_F(LocalDatabaseTest, DataSurvivesReopeningWithTheSameKey) {
    {
        auto db = open();
        await(db->saveWorkspace("o1", envelope()));
        await(db->setMeta("lastEmail", "a@b.c"));
    }
    EXPECT_FALSE(DbEncryption::isPlain(path()));
    auto db = open();
    EXPECT_EQ((*await(db->loadWorkspace("o1")))["db"]["orders"], envelope()["db"]["orders"]);
    EXPECT_EQ(await(db->meta("lastEmail")), "a@b.c");
}

TEST_F(LocalDatabaseTest, PlainFileIsEncryptedWhenOpenedWithAKey) {
    {
        auto plain = open(std::nullopt);
        EXPECT_FALSE(plain->encrypted());
        await(plain->saveWorkspace("o1", envelope()));
    }
    ASSERT_TRUE(DbEncryption::isPlain(path()));

    auto db = open();
    EXPECT_TRUE(db->encrypted());
    EXPECT_FALSE(DbEncryption::isPlain(path()));
    EXPECT_FALSE(fs::exists(path() + ".plain-backup"));
    EXPECT_EQ((*await(db->loadWorkspace("o1")))["db"]["orders"], envelope()["db"]["orders"]);
}

TEST_F(LocalDatabaseTest, FileTheKeyCannotOpenIsSetAside) {
    {
        auto db = open();
        await(db->saveWorkspace("o1", envelope()));
    }
    const std::string before = bytesOf(path());
    const std::string otherKey(64, 'f');

    auto db = open(otherKey);

    // The name ends in the milliseconds of the fixture's clock, which the tests move by hand, so
    // it can be worked out here.
    const std::string aside = path() + ".unreadable-" + std::to_string(epochMillis(clock->now()));
    EXPECT_EQ(bytesOf(aside), before);
    EXPECT_TRUE(db->encrypted());
    EXPECT_FALSE(await(db->loadWorkspace("o1")).has_value());
    await(db->setMeta("deviceId", "9F9F"));
    db.reset();
    EXPECT_EQ(await(open(otherKey)->meta("deviceId")), "9F9F");
}

// Another program holds the file locked (a second window, brovanactl, a backup tool): the open
// waits for it a while and then fails; the file, with its unsynced sales, stays where it is.
TEST_F(LocalDatabaseTest, LockedFileIsWaitedForAndNeverSetAside) {
    {
        auto db = open();
        await(db->setMeta("lastEmail", "kept@example.test"));
    }
    const auto lock = [&] {
        auto holder = std::make_unique<SqliteConnection>(path());
        DbEncryption::applyKey(*holder, testKey);
        // In exclusive locking mode SQLite keeps the file lock after COMMIT, until the connection
        // closes; the insert makes sure a write lock was taken.
        holder->exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                     "INSERT OR REPLACE INTO meta VALUES ('held', '1'); COMMIT");
        return holder;
    };
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "released after a moment" : "held throughout");
        std::unique_ptr<SqliteConnection> holder = lock();
        std::thread releasing;
        if (released) {
            // Closes the holder from a second thread, because the main thread is by then waiting
            // inside open().
            releasing = std::thread([&holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                holder.reset();
            });
        }
        std::unique_ptr<LocalDatabase> db;
        try {
            db = open();
        } catch (const DatabaseError& error) {
            EXPECT_FALSE(released) << error.what();
        }
        // The thread uses holder by reference, so it has to end before holder is touched here.
        if (releasing.joinable())
            releasing.join();
        holder.reset();
        EXPECT_EQ(db != nullptr, released);
        const QStringList beside = QDir(folders.applicationSupport()).entryList(QDir::Files);
        EXPECT_TRUE(beside.filter(".unreadable-").isEmpty()) << beside.join(' ').toStdString();
        if (!db)
            db = open();
        EXPECT_EQ(await(db->meta("lastEmail")), "kept@example.test");
    }
}

TEST_F(LocalDatabaseTest, LeftoverPlainBackupGoesOnceTheEncryptedFileOpens) {
    open().reset();
    std::ofstream(path() + ".plain-backup") << "plain copy left by a stopped encryption";
    auto db = open();
    EXPECT_FALSE(fs::exists(path() + ".plain-backup"));
}

// Without a key too, a file that is not a database is set aside unchanged and reported, and a
// new plain database takes its place.
TEST_F(LocalDatabaseTest, UnreadableFileWithoutKeyIsSetAside) {
    std::ofstream(path(), std::ios::binary) << std::string(8192, '\x42');
    auto db = open(std::nullopt);
    const std::string aside = path() + ".unreadable-" + std::to_string(epochMillis(clock->now()));
    EXPECT_EQ(bytesOf(aside), std::string(8192, '\x42'));
    // Fatal on failure, because the next lines dereference the value.
    ASSERT_TRUE(db->setAside());
    EXPECT_EQ(db->setAside()->path, aside);
    EXPECT_EQ(db->setAside()->changesRecovered, 0);
    EXPECT_FALSE(db->encrypted());
    await(db->setMeta("deviceId", "9F9F"));
    EXPECT_EQ(await(db->meta("deviceId")), "9F9F");
}

TEST_F(LocalDatabaseTest, OperationsAfterCloseFail) {
    auto db = open();
    // The object still exists after close(), so the call reports a DatabaseError; a destroyed
    // database gives worker::Abandoned instead.
    db->close();
    EXPECT_THROW(await(db->meta("deviceId")), DatabaseError);
}

// The caller of an operation still running when its database goes away must not go on as if
// the database were there.
TEST_F(LocalDatabaseTest, OperationOutlivingItsDatabaseIsAbandoned) {
    auto db = open();
    // A large write ahead of it keeps the read queued while the database goes away.
    Json large = envelope();
    for (int i = 0; i < 2000; ++i)
        large["db"]["orders"].push_back({{"id", "bulk-" + std::to_string(i)}, {"total", i}});
    // QCoro tasks start when they are called, so both operations are under way or queued before
    // the database is destroyed.
    QCoro::Task<void> saving = db->saveWorkspace("o1", large);
    QCoro::Task<std::optional<std::string>> reading = db->meta("deviceId");
    db.reset();
    EXPECT_THROW(await(std::move(saving)), worker::Abandoned);
    EXPECT_THROW(await(std::move(reading)), worker::Abandoned);
}

} // namespace
} // namespace brovana::test
