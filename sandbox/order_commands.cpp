/*
 * Carries out the commands that create, pay, refund, cancel, move and deliver orders.
 * orderCommands() maps command names to small handlers that read context.data; several of them
 * hand over to createOrder(), payOrder() or setOrderStatus(), which hold the shared rules. The
 * usual path is to load a copy of the order, check it, change it, add an event and put it back, so
 * a change that is not put back is lost. Payments pass through validatedPayments() before
 * recordPayments() writes them. Bad input ends a command through refuse().
 */
#include "core/records.h"
#include "sandbox/access.h"
#include "sandbox/commands.h"
#include "sandbox/sandbox_state.h"

#include <cmath>

namespace brovana::sandbox {

namespace {

double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Gives the part of the outlet id used in order numbers: "out-north" becomes "north", and an id
// without the prefix is used whole.
std::string outletSuffix(const std::string& outletId) {
    return outletId.starts_with("out-") ? outletId.substr(4) : outletId;
}

// Builds one entry of an order's history. The reason key is left out when there is no reason, so
// readers must not expect it.
Json event(const CommandContext& context, const std::string& status, const std::string& reason) {
    Json entry = {{"at", context.now()},
                  {"status", status},
                  {"actorId", context.actorId()},
                  {"actorName", context.actorName()}};
    if (!reason.empty())
        entry["reason"] = reason;
    return entry;
}

// The 0.004 allows for floating-point error without forgiving a whole cent: with a total of 10,
// 9.997 paid counts as "Paid" and 9.99 as "Part paid". An order with a total of 0 is "Paid"
// without any payment.
std::string paymentState(double paid, double total) {
    if (paid <= 0 && total > 0)
        return "Unpaid";
    return total <= paid + 0.004 ? "Paid" : "Part paid";
}

// Checks every payment before anything is written; wallet payments need the customer's balance.
Json validatedPayments(CommandContext& context, const Json& payments,
                       const std::string& customerId) {
    Json accepted = Json::array();
    double walletTotal = 0;
    for (const Json& payment : records(payments)) {
        const std::string method = label(payment.value("method", Json()));
        const Json* type = context.db.find("paymentTypes", method);
        if (!type)
            refuse(422, "Unknown payment method \"" + method + "\".");
        const double amount = number(payment.value("amount", Json()));
        // Written as a negated test so that NaN is refused as well as zero and negative amounts.
        if (!(amount > 0))
            refuse(422, "A payment amount must be above zero.");
        if (method == "wallet")
            walletTotal += amount;
        // Starts from the payment as sent, so extra fields such as "reference" survive, and adds
        // the rounded amount, kind and method name that recordPayments() reads.
        Json entry = payment;
        entry["amount"] = round2(amount);
        entry["kind"] = type->value("kind", text(*type, "name"));
        entry["methodName"] = text(*type, "name");
        accepted.push_back(std::move(entry));
    }
    // The wallet is checked against the sum of the wallet payments, not one by one: two payments
    // of 60 against a balance of 100 are refused, though each alone would fit.
    if (walletTotal > 0) {
        const Json* customer =
            customerId.empty() ? nullptr : context.db.find("customers", customerId);
        if (!customer)
            refuse(422, "Choose a saved customer to pay from a wallet.");
        if (number(customer->value("walletBalance", Json())) + 0.004 < walletTotal)
            refuse(422, "The wallet balance is not enough for this payment.");
    }
    return accepted;
}

// Returns the first session marked "Open", or an empty id when there is none. Payments and refunds
// are still recorded then, with an empty sessionId.
std::string openCashSession(const CommandContext& context) {
    for (const Json& session : context.db.data().value("cashSessions", Json::array()))
        if (text(session, "status") == "Open")
            return idOf(session);
    return {};
}

// Writes payment records and wallet debits; returns the amount paid.
double recordPayments(CommandContext& context, const Json& order, const Json& payments) {
    double paid = 0;
    const std::string sessionId = openCashSession(context);
    for (const Json& payment : payments) {
        const double amount = payment["amount"].get<double>();
        paid += amount;
        Json record = {{"id", context.newId("pay")},
                       {"orderId", order["id"]},
                       {"invoiceId", order["invoiceId"]},
                       {"amount", amount},
                       {"method", payment["method"]},
                       {"kind", payment["kind"]},
                       {"methodName", payment["methodName"]},
                       {"reference", text(payment, "reference")},
                       {"at", context.now()},
                       {"createdAt", context.now()},
                       {"actorId", context.actorId()},
                       {"actorName", context.actorName()},
                       {"sessionId", sessionId}};
        if (label(payment["method"]) == "wallet") {
            const std::string customerId = label(order.value("customer", Json()));
            // The find() result is used without a null check, which relies on validatedPayments()
            // having found this customer for any wallet payment. Loading the customer anew for
            // each payment makes a second wallet debit start from the balance the first one left.
            Json customer = *context.db.find("customers", customerId);
            customer["walletBalance"] = round2(number(customer["walletBalance"]) - amount);
            context.db.put("customers", customer);
            context.db.append("walletLedger", {{"id", context.newId("wal")},
                                               {"at", context.now()},
                                               {"customerId", customerId},
                                               {"type", "debit"},
                                               {"amount", -amount},
                                               {"orderId", order["id"]},
                                               {"reason", "Order payment"}});
            record["customerId"] = customerId;
        }
        context.db.append("payments", std::move(record));
    }
    return paid;
}

// Order lines of the quote with the menu facts the reports read.
Json orderLines(const CommandContext& context, const Json& draft, const Json& quote) {
    const Json lines = records(atPath(draft, "items"));
    Json items = Json::array();
    std::size_t index = 0;
    // Quote and draft lines are paired by position, so this relies on the quote keeping the
    // draft's order. A quote line beyond the end of the draft gets an empty line instead of an
    // out-of-range read.
    for (Json item : records(atPath(quote, "items"))) {
        const Json line = index < lines.size() ? lines[index] : Json::object();
        ++index;
        // A line with a non-null comboId is looked up among the combos, any other in the menu by
        // productId, or by id when productId is absent.
        const bool combo = line.contains("comboId") && !line["comboId"].is_null();
        const std::string productId =
            label(combo ? line["comboId"] : line.value("productId", line.value("id", Json())));
        const Json* product = context.db.find(combo ? "combos" : "menu", productId);
        item[combo ? "comboId" : "productId"] = productId;
        // Names and categories are copied into the order, so a later menu change does not alter
        // past orders. If the product is not found, the line keeps its quote fields and its id but
        // gets no category, variant or add-ons.
        if (product) {
            item["category"] = product->value("category", Json(combo ? "Combos" : ""));
            item["foodType"] = product->value("foodType", Json(""));
            const std::string variantId = label(line.value("variantId", Json()));
            for (const Json& variant : records(product->value("variants", Json())))
                if (!variantId.empty() && label(variant["id"]) == variantId)
                    item["variant"] = {{"id", variant["id"]}, {"name", variant["name"]}};
            Json addons = Json::array();
            const Json chosen = line.value("addonIds", Json::array());
            // Walks the menu's options rather than the chosen ids, so names and prices come from
            // the menu, the add-ons follow the menu's order, and ids the product does not offer
            // are dropped.
            for (const Json& group : records(product->value("addonGroups", Json())))
                for (const Json& option : records(group.value("options", Json())))
                    for (const Json& id : chosen.is_array() ? chosen : Json::array())
                        if (label(id) == label(option["id"]))
                            addons.push_back({{"id", option["id"]},
                                              {"name", option["name"]},
                                              {"price", option["price"]}});
            item["addons"] = addons;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// One tax entry per component of the restaurant's regime, split evenly over the taxable net.
Json orderTaxes(const Json& settings, const Json& items, double taxAmount) {
    // Prices may already contain tax, so that part is taken out of each line: a net of 105 with 5
    // included tax adds 100 to the taxable amount.
    double taxable = 0;
    for (const Json& item : items)
        taxable += number(item["net"]) - number(item["includedTax"]);
    // "India GST" gives one component for interstate supply and two otherwise, and another named
    // regime gives a single entry under its own name. An empty regime or "Custom" leaves the list
    // empty, so no entries are written even when the order carries tax.
    const std::string regime = text(settings, "taxRegime");
    std::vector<std::string> names;
    if (regime == "India GST")
        names = text(settings, "gstSupply") == "Interstate"
                    ? std::vector<std::string>{"IGST"}
                    : std::vector<std::string>{"CGST", "SGST"};
    else if (!regime.empty() && regime != "Custom")
        names = {regime};
    Json taxes = Json::array();
    if (names.empty() || taxAmount <= 0)
        return taxes;
    // The configured rate is the full rate, shared by the components: 5 becomes 2.5 for each of
    // two. The division comes after the empty check, so names.size() is not zero here.
    const double rate = number(settings.value("taxRate", Json())) / names.size();
    double remaining = taxAmount;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The last component takes what is left, so the entries add up to the tax amount. For 5.25
        // over two names the first gets 2.63 and the second 2.62, where rounding both halves would
        // give 5.26.
        const double amount =
            i + 1 == names.size() ? round2(remaining) : round2(taxAmount / names.size());
        remaining -= amount;
        taxes.push_back(
            {{"name", names[i]},
             {"rate", rate},
             {"type", text(settings, "gstSupply") == "Interstate" ? "Interstate" : "Intrastate"},
             {"taxable", round2(taxable)},
             {"amount", amount}});
    }
    return taxes;
}

// Stock used by the order's dishes: decrements inventory and logs "consume" movements.
Json consumeStock(CommandContext& context, const Json& order) {
    Json usage = Json::array();
    for (const Json& item : order["items"]) {
        const Json* product = context.db.find("menu", label(item.value("productId", Json())));
        if (!product)
            continue;
        for (const Json& part : records(product->value("recipe", Json()))) {
            const std::string ingredientId = label(part["ingredientId"]);
            const Json* stock = context.db.find("inventory", ingredientId);
            if (!stock)
                continue;
            // Recipe quantities are per dish, so 0.25 for a quantity of 3 uses 0.75. A shortage
            // does not refuse the order: with 0.5 in stock the quantity becomes -0.25. Stock is
            // kept to three decimals, while usage and movement keep the unrounded figure.
            const double used = number(part["quantity"]) * number(item["qty"]);
            Json updated = *stock;
            updated["quantity"] = std::round((number(updated["quantity"]) - used) * 1000) / 1000;
            usage.push_back({{"ingredientId", ingredientId}, {"quantity", used}});
            context.db.append("stockMovements", {{"id", context.newId("stm")},
                                                 {"at", context.now()},
                                                 {"ingredientId", ingredientId},
                                                 {"name", updated["name"]},
                                                 {"type", "consume"},
                                                 {"delta", -used},
                                                 {"quantity", updated["quantity"]},
                                                 {"unit", updated["unit"]},
                                                 {"cost", updated["cost"]},
                                                 {"source", "order"},
                                                 {"orderId", order["id"]}});
            // The put comes last because it moves updated away, and the movement above still reads
            // its fields. Storing within the loop lets the next dish with the same ingredient find
            // the reduced quantity.
            context.db.put("inventory", std::move(updated));
        }
    }
    return usage;
}

Json orderCreate(CommandContext& context) {
    return createOrder(context, context.data, "POS");
}

Json orderPay(CommandContext& context) {
    // Accepts the order's id as "orderId" or, when that key is absent, as "id".
    const Json orderId = context.data.value("orderId", context.data.value("id", Json()));
    return payOrder(context, label(orderId), context.data.value("payments", Json::array()));
}

Json orderStatus(CommandContext& context) {
    return setOrderStatus(context, text(context.data, "orderId"), text(context.data, "status"),
                          text(context.data, "reason"));
}

Json orderCancel(CommandContext& context) {
    return setOrderStatus(context, text(context.data, "orderId"), "Cancelled",
                          text(context.data, "reason"));
}

Json orderRefund(CommandContext& context) {
    Json order = context.require("orders", label(context.data.value("orderId", Json())), "Order");
    // Rounds before checking, so an amount such as 0.001 becomes 0 and is refused.
    const double amount = round2(number(context.data.value("amount", Json())));
    const std::string method = text(context.data, "method");
    if (!(amount > 0) || method.empty())
        refuse(400, "Enter the refund amount and method.");
    // Earlier refunds count against the limit: with 50 paid and 20 refunded, at most 30 can still
    // go back. paidAmount itself is not lowered by a refund.
    const double refundable = number(order["paidAmount"]) - number(order["refundedAmount"]);
    if (amount > refundable + 0.004)
        refuse(422, "The refund is larger than the amount paid.");
    const Json refund = {{"id", context.newId("ref")},
                         {"orderId", order["id"]},
                         {"invoiceId", order["invoiceId"]},
                         {"amount", amount},
                         {"method", method},
                         {"reason", text(context.data, "reason")},
                         {"at", context.now()},
                         {"createdAt", context.now()},
                         {"actorName", context.actorName()},
                         {"sessionId", openCashSession(context)}};
    context.db.append("refunds", refund);
    order["refundedAmount"] = round2(number(order["refundedAmount"]) + amount);
    // Compares all refunds so far, including this one, with the amount paid. In the example above,
    // a refund of 10 gives "Part refunded" and one of 30 gives "Refunded".
    order["payment"] = number(order["refundedAmount"]) + 0.004 >= number(order["paidAmount"])
                           ? "Refunded"
                           : "Part refunded";
    order["events"].push_back(event(context, "Refunded", text(context.data, "reason")));
    context.db.put("orders", order);
    return {{"orderId", order["id"]}, {"id", refund["id"]}};
}

// Order and rider must both exist before anything changes. Assigning again replaces the rider and
// sets the delivery back to "Assigned", whatever stage it had reached.
Json deliveryAssign(CommandContext& context) {
    Json order = context.require("orders", text(context.data, "orderId"), "Order");
    const std::string driverId = text(context.data, "driverId");
    const Json& driver = context.require("drivers", driverId, "Rider");
    order["driverId"] = driverId;
    order["driverName"] = driver.value("name", Json(""));
    order["deliveryStatus"] = "Assigned";
    order["events"].push_back(event(context, "Assigned", ""));
    context.db.put("orders", order);
    return {{"orderId", order["id"]}};
}

Json deliveryStatus(CommandContext& context) {
    Json order = context.require("orders", text(context.data, "orderId"), "Order");
    const std::string status = text(context.data, "status");
    static const std::vector<std::string> statuses = {"Assigned", "Out for Delivery", "Delivered",
                                                      "Failed", "Returned"};
    if (std::find(statuses.begin(), statuses.end(), status) == statuses.end())
        refuse(400, "Unknown delivery status.");
    order["deliveryStatus"] = status;
    order["events"].push_back(event(context, status, text(context.data, "reason")));
    // Only "Delivered" also closes the order itself; "Failed" and "Returned" leave its status as
    // it was.
    if (status == "Delivered")
        order["status"] = "Completed";
    // The order must be stored before payOrder() runs, because payOrder() loads it again by id and
    // stores its own copy. Putting this copy afterwards would overwrite the payment.
    context.db.put("orders", order);
    const double balance = number(order["total"]) - number(order["paidAmount"]);
    // Cash on delivery covers just the open balance: a total of 80 with 30 paid records 50. When
    // nothing is open no payment is made, as payOrder() would refuse an amount of zero.
    if (status == "Delivered" && context.data.value("codCollected", false) == true && balance > 0)
        payOrder(context, idOf(order),
                 Json::array({{{"method", "cash"}, {"amount", balance}, {"reference", "COD"}}}));
    return {{"orderId", order["id"]}};
}

Json kitchenServe(CommandContext& context) {
    return setOrderStatus(context, text(context.data, "orderId"), "Served", "");
}

// Each order goes through setOrderStatus() with its usual checks. A refusal for one id ends the
// command, so later ids are not reached and no list is returned.
Json kitchenBatch(CommandContext& context) {
    const std::string status = text(context.data, "status");
    Json done = Json::array();
    for (const Json& id : context.data.value("orderIds", Json::array())) {
        setOrderStatus(context, label(id), status, "");
        done.push_back(label(id));
    }
    return {{"orderIds", done}};
}

Json tableTransfer(CommandContext& context) {
    const std::string from = text(context.data, "fromTableId");
    const std::string to = text(context.data, "toTableId");
    context.require("tables", from, "Table");
    context.require("tables", to, "Table");
    Json moved = Json::array();
    // Moves the orders on the table that are still open; "Served" counts as open, while completed,
    // cancelled and voided orders keep the table they were closed at. With no match the command
    // still succeeds and returns an empty list.
    for (Json order : context.db.list("orders")) {
        const std::string status = text(order, "status");
        if (label(order.value("table", Json())) != from || status == "Completed" ||
            status == "Cancelled" || status == "Voided")
            continue;
        order["table"] = to;
        moved.push_back(order["id"]);
        context.db.put("orders", std::move(order));
    }
    return {{"moved", moved}};
}

} // namespace

// Pricing, the customer check and the payment checks all come before the first write, so a refused
// order uses up no number and touches neither stock nor wallet. Anything new that can refuse
// belongs above the number step.
Json createOrder(CommandContext& context, const Json& data, const std::string& source) {
    const Json draft = record(data.value("draft", Json()));
    const Json quote = priceDraft(context.db.data(), draft);
    const std::string customerId = label(draft.value("customer", Json()));
    if (!customerId.empty())
        context.require("customers", customerId, "Customer");
    const Json payments = validatedPayments(context, data.value("payments", Json()), customerId);

    // Numbering starts at 1001 when the outlet has no integer counter yet. This local hides the
    // number() helper, which is why later calls spell out brovana::number.
    const std::int64_t number = context.db.scalar("nextOrderNumber").is_number_integer()
                                    ? context.db.scalar("nextOrderNumber").get<std::int64_t>()
                                    : 1001;
    context.db.setScalar("nextOrderNumber", number + 1);
    const std::string suffix = outletSuffix(context.outletId);
    std::string upper = suffix;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    // Only the value false skips the kitchen and creates the order as "Completed"; a missing key
    // counts as true and gives "New".
    const bool toKitchen = data.value("sendKitchen", Json(true)) != false;
    const std::string type = draft.contains("type") && draft["type"].is_string()
                                 ? draft["type"].get<std::string>()
                                 : "Takeaway";
    // Falls back on an empty value as well as a missing one, so a blank customerName still becomes
    // "Walk-in guest".
    const auto orText = [&](const char* key, const char* fallback) {
        const std::string value = label(draft.value(key, Json()));
        return value.empty() ? std::string(fallback) : value;
    };
    const Json items = orderLines(context, draft, quote);
    // For outlet "out-north" and number 1042 the id is "ord-north-1042" and the invoice
    // "INV-NORTH-1042". Amounts come from the quote, not from the client. Payment starts as
    // "Unpaid" with 0 and is set further down, once the payments are recorded.
    Json order = {{"id", "ord-" + suffix + "-" + std::to_string(number)},
                  {"number", number},
                  {"invoiceId", "INV-" + upper + "-" + std::to_string(number)},
                  {"type", type},
                  {"table", orText("table", "")},
                  {"customer", customerId},
                  {"customerName", orText("customerName", "Walk-in guest")},
                  {"phone", orText("phone", "")},
                  {"notes", orText("notes", "")},
                  {"address", orText("address", "")},
                  {"slot", orText("slot", "")},
                  {"items", items},
                  {"subtotal", quote["subtotal"]},
                  {"discountAmount", quote["discountAmount"]},
                  {"taxAmount", quote["taxAmount"]},
                  {"includedTax", quote["includedTax"]},
                  {"serviceAmount", quote["serviceAmount"]},
                  {"deliveryFee", quote["deliveryFee"]},
                  {"rounding", quote["rounding"]},
                  {"total", quote["total"]},
                  {"status", toKitchen ? "New" : "Completed"},
                  {"payment", "Unpaid"},
                  {"paidAmount", 0},
                  {"refundedAmount", 0},
                  {"source", source},
                  {"createdAt", context.now()},
                  {"createdBy", context.actorId()},
                  {"createdByName", context.actorName()},
                  {"events", Json::array({event(context, "Created", "")})},
                  {"taxes", orderTaxes(record(context.db.scalar("settings")), items,
                                       brovana::number(quote["taxAmount"]))},
                  {"offerApplications", Json::array()}};
    if (brovana::number(quote["discountAmount"]) > 0)
        order["offerApplications"].push_back(
            {{"name", "Manual discount"}, {"discount", quote["discountAmount"]}});
    if (type == "Delivery")
        order["deliveryStatus"] = "Pending";
    // Values sent by the client are kept beside the order as they came; they do not affect the
    // total.
    for (const char* key : {"expectedTotal", "deviceId", "offlineEstimate"})
        if (data.contains(key))
            order[key] = data[key];
    // Stock movements and payment records refer to the order's id, so both steps need the finished
    // object. The order is appended last, so the stored copy already holds its usage, paid amount
    // and payment state.
    order["ingredientUsage"] = consumeStock(context, order);
    const double paid = recordPayments(context, order, payments);
    order["paidAmount"] = round2(paid);
    order["payment"] = paymentState(paid, brovana::number(order["total"]));
    context.db.append("orders", order);
    return {{"orderId", order["id"]},
            {"number", number},
            {"invoiceId", order["invoiceId"]},
            {"total", order["total"]}};
}

Json payOrder(CommandContext& context, const std::string& orderId, const Json& payments) {
    Json order = context.require("orders", orderId, "Order");
    const std::string status = text(order, "status");
    if (status == "Cancelled" || status == "Voided")
        refuse(422, "This order is " + status + " and cannot take payments.");
    // Wallet payments are charged to the customer saved on the order, not to one named in the
    // request, so an order without a customer cannot be paid from a wallet.
    const Json accepted =
        validatedPayments(context, payments, label(order.value("customer", Json())));
    if (accepted.empty())
        refuse(400, "Add a payment.");
    const double paid = recordPayments(context, order, accepted);
    // Adds to what was paid before and only then works out the state: with a total of 100 and 40
    // paid, a payment of 60 gives 100 and "Paid".
    order["paidAmount"] = round2(number(order["paidAmount"]) + paid);
    order["payment"] = paymentState(number(order["paidAmount"]), number(order["total"]));
    order["events"].push_back(event(context, "Payment recorded", ""));
    context.db.put("orders", order);
    return {{"orderId", order["id"]}, {"paidAmount", order["paidAmount"]}};
}

Json setOrderStatus(CommandContext& context, const std::string& orderId, const std::string& status,
                    const std::string& reason) {
    static const std::vector<std::string> statuses = {"New",       "Preparing", "Ready", "Served",
                                                      "Completed", "Cancelled", "Voided"};
    Json order = context.require("orders", orderId, "Order");
    // An empty status keeps the current one, yet an event is still added, so a reason can be
    // logged without a change.
    const std::string target = status.empty() ? text(order, "status") : status;
    if (std::find(statuses.begin(), statuses.end(), target) == statuses.end())
        refuse(400, "Unknown order status \"" + target + "\".");
    const std::string current = text(order, "status");
    // "Cancelled" and "Voided" are final, but repeating the same status passes and adds another
    // event. "Completed" is not final here and can be set back to an earlier status.
    if ((current == "Cancelled" || current == "Voided") && target != current)
        refuse(422, "This order is " + current + ".");
    order["status"] = target;
    order["events"].push_back(event(context, target, reason));
    if (target == "Cancelled" && !reason.empty())
        order["cancelReason"] = reason;
    context.db.put("orders", order);
    return {{"orderId", order["id"]}, {"status", target}};
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A new command needs a handler above and an entry here.
const std::map<std::string, CommandHandler>& orderCommands() {
    static const std::map<std::string, CommandHandler> table = {
        {"order.create", orderCreate},       {"order.pay", orderPay},
        {"order.status", orderStatus},       {"order.cancel", orderCancel},
        {"order.refund", orderRefund},       {"delivery.assign", deliveryAssign},
        {"delivery.status", deliveryStatus}, {"kitchen.serve", kitchenServe},
        {"kitchen.batch", kitchenBatch},     {"table.transfer", tableTransfer},
    };
    return table;
}

} // namespace brovana::sandbox
