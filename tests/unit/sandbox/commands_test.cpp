/*
 * Sends commands to the sandbox as signed-in users and checks both the status code and the state
 * that results. The first test runs a table of workspace commands as the owner of one outlet; the
 * second covers platform commands by role and then a backup and restore. Within a test the
 * commands share one state, so each step sees the effects of those before it and the order of the
 * rows and calls matters.
 */
#include "core/records.h"
#include "sandbox_fixture.h"

#include <functional>

namespace brovana::sandbox::test {
namespace {

using CommandsTest = SandboxTest;

// Returns a copy of the first item with that id, or null if there is none. Reading a field of that
// temporary null gives null again, so a missing record fails a comparison instead of ending the
// test. The collection and each item's id have to exist, since a const lookup cannot add them.
Json findIn(const Json& db, const std::string& collection, const std::string& id) {
    for (const Json& item : db[collection])
        if (label(item["id"]) == id)
            return item;
    return nullptr;
}

// Each row sends one command and reads its effect from the acknowledged workspace.
TEST_F(CommandsTest, WorkspaceCommandsChangeTheOutletsCollections) {
    const std::string owner = signIn("owner@sandbox.test", "owner-pass-1");
    struct Case {
        const char* command;
        Json data;
        std::function<void(const Json& db, const Json& result)> check;
    };
    const Case cases[] = {
        {"settings.save",
         {{"category", "billing"}, {"values", {{"service", 7.5}}}},
         [](const Json& db, const Json&) {
             EXPECT_EQ(db["settings"]["service"], 7.5);
             // Only service was sent, so the currency shows that saving merges the values and does
             // not replace the settings.
             EXPECT_EQ(db["settings"]["currency"], "INR");
         }},
        {"wallet.adjust",
         {{"customerId", "cus-2"}, {"amount", -20}, {"reason", "correction"}},
         [](const Json& db, const Json&) {
             // The amount is a change and not a new balance: 100 is what is left after taking off
             // 20.
             EXPECT_EQ(findIn(db, "customers", "cus-2")["walletBalance"], 100.0);
         }},
        {"stock.adjust",
         {{"itemId", "inv-rice"}, {"quantity", -5}, {"reason", "spill"}},
         [](const Json& db, const Json&) {
             // The quantity is a signed change as well, and it also has to be recorded as the
             // newest stock movement.
             EXPECT_EQ(findIn(db, "inventory", "inv-rice")["quantity"], 50.0);
             EXPECT_EQ(db["stockMovements"].back()["delta"], -5.0);
         }},
        {"resource.save",
         {{"collection", "menu"},
          {"record", {{"id", "dish-samosa"}, {"name", "Samosa"}, {"price", 70}}}},
         [](const Json& db, const Json&) {
             EXPECT_EQ(findIn(db, "menu", "dish-samosa")["price"], 70);
         }},
        {"resource.delete",
         {{"collection", "menu"}, {"id", "dish-kulfi"}, {"reason", "season over"}},
         [](const Json& db, const Json&) {
             // Null is how findIn reports that the dish is gone.
             EXPECT_TRUE(findIn(db, "menu", "dish-kulfi").is_null());
         }},
        {"reservation.status",
         {{"id", "res-main-1"}, {"status", "Seated"}, {"tableId", "T2"}},
         [](const Json& db, const Json&) {
             EXPECT_EQ(findIn(db, "reservations", "res-main-1")["status"], "Seated");
         }},
        {"purchase.receive",
         {{"id", "po-main-2"}, {"lines", Json::array({{{"lineId", "pol-2"}, {"quantity", 4}}})}},
         [](const Json& db, const Json&) {
             // Receiving 4 does not complete the order, so it stays open as partly received, but
             // the stock goes up at once.
             EXPECT_EQ(findIn(db, "purchaseOrders", "po-main-2")["status"], "Part received");
             EXPECT_EQ(findIn(db, "inventory", "inv-fish")["quantity"], 7.0);
         }},
        {"waitlist.join",
         {{"name", "Ann"}, {"phone", "+91 3"}, {"party", 2}},
         [](const Json& db, const Json& result) {
             // The id of the new entry is made by the command, so it has to be taken from the
             // result before the entry can be looked up.
             EXPECT_EQ(findIn(db, "waitlist", label(result["id"]))["token"], "W6");
         }},
        {"cash.close",
         {{"sessionId", "cs-main-61"}, {"counted", 2000}, {"reason", "end of day"}},
         [](const Json& db, const Json&) {
             const Json session = findIn(db, "cashSessions", "cs-main-61");
             EXPECT_EQ(session["status"], "Closed");
             // The exact difference depends on the cash recorded for the session, so only its
             // presence as a number is checked.
             EXPECT_TRUE(session["difference"].is_number());
         }},
        {"order.refund",
         {{"orderId", "ord-main-1"}, {"amount", 1}, {"method", "Cash"}, {"reason", "cold"}},
         [](const Json& db, const Json&) {
             EXPECT_EQ(db["refunds"].back()["orderId"], "ord-main-1");
             // At least 1.0 instead of exactly 1.0, which allows for refunds the order may already
             // have.
             EXPECT_GE(findIn(db, "orders", "ord-main-1")["refundedAmount"].get<double>(), 1.0);
         }},
    };
    for (const Case& c : cases) {
        const Answer answer = command(owner, "out-main", c.command, c.data);
        // Stops at the first refused command, because the checks below read the workspace from a
        // successful answer and would only add misleading failures.
        ASSERT_EQ(answer.status, 200) << c.command << ": " << answer.body.dump().substr(0, 300);
        c.check(answer.body["db"], answer.body["result"]);
        // Each accepted command also has to leave an audit entry, and the newest one must carry
        // its name.
        EXPECT_EQ(answer.body["db"]["audit"].back()["action"], c.command);
    }
    // Relies on the cash.close row above having closed this session; closing it a second time has
    // to be refused.
    const Answer closedAgain =
        command(owner, "out-main", "cash.close", {{"sessionId", "cs-main-61"}, {"counted", 1}});
    EXPECT_EQ(closedAgain.status, 422);
    const Answer negative =
        command(owner, "out-main", "wallet.adjust", {{"customerId", "cus-3"}, {"amount", -1}});
    EXPECT_EQ(negative.status, 422);
}

TEST_F(CommandsTest, PlatformCommandsAndBackupRestore) {
    const std::string admin = signIn("admin@sandbox.test", "admin-pass-1");
    const std::string team = signIn("team@sandbox.test", "team-pass-1");
    const std::string sales = signIn("sales@sandbox.test", "sales-pass-1");
    struct Case {
        // Refers to the cookie strings declared above, which outlive the table.
        const std::string& cookie;
        const char* command;
        Json data;
        int status;
    };
    // The statuses separate the reasons for a refusal: 403 for a role without the right, 404 for a
    // lead that does not exist and 400 for an unknown command. The same suspension is sent by
    // sales and then by the admin, so only the role can explain the different answers.
    const Case cases[] = {
        {team, "lead.status", {{"id", "lead-1"}, {"status", "Won"}}, 200},
        {team, "task.save", {{"title", "Call back"}}, 200},
        {team, "expense.save", {{"category", "Travel"}, {"amount", 5}}, 403},
        {sales,
         "restaurant.status",
         {{"restaurantId", "rest-spice"}, {"status", "Suspended"}},
         403},
        {admin,
         "restaurant.status",
         {{"restaurantId", "rest-spice"}, {"status", "Suspended"}},
         200},
        {admin, "lead.note", {{"id", "lead-404"}, {"text", "hello"}}, 404},
        {admin,
         "user.create",
         {{"name", "Pat"},
          {"email", "pat@sandbox.test"},
          {"password", "pat-pass-12"},
          {"role", "support"}},
         200},
        {admin, "teleport", Json::object(), 400},
    };
    for (const Case& c : cases) {
        const Answer answer =
            post("/api/platform", {{"command", c.command}, {"data", c.data}}, c.cookie);
        EXPECT_EQ(answer.status, c.status)
            << c.command << ": " << answer.body.dump().substr(0, 200);
    }
    // The account made by user.create has to work with the password given there.
    signIn("pat@sandbox.test", "pat-pass-12");

    // Taken before the cashier's order below, so that a restore has something to undo.
    const Answer snapshot = get("/api/backup", admin);
    ASSERT_EQ(snapshot.body["version"], 1);
    for (const char* key : {"users", "outlets", "sessions", "attempts"})
        EXPECT_TRUE(snapshot.body[key].is_array()) << key;
    // Searches the whole backup text, so the password must not appear in plain form in any
    // collection.
    EXPECT_EQ(snapshot.body.dump().find("owner-pass-1"), std::string::npos);

    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    ASSERT_EQ(
        command(cashier, "out-main", "order.create", {{"draft", butterChickenDraft(1)}}).status,
        200);
    // The count with the extra order is the reference for the check after the restore.
    const std::size_t withExtraOrder = orderCount("out-main");
    // The confirmation word is case-sensitive: the same snapshot is accepted further down with
    // capitals.
    EXPECT_EQ(
        post("/api/backup", {{"confirm", "restore"}, {"snapshot", snapshot.body}}, admin).status,
        400);
    // A copy with only the version changed, so the refusal can come from nothing else.
    Json version2 = snapshot.body;
    version2["version"] = 2;
    EXPECT_EQ(post("/api/backup", {{"confirm", "RESTORE"}, {"snapshot", version2}}, admin).status,
              400);
    // The body is the one that works for the admin below, so the 403 is about the cashier's role.
    EXPECT_EQ(
        post("/api/backup", {{"confirm", "RESTORE"}, {"snapshot", snapshot.body}}, cashier).status,
        403);
    ASSERT_EQ(
        post("/api/backup", {{"confirm", "RESTORE"}, {"snapshot", snapshot.body}}, admin).status,
        200);
    // Exactly one order fewer shows that the state went back to the moment of the snapshot.
    EXPECT_EQ(orderCount("out-main"), withExtraOrder - 1);
    // Users are replaced by the restore too, and the owner's old password must still work although
    // the backup does not contain it as text.
    signIn("owner@sandbox.test", "owner-pass-1");
}

} // namespace
} // namespace brovana::sandbox::test
