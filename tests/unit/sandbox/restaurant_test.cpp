/*
 * Exercises the restaurant routes from access checks to payment. Two rules guard a change: it must
 * be based on the current revision, and a repeated idempotency key returns the first answer
 * instead of running again. The tests compare revision and order count before and after a request,
 * since a status alone does not show whether something was stored. The fixture resets the data
 * before each test, so exact balances and key counts can be expected. Prices are checked against
 * estimateQuote(), a second calculation on the workspace the client has read.
 */
#include "pricing/offline_quote.h"
#include "sandbox_fixture.h"

namespace brovana::sandbox::test {
namespace {

using RestaurantTest = SandboxTest;

TEST_F(RestaurantTest, EveryEndpointChecksSessionRoleOutletAndPermission) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    const std::string kitchen = signIn("kitchen@sandbox.test", "kitchen-pass-1");
    const std::string guest = signIn("guest@sandbox.test", "guest-pass-1");
    const std::string team = signIn("team@sandbox.test", "team-pass-1");
    const std::string admin = signIn("admin@sandbox.test", "admin-pass-1");
    // One request and the status it must get. The body is null for GET rows, which do not send it.
    struct Case {
        const char* what;
        std::string cookie;
        const char* method;
        const char* path;
        const char* outlet;
        Json body;
        int status;
    };
    // An empty cookie makes the fixture leave the header out, so this case differs from the forged
    // cookie, which is sent.
    const std::string none;
    // Neither body names a revision, because these requests are to be refused for their session or
    // role.
    const Json cancel = {{"command", "order.cancel"}, {"data", {{"orderId", "ord-main-1"}}}};
    const Json pay = {{"command", "order.pay"}, {"data", {{"orderId", "ord-main-1"}}}};
    // 401 means that there is no valid session, 403 that the user is known but may not do this
    // here. An unknown outlet gets 403 just like an archived one. An empty outlet sends no outlet
    // header.
    const Case cases[] = {
        {"no session", none, "GET", "/api/restaurant", "out-main", nullptr, 401},
        {"forged cookie", "0123", "GET", "/api/restaurant", "out-main", nullptr, 401},
        {"cashier, own outlet", cashier, "GET", "/api/restaurant", "out-harbour", nullptr, 200},
        {"cashier, archived outlet", cashier, "GET", "/api/restaurant", "out-old", nullptr, 403},
        {"cashier, unknown outlet", cashier, "GET", "/api/restaurant", "out-nowhere", nullptr, 403},
        {"kitchen, other outlet", kitchen, "GET", "/api/restaurant", "out-harbour", nullptr, 403},
        {"customer", guest, "GET", "/api/restaurant", "out-main", nullptr, 403},
        {"team member", team, "GET", "/api/restaurant", "out-main", nullptr, 403},
        {"cashier cancels", cashier, "POST", "/api/restaurant", "out-main", cancel, 403},
        {"kitchen takes payment", kitchen, "POST", "/api/restaurant", "out-main", pay, 403},
        {"command, no session", none, "POST", "/api/restaurant", "out-main", cancel, 401},
        {"cashier, platform", cashier, "GET", "/api/platform", "", nullptr, 403},
        {"team member, platform", team, "GET", "/api/platform", "", nullptr, 200},
        {"cashier, backup", cashier, "GET", "/api/backup", "", nullptr, 403},
        {"superadmin, backup", admin, "GET", "/api/backup", "", nullptr, 200},
        {"support without session", none, "GET", "/api/support", "", nullptr, 401},
    };
    for (const Case& c : cases) {
        const Answer answer = std::string(c.method) == "GET"
                                  ? get(c.path, c.cookie, c.outlet)
                                  : post(c.path, c.body, c.cookie, c.outlet);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body.dump().substr(0, 200);
        // A refusal must carry a text for the client besides its status.
        if (c.status >= 400) {
            EXPECT_TRUE(answer.body["error"].is_string()) << c.what;
        }
    }
}

TEST_F(RestaurantTest, WorkspaceEnvelopeAndIncrementalPull) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    const Answer full = get("/api/restaurant", cashier, "out-main");
    ASSERT_EQ(full.status, 200);
    const Json& db = full.body["db"];
    ASSERT_TRUE(db["revision"].is_number_integer());
    EXPECT_EQ(full.body["outletId"], "out-main");
    EXPECT_EQ(full.body["user"]["id"], "usr-cashier");
    // The cashier may open out-main and out-harbour but not the archived out-old, which leaves
    // two.
    EXPECT_EQ(full.body["outlets"].size(), 2u);
    EXPECT_EQ(db["settings"]["currency"], "INR");
    for (const char* collection : {"orders", "payments", "menu", "taxes", "stockMovements",
                                   "inventory", "refunds", "cashSessions", "reservations"})
        EXPECT_FALSE(db[collection].empty()) << collection;
    // Each user who can open the workspace gets this list, so the hashes of passwords and PINs
    // must be taken out first.
    for (const Json& user : full.body["users"])
        EXPECT_FALSE(user.contains("passwordHash") || user.contains("pinHash"));

