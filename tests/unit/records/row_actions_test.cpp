/*
 * Checks the rules that turn a record into its action buttons, without widgets or a server.
 * rowActions receives a scope of page, user, data and configuration plus one record, and returns
 * the actions in display order. One test compares only labels over a table of cases, another looks
 * at the command, fields and values behind the buttons, and the last two cover delivery
 * transitions and button names. The helpers build pages and users and pick actions out by label.
 */
#include "core/records.h"
#include "records/commands/row_action_bar.h"
#include "records/commands/row_actions.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

// The collection also serves as the page id. The source is "restaurant" unless given, so the
// support, platform and customer cases have to name theirs.
NativePage pageOf(std::string kind, std::string collection, std::string source = "restaurant") {
    NativePage page;
    page.id = collection;
    page.title = "Page";
    page.kind = std::move(kind);
    page.collection = std::move(collection);
    page.source = std::move(source);
    return page;
}

// The id is the same for every user made here, which lets a case describe the user's own record by
// using "u-me".
Json userWith(const char* role, Json permissions = Json::array()) {
    return {{"id", "u-me"}, {"active", true}, {"role", role}, {"permissions", permissions}};
}

std::vector<std::string> labels(const std::vector<RowAction>& actions) {
    std::vector<std::string> out;
    for (const auto& action : actions)
        out.push_back(action.label);
    return out;
}

// The result refers into the given vector, so it is valid only as long as that vector lives.
// Callers that pass a temporary store the action by value instead. A missing label throws with its
// text, which fails the test and tells which button was absent.
const RowAction& find(const std::vector<RowAction>& actions, std::string_view label) {
    const auto match = std::ranges::find(actions, label, &RowAction::label);
    if (match == actions.end())
        throw std::runtime_error("no action " + std::string(label));
    return *match;
}

