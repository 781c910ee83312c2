/*
 * Drives NativeCustomerMenu through an API opened on the fixture's terminal, against a scripted
 * HTTP server, and checks both what the menu exposes and the requests it sends. The fixture's
 * handler reads payload, commandStatus and commandError at each request, so a test changes the
 * server's behaviour by assigning them before the next call. A menu is opened for a restaurant, a
 * user and an optional table token, then loaded; its catalog, details, register and actions are
 * read after that load. Form answers are queued in prompts before an action runs, and the forms
 * asked and errors shown are read from it afterwards.
 */
#include "core/api_exception.h"
#include "pos/native_customer_menu.h"
#include "pos/native_register.h"
#include "server_fixture.h"
#include "support/form_filling.h"
#include "support/task_outcome.h"
#include "sync/native_commands.h"
#include "sync/offline_first_api.h"

#include <QCoro/QCoroTask>
#include <QUrl>
#include <gtest/gtest.h>

namespace brovana::test {
namespace {

using Response = ScriptedResponse;

// Forms filled from answers given in advance; the records shown are kept.
class ScriptedGuestPrompts final : public CustomerMenuPrompts {
public:
    ScriptedForms forms;
    std::vector<std::pair<QString, Json>> shown;

    QCoro::Task<std::optional<Json>> editRecord(RecordFormRequest request) override {
        return forms.fill(std::move(request));
    }
    void showRecord(QString title, Json record) override {
        shown.emplace_back(std::move(title), std::move(record));
    }
};

// The options cover requiresTable as true, false and absent: Takeaway has no such key and is
// expected to be offered like Delivery, which says false.
Json menuPayload(bool atTable) {
    Json payload = {
        {"settings",
         {{"name", "Sandbox Bistro"},
          {"address", "12 Main Street"},
          {"currency", "USD"},
          {"reservationsEnabled", true},
          {"selfJoin", true}}},
        {"menu", Json::array({{{"id", "m1"}, {"name", "Masala Dosa"}, {"price", 120}}})},
        {"diningOptions", Json::array({{{"name", "Takeaway"}, {"enabled", true}},
                                       {{"name", "Dine in"}, {"requiresTable", true}},
                                       {{"name", "Table QR"}, {"requiresTable", true}},
                                       {{"name", "Delivery"}, {"requiresTable", false}}})},
        {"tables", Json::array({{{"id", "T1"}, {"name", "Table 1"}}})}};
    // The visit has no "table" record on purpose; the test of the starting details adds one later
    // to see the table id appear.
    if (atTable)
        payload["tableVisit"] = {{"orders", Json::array()}, {"total", 0}};
    return payload;
}

// The menus are locals of the test bodies, so they are destroyed before the prompts and the API
// they were given. The API is in turn declared after the terminal that opens it, and so goes
// first.
class CustomerMenuTest : public ::testing::Test {
protected:
    CustomerMenuTest()
        : api(terminal.openApi()) {
        server().setHandler([this](const RecordedRequest& request) {
            const Json body = request.json();
            // A GET may carry no JSON object, and value() throws on anything else, so such a body
            // counts as having no command.
            const std::string command = body.is_object() ? body.value("command", "") : "";
            if (request.method == "GET")
                return Response::json(200, payload);
            // Quotes are answered before commandStatus is looked at, so a test that makes commands
            // fail still gets its quotes.
            if (command == "quote")
                return Response::json(200, {{"result", {{"quote", {{"total", 126}}}}}});
            if (commandStatus != 200)
                return Response::json(commandStatus, {{"error", commandError}});
            if (command == "guest.order")
                return Response::json(
                    200, {{"result", {{"orderId", "ord-9"}, {"receiptToken", "rcpt-1"}}}});
            return Response::json(200, {{"result", {{"id", "x-1"}}}});
        });
    }