    const std::string since = "/api/restaurant?since=" + db["revision"].dump();
    // The whole body is compared, so a client that is up to date must get the flag and nothing
    // else.
    EXPECT_EQ(get(since, cashier, "out-main").body, Json({{"unchanged", true}}));
    ASSERT_EQ(
        command(cashier, "out-main", "order.create", {{"draft", butterChickenDraft(1)}}).status,
        200);
    const Answer changed = get(since, cashier, "out-main");
    EXPECT_FALSE(changed.body.contains("unchanged"));
    // One command raises the revision by exactly one, even though it stores an order with several
    // parts.
    EXPECT_EQ(changed.body["db"]["revision"], db["revision"].get<std::int64_t>() + 1);
    // A value that is not a number gives the full workspace instead of an error.
    EXPECT_EQ(get("/api/restaurant?since=oops", cashier, "out-main").body["db"]["revision"],
              changed.body["db"]["revision"]);
}

TEST_F(RestaurantTest, StaleRevisionIsRefusedAndChangesNothing) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    const std::int64_t current = revision("out-main");
    const std::size_t orders = orderCount("out-main");
    // This posts directly because command() always sends the current revision and could not
    // produce a stale one.
    const Answer stale = post("/api/restaurant",
                              {{"command", "order.create"},
                               {"revision", current - 1},
                               {"data", {{"draft", butterChickenDraft(1)}}}},
                              cashier, "out-main");
    EXPECT_EQ(stale.status, 409);
    EXPECT_NE(stale.body["error"].get<std::string>().find("workspace changed"), std::string::npos);
    // Both values are checked, since an order could be stored without the revision moving, or the
    // other way round.
    EXPECT_EQ(orderCount("out-main"), orders);
    EXPECT_EQ(revision("out-main"), current);

    // The same draft goes through with the current revision, so the old revision was the reason
    // for the refusal.
    const Answer fresh =
        command(cashier, "out-main", "order.create", {{"draft", butterChickenDraft(1)}});
    ASSERT_EQ(fresh.status, 200);
    EXPECT_EQ(fresh.body["db"]["revision"], current + 1);
    EXPECT_EQ(orderCount("out-main"), orders + 1);
}

