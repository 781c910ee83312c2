/*
 * Checks what a command taken offline does to the local data: the records to store, the answer for
 * the caller, the local reference and the order to print in the kitchen. Commands run against a
 * small workspace with a fixed time and cashier, so ids, timestamps and actors can be compared
 * literally. The tests cover creating and paying an order, changing its status, naming an order
 * that is not there, and a command that has no local effect.
 */
#include "pricing/local_commands.h"

#include <gtest/gtest.h>

namespace brovana {
namespace {

using namespace std::chrono;

// A fixed instant, which the records must show as 2024-05-01T10:15:00.000Z.
const Instant at = Instant(sys_days(2024y / 5 / 1)) + 10h + 15min;
const Json cashier = {{"id", "u1"}, {"name", "Asha"}};

// Builds a fresh workspace on each call, which also lets a test compare a used one with an
// untouched one. The two orders differ on purpose in form: one has a text id and no events, the
// other a numeric id, a paid amount given as text and one event.
Json db() {
    return {{"menu", {{{"id", "p"}, {"name", "Tea"}, {"price", 100.003}}}},
            {"orders",
             {{{"id", "OFF-9"}, {"total", 100}, {"paidAmount", 20}, {"status", "Ready"}},
              {{"id", 17},
               {"total", 50},
               {"paidAmount", "10"},
               {"status", "New"},
               {"events", {{{"status", "Created"}}}}}}}};
}

Json createData(Json payments, Json sendKitchen = nullptr) {
    Json data = {
        {"draft", {{"items", {{{"productId", "p"}}}}, {"table", "T2"}, {"type", "Dine-in"}}},
        {"payments", std::move(payments)}};
    // Null leaves the key out entirely, which is a different case from false: without the key the
    // order goes to the kitchen as New.
    if (!sendKitchen.is_null())
        data["sendKitchen"] = sendKitchen;
    return data;
}

TEST(ApplyOfflineCommand, CreateBuildsOrderAndPaymentRecords) {
    // The text between the payments must be skipped without using up a number, so the card payment
    // becomes P1 and not P2. An amount given as text counts like a number: 12.50 + 30 = 42.50.
    const LocalChange change =
        applyOfflineCommand("order.create",
                            createData({{{"amount", "12.50"}, {"method", "Cash"}},
                                        "junk",
                                        {{"amount", 30}, {"method", "Card"}, {"reference", "R1"}}}),
                            db(), "OFF-AB-3", at, cashier);

    EXPECT_EQ(change.result, (Json{{"orderId", "OFF-AB-3"}, {"offline", true}}));
    EXPECT_EQ(change.localRef, "OFF-AB-3");
    ASSERT_EQ(change.records.size(), 3u);

    // The order record comes first and its payments follow in the order given.
    const auto& [collection, order] = change.records[0];
    EXPECT_EQ(collection, "orders");
    // The keys are compared as a list, so their order matters too, not just their presence. A
    // field added to the created order has to be entered here at its place.
    std::vector<std::string> keys;
    for (const auto& [key, value] : order.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                              "invoiceId",
                                              "type",
                                              "table",
                                              "customer",
                                              "customerName",
                                              "phone",
                                              "notes",
                                              "items",
                                              "subtotal",
                                              "discountAmount",
                                              "taxAmount",
                                              "serviceAmount",
                                              "rounding",
                                              "total",
                                              "status",
                                              "payment",
                                              "paidAmount",
                                              "refundedAmount",
                                              "source",
                                              "createdAt",
                                              "createdBy",
                                              "createdByName",
                                              "events",
                                              "localOnly",
                                              "offline",
                                              "syncState",
                                              "estimate"}));
    EXPECT_EQ(order["invoiceId"], "OFFLINE-OFF-AB-3");
    EXPECT_EQ(order["type"], "Dine-in");
    EXPECT_EQ(order["customerName"], "Walk-in guest");
    EXPECT_EQ(order["customer"], "");
    EXPECT_EQ(order["status"], "New");
    // 42.50 is paid of a total of about 100, so the order is neither Unpaid nor Paid.
    EXPECT_EQ(order["payment"], "Part paid");
    EXPECT_DOUBLE_EQ(order["paidAmount"].get<double>(), 42.5);
    EXPECT_EQ(order["createdAt"], "2024-05-01T10:15:00.000Z");
    EXPECT_EQ(order["createdBy"], "u1");
    EXPECT_EQ(order["events"], (Json{{{"at", "2024-05-01T10:15:00.000Z"},
                                      {"status", "Created offline"},
                                      {"actorId", "u1"},
                                      {"actorName", "Asha"}}}));
    EXPECT_EQ(order["items"][0]["name"], "Tea");
    // The kitchen gets the same order that is stored, not a shortened form of it.
    ASSERT_TRUE(change.kitchenOrder.has_value());
    EXPECT_EQ(*change.kitchenOrder, order);