    std::unique_ptr<NativeCustomerMenu> open(Json restaurant, Json user,
                                             std::optional<std::string> tableToken) {
        auto menu = std::make_unique<NativeCustomerMenu>(
            *api, new NativeCommands(*api),
            CustomerMenuEntry{std::move(restaurant), std::move(user), std::move(tableToken)});
        menu->setPrompts(&prompts);
        return menu;
    }
    ScriptedHttpServer& server() { return terminal.server; }
    // Compares the path while it is still percent-encoded, so an escaped slash in a slug is not
    // taken for a separator. A query string is ignored, and matches keep the order in which they
    // were sent.
    std::vector<RecordedRequest> requestsTo(const QString& path) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest& request : terminal.server.requests())
            if (QUrl(QString::fromUtf8(request.target)).path(QUrl::FullyEncoded) == path)
                found.push_back(request);
        return found;
    }

    Terminal terminal;
    std::unique_ptr<OfflineFirstApi> api;
    ScriptedGuestPrompts prompts;
    Json payload = menuPayload(false);
    int commandStatus = 200;
    std::string commandError;
    const Json sandboxBistro = {{"slug", "sandbox-bistro-main"}, {"name", "Sandbox Bistro"}};
    const Json customer = {{"role", "customer"}, {"name", "Asha Rao"}};
};

// The slash must become %2F, or the server would see two segments; the table token adds a segment
// of its own after the slug. Loading the first menu checks that the escapes also survive on the
// wire and are not encoded twice.
TEST_F(CustomerMenuTest, ASlugWithSpacesOrSlashesIsOnePathSegment) {
    auto menu =
        open({{"slug", "sandbox bistro/main"}, {"name", "X"}}, Json::object(), std::nullopt);
    EXPECT_EQ(menu->menuPath(), "/api/public/sandbox%20bistro%2Fmain");
    auto table = open({{"slug", "a b"}}, Json::object(), "tok");
    EXPECT_EQ(table->menuPath(), "/api/public/a%20b/table");
    run(menu->load());
    EXPECT_EQ(server().requests().at(0).target, "/api/public/sandbox%20bistro%2Fmain");
}

TEST_F(CustomerMenuTest, AtATableWithoutATableRecordTheRegisterStartsWithTheFirstTableOption) {
    payload = menuPayload(true);
    auto menu = open(sandboxBistro, Json::object(), "table-main-T1");
    run(menu->load());
    EXPECT_EQ(server().requests().at(0).header("X-Table-Token"), "table-main-T1");
    // The visit names no table, so the table is empty, and the type is the first option with
    // requiresTable true: Takeaway is passed over and Dine in chosen.
    EXPECT_EQ(menu->initialDetails(), (Json{{"table", ""}, {"type", "Dine in"}}));
    Json names = Json::array();
    // The catalog gets a name because operator[] returns a reference into it; looping over a part
    // of a temporary would leave that reference dangling.
    const Json tableCatalog = menu->catalog();
    for (const Json& option : tableCatalog["diningOptions"])
        names.push_back(option["name"]);
    EXPECT_EQ(names, Json::array({"Dine in", "Table QR"}));
    ASSERT_NE(menu->pos(), nullptr);
    EXPECT_TRUE(menu->pos()->guestMode());
    EXPECT_EQ(menu->pos()->details(), (Json{{"table", ""}, {"type", "Dine in"}}));
    EXPECT_EQ(menu->money(12.5), "USD 12.50");

    // The same menu is loaded again, now with a table in the visit: the details take its id, not
    // its name.
    payload["tableVisit"]["table"] = {{"id", "T1"}, {"name", "Table 1"}};
    run(menu->load());
    EXPECT_EQ(menu->initialDetails()["table"], "T1");

    // The payload still holds a table visit here, yet this menu has no table token and offers the
    // options that need no table. The token decides, not the visit.
    auto away = open(sandboxBistro, Json::object(), std::nullopt);
    run(away->load());
    names = Json::array();
    const Json awayCatalog = away->catalog();
    for (const Json& option : awayCatalog["diningOptions"])
        names.push_back(option["name"]);
    EXPECT_EQ(names, Json::array({"Takeaway", "Delivery"}));
    EXPECT_EQ(away->initialDetails(), Json::object());
}