TEST_F(RestaurantTest, IdempotencyKeyReplaysTheFirstAnswer) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    const std::string key(48, 'a');
    // The payment of 790 covers the full price of two dishes, so one command creates the order and
    // pays it.
    const Json data = {{"draft", butterChickenDraft(2)},
                       {"payments", Json::array({{{"method", "cash"}, {"amount", 790}}})}};
    const Answer first = command(cashier, "out-main", "order.create", data, key);
    ASSERT_EQ(first.status, 200) << first.body.dump().substr(0, 300);
    const std::int64_t afterFirst = revision("out-main");
    const std::size_t orders = orderCount("out-main");

    // The replay carries the revision the first attempt was based on, now stale.
    const Answer again =
        post("/api/restaurant",
             {{"command", "order.create"}, {"revision", afterFirst - 1}, {"data", data}}, cashier,
             "out-main", {{"Idempotency-Key", key}});
    // As a new change this stale revision would get 409. The key must therefore be looked up
    // before the revisions are compared.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["result"], first.body["result"]);
    EXPECT_EQ(again.body["db"]["revision"], afterFirst);
    EXPECT_EQ(orderCount("out-main"), orders);
    EXPECT_EQ(revision("out-main"), afterFirst);
    // The replay had the same data as the first attempt, so it does not count as a conflict.
    EXPECT_EQ(get("/__sandbox/state").body["keyConflicts"], 0);

    // The key reused for other data is answered the same way, and the reuse is counted.
    Json otherData = data;
    // The amount drops from 790 to 100, yet the client still gets the first result and no sign of
    // the difference. The counter is where the reuse shows.
    otherData["payments"][0]["amount"] = 100;
    EXPECT_EQ(command(cashier, "out-main", "order.create", otherData, key).body["result"],
              first.body["result"]);
    EXPECT_EQ(orderCount("out-main"), orders);
    EXPECT_EQ(get("/__sandbox/state").body["keyConflicts"], 1);

    // The same key in the other outlet is a different change.
    EXPECT_EQ(command(cashier, "out-harbour", "order.create", data, key).status, 200);
    // The same text is stored once for each outlet, which makes two keys. The refused key below
    // has not been used yet.
    EXPECT_EQ(get("/__sandbox/state").body["idempotencyKeys"], 2);

    // A refusal is remembered too: the second attempt gets the same answer and nothing runs.
    const std::string refusedKey(48, 'b');
    const Json unknownOrder = {{"orderId", "ord-main-999999"},
                               {"payments", Json::array({{{"method", "cash"}, {"amount", 10}}})}};
    const Answer refused = command(cashier, "out-main", "order.pay", unknownOrder, refusedKey);
    EXPECT_EQ(refused.status, 404);
    // The bodies are compared whole, so the error text must be the same as well as the status.
    EXPECT_EQ(command(cashier, "out-main", "order.pay", unknownOrder, refusedKey).body,
              refused.body);
}

TEST_F(RestaurantTest, OrdersArePricedNumberedPaidAndRefused) {
    const std::string cashier = signIn("cashier@sandbox.test", "cashier-pass-1");
    // A quote needs no revision because it changes nothing. This route returns it at the top level
    // of the body, while the guest route puts it inside result.
    const Answer quote = post("/api/restaurant",
                              {{"command", "quote"}, {"data", {{"draft", butterChickenDraft(2)}}}},
                              cashier, "out-main");
    ASSERT_EQ(quote.status, 200);
    const Json workspace = get("/api/restaurant", cashier, "out-main").body["db"];
    // The estimate uses the workspace as a client holds it. It must match the server in each
    // field, or a total shown offline would differ from the one charged.
    Json expected = estimateQuote(workspace, butterChickenDraft(2));
    // The flag that marks an estimate is expected to differ, so it is set to the server's value
    // before the comparison.
    expected["estimate"] = false;
    EXPECT_EQ(quote.body["quote"], expected);
    EXPECT_EQ(quote.body["quote"]["total"], 790.0); // 720 + 5 % GST + 5 % service, rounded to 10
    // Asking for a price must leave the revision as it was, or other clients would have to pull
    // again for nothing.
    EXPECT_EQ(revision("out-main"), workspace["revision"]);

    // The expected total agrees with the quote above: 720 plus 36 plus 36 is 792, rounded to 790.
    const Answer created = command(cashier, "out-main", "order.create",
                                   {{"draft", butterChickenDraft(2)}, {"expectedTotal", 790}});
    ASSERT_EQ(created.status, 200);
    const std::string orderId = created.body["result"]["orderId"];
    Json order;
    // The answer carries the whole workspace, so the new order is picked out by the id in result.
    for (const Json& candidate : created.body["db"]["orders"])
        if (candidate["id"] == orderId)
            order = candidate;
    EXPECT_EQ(order["total"], 790.0);
    EXPECT_EQ(order["status"], "New");
    EXPECT_EQ(order["payment"], "Unpaid");
    EXPECT_EQ(order["taxes"].size(), 2u);
    EXPECT_EQ(order["items"][0]["name"], "Butter Chicken");

    const Answer paid = command(
        cashier, "out-main", "order.pay",
        {{"orderId", orderId}, {"payments", Json::array({{{"method", "upi"}, {"amount", 790}}})}});
    ASSERT_EQ(paid.status, 200);
    EXPECT_EQ(paid.body["result"]["orderId"], orderId);

    // One command that must be refused, with the status expected and a name for the failure
    // message.
    struct Refused {
        const char* what;
        const char* command;
        Json data;
        int status;
    };
    // The rows expect 404 for an order that does not exist and 422 for a method, a dish or an
    // order that cannot be accepted. An empty payment list, an unknown status and an unknown
    // command get 400.
    const Refused refusals[] = {
        {"unknown order",
         "order.pay",
         {{"orderId", "ord-main-999998"},
          {"payments", Json::array({{{"method", "cash"}, {"amount", 5}}})}},
         404},
        {"unknown method",
         "order.pay",
         {{"orderId", orderId}, {"payments", Json::array({{{"method", "cheque"}, {"amount", 5}}})}},
         422},
        {"no payment", "order.pay", {{"orderId", orderId}, {"payments", Json::array()}}, 400},
        {"unknown dish",
         "order.create",
         {{"draft", {{"items", Json::array({{{"productId", "dish-none"}, {"qty", 1}}})}}}},
         422},
        {"unavailable dish",
         "order.create",
         {{"draft", {{"items", Json::array({{{"productId", "dish-fish-curry"}, {"qty", 1}}})}}}},
         422},
        {"empty order", "order.create", {{"draft", {{"items", Json::array()}}}}, 422},
        {"unknown status", "order.status", {{"orderId", orderId}, {"status", "Teleported"}}, 400},
        {"unknown command", "order.teleport", {{"orderId", orderId}}, 400},
    };
    for (const Refused& r : refusals) {
        // The revision is read again for each row, so a refusal that changed something fails at
        // its own row and not at a later one.
        const std::int64_t before = revision("out-main");
        const Answer answer = command(cashier, "out-main", r.command, r.data);
        EXPECT_EQ(answer.status, r.status) << r.what << ": " << answer.body.dump().substr(0, 200);
        EXPECT_TRUE(answer.body["error"].is_string()) << r.what;
        EXPECT_EQ(revision("out-main"), before) << r.what;
    }
}