    const auto& [payCollection, first] = change.records[1];
    EXPECT_EQ(payCollection, "payments");
    EXPECT_EQ(first, (Json{{"id", "OFF-AB-3-P0"},
                           {"orderId", "OFF-AB-3"},
                           {"amount", 12.5},
                           {"method", "Cash"},
                           {"reference", ""},
                           {"at", "2024-05-01T10:15:00.000Z"},
                           {"actorId", "u1"},
                           {"actorName", "Asha"},
                           {"localOnly", true},
                           {"syncState", "pending"}}));
    EXPECT_EQ(change.records[2].second["id"], "OFF-AB-3-P1");
    EXPECT_EQ(change.records[2].second["reference"], "R1");
}

// The state follows from the sum of the payments: nothing or an unreadable amount is Unpaid, 60 is
// Part paid, and 60 + 40 = 100 is Paid although the menu price is 100.003.
TEST(ApplyOfflineCommand, CreatePaymentStates) {
    const std::tuple<const char*, Json, const char*> cases[] = {
        {"60 and 40 pay 100.003 within tolerance", {{{"amount", 60}}, {{"amount", 40}}}, "Paid"},
        {"60 alone", {{{"amount", 60}}}, "Part paid"},
        {"no payment", Json::array(), "Unpaid"},
        {"unreadable amount counts zero", {{{"amount", "lots"}}}, "Unpaid"},
    };
    for (const auto& [name, payments, expected] : cases) {
        SCOPED_TRACE(name);
        const LocalChange change =
            applyOfflineCommand("order.create", createData(payments), db(), "OFF-1", at, cashier);
        EXPECT_EQ(change.records[0].second["payment"], expected);
    }
}

TEST(ApplyOfflineCommand, CreateWithoutKitchenIsCompletedAndNotPrinted) {
    // Two conditions are tested at once: sendKitchen is false, so the order is finished straight
    // away, and the actor is an empty object, so createdBy is stored as null.
    const LocalChange change = applyOfflineCommand("order.create", createData(Json::array(), false),
                                                   db(), "OFF-2", at, Json::object());
    EXPECT_EQ(change.records[0].second["status"], "Completed");
    EXPECT_TRUE(change.records[0].second["createdBy"].is_null());
    EXPECT_FALSE(change.kitchenOrder.has_value());
}

TEST(ApplyOfflineCommand, CreateRefusesAnUnpriceableDraft) {
    // Without a draft there is nothing to price, and the exception must reach the caller instead
    // of an order with no items being recorded.
    EXPECT_THROW(applyOfflineCommand("order.create", Json::object(), db(), "OFF-3", at, cashier),
                 std::invalid_argument);
}

