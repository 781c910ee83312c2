/*
 * Implements the commands that change a restaurant outlet's data, from reservations and credit
 * bills to stock, purchasing, cash drawers and settings, and gathers them in one lookup table by
 * command name. A handler reads its input from context.data, calls refuse on bad input, writes
 * through context.db and returns a small result object. Commands that only add a record share one
 * table-driven handler, while the others fetch a record, change it and put it back. Several
 * handlers can refuse after they have already written something, so the caller has to roll the
 * scope back when one throws.
 */
#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/commands.h"

#include <cmath>

namespace brovana::sandbox {

namespace {

// Rounds to three decimals, halves away from zero, so 1.23456 becomes 1.235. Applied to stock
// quantities after arithmetic, it keeps binary fractions from piling up: 0.1 + 0.2 is stored as
// 0.3.
double round3(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

// The command's data as a new record: a fresh id, the extra members, the time and the actor.
Json newRecord(const CommandContext& context, const std::string& prefix, Json extra = {}) {
    // The generated id goes in first and an id in the request is skipped below, so a create
    // command cannot take over the id of an existing record.
    Json result = {{"id", context.newId(prefix)}};
    for (const auto& [key, value] : context.data.items())
        if (key != "id")
            result[key] = value;
    // Extra members are copied after the request data and win over members of the same name, which
    // is how a server-chosen status replaces one sent by the client. Without extras the argument
    // is not an object and the step is skipped.
    if (extra.is_object())
        for (const auto& [key, value] : extra.items())
            result[key] = value;
    // The stamps are written last so that neither the request nor the extras can set the time or
    // the actor.
    result["createdAt"] = context.now();
    result["createdBy"] = context.actorId();
    result["createdByName"] = context.actorName();
    return result;
}

// Stops at the first key without text, so the order of the list decides which message the user
// sees. A missing key is read as null instead of throwing.
void requireText(const CommandContext& context, const std::vector<const char*>& keys) {
    for (const char* key : keys)
        if (label(context.data.value(key, Json())).empty())
            refuse(400, std::string("Enter ") + humanize(key) + ".");
}

// Returns the parsed number so that callers calculate with the same value that was checked. The
// test is written as a negated comparison because NaN fails every comparison: "value <= 0" would
// let it through.
double requirePositive(const CommandContext& context, const char* key) {
    const double value = number(context.data.value(key, Json()));
    if (!(value > 0))
        refuse(400, std::string("Enter a ") + humanize(key) + " above zero.");
    return value;
}

// Changes an inventory item's quantity and logs the stock movement.
void moveStock(CommandContext& context, const std::string& itemId, double delta,
               const std::string& type, const std::string& source, double cost = -1) {
    // The sign of delta gives the direction: 2.5 in stock with a delta of -0.75 leaves 1.75. The
    // item is a working copy and reaches the database only with the put at the end.
    Json item = context.require("inventory", itemId, "Stock item");
    item["quantity"] = round3(number(item["quantity"]) + delta);
    // Zero is a valid price, so the default of -1 stands for "no price given". Adjustments,
    // wastage and stocktakes rely on it to keep the item's present cost.
    if (cost >= 0)
        item["cost"] = cost;
    // Logged after the quantity and cost are updated, so the entry shows the stock level that
    // results from the movement. It must also come before the put, which moves the item away and
    // leaves nothing to read.
    context.db.append("stockMovements", {{"id", context.newId("stm")},
                                         {"at", context.now()},
                                         {"ingredientId", itemId},
                                         {"name", item["name"]},
                                         {"type", type},
                                         {"delta", round3(delta)},
                                         {"quantity", item["quantity"]},
                                         {"unit", item["unit"]},
                                         {"cost", item["cost"]},
                                         {"source", source}});
    context.db.put("inventory", std::move(item));
}

// Commands that only add one record to a collection, with a starting status.
struct SimpleCommand {
    const char* collection;
    const char* prefix;
    // Null when the server sets no status; a status member in the request is then stored as it was
    // sent.
    const char* status;
    // Members that must hold text, checked before anything is written.
    std::vector<const char*> required;
};

// Built on the first call, which lets generalCommands read it during its own initialization
// without depending on the order in which globals are set up.
const std::map<std::string, SimpleCommand>& simpleCommands() {
    static const std::map<std::string, SimpleCommand> table = {
        {"reservation.create", {"reservations", "res", "Booked", {"name", "phone", "start"}}},
        {"credit.bill", {"customerCreditBills", "crb", "Open", {"customerId"}}},
        {"supplier.bill", {"supplierBills", "spb", "Unpaid", {"vendorId"}}},
        {"expense.record", {"expenses", "exp", nullptr, {"category", "method"}}},
        {"payroll.salary", {"payroll", "pr", "Active", {"staffId", "month"}}},
        {"pettycash.voucher", {"pettyCashVouchers", "pcv", nullptr, {"reason"}}},
        {"checklist.save", {"checklists", "chk", nullptr, {}}},
        {"handover.save", {"handovers", "hnd", nullptr, {"note"}}},
        {"campaign.save", {"campaigns", "cmp", "Draft", {"name", "body"}}},
        {"operating.hours.save", {"operatingHours", "oph", nullptr, {}}},
        {"device.authorize", {"posDevices", "dev", "Authorized", {"name", "ip"}}},
        {"auth.2fa.setup", {"admin2fa", "tfa", "Pending", {}}},
        {"draft.save", {"drafts", "drf", "Draft", {}}},
        {"waiter.call", {"waiterRequests", "wr", "Pending", {"tableId"}}},
        {"attendance.check", {"attendance", "att", nullptr, {}}},
        {"rider.availability", {"riderAvailability", "rav", nullptr, {}}},
        {"menu.category", {"categories", "cat", nullptr, {"name"}}},
    };
    return table;
}

// Finds its row by the command name, and at() throws for a name without one, so this handler may
// only be registered for names in the table. The branches on the name add what a row cannot
// express: amounts, looked-up names and the acting user.
Json simpleCommand(CommandContext& context) {
    const std::string& name = context.command;
    const SimpleCommand& spec = simpleCommands().at(name);
    requireText(context, spec.required);
    Json extra = Json::object();
    if (spec.status)
        extra["status"] = spec.status;
    // Only a check: the returned number is dropped and the record keeps the amount in the form the
    // client sent.
    if (name == "credit.bill" || name == "supplier.bill" || name == "expense.record" ||
        name == "pettycash.voucher")
        requirePositive(context, "amount");
    // The lookup refuses a bill for an unknown customer and also supplies the name, which is
    // stored with the bill so that showing it needs no second lookup.
    if (name == "credit.bill")
        extra["customerName"] =
            context.require("customers", text(context.data, "customerId"), "Customer")
                .value("name", Json(""));
    if (name == "supplier.bill")
        extra["vendorName"] = context.require("vendors", text(context.data, "vendorId"), "Supplier")
                                  .value("name", Json(""));
    // Replaces the extras as a whole, which loses nothing because this command has no starting
    // status. As extras win over request data, the entry names the signed-in user even if the
    // request carries another userId.
    if (name == "attendance.check")
        extra = {
            {"userId", context.actorId()}, {"name", context.actorName()}, {"at", context.now()}};
    // Taken from the actor for the same reason, so a rider reports availability only under their
    // own id.
    if (name == "rider.availability")
        extra = {{"riderId", context.actorId()}, {"name", context.actorName()}};
    const Json record = newRecord(context, spec.prefix, extra);
    context.db.append(spec.collection, record);
    return {{"id", record["id"]}};
}

// Shared by reservations and the waitlist, which differ only in the statuses they accept. The
// match is exact, so "seated" is refused where "Seated" is allowed. Any accepted status may follow
// any other, as the present one is not looked at.
Json updateStatus(CommandContext& context, const char* collection, const char* what,
                  const std::string& idKey, std::initializer_list<const char*> allowed) {
    Json item = context.require(collection, text(context.data, idKey), what);
    const std::string status = text(context.data, "status");
    if (std::find_if(allowed.begin(), allowed.end(), [&](const char* s) { return status == s; }) ==
        allowed.end())
        refuse(400, "Unknown status \"" + status + "\".");
    item["status"] = status;
    item["updatedAt"] = context.now();
    // Lets a guest be seated and given a table in one call. Only the presence of the member
    // counts, so an explicit null overwrites the stored table. The table's own record is not
    // touched.
    if (context.data.contains("tableId"))
        item["tableId"] = context.data["tableId"];
    context.db.put(collection, item);
    return {{"id", item["id"]}, {"status", status}};
}

Json reservationStatus(CommandContext& context) {
    return updateStatus(context, "reservations", "Reservation", "id",
                        {"Booked", "Seated", "Cancelled", "No show"});
}

// The text check comes before the counter is read, so a refused request uses up no token.
Json waitlistJoin(CommandContext& context) {
    requireText(context, {"name", "phone"});
    // The counter holds the next free number. If it is missing or not an integer, counting starts
    // at 1: the first guest gets "W1" and 2 is stored for the next one.
    const std::int64_t next = context.db.scalar("nextWaitlistToken").is_number_integer()
                                  ? context.db.scalar("nextWaitlistToken").get<std::int64_t>()
                                  : 1;
    context.db.setScalar("nextWaitlistToken", next + 1);
    const Json record =
        newRecord(context, "wl", {{"status", "Waiting"}, {"token", "W" + std::to_string(next)}});
    context.db.append("waitlist", record);
    return {{"id", record["id"]}, {"token", record["token"]}};
}

Json waitlistStatus(CommandContext& context) {
    return updateStatus(context, "waitlist", "Waitlist entry", "id",
                        {"Waiting", "Notified", "Seated", "Cancelled", "No show"});
}

// The present status is not checked, so completing a request twice succeeds and moves completedAt
// to the later time.
Json waiterComplete(CommandContext& context) {
    Json item = context.require("waiterRequests", text(context.data, "id"), "Waiter request");
    item["status"] = "Completed";
    item["completedAt"] = context.now();
    context.db.put("waiterRequests", item);
    return {{"id", item["id"]}};
}

// Called first by both table commands, so an unknown table is refused before any visit is written.
Json setTable(CommandContext& context, const std::string& tableId, const char* status) {
    Json table = context.require("tables", tableId, "Table");
    table["status"] = status;
    context.db.put("tables", table);
    return table;
}

// Marks the table and starts the visit as two separate records. tableRelease later finds the visit
// through its tableId and its "Open" status, so both members must keep this form.
Json tableVisitOpen(CommandContext& context) {
    const std::string tableId = text(context.data, "tableId");
    setTable(context, tableId, "Occupied");
    const Json visit = {{"id", context.newId("tv")},
                        {"tableId", tableId},
                        {"status", "Open"},
                        {"openedAt", context.now()},
                        {"openedBy", context.actorName()}};
    context.db.append("tableVisits", visit);
    return {{"id", visit["id"]}};
}

// Serves both table.visit.close and table.release. It closes every open visit of the table, not
// just the latest, so none is left open on a table shown as available.
Json tableRelease(CommandContext& context) {
    const std::string tableId = text(context.data, "tableId");
    setTable(context, tableId, "Available");
    for (Json visit : context.db.list("tableVisits")) {
        if (label(visit["tableId"]) != tableId || text(visit, "status") != "Open")
            continue;
        visit["status"] = "Closed";
        visit["closedAt"] = context.now();
        context.db.put("tableVisits", std::move(visit));
    }
    return {{"tableId", tableId}};
}

Json creditCollect(CommandContext& context) {
    Json bill = context.require("customerCreditBills", text(context.data, "billId"), "Credit bill");
    const double amount = requirePositive(context, "amount");
    bill["paidAmount"] = number(bill["paidAmount"]) + amount;
    // The 0.004 forgives rounding noise of less than half a cent. On a bill of 100, payments
    // adding up to 99.997 count as "Paid", while 99.99 is still "Part paid".
    bill["status"] =
        number(bill["paidAmount"]) + 0.004 >= number(bill["amount"]) ? "Paid" : "Part paid";
    context.db.put("customerCreditBills", bill);
    // The collection copies billId and amount from the request, which keeps each payment traceable
    // next to the running total on the bill.
    context.db.append("creditCollections", newRecord(context, "crc"));
    return {{"id", bill["id"]}};
}

// Spreads one payment over the supplier's unpaid bills in list order. A payment of 150 against
// dues of 100 and 80 settles the first bill and puts the remaining 50 on the second, which becomes
// "Part paid" with 30 still due. The payment record keeps the full amount and not the split.
Json supplierPay(CommandContext& context) {
    const std::string vendorId = text(context.data, "vendorId");
    context.require("vendors", vendorId, "Supplier");
    double remaining = requirePositive(context, "amount");
    for (Json bill : context.db.list("supplierBills")) {
        if (remaining <= 0 || label(bill["vendorId"]) != vendorId || text(bill, "status") == "Paid")
            continue;
        const double due = number(bill["amount"]) - number(bill["paidAmount"]);
        const double applied = std::min(due, remaining);
        remaining -= applied;
        bill["paidAmount"] = number(bill["paidAmount"]) + applied;
        // Compares with what was due before this payment, using the same tolerance as credit
        // bills.
        bill["status"] = applied + 0.004 >= due ? "Paid" : "Part paid";
        context.db.put("supplierBills", std::move(bill));
    }
    const Json record = newRecord(context, "spp");
    context.db.append("supplierPayments", record);
    return {{"id", record["id"]}};
}

// The looked-up payroll record is not used further; the call is there to refuse attendance for an
// unknown payrollId.
Json payrollAttendance(CommandContext& context) {
    context.require("payroll", text(context.data, "payrollId"), "Payroll record");
    const Json record = newRecord(context, "pat");
    context.db.append("payrollAttendance", record);
    return {{"id", record["id"]}};
}

// Adds to the running total on the payroll record and stores the single payment beside it, so the
// two have to be changed together. The payroll status stays as it is.
Json payrollPay(CommandContext& context) {
    Json payroll = context.require("payroll", text(context.data, "payrollId"), "Payroll record");
    const double amount = requirePositive(context, "amount");
    payroll["paidAmount"] = number(payroll["paidAmount"]) + amount;
    context.db.put("payroll", payroll);
    const Json record = newRecord(context, "pp");
    context.db.append("payrollPayments", record);
    return {{"id", record["id"]}};
}

Json bankSettlement(CommandContext& context) {
    requireText(context, {"channel", "bankRef"});
    const double gross = requirePositive(context, "grossAmount");
    // The net amount is calculated here and passed as an extra, so it replaces any netAmount in
    // the request. A gross of 1000 with a fee of 18 gives 982.
    const Json record = newRecord(
        context, "bst", {{"netAmount", gross - number(context.data.value("mdrFee", Json()))}});
    context.db.append("bankSettlements", record);
    return {{"id", record["id"]}};
}

Json cashOpen(CommandContext& context) {
    // An outlet has at most one open drawer, so the whole list is searched before a new session is
    // added.
    for (const Json& session : context.db.list("cashSessions"))
        if (text(session, "status") == "Open")
            refuse(422, "A cash drawer is already open.");
    const double opening = number(context.data.value("opening", Json()));
    // The expected amount starts equal to the opening float and is not kept up to date while the
    // drawer is open; cashClose works it out from the payments and movements.
    const Json session = {{"id", context.newId("cs")},
                          {"status", "Open"},
                          {"openedAt", context.now()},
                          {"openedBy", context.actorName()},
                          {"opening", opening},
                          {"expected", opening},
                          {"notes", text(context.data, "reason")}};
    context.db.append("cashSessions", session);
    return {{"id", session["id"]}};
}

// Sums what a session took in beyond its opening float. Movements are signed, so cash payments of
// 40 and 25 with a movement of -10 give 55. Payments of other kinds are left out because they
// never reach the drawer.
double cashTaken(CommandContext& context, const std::string& sessionId) {
    double total = 0;
    for (const Json& payment : context.db.list("payments"))
        if (label(payment.value("sessionId", Json())) == sessionId &&
            text(payment, "kind") == "Cash")
            total += number(payment["amount"]);
    // Indexing a const object needs the member to exist. cashMove sees to that for the movements
    // it stores, by checking both the session and the amount first.
    for (const Json& movement : context.db.list("cashMovements"))
        if (label(movement["sessionId"]) == sessionId)
            total += number(movement["amount"]);
    return total;
}

Json cashMove(CommandContext& context) {
    const std::string id = text(context.data, "sessionId");
    // A closed session is refused because its expected amount and difference were fixed at closing
    // and would no longer match its movements.
    const Json& session = context.require("cashSessions", id, "Cash session");
    if (text(session, "status") != "Open")
        refuse(422, "This cash drawer is closed.");
    const double amount = number(context.data.value("amount", Json()));
    // Negative amounts are valid and take cash out of the drawer, so only zero is refused.
    if (amount == 0)
        refuse(400, "Enter an amount other than zero.");
    const Json movement = newRecord(context, "cm", {{"at", context.now()}});
    context.db.append("cashMovements", movement);
    return {{"id", movement["id"]}};
}

Json cashClose(CommandContext& context) {
    Json session = context.require("cashSessions", text(context.data, "sessionId"), "Cash session");
    if (text(session, "status") != "Open")
        refuse(422, "This cash drawer is already closed.");
    // With an opening float of 100 and 55 taken, 155 is expected. A count of 150 then gives a
    // difference of -5: negative means cash is short, positive means there is too much.
    const double expected = number(session["opening"]) + cashTaken(context, idOf(session));
    const double counted = number(context.data.value("counted", Json()));
    session["status"] = "Closed";
    session["closedAt"] = context.now();
    // Rounded to two decimals so that noise from adding many amounts does not appear as a tiny
    // difference in a drawer that balances.
    session["expected"] = std::round(expected * 100) / 100;
    session["counted"] = counted;
    session["difference"] = std::round((counted - expected) * 100) / 100;
    context.db.put("cashSessions", session);
    return {{"id", session["id"]}, {"difference", session["difference"]}};
}

Json stockReceive(CommandContext& context) {
    const std::string itemId = text(context.data, "itemId");
    // Supplier and quantity are checked before the stock moves, and moveStock refuses an unknown
    // item before the receipt is stored.
    context.require("vendors", text(context.data, "vendorId"), "Supplier");
    const double quantity = requirePositive(context, "quantity");
    const double cost = number(context.data.value("cost", Json()));
    moveStock(context, itemId, quantity, "receive", "receipt", cost);
    const Json receipt = newRecord(context, "rcv", {{"at", context.now()}});
    context.db.append("receipts", receipt);
    // Only deliveries with an expiry date get a batch. Its quantity is that of this delivery, not
    // the item's total stock.
    if (!text(context.data, "expiry").empty())
        context.db.append("batches", {{"id", context.newId("bat")},
                                      {"itemId", itemId},
                                      {"quantity", quantity},
                                      {"expiry", context.data["expiry"]},
                                      {"receivedAt", context.now()}});
    return {{"id", receipt["id"]}};
}

// The quantity is a signed change and not the new level: sending 5 for an item with 12 in stock
// gives 17. The reason given by the user becomes the source of the logged movement.
Json stockAdjust(CommandContext& context) {
    const double delta = number(context.data.value("quantity", Json()));
    if (delta == 0)
        refuse(400, "Enter a quantity change other than zero.");
    moveStock(context, text(context.data, "itemId"), delta, "adjust", text(context.data, "reason"));
    return {{"itemId", context.data["itemId"]}};
}

// Users enter the wasted amount as a positive number, and the sign is turned only for the stock
// movement; the wastage record keeps it positive.
Json wastageRecord(CommandContext& context) {
    const double quantity = requirePositive(context, "quantity");
    moveStock(context, text(context.data, "itemId"), -quantity, "waste", "wastage");
    const Json record = newRecord(context, "wst", {{"at", context.now()}});
    context.db.append("wastage", record);
    return {{"id", record["id"]}};
}

Json stocktakePost(CommandContext& context) {
    Json lines = Json::array();
    for (const Json& line : records(context.data.value("lines", Json()))) {
        const std::string itemId = label(line.value("itemId", Json()));
        const Json& item = context.require("inventory", itemId, "Stock item");
        const double counted = number(line.value("counted", Json()));
        // Measured against the stock held now, so applying it brings the item to the counted
        // figure: 8 in stock and 7.5 counted gives -0.5. The client's "expected" is kept in the
        // line for reference and does not enter the sum.
        const double variance = round3(counted - number(item["quantity"]));
        lines.push_back({{"itemId", itemId},
                         {"name", item["name"]},
                         {"expected", number(line.value("expected", item["quantity"]))},
                         {"counted", counted},
                         {"variance", variance}});
        // Items that match their count stay in the stocktake but add no movement to the log. The
        // line above is built first because this call rewrites the item it reads from.
        if (variance != 0)
            moveStock(context, itemId, variance, "stocktake", "stocktake");
    }
    // The list is empty only if the loop never ran, so no stock has moved when this refuses.
    if (lines.empty())
        refuse(400, "Add at least one stock count.");
    const Json record = {{"id", context.newId("stk")},
                         {"at", context.now()},
                         {"reason", text(context.data, "reason")},
                         {"lines", lines},
                         {"postedBy", context.actorName()}};
    context.db.append("stocktakes", record);
    return {{"id", record["id"]}};
}

// Ordering leaves the stock alone; that changes in purchaseReceive. Each line gets its own id so
// that a delivery can point to it, and a received count that starts at zero.
Json purchaseCreate(CommandContext& context) {
    const Json& vendor = context.require("vendors", text(context.data, "vendorId"), "Supplier");
    Json lines = Json::array();
    double total = 0;
    for (const Json& line : records(context.data.value("lines", Json()))) {
        const Json& item =
            context.require("inventory", label(line.value("itemId", Json())), "Stock item");
        const double quantity = number(line.value("quantity", Json()));
        const double cost = number(line.value("cost", Json()));
        // The total comes from the lines and not from the request: 10 at 2.50 and 4 at 1.25 make
        // 30.
        total += quantity * cost;
        lines.push_back({{"id", context.newId("pol")},
                         {"itemId", item["id"]},
                         {"name", item["name"]},
                         {"quantity", quantity},
                         {"cost", cost},
                         {"received", 0}});
    }
    if (lines.empty())
        refuse(400, "Add at least one item.");
    // As extras, these lines replace the raw ones in the request, so the order stores checked
    // items with their names.
    const Json record = newRecord(context, "po",
                                  {{"vendorName", vendor.value("name", Json(""))},
                                   {"lines", lines},
                                   {"total", total},
                                   {"status", "Draft"}});
    context.db.append("purchaseOrders", record);
    return {{"id", record["id"]}};
}

// An order moves from "Draft" to "Approved" and then, through purchaseReceive, to "Part received"
// or "Received". Approval is possible only from the first state.
Json purchaseApprove(CommandContext& context) {
    Json order = context.require("purchaseOrders", text(context.data, "id"), "Purchase order");
    if (text(order, "status") != "Draft")
        refuse(422, "Only draft purchase orders can be approved.");
    order["status"] = "Approved";
    order["approvedBy"] = context.actorName();
    context.db.put("purchaseOrders", order);
    return {{"id", order["id"]}};
}

Json purchaseReceive(CommandContext& context) {
    Json order = context.require("purchaseOrders", text(context.data, "id"), "Purchase order");
    const std::string status = text(order, "status");
    if (status != "Approved" && status != "Part received")
        refuse(422, "Approve the purchase order before receiving it.");
    // Quantities are those of this delivery, not running totals. An order for 10 that gets 4 is
    // "Part received", and a further 6 completes it. Entries with an unknown lineId or a quantity
    // of zero or less are passed over without an error.
    for (const Json& received : records(context.data.value("lines", Json()))) {
        const double quantity = number(received.value("quantity", Json()));
        for (Json& line : order["lines"]) {
            if (label(line["id"]) != label(received.value("lineId", Json())) || quantity <= 0)
                continue;
            line["received"] = number(line["received"]) + quantity;
            // Passing the line's cost makes the ordered price the item's current cost.
            moveStock(context, label(line["itemId"]), quantity, "receive", "purchase",
                      number(line["cost"]));
        }
    }
    // Looks at all lines of the order, including those absent from this delivery. The small margin
    // is for sums of fractions: ten deliveries of 0.1 add up to 0.9999999999999999 and would
    // otherwise never complete a line of 1.
    bool complete = true;
    for (const Json& line : order["lines"])
        complete = complete && number(line["received"]) + 1e-9 >= number(line["quantity"]);
    order["status"] = complete ? "Received" : "Part received";
    context.db.put("purchaseOrders", order);
    return {{"id", order["id"]}, {"status", order["status"]}};
}

Json inventoryArchive(CommandContext& context) {
    // Accepts the item under either name, with itemId taking precedence over id.
    const std::string id = label(context.data.value("itemId", context.data.value("id", Json())));
    Json item = context.require("inventory", id, "Stock item");
    // Archiving is the default, and only an explicit false brings an item back.
    item["archived"] = context.data.value("archived", Json(true)) != false;
    context.db.put("inventory", item);
    return {{"id", item["id"]}};
}

Json walletAdjust(CommandContext& context) {
    Json customer = context.require("customers", text(context.data, "customerId"), "Customer");
    const double amount = number(context.data.value("amount", Json()));
    if (amount == 0)
        refuse(400, "Enter an amount other than zero.");
    const double balance = number(customer["walletBalance"]) + amount;
    // The margin lets rounding noise through: 20 minus 20.003 passes and is rounded to zero below,
    // while 20 minus 20.01 is refused.
    if (balance < -0.004)
        refuse(422, "The wallet balance cannot go below zero.");
    customer["walletBalance"] = std::round(balance * 100) / 100;
    context.db.put("customers", customer);
    // The amount keeps its sign next to the type, so adding up a customer's entries needs no look
    // at the type.
    context.db.append("walletLedger", {{"id", context.newId("wal")},
                                       {"at", context.now()},
                                       {"customerId", customer["id"]},
                                       {"type", amount > 0 ? "credit" : "debit"},
                                       {"amount", amount},
                                       {"reason", text(context.data, "reason")}});
    return {{"customerId", customer["id"]}, {"walletBalance", customer["walletBalance"]}};
}

Json resourceSave(CommandContext& context) {
    const std::string collection = text(context.data, "collection");
    const Json values = record(context.data.value("record", Json()));
    // These names are closed to generic editing. Settings, for one, are stored as a scalar and are
    // changed through settingsSave.
    if (collection.empty() || collection == "orders" || collection == "payments" ||
        collection == "audit" || collection == "settings" || collection == "revision")
        refuse(400, "This collection cannot be edited here.");
    Json saved = values;
    // A record without an id is treated as new and gets an id prefixed with the first three
    // letters of its collection, such as "ven" for "vendors". A shorter name is used whole.
    if (idOf(saved).empty())
        saved["id"] = context.newId(collection.substr(0, 3));
    saved["updatedAt"] = context.now();
    context.db.put(collection, saved);
    return {{"id", saved["id"]}};
}

Json resourceDelete(CommandContext& context) {
    const std::string collection = text(context.data, "collection");
    const std::string id = text(context.data, "id");
    if (collection == "orders" || collection == "payments" || collection == "audit")
        refuse(400, "This collection cannot be edited here.");
    // A false result from remove becomes a 404, so deleting the same record twice reports an error
    // the second time.
    if (!context.db.remove(collection, id))
        refuse(404, "Record not found.");
    return {{"id", id}};
}

Json catalogImport(CommandContext& context) {
    Json imported = Json::array();
    // A nameless dish is refused only when the loop reaches it, after earlier dishes were put. The
    // import is all or nothing only because the caller rolls back on a refusal.
    for (Json item : records(context.data.value("items", Json()))) {
        if (text(item, "name").empty())
            refuse(400, "Every imported dish needs a name.");
        if (idOf(item).empty())
            item["id"] = context.newId("dish");
        // The id is noted before the put, which moves the dish away.
        imported.push_back(item["id"]);
        context.db.put("menu", std::move(item));
    }
    return {{"imported", imported}};
}

Json settingsSave(CommandContext& context) {
    Json settings = record(context.db.scalar("settings"));
    const Json values = record(context.data.value("values", Json()));
    // Merges at the top level only: settings not sent keep their values, but a nested object that
    // is sent replaces the old one whole. The category is merely echoed in the answer.
    for (const auto& [key, value] : values.items())
        settings[key] = value;
    context.db.setScalar("settings", settings);
    return {{"category", text(context.data, "category")}};
}

} // namespace

// Returns a reference to a table that is built once and lives as long as the program, so callers
// may keep it.
const std::map<std::string, CommandHandler>& generalCommands() {
    static const std::map<std::string, CommandHandler> table = [] {
        std::map<std::string, CommandHandler> built = {
            {"reservation.status", reservationStatus},
            {"waitlist.join", waitlistJoin},
            {"waitlist.status", waitlistStatus},
            {"waiter.complete", waiterComplete},
            {"table.visit.open", tableVisitOpen},
            {"table.visit.close", tableRelease},
            {"table.release", tableRelease},
            {"credit.collect", creditCollect},
            {"supplier.pay", supplierPay},
            {"payroll.attendance", payrollAttendance},
            {"payroll.pay", payrollPay},
            {"bank.settlement.record", bankSettlement},
            {"cash.open", cashOpen},
            {"cash.move", cashMove},
            {"cash.close", cashClose},
            {"stock.receive", stockReceive},
            {"stock.adjust", stockAdjust},
            {"wastage.record", wastageRecord},
            {"stocktake.post", stocktakePost},
            {"purchase.create", purchaseCreate},
            {"purchase.approve", purchaseApprove},
            {"purchase.receive", purchaseReceive},
            {"inventory.archive", inventoryArchive},
            {"wallet.adjust", walletAdjust},
            {"resource.save", resourceSave},
            {"resource.delete", resourceDelete},
            {"catalog.import", catalogImport},
            {"settings.save", settingsSave},
        };
        // All simple commands point to the same handler, which tells them apart by
        // context.command. As emplace does not overwrite, a dedicated handler above wins if a name
        // is ever listed in both tables.
        for (const auto& entry : simpleCommands())
            built.emplace(entry.first, simpleCommand);
        return built;
    }();
    return table;
}

} // namespace brovana::sandbox