TEST_F(RestaurantTest, WalletPaymentsNeedTheBalance) {
    const std::string owner = signIn("owner@sandbox.test", "owner-pass-1");
    // Each call reads the workspace again, so it shows what the server has stored. It returns -1
    // when the customer is not in the list, which matches none of the expected balances.
    const auto balance = [&owner] {
        const Answer workspace = get("/api/restaurant", owner, "out-main");
        for (const Json& customer : workspace.body["db"]["customers"])
            if (customer["id"] == "cus-1")
                return customer["walletBalance"].get<double>();
        return -1.0;
    };
    // The later sums start from 500, so the test stops here if the seed differs.
    ASSERT_EQ(balance(), 500.0);
    Json draft = butterChickenDraft(2);
    draft["customer"] = "cus-1";
    const std::size_t orders = orderCount("out-main");
    // The wallet holds 500 and the order costs 790. Creating and paying are one change, so the
    // refusal must leave neither an order nor a lower balance.
    const Answer beyond = command(
        owner, "out-main", "order.create",
        {{"draft", draft}, {"payments", Json::array({{{"method", "wallet"}, {"amount", 790}}})}});
    EXPECT_EQ(beyond.status, 422);
    EXPECT_TRUE(beyond.body["error"].is_string());
    EXPECT_EQ(orderCount("out-main"), orders);
    EXPECT_EQ(balance(), 500.0);

    // The split adds up to the price: 400 from the wallet and 390 in cash make 790. The balance
    // falls by the wallet part alone, from 500 to 100.
    const Answer within =
        command(owner, "out-main", "order.create",
                {{"draft", draft},
                 {"payments", Json::array({{{"method", "wallet"}, {"amount", 400}},
                                           {{"method", "cash"}, {"amount", 390}}})}});
    ASSERT_EQ(within.status, 200) << within.body.dump().substr(0, 200);
    EXPECT_EQ(balance(), 100.0);

    // This draft names no customer, so there is no wallet to take even 10 from.
    Json walkIn = butterChickenDraft(1);
    EXPECT_EQ(command(owner, "out-main", "order.create",
                      {{"draft", walkIn},
                       {"payments", Json::array({{{"method", "wallet"}, {"amount", 10}}})}})
                  .status,
              422);
}

} // namespace
} // namespace brovana::sandbox::test