TEST(ApplyOfflineCommand, PayAddsToThePaidAmount) {
    const Json localDb = db();
    // The text id "17" has to find the order with the number 17. The stray 3 among the payments is
    // skipped, and the paid amount "10" plus 15.555 is kept in cents as 25.56.
    const LocalChange part =
        applyOfflineCommand("order.pay", {{"id", "17"}, {"payments", {{{"amount", 15.555}}, 3}}},
                            localDb, "", at, cashier);
    ASSERT_EQ(part.records.size(), 1u);
    const Json& order = part.records[0].second;
    EXPECT_DOUBLE_EQ(order["paidAmount"].get<double>(), 25.56);
    EXPECT_EQ(order["payment"], "Part paid");
    EXPECT_EQ(order["syncState"], "pending");
    EXPECT_EQ(order["events"].size(), 2u);
    EXPECT_EQ(order["events"][1]["status"], "Payment recorded offline");
    // The answer keeps the id as the number it is in the order, while localRef is its text form.
    EXPECT_EQ(part.result, (Json{{"orderId", 17}, {"offline", true}}));
    EXPECT_EQ(part.localRef, "17");
    EXPECT_EQ(localDb, db()) << "the workspace must not change in place";

    // When both ids are given, orderId wins over id. 20 + 79.997 = 99.997 falls short of 100 by
    // less than a cent and still counts as Paid.
    const LocalChange full = applyOfflineCommand(
        "order.pay", {{"orderId", "OFF-9"}, {"id", "17"}, {"payments", {{{"amount", 79.997}}}}},
        localDb, "", at, cashier);
    EXPECT_EQ(full.records[0].second["id"], "OFF-9");
    EXPECT_EQ(full.records[0].second["payment"], "Paid");
}

// A missing order is no error: the answer says offline without an orderId, and no record or
// reference is produced.
TEST(ApplyOfflineCommand, UnknownOrderStillAnswers) {
    for (const char* command : {"order.pay", "order.status", "order.cancel"}) {
        SCOPED_TRACE(command);
        const LocalChange change =
            applyOfflineCommand(command, {{"orderId", "missing"}}, db(), "", at, cashier);
        EXPECT_EQ(change.result, (Json{{"offline", true}}));
        EXPECT_TRUE(change.records.empty());
        EXPECT_FALSE(change.localRef.has_value());
    }
}

// A status command without a status keeps Ready but still adds an event. An empty cancel reason is
// treated like a missing one. OFF-9 starts without events, so the list has to be created before
// the entry is added.
TEST(ApplyOfflineCommand, StatusChanges) {
    const std::tuple<const char*, Json, const char*, Json> cases[] = {
        {"order.status", {{"orderId", "OFF-9"}, {"status", "Served"}}, "Served", nullptr},
        {"order.status", {{"orderId", "OFF-9"}}, "Ready", nullptr},
        {"order.cancel",
         {{"orderId", "OFF-9"}, {"reason", "Guest left"}},
         "Cancelled",
         "Guest left"},
        {"order.cancel", {{"orderId", "OFF-9"}, {"reason", ""}}, "Cancelled", nullptr},
    };
    for (const auto& [command, data, status, reason] : cases) {
        SCOPED_TRACE(data.dump());
        const LocalChange change = applyOfflineCommand(command, data, db(), "", at, cashier);
        const Json& order = change.records.at(0).second;
        EXPECT_EQ(order["status"], status);
        EXPECT_EQ(order["syncState"], "pending");
        const Json& event = order["events"].back();
        EXPECT_EQ(event["status"], std::string(status) + " (offline)");
        // The default makes an absent reason and a null reason compare alike.
        EXPECT_EQ(event.value("reason", Json()), reason);
        EXPECT_EQ(change.localRef, "OFF-9");
        EXPECT_FALSE(change.kitchenOrder.has_value());
    }
}

// A command with no local handling changes no records; the queued flag sets its answer apart from
// that for an unknown order.
TEST(ApplyOfflineCommand, OtherCommandsAreOnlyQueued) {
    const LocalChange change =
        applyOfflineCommand("table.visit.open", {{"table", "T1"}}, db(), "", at, cashier);
    EXPECT_EQ(change.result, (Json{{"offline", true}, {"queued", true}}));
    EXPECT_TRUE(change.records.empty());
    EXPECT_FALSE(change.localRef.has_value());
    EXPECT_FALSE(change.kitchenOrder.has_value());
}

} // namespace
} // namespace brovana