// Requests to the home path are counted in order: 0 is the load, 1 the quote, 2 the order and 3 a
// request carrying the new receipt token. The table menu has a path of its own, so its requests do
// not shift these indexes.
TEST_F(CustomerMenuTest, ACustomerOrdersFromHomeAsHomeAndAtATableNot) {
    const Json draft = {{"items", Json::array({{{"productId", "m1"}, {"qty", 1}}})},
                        {"type", "Takeaway"},
                        {"phone", "+91 1"}};
    auto home = open(sandboxBistro, customer, std::nullopt);
    run(home->load());
    EXPECT_EQ(valueOf(home->quote(draft)), (Json{{"total", 126}}));
    const Json placed = valueOf(home->place(draft, 126));
    EXPECT_EQ(placed["orderId"], "ord-9");
    EXPECT_EQ(home->receiptToken(), "rcpt-1");
    // The fourth request may still be under way when place() has returned, so the test waits for
    // it before indexing sent[3].
    ASSERT_TRUE(
        eventually([&] { return requestsTo("/api/public/sandbox-bistro-main").size() == 4; }));

    const auto sent = requestsTo("/api/public/sandbox-bistro-main");
    // The draft has no customerName, so the name comes from the signed-in customer, while the
    // phone is copied out of the draft.
    EXPECT_EQ(
        sent[1].json(),
        (Json{{"command", "quote"},
              {"data",
               {{"draft", draft}, {"home", true}, {"name", "Asha Rao"}, {"phone", "+91 1"}}}}));
    EXPECT_EQ(sent[2].json()["command"], "guest.order");
    EXPECT_FALSE(sent[2].json().contains("revision"));
    // The total given to place() travels with the order as expectedTotal, here the 126 that was
    // quoted.
    EXPECT_EQ(sent[2].json()["data"]["expectedTotal"], 126);
    EXPECT_EQ(sent[2].json()["data"]["home"], true);
    EXPECT_FALSE(sent[2].header("Idempotency-Key").isEmpty());
    EXPECT_EQ(sent[3].header("X-Receipt-Token"), "rcpt-1");

    payload = menuPayload(true);
    auto table = open(sandboxBistro, customer, "table-main-T1");
    run(table->load());
    // A name in the draft wins over the customer's: "Table four" is sent, not "Asha Rao". The same
    // customer now counts as not at home because of the table token.
    Json named = draft;
    named["customerName"] = "Table four";
    valueOf(table->quote(named));
    const auto atTable = requestsTo("/api/public/sandbox-bistro-main/table");
    EXPECT_EQ(atTable.back().json()["data"]["home"], false);
    EXPECT_EQ(atTable.back().json()["data"]["name"], "Table four");
    EXPECT_EQ(atTable.back().header("X-Table-Token"), "table-main-T1");
}

