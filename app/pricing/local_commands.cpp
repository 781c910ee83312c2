/*
 * Works out what an order command changes in the local data while the till is offline.
 * applyOfflineCommand() finds the handler by command name and gives it one shared context. A new
 * order is priced by estimateQuote(); the other commands copy an existing order, change the copy,
 * add an event to its history and return it through orderUpdate(). The handlers do not write to
 * the workspace data: the caller gets the records to store.
 */
#include "pricing/local_commands.h"

#include "core/records.h"
#include "pricing/amounts.h"
#include "pricing/offline_quote.h"

#include <functional>
#include <map>

namespace brovana {

using pricing::member;

namespace {

// Holds references to the caller's arguments, so it must not outlive the call. The time is
// formatted once, which gives the order, its payments and its events the same timestamp.
struct CommandContext {
    const Json& data;
    const Json& db;
    const std::string& localOrderNumber;
    std::string at;
    const Json& user;
};

// Just null is replaced; an empty text or a 0 given by the caller stays.
Json textOr(const Json& value, const char* fallback) {
    return value.is_null() ? Json(fallback) : value;
}

Json event(const CommandContext& c, const std::string& status, const std::string& reason = {}) {
    Json e = {{"at", c.at},
              {"status", status},
              {"actorId", member(c.user, "id")},
              {"actorName", member(c.user, "name")}};
    // Without a reason the key is left out and not stored as empty text.
    if (!reason.empty())
        e["reason"] = reason;
    return e;
}

void appendEvent(Json& order, Json e) {
    // Anything but an array is replaced first, since push_back would throw on a text, number or
    // object of the wrong shape.
    if (!order["events"].is_array())
        order["events"] = Json::array();
    order["events"].push_back(std::move(e));
}

// A copy of the first order whose id, as text, equals wanted as text.
std::optional<Json> findOrder(const Json& db, const Json& wanted) {
    const std::string target = label(wanted);
    const Json& orders = member(db, "orders");
    if (!orders.is_array())
        return std::nullopt;
    for (const Json& order : orders)
        if (order.is_object() && label(member(order, "id")) == target)
            return order;
    return std::nullopt;
}

// The sum is a plain double in currency units; callers round it before storing and allow a small
// tolerance when comparing.
double paymentsTotal(const Json& payments) {
    double sum = 0;
    for (const Json& payment : records(payments))
        sum += number(member(payment, "amount"));
    return sum;
}

// An exception from estimateQuote() passes through before any change is built, so a draft that
// cannot be priced produces no records.
LocalChange createOrder(const CommandContext& c) {
    const Json draft = record(member(c.data, "draft"));
    const Json quote = estimateQuote(c.db, draft);
    const Json payments = records(member(c.data, "payments"));
    const double paid = paymentsTotal(payments);
    const double total = number(member(quote, "total"));
    // Just an explicit false keeps the order from the kitchen; a missing value sends it.
    const bool toKitchen = member(c.data, "sendKitchen") != false;
    // The 0.004 is less than half a cent and absorbs errors in adding doubles. For a total of 30,
    // a payment of 29.99 is "Part paid", while a sum of 29.999999 is "Paid". A total of 0 with no
    // payment is "Paid", because the first test needs a total above 0.
    const char* paymentState = paid <= 0 && total > 0  ? "Unpaid"
                               : total <= paid + 0.004 ? "Paid"
                                                       : "Part paid";

    // The quote is const, so reading it with [] needs keys that exist; estimateQuote() sets each
    // one used here. The local, pending and estimate marks tell this record from one the server
    // has confirmed.
    const Json order = {{"id", c.localOrderNumber},
                        {"invoiceId", "OFFLINE-" + c.localOrderNumber},
                        {"type", textOr(member(draft, "type"), "Takeaway")},
                        {"table", textOr(member(draft, "table"), "")},
                        {"customer", textOr(member(draft, "customer"), "")},
                        {"customerName", textOr(member(draft, "customerName"), "Walk-in guest")},
                        {"phone", textOr(member(draft, "phone"), "")},
                        {"notes", textOr(member(draft, "notes"), "")},
                        {"items", quote["items"]},
                        {"subtotal", quote["subtotal"]},
                        {"discountAmount", quote["discountAmount"]},
                        {"taxAmount", quote["taxAmount"]},
                        {"serviceAmount", quote["serviceAmount"]},
                        {"rounding", quote["rounding"]},
                        {"total", total},
                        {"status", toKitchen ? "New" : "Completed"},
                        {"payment", paymentState},
                        {"paidAmount", pricing::roundToHundredths(paid)},
                        {"refundedAmount", 0},
                        {"source", "POS"},
                        {"createdAt", c.at},
                        {"createdBy", member(c.user, "id")},
                        {"createdByName", member(c.user, "name")},
                        {"events", Json::array({event(c, "Created offline")})},
                        {"localOnly", true},
                        {"offline", true},
                        {"syncState", "pending"},
                        {"estimate", true}};

    LocalChange change;
    change.result = {{"orderId", c.localOrderNumber}, {"offline", true}};
    // The order goes ahead of its payments because the records are written in this order.
    change.records.emplace_back("orders", order);
    for (std::size_t i = 0; i < payments.size(); ++i) {
        const Json& payment = payments[i];
        // The position makes payment ids distinct within the order: number A7 gives A7-P0, then
        // A7-P1.
        change.records.emplace_back("payments",
                                    Json{{"id", c.localOrderNumber + "-P" + std::to_string(i)},
                                         {"orderId", c.localOrderNumber},
                                         {"amount", number(member(payment, "amount"))},
                                         {"method", member(payment, "method")},
                                         {"reference", textOr(member(payment, "reference"), "")},
                                         {"at", c.at},
                                         {"actorId", member(c.user, "id")},
                                         {"actorName", member(c.user, "name")},
                                         {"localOnly", true},
                                         {"syncState", "pending"}});
    }
    change.localRef = c.localOrderNumber;
    if (toKitchen)
        change.kitchenOrder = order;
    return change;
}

// The change that records an updated order.
LocalChange orderUpdate(Json order) {
    LocalChange change;
    change.result = {{"orderId", order["id"]}, {"offline", true}};
    change.localRef = label(order["id"]);
    // The order is moved last, since the lines above still read its id.
    change.records.emplace_back("orders", std::move(order));
    return change;
}

LocalChange payOrder(const CommandContext& c) {
    std::optional<Json> order = findOrder(c.db, commandOrderId(c.data));
    // An order missing from the local data is no error: the command is acknowledged with no
    // records to write.
    if (!order)
        return {Json{{"offline", true}}, {}, std::nullopt, std::nullopt};
    // New payments are added to what the order already shows as paid: 20 before and 30 now settle
    // a total of 50.
    const double paid = number((*order)["paidAmount"]) + paymentsTotal(member(c.data, "payments"));
    (*order)["paidAmount"] = pricing::roundToHundredths(paid);
    (*order)["payment"] = paid + 0.004 >= number((*order)["total"]) ? "Paid" : "Part paid";
    (*order)["syncState"] = "pending";
    appendEvent(*order, event(c, "Payment recorded offline"));
    return orderUpdate(std::move(*order));
}

LocalChange changeStatus(const CommandContext& c, std::optional<std::string> fixedStatus) {
    std::optional<Json> order = findOrder(c.db, commandOrderId(c.data));
    if (!order)
        return {Json{{"offline", true}}, {}, std::nullopt, std::nullopt};
    const Json& requested = member(c.data, "status");
    // A fixed status, as for a cancellation, wins over the requested one. With neither, the order
    // keeps its status but still gets an event.
    const std::string status =
        fixedStatus ? *fixedStatus : label(requested.is_null() ? (*order)["status"] : requested);
    (*order)["status"] = status;
    (*order)["syncState"] = "pending";
    // The history entry carries the offline suffix, while the order's own status stays plain so
    // that it can be compared.
    appendEvent(*order, event(c, status + " (offline)", label(member(c.data, "reason"))));
    return orderUpdate(std::move(*order));
}

using Handler = std::function<LocalChange(const CommandContext&)>;

const std::map<std::string, Handler>& handlers() {
    // Built on the first call and kept. A command without an entry here is acknowledged as queued
    // and changes nothing locally.
    static const std::map<std::string, Handler> table{
        {"order.create", createOrder},
        {"order.pay", payOrder},
        {"order.status", [](const CommandContext& c) { return changeStatus(c, std::nullopt); }},
        {"order.cancel", [](const CommandContext& c) { return changeStatus(c, "Cancelled"); }},
    };
    return table;
}

} // namespace

// Returns a reference, so the data must stay alive while the result is used.
const Json& commandOrderId(const Json& data) {
    const Json& orderId = member(data, "orderId");
    return orderId.is_null() ? member(data, "id") : orderId;
}

LocalChange applyOfflineCommand(const std::string& command, const Json& data, const Json& db,
                                const std::string& localOrderNumber, Instant at, const Json& user) {
    const auto handler = handlers().find(command);
    if (handler == handlers().end())
        return {Json{{"offline", true}, {"queued", true}}, {}, std::nullopt, std::nullopt};
    // The context borrows these arguments just for the handler's run, and the handler returns its
    // result by value.
    return handler->second(CommandContext{data, db, localOrderNumber, isoUtcMillis(at), user});
}

} // namespace brovana