TEST(RowActions, ByRoleKindAndStatus) {
    const Json cashier = userWith("cashier", {"orders", "kitchen", "bills"});
    const Json admin = userWith("restaurant_admin");
    const Json rider = userWith("rider", {"rider"});
    // The currency set here shows up in the labels: 500 - 200 gives "Collect USD 300.00". Without
    // settings, as in the next test, the same label reads INR.
    const Json data = {{"settings", {{"currency", "USD"}}},
                       {"tableVisits",
                        {{{"id", "tv-old"}, {"tableId", "T3"}, {"status", "Closed"}},
                         {{"id", "tv-open"}, {"tableId", "T3"}, {"status", "Open"}}}}};
    // Several cases differ from a neighbour in one respect so that a single rule shows. With 500
    // of 500 paid the balance is 0, so Collect and Split bill disappear and Refund takes their
    // place. A cancelled order still has 80 open, yet offers nothing.
    const struct {
        const char* what;
        // The same collection gives different buttons under another page kind: a ready order on
        // the delivery page offers rider and delivery steps, which the orders page cases do not
        // show.
        NativePage page;
        // Role and permissions both count: an admin may adjust stock, while staff with only the
        // inventory permission get just Edit. On the users page, neither one's own record nor a
        // superadmin's can be edited.
        Json user;
        Json record;
        // Order matters, since the vectors are compared element by element; an empty list means
        // that no button may appear.
        std::vector<std::string> expected;
    } cases[] = {
        {"new order with a balance",
         pageOf("orders", "orders"),
         cashier,
         {{"id", "o1"}, {"status", "New"}, {"total", 500}, {"paidAmount", 200}},
         {"Start preparing", "Collect USD 300.00", "Split bill"}},
        {"a paid new order cannot be cancelled",
         pageOf("orders", "orders"),
         admin,
         {{"id", "o1"},
          {"status", "New"},
          {"payment", "Paid"},
          {"total", 500},
          {"paidAmount", 500}},
         {"Start preparing", "Refund"}},
        {"unpaid new order",
         pageOf("orders", "orders"),
         admin,
         {{"id", "o1"}, {"status", "New"}, {"total", 80}, {"paidAmount", 0}},
         {"Start preparing", "Collect USD 80.00", "Split bill", "Cancel order"}},
        {"cancelled orders collect nothing",
         pageOf("orders", "orders"),
         admin,
         {{"id", "o1"}, {"status", "Cancelled"}, {"total", 80}},
         {}},
        {"voided",
         pageOf("kitchen", "orders"),
         admin,
         {{"id", "o1"}, {"status", "Voided"}, {"total", 80}},
         {}},
        {"refunded",
         pageOf("orders", "orders"),
         admin,
         {{"id", "o1"}, {"status", "Completed"}, {"payment", "Refunded"}, {"total", 80}},
         {}},
        {"ready delivery for dispatch",
         pageOf("delivery", "orders"),
         admin,
         {{"id", "o1"}, {"status", "Ready"}, {"type", "Delivery"}, {"deliveryStatus", "Assigned"}},
         {"Complete", "Assign rider", "Out for Delivery", "Failed"}},
        {"rider out for delivery",
         pageOf("delivery", "orders"),
         rider,
         {{"id", "o1"},
          {"status", "Ready"},
          {"type", "Delivery"},
          {"deliveryStatus", "Out for Delivery"},
          {"total", 40}},
         {"Delivered", "Failed"}},
        {"rider without delivery type",
         pageOf("delivery", "orders"),
         rider,
         {{"id", "o1"}, {"status", "Ready"}, {"deliveryStatus", "Assigned"}},
         {}},
        {"another staff member",
         pageOf("users", "users"),
         admin,
         {{"id", "u-2"}, {"role", "cashier"}},
         {"Edit staff"}},
        {"one's own record", pageOf("users", "users"), admin, {{"id", "u-me"}}, {}},
        {"a superadmin",
         pageOf("users", "users"),
         admin,
         {{"id", "u-9"}, {"role", "superadmin"}},
         {}},
        {"stock item",
         pageOf("resource", "inventory"),
         admin,
         {{"id", "i1"}},
         {"Edit", "Adjust stock"}},
        {"stock item without approval",
         pageOf("resource", "inventory"),
         userWith("staff", {"inventory"}),
         {{"id", "i1"}},
         {"Edit"}},
        {"menu item", pageOf("resource", "menu"), admin, {{"id", "m1"}}, {"Edit", "Delete item"}},
        {"table",
         pageOf("tables", "tables"),
         admin,
         {{"id", "T3"}},
         {"Open table", "Release table", "Call waiter", "Transfer orders"}},
        {"booked reservation",
         pageOf("calendar", "reservations"),
         admin,
         {{"id", "r1"}, {"status", "Booked"}},
         {"Seated", "Cancelled", "No show"}},
        {"notified guest",
         pageOf("records", "waitlist"),
         admin,
         {{"id", "w1"}, {"status", "Notified"}},
         {"Seated", "No show", "Cancelled"}},
        {"open drawer",
         pageOf("records", "cashSessions"),
         admin,
         {{"id", "c1"}, {"status", "Open"}},
         {"Cash movement", "Close drawer"}},
        {"payroll",
         pageOf("records", "payroll"),
         admin,
         {{"id", "p1"}},
         {"Record attendance", "Record salary payment"}},
        {"open ticket",
         pageOf("support", "tickets", "support"),
         admin,
         {{"id", "t1"}, {"status", "Open"}, {"canResolve", true}},
         {"Reply", "Resolve"}},
        {"resolved ticket",
         pageOf("support", "tickets", "support"),
         admin,
         {{"id", "t1"}, {"status", "Resolved"}, {"canResolve", true}},
         {}},
        {"platform task",
         pageOf("kanban", "tasks", "platform"),
         userWith("team_member"),
         {{"id", "k1"}},
         {"Update status", "Add comment", "Edit task"}},
        {"restaurant for a superadmin",
         pageOf("records", "restaurants", "platform"),
         userWith("superadmin"),
         {{"id", "x"}},
         {"Restaurant status", "Assign salesperson"}},
        {"listed restaurant",
         pageOf("restaurants", "restaurants", "customer"),
         userWith("customer"),
         {{"id", "x"}},
         {"Open menu"}},
    };
    // Nothing is configured, so the delivery cases rely on the built-in transitions, such as
    // Delivered and Failed after Out for Delivery.
    const Json configuration = Json::object();
    for (const auto& c : cases) {
        const RowActionScope scope{c.page, c.user, data, configuration};
        // A mismatch is reported with the description of its case, and the loop goes on to the
        // remaining ones.
        EXPECT_EQ(labels(rowActions(scope, c.record)), c.expected) << c.what;
    }
}

