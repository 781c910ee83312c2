/*
 * Checks the routes that work without a signed-in user: the public menu, its table page, kitchen
 * devices and displays. A guest proves the table with one header token and gets a receipt token
 * from the order, while a kitchen swaps a pairing code for its device token. Each token is used
 * for later requests in the same test, so the steps build on each other. Forged tokens and unknown
 * places are tried beside the valid ones.
 */
#include "sandbox_fixture.h"

namespace brovana::sandbox::test {
namespace {

using GuestAndDeviceTest = SandboxTest;

TEST_F(GuestAndDeviceTest, GuestOrdersAtATableAndReadsTheReceipt) {
    const std::string menuPath = "/api/public/sandbox-bistro-main";
    const Answer menu = get(menuPath);
    ASSERT_EQ(menu.status, 200);
    EXPECT_GE(menu.body["menu"].size(), 40u);
    EXPECT_EQ(menu.body["settings"]["reservationsEnabled"], true);
    // Anyone can read this answer, so customer records must stay out of it.
    EXPECT_FALSE(menu.body.contains("customers"));
    EXPECT_EQ(get("/api/public/no-such-place").status, 404);

    const httplib::Headers table = {{"X-Table-Token", "table-main-T4"}};
    EXPECT_EQ(get(menuPath + "/table", {}, {}, {{"X-Table-Token", "forged"}}).status, 403);
    EXPECT_EQ(get(menuPath + "/table", {}, {}, table).body["tableVisit"]["table"]["id"], "T4");

    Json draft = butterChickenDraft(2);
    draft["discount"] = 100; // guests cannot give themselves a discount
    // Two dishes at 360 make 720, and tax and service bring that to 790. The same total here shows
    // that the discount of 100 in the draft had no effect.
    const Answer quote = post(menuPath + "/table",
                              {{"command", "quote"}, {"data", {{"draft", draft}}}}, {}, {}, table);
    EXPECT_EQ(quote.body["result"]["quote"]["total"], 790.0);
    const Answer order =
        post(menuPath + "/table",
             {{"command", "guest.order"},
              {"data", {{"draft", draft}, {"name", "Table four"}, {"expectedTotal", 790}}}},
             {}, {}, {{"X-Table-Token", "table-main-T4"}, {"Idempotency-Key", "k1"}});
    ASSERT_EQ(order.status, 200) << order.body.dump();
    const std::string receipt = order.body["result"]["receiptToken"];
    EXPECT_EQ(receipt.size(), 32u);
    // The repeat leaves out the name and the expected total but has the same key, so the whole
    // first body comes back, receipt token included.
    EXPECT_EQ(post(menuPath + "/table", {{"command", "guest.order"}, {"data", {{"draft", draft}}}},
                   {}, {}, {{"X-Table-Token", "table-main-T4"}, {"Idempotency-Key", "k1"}})
                  .body,
              order.body);

    const Answer withReceipt =
        get(menuPath + "/table", {}, {},
            {{"X-Table-Token", "table-main-T4"}, {"X-Receipt-Token", receipt}});
    EXPECT_EQ(withReceipt.body["receipt"]["orderId"], order.body["result"]["orderId"]);
    EXPECT_EQ(withReceipt.body["receipt"]["total"], 790.0);
    EXPECT_FALSE(get(menuPath, {}, {}, {{"X-Receipt-Token", "forged"}}).body.contains("receipt"));

    // One guest command, where it is sent and the status it must get.
    struct Action {
        const char* command;
        bool atTable;
        Json data;
        int status;
    };
    // guest.waiter appears twice because it needs a table: the same command gets 200 with one and
    // 400 without. The second reservation lacks phone, party and start.
    const Action actions[] = {
        {"guest.waiter", true, {{"name", "Table four"}}, 200},
        {"guest.table-pay", true, Json::object(), 200},
        {"guest.waiter", false, Json::object(), 400},
        {"guest.reservation",
         false,
         {{"name", "Ann"}, {"phone", "+91 1"}, {"party", 2}, {"start", "2026-12-31T13:30:00.000Z"}},
         200},
        {"guest.reservation", false, {{"name", "Ann"}}, 400},
        {"guest.waitlist", false, {{"name", "Bo"}, {"phone", "+91 2"}, {"party", 3}}, 200},
        {"guest.teleport", false, Json::object(), 400},
    };
    for (const Action& a : actions) {
        // The flag picks the path and the token together, so a request away from the table carries
        // no table token.
        const Answer answer = post(a.atTable ? menuPath + "/table" : menuPath,
                                   {{"command", a.command}, {"data", a.data}}, {}, {},
                                   a.atTable ? table : httplib::Headers{});
        EXPECT_EQ(answer.status, a.status) << a.command << ": " << answer.body.dump();
    }
    // The waitlist row above added the last entry. The public queue shows its status but must not
    // give away the phone number.
    const Json queue = get(menuPath).body["waitlist"];
    EXPECT_EQ(queue.back()["status"], "Waiting");
    EXPECT_FALSE(queue.back().contains("phone"));
}

TEST_F(GuestAndDeviceTest, PairedKitchenAdvancesTicketsAndDisplaysNeedTheirToken) {
    EXPECT_EQ(post("/api/kitchen/claim", {{"code", "WRONG123"}}).status, 404);
    const Answer claim = post("/api/kitchen/claim", {{"code", "kitchen1"}});
    ASSERT_EQ(claim.status, 200);
    const std::string token = claim.body["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(get("/api/kitchen/device", {}, {}, {{"X-Kitchen-Token", "forged"}}).status, 401);

    const httplib::Headers device = {{"X-Kitchen-Token", token}};
    const Json db = get("/api/kitchen/device", {}, {}, device).body["db"];
    ASSERT_FALSE(db["orders"].empty());
    Json ticket;
    // The loop does not stop at the first match, so ticket ends up as the last new order. If there
    // is none it stays null, and the assertion below ends the test.
    for (const Json& order : db["orders"])
        if (order["status"] == "New")
            ticket = order;
    ASSERT_TRUE(ticket.is_object());
    // The body keeps the revision read before the change, which makes it stale once the first post
    // has gone through.
    const Json advance = {{"command", "order.status"},
                          {"revision", db["revision"]},
                          {"data", {{"orderId", ticket["id"]}, {"status", "Preparing"}}}};
    httplib::Headers withKey = device;
    withKey.emplace("Idempotency-Key", "1734260000000000");
    ASSERT_EQ(post("/api/kitchen/device", advance, {}, {}, withKey).status, 200);
    // The same body without the key is not taken as a replay. Its revision is now behind, so it
    // gets 409.
    EXPECT_EQ(post("/api/kitchen/device", advance, {}, {}, device).status, 409);
    const Answer after = get("/api/kitchen/device", {}, {}, device);
    for (const Json& order : after.body["db"]["orders"])
        if (order["id"] == ticket["id"]) {
            EXPECT_EQ(order["status"], "Preparing");
        }

    // A display is named in the path and sends no header token.
    const Answer display = get("/api/display/display-main");
    EXPECT_EQ(display.status, 200);
    EXPECT_FALSE(display.body.contains("waitlist"));
    EXPECT_EQ(get("/api/display/display-nowhere").status, 404);
}

} // namespace
} // namespace brovana::sandbox::test