TEST_F(CustomerMenuTest, ServiceButtonsFollowTheVisitAndSendTheirFormsValues) {
    auto away = open(sandboxBistro, customer, std::nullopt);
    run(away->load());
    std::vector<QString> labels;
    for (const GuestAction& action : away->actions())
        labels.push_back(action.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Reserve a table", "Join waitlist"}));
    // Only selfJoin changes, from true to the string "yes", and the waitlist button goes: a value
    // that is not a boolean does not switch it on.
    payload["settings"]["selfJoin"] = "yes";
    run(away->load());
    EXPECT_EQ(away->actions().size(), 1u);

    const GuestAction reserve = away->actions()[0];
    prompts.forms.answers.push_back(Json{{"name", "Asha Rao"},
                                         {"phone", "+91 98450"},
                                         {"party", 4},
                                         {"start", "2026-12-31T13:30:00.000Z"}});
    // Counts are taken relative to this point, since the two loads above have already sent
    // requests.
    const std::size_t before = server().requests().size();
    run(away->runAction(reserve));
    ASSERT_EQ(prompts.forms.asked.size(), 1u);
    EXPECT_EQ(prompts.forms.asked[0].title, "Reserve a table");
    EXPECT_EQ(prompts.forms.asked[0].initial, (Json{{"name", "Asha Rao"}}));
    EXPECT_EQ(prompts.forms.asked[0].fields.size(), 4u);
    // Two requests follow a successful action: the command with the form's values, then a GET that
    // loads the menu again.
    ASSERT_EQ(server().requests().size(), before + 2);
    EXPECT_EQ(server().requests()[before].json(),
              (Json{{"command", "guest.reservation"},
                    {"data",
                     {{"name", "Asha Rao"},
                      {"phone", "+91 98450"},
                      {"party", 4},
                      {"start", "2026-12-31T13:30:00.000Z"}}}}));
    EXPECT_EQ(server().requests()[before + 1].method, "GET");

    payload = menuPayload(true);
    auto table = open(sandboxBistro, Json::object(), "table-main-T1");
    run(table->load());
    labels.clear();
    for (const GuestAction& action : table->actions())
        labels.push_back(action.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Call waiter", "Request payment"}));
    EXPECT_EQ(table->actions()[1].title, "Request table payment");

    // Set after the table menu has loaded; it affects commands only, as the handler answers a GET
    // with the payload before it checks the status.
    commandStatus = 400;
    commandError = "This action needs a table.";
    prompts.forms.answers.push_back(Json{{"name", ""}});
    const std::size_t sentBefore = server().requests().size();
    run(table->runAction(table->actions()[0]));
    EXPECT_EQ(prompts.forms.errors, std::vector<QString>{"This action needs a table."});
    // One request, not two: a refused command is not followed by a reload, and its message goes to
    // the form instead.
    EXPECT_EQ(server().requests().size(), sentBefore + 1);
    EXPECT_EQ(server().requests().back().json()["command"], "guest.waiter");
    EXPECT_EQ(server().requests().back().header("X-Table-Token"), "table-main-T1");
}

TEST_F(CustomerMenuTest, AFailedLoadShowsItsMessageAndKeepsTheMenuShown) {
    auto menu = open(sandboxBistro, Json::object(), std::nullopt);
    // A queued response is used for the next request ahead of the handler, so this load fails and
    // the one after it gets the payload.
    server().enqueue(
        Response::json(404, {{"error", "This restaurant is not taking online orders."}}));
    run(menu->load());
    EXPECT_FALSE(menu->payload());
    EXPECT_EQ(menu->error(), "This restaurant is not taking online orders.");
    EXPECT_EQ(menu->pos(), nullptr);
    run(menu->load());
    ASSERT_TRUE(menu->payload());
    EXPECT_EQ(menu->error(), "");
    // This failure comes after a good load, so unlike the first one it leaves a payload and a
    // register in place, with only the error changed.
    server().enqueue(Response::json(503, {{"error", "Try again later."}}));
    run(menu->load());
    EXPECT_EQ(menu->error(), "Try again later.");
    EXPECT_EQ(*menu->payload(), payload);
    EXPECT_NE(menu->pos(), nullptr);
}

TEST_F(CustomerMenuTest, OrdersAndBillLoadsThenShowsTheTableVisit) {
    payload = menuPayload(true);
    auto menu = open(sandboxBistro, Json::object(), "table-main-T1");
    run(menu->load());
    // Changed between the load and the call: the menu holds a total of 0, so showing 240 proves
    // that the visit was fetched again first.
    payload["tableVisit"]["total"] = 240;
    run(menu->ordersAndBill());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].first, "Orders & bill");
    EXPECT_EQ(prompts.shown[0].second["total"], 240);
}

} // namespace
} // namespace brovana::test