TEST(RowActions, WhatTheButtonsSend) {
    const Json admin = userWith("restaurant_admin");
    const Json data = {
        {"tableVisits", {{{"id", "tv-open"}, {"tableId", "T3"}, {"status", "Open"}}}},
        {"inventory", {{{"id", "i1"}, {"name", "Rice"}}}}};
    const Json configuration = Json::object();
    // Returns the vector by value. The order actions below are kept in a named variable because
    // start and collect are references into it.
    const auto actionsFor = [&](const NativePage& page, const Json& record) {
        return rowActions(RowActionScope{page, admin, data, configuration}, record);
    };

    const auto order =
        actionsFor(pageOf("orders", "orders"),
                   {{"id", "o1"}, {"status", "New"}, {"total", 500}, {"paidAmount", 200}});
    const RowAction& start = find(order, "Start preparing");
    EXPECT_EQ(start.command, "order.status");
    // There is nothing to fill in; everything the command needs is already in extra.
    EXPECT_EQ(start.fields, Json::array());
    EXPECT_EQ(start.extra, Json::parse(R"({"orderId": "o1", "status": "Preparing"})"));
    const RowAction& collect = find(order, "Collect INR 300.00");
    EXPECT_EQ(collect.kind, RowActionKind::CollectPayment);
    // The amount is also kept as a number, 500 - 200 = 300, so that nobody has to read it back
    // from the label.
    EXPECT_EQ(collect.amount, 300);
    // Collecting a payment may run while another change is on its way, but a status change may
    // not.
    EXPECT_TRUE(collect.enabledWhileBusy);
    EXPECT_FALSE(start.enabledWhileBusy);

    // Stored by value, because the vector that find searches is gone at the end of the statement.
    const auto release =
        find(actionsFor(pageOf("tables", "tables"), {{"id", "T3"}}), "Release table");
    // The table record holds only its id; the visit id is found in the data, by way of the open
    // visit whose tableId is T3.
    EXPECT_EQ(release.extra, Json::parse(R"({"tableId": "T3", "visitId": "tv-open"})"));

    const auto delivered =
        actionsFor(pageOf("delivery", "orders"), {{"id", "o2"},
                                                  {"status", "Ready"},
                                                  {"type", "Delivery"},
                                                  {"deliveryStatus", "Out for Delivery"},
                                                  {"total", 40},
                                                  {"paidAmount", 0}});
    EXPECT_EQ(find(delivered, "Delivered").fields,
              Json::array({field("codCollected", "COD collected", "checkbox")}));
    EXPECT_EQ(find(delivered, "Failed").fields,
              Json::array({field("reason", "Reason", "textarea", true)}));
    // The target status is fixed by the button, so the form adds only the reason.
    EXPECT_EQ(find(delivered, "Failed").extra,
              Json::parse(R"({"orderId": "o2", "status": "Failed"})"));

    const auto seated =
        find(actionsFor(pageOf("calendar", "reservations"), {{"id", "r1"}, {"status", "Booked"}}),
             "Seated");
    EXPECT_EQ(seated.command, "reservation.status");
    EXPECT_EQ(seated.fields.size(), 1u);
    // Reservations are identified by "id", whereas the order commands above use "orderId"; the two
    // keys are not interchangeable.
    EXPECT_EQ(seated.extra, Json::parse(R"({"id": "r1", "status": "Seated"})"));

    // The first line has 10 ordered and 4 received, so 6 remain. The second has no received value,
    // which counts as 0, so its full 2.5 remains. Its item i9 is not in the inventory on purpose,
    // to reach the name fallback.
    const Json purchase = {{"id", "po1"},
                           {"status", "Part received"},
                           {"lines",
                            {{{"id", "l1"}, {"itemId", "i1"}, {"quantity", 10}, {"received", 4}},
                             {{"id", "l2"}, {"itemId", "i9"}, {"quantity", 2.5}}}}};
    const RowAction receive =
        find(actionsFor(pageOf("records", "purchaseOrders"), purchase), "Receive purchase");
    // The form starts with the remaining quantities, identified by line id and not by item id.
    EXPECT_EQ(receive.initial, Json::parse(R"({"lines": [{"lineId": "l1", "quantity": 6},
                                                          {"lineId": "l2", "quantity": 2.5}]})"));
    // Each option takes its name from the inventory: i1 becomes "Rice", while the unknown i9 is
    // shown by its item id.
    EXPECT_EQ(atPath(receive.fields[0], "fields")[0]["options"],
              Json::parse(R"([{"id": "l1", "name": "Rice"}, {"id": "l2", "name": "i9"}])"));
}

TEST(RowActions, NextDeliveryStatuses) {
    const Json configured = {{"transitions", {{"delivery", {{"Assigned", {"Out for Delivery"}}}}}}};
    const std::vector<std::string> one{"Out for Delivery"};
    // The configured list is returned alone; built-in choices are not added to it.
    EXPECT_EQ(nextDeliveryStatuses(configured, "Assigned"), one);
    // Statuses the document does not name fall back to the built-in transitions.
    EXPECT_EQ(nextDeliveryStatuses(configured, "Failed"),
              (std::vector<std::string>{"Assigned", "Returned"}));
    EXPECT_EQ(nextDeliveryStatuses(Json::object(), "Out for Delivery"),
              (std::vector<std::string>{"Delivered", "Failed"}));
    // Delivered is a final status: the built-in transitions lead nowhere from it.
    EXPECT_TRUE(nextDeliveryStatuses(Json::object(), "Delivered").empty());
}

TEST(RowActions, ButtonNames) {
    // Letters become lower case, and the spaces and the dot turn into hyphens. The name follows
    // the label, so a different amount gives a different object name, and lookups by name must
    // change with it.
    EXPECT_EQ(rowActionName("Collect INR 300.00"), "row-action-collect-inr-300-00");
    EXPECT_EQ(rowActionName("No show"), "row-action-no-show");
}

} // namespace
} // namespace brovana
