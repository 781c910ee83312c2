/*
 * Generates past orders for one outlet and hands each record to a sink callback under a collection
 * name. The constructor keeps the dishes that can be sold; each add call then makes one order from
 * random picks and rules on the order number, and sends its payments, refund and stock movements
 * before the order itself. With daily movements on, add only sums ingredient use in m_dailyUse,
 * and flushDailyMovements must follow the last add or that use is never sent. All picks share one
 * generator, so adding or moving a pick changes what is drawn after it.
 */
#include "core/time.h"
#include "sandbox/order_history.h"

#include <cmath>

namespace brovana::sandbox {

namespace {

// Keeps amounts that come from a division or subtraction at two decimals: a quarter of 90.5 is
// 22.625 and becomes 22.63.
double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

// Money is summed in whole hundredths to avoid floating-point drift. Rounding is needed because
// 19.99 * 100 lies just below 1999, and a plain cast would give 1998.
std::int64_t cents(double value) {
    return static_cast<std::int64_t>(std::llround(value * 100.0));
}

// Repeated entries act as weights: of six picks, three are Dine-in, two Takeaway and one Delivery.
const char* kTypes[] = {"Dine-in", "Dine-in", "Takeaway", "Delivery", "Dine-in", "Takeaway"};
// Read with the same index as kKinds, so both must stay parallel. Entry 0 must stay cash, because
// the second part of a split payment uses it.
const char* kMethods[] = {"cash", "card", "upi", "cash", "card", "upi", "wallet"};
const char* kKinds[] = {"Cash", "Card", "UPI", "Cash", "Card", "UPI", "Wallet"};
const char* kCashiers[][2] = {{"usr-cashier", "Chitra Cashier"}, {"usr-owner", "Olivia Owner"}};

} // namespace

// Filters the menu once so that add can pick any entry. A dish without an "available" key counts
// as available. Dishes with variable pricing are dropped, since add charges the listed price.
OrderHistory::OrderHistory(const Json& menu, std::string outletId, std::uint32_t seed,
                           bool dailyMovements)
    : m_outletId(std::move(outletId))
    , m_random(seed)
    , m_dailyMovements(dailyMovements) {
    // Of the 44 dishes seeded for the main outlet, two are unavailable and two have variable
    // pricing, which leaves 40; the harbour outlet keeps 39.
    for (const Json& dish : menu)
        if (dish.value("available", true) && !dish.contains("variablePricing"))
            m_menu.push_back(dish);
}

// Returns 0 to size - 1. The size must be above zero, so m_menu must hold at least one dish when
// add is called.
int OrderHistory::pick(int size) {
    return static_cast<int>(m_random() % static_cast<std::uint32_t>(size));
}

// Makes one order with everything that depends on it. Beside the picks, the number decides the
// special cases: every 7th order is discounted, every 5th names a customer and every 9th is
// online. Ids are built from outlet and number, so using a number twice for one outlet gives
// duplicate ids.
void OrderHistory::add(std::int64_t number, std::int64_t createdAtMs, const std::string& status,
                       const std::string& sessionId, const Sink& sink) {
    // Drops "out-", so "out-main" with number 7 gives "ord-main-7" and "INV-MAIN-7".
    const std::string suffix = m_outletId.substr(4);
    std::string upper = suffix;
    // The cast to unsigned char is required, because std::toupper is undefined for negative char
    // values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string id = "ord-" + suffix + "-" + std::to_string(number);
    const std::string invoiceId = "INV-" + upper + "-" + std::to_string(number);
    const std::string at = isoUtcMillis(fromEpochMillis(createdAtMs));
    const std::string type = kTypes[pick(6)];

    // Lines: 1 to 4 dishes, 10 % discount on every seventh order.
    const int lineCount = 1 + pick(4);
    const double discountRate = number % 7 == 0 ? 0.10 : 0.0;
    Json items = Json::array();
    Json usage = Json::array();
    std::int64_t subtotal = 0, discount = 0, tax = 0, net = 0;
    for (int i = 0; i < lineCount; ++i) {
        const Json& dish = m_menu[static_cast<std::size_t>(pick(static_cast<int>(m_menu.size())))];
        const int qty = 1 + pick(3);
        const double price = dish["price"].get<double>();
        // Order 7 with two gulab jamun at 90 gives gross 18000, discount 1800, net 16200 and tax
        // 810, all in hundredths. Rounding on each line makes the order sums match the lines
        // exactly.
        const std::int64_t gross = cents(price) * qty;
        const std::int64_t lineDiscount = std::llround(gross * discountRate);
        const std::int64_t lineNet = gross - lineDiscount;
        const std::int64_t lineTax = std::llround(lineNet * 0.05);
        subtotal += gross;
        discount += lineDiscount;
        net += lineNet;
        tax += lineTax;
        Json item = {{"id", std::to_string(i)},
                     {"productId", dish["id"]},
                     {"name", dish["name"]},
                     {"qty", qty},
                     {"price", price},
                     {"category", dish["category"]},
                     {"foodType", dish["foodType"]},
                     {"discountAmount", lineDiscount / 100.0},
                     {"net", lineNet / 100.0},
                     {"taxAmount", lineTax / 100.0},
                     {"includedTax", 0},
                     {"total", (lineNet + lineTax) / 100.0},
                     {"addons", Json::array()}};
        // The && skips the pick for a dish without variants, so the number of draws depends on the
        // dish. The recorded variant is the full one because price is the full price.
        if (dish.contains("variants") && pick(2) == 0)
            item["variant"] = {{"id", "full"}, {"name", "Full"}};
        if (dish.contains("addonGroups") && pick(2) == 0)
            item["addons"].push_back(
                {{"id", "extra-butter"}, {"name", "Extra butter"}, {"price", 25}});
        for (const Json& part : dish["recipe"])
            usage.push_back({{"ingredientId", part["ingredientId"]},
                             {"quantity", part["quantity"].get<double>() * qty}});
        items.push_back(std::move(item));
    }
    const std::int64_t service = std::llround(net * 0.05);
    const std::int64_t beforeRounding = net + tax + service;
    // Rounds to the nearest 1000 hundredths, or ten rupees, with halves going up. If the gulab
    // jamun were the only line, 16200 + 810 + 810 = 17820 gives a rounding of 180 and a total of
    // 180.00; 17400 would give -400.
    const std::int64_t rounding = 1000 * ((beforeRounding + 500) / 1000) - beforeRounding;
    const double total = (beforeRounding + rounding) / 100.0;

    // Payment: completed orders are paid (a few only in part), open ones mostly unpaid.
    double paid = 0;
    const bool closed = status == "Completed" || status == "Served";
    // A closed order 23 with a total of 180 has 90 paid and is labelled "Part paid".
    if (closed)
        paid = number % 23 == 0 ? round2(total / 2) : total;
    else if (status != "Cancelled" && status != "Voided" && number % 3 == 0)
        paid = total;
    // A closed order 41 with 180 paid gets a quarter back, 45. The payment label tests this first,
    // so "Part refunded" wins over "Paid".
    const bool refunded = closed && number % 41 == 0;
    const double refundedAmount = refunded ? round2(paid / 4) : 0.0;

    const int cashier = pick(2);
    // The picks inside this braced list run in written order, table before customer, and only when
    // their condition holds. The 0.004 absorbs floating-point error, being less than half a
    // hundredth. SGST takes what is left after halving the tax, so 811 splits into 405 and 406 and
    // nothing is lost.
    Json order = {{"id", id},
                  {"number", number},
                  {"invoiceId", invoiceId},
                  {"type", type},
                  {"table", type == "Dine-in" ? "T" + std::to_string(1 + pick(12)) : ""},
                  {"customer", number % 5 == 0 ? "cus-" + std::to_string(1 + pick(12)) : ""},
                  {"customerName", number % 5 == 0 ? "Loyal guest" : "Walk-in guest"},
                  {"phone", ""},
                  {"notes", number % 11 == 0 ? "Less spicy" : ""},
                  {"items", items},
                  {"subtotal", subtotal / 100.0},
                  {"discountAmount", discount / 100.0},
                  {"taxAmount", tax / 100.0},
                  {"includedTax", 0},
                  {"serviceAmount", service / 100.0},
                  {"deliveryFee", 0},
                  {"rounding", rounding / 100.0},
                  {"total", total},
                  {"status", status},
                  {"payment", refunded                ? "Part refunded"
                              : paid <= 0             ? "Unpaid"
                              : paid + 0.004 >= total ? "Paid"
                                                      : "Part paid"},
                  {"paidAmount", paid},
                  {"refundedAmount", refundedAmount},
                  {"source", number % 9 == 0 ? "Online" : "POS"},
                  {"createdAt", at},
                  {"createdBy", kCashiers[cashier][0]},
                  {"createdByName", kCashiers[cashier][1]},
                  {"events", Json::array({{{"at", at}, {"status", "Created"}}})},
                  {"taxes", Json::array({{{"name", "CGST"},
                                          {"rate", 2.5},
                                          {"type", "Intrastate"},
                                          {"taxable", net / 100.0},
                                          {"amount", (tax / 2) / 100.0}},
                                         {{"name", "SGST"},
                                          {"rate", 2.5},
                                          {"type", "Intrastate"},
                                          {"taxable", net / 100.0},
                                          {"amount", (tax - tax / 2) / 100.0}}})},
                  {"offerApplications", Json::array()},
                  {"ingredientUsage", usage}};
    if (discount > 0)
        order["offerApplications"].push_back(
            {{"name", "Happy hours 10%"}, {"discount", discount / 100.0}});
    if (type == "Delivery")
        order["deliveryStatus"] = closed ? "Delivered" : status == "Ready" ? "Assigned" : "Pending";
    if (status == "Cancelled")
        order["cancelReason"] = "Guest left";

    // Split payments on every thirteenth paid order.
    if (paid > 0) {
        const int method = pick(6);
        // A split pays 100 in cash and the rest by the picked method: 180 becomes 80 and 100. The
        // paid > 100 test keeps the first part above zero. Without a split the second part is 0
        // and the loop skips it.
        const bool split = number % 13 == 0 && paid > 100;
        const double first = split ? round2(paid - 100) : paid;
        const std::pair<double, int> parts[] = {{first, method}, {split ? 100.0 : 0.0, 0}};
        int index = 0;
        for (const auto& [amount, kind] : parts) {
            if (amount <= 0)
                continue;
            sink("payments", {{"id", id + "-P" + std::to_string(index++)},
                              {"orderId", id},
                              {"invoiceId", invoiceId},
                              {"amount", amount},
                              {"method", kMethods[kind]},
                              {"kind", kKinds[kind]},
                              {"methodName", kKinds[kind]},
                              {"reference", ""},
                              {"at", at},
                              {"createdAt", at},
                              {"actorId", kCashiers[cashier][0]},
                              {"actorName", kCashiers[cashier][1]},
                              {"sessionId", sessionId}});
        }
    }
    if (refunded)
        sink("refunds", {{"id", id + "-R0"},
                         {"orderId", id},
                         {"invoiceId", invoiceId},
                         {"amount", refundedAmount},
                         {"method", "Cash"},
                         {"reason", "Dish returned"},
                         {"at", at},
                         {"createdAt", at},
                         {"sessionId", sessionId}});
    // Cancelled and voided orders consume no stock. The first ten characters of the timestamp are
    // its date, so use is grouped by UTC day.
    if (status != "Cancelled" && status != "Voided" && m_dailyMovements) {
        auto& use = m_dailyUse[at.substr(0, 10)];
        for (const Json& part : usage)
            use[part["ingredientId"].get<std::string>()] += part["quantity"].get<double>();
    } else if (status != "Cancelled" && status != "Voided") {
        int index = 0;
        // Usage is not merged: two lines with the same ingredient give two movements, told apart
        // by their M index.
        for (const Json& part : usage)
            sink("stockMovements", {{"id", id + "-M" + std::to_string(index++)},
                                    {"at", at},
                                    {"ingredientId", part["ingredientId"]},
                                    {"type", "consume"},
                                    {"delta", -part["quantity"].get<double>()},
                                    {"source", "order"},
                                    {"orderId", id}});
    }
    sink("orders", std::move(order));
}

// Sends one movement per day and ingredient. The batch text keeps ids apart when the same day is
// flushed more than once, so such flushes need different values. Rounding to three decimals turns
// a sum like 0.30000000000000004 into 0.3.
void OrderHistory::flushDailyMovements(const std::string& batch, const Sink& sink) {
    const std::string suffix = m_outletId.substr(4);
    for (const auto& [day, use] : m_dailyUse)
        for (const auto& [ingredientId, quantity] : use)
            sink("stockMovements",
                 {{"id", "use-" + suffix + "-" + batch + "-" + day + "-" + ingredientId},
                  {"at", day + "T23:00:00.000Z"},
                  {"ingredientId", ingredientId},
                  {"type", "consume"},
                  {"delta", -std::round(quantity * 1000) / 1000},
                  {"source", "orders of the day"}});
    // Without this, the next flush would send the same use again.
    m_dailyUse.clear();
}

} // namespace brovana::sandbox
