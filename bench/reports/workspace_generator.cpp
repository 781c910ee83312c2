/*
 * Builds a synthetic restaurant workspace as one JSON document, with its random values drawn from
 * a single seeded engine. One object holds the requested sizes and that engine; it fills the
 * fixed-size lists first, then the orders with their payments and refunds, then the stock, wallet
 * and cash records. Records refer to each other by ids made of a prefix and an index, so a section
 * can name a record of another section without looking it up. A draw advances the shared engine,
 * which makes the order of calls, and of drawn fields within a record, part of the result.
 */
#include "workspace_generator.h"

#include "core/time.h"

#include <array>
#include <random>
#include <string>

namespace brovana::bench {

namespace {

constexpr std::int64_t startMillis = 1'735'689'600'000; // 2025-01-01T00:00:00Z
// The LL suffix makes the product 64-bit: 7,776,000,000 does not fit in a 32-bit int.
constexpr std::int64_t spanMillis = 90LL * 24 * 3600 * 1000;
// These counts serve both as list lengths and as exclusive bounds for pick(), so a drawn reference
// such as i0 to i199 names an existing record.
constexpr int menuSize = 150;
constexpr int inventorySize = 200;
constexpr int tableCount = 30;
constexpr int customerCount = 500;
constexpr int sessionCount = 180;

const std::array<const char*, 6> categories{"Mains",    "Starters", "Drinks",
                                            "Desserts", "Breads",   "Rice"};
const std::array<const char*, 4> orderTypes{"Dine In", "Takeaway", "Delivery", ""};
// Completed is repeated to weight the draw. An order first draws from 0 to 49: below 48 it takes
// index 0, otherwise one of these five, so Cancelled and Voided each get about 2/50 × 1/5 = 0.8%
// of the orders. That second draw uses a literal 5, which must match the length here.
const std::array<const char*, 5> statuses{"Completed", "Completed", "Completed", "Cancelled",
                                          "Voided"};
const std::array<const char*, 3> paymentKinds{"Cash", "Card", "UPI"};
// Index 0 must stay the cash entry: a cash payment takes it directly, while the other kinds draw
// from 1 to 3.
const std::array<const char*, 4> methodNames{"Cash", "Visa", "Mastercard", "GPay"};

class Generator {
public:
    explicit Generator(const WorkspaceSize& size)
        : m_size(size) {}

    // Moving a call that draws changes the values of the sections after it. Another order count
    // likewise changes the stock movements and what follows, while menu and inventory, drawn
    // earlier, keep their values. A second call on the same object would continue the engine and
    // give different data.
    Json workspace() {
        Json db = Json::object();
        db["settings"] = {{"city", "Pune"}, {"currency", "INR"}};
        db["menu"] = menu();
        db["taxes"] = {{{"id", "gst5"}, {"name", "GST 5%"}},
                       {{"id", "gst18"}, {"name", "GST 18%"}}};
        db["tables"] = named("t", "Table ", tableCount);
        db["customers"] = named("c", "Customer ", customerCount);
        // inventory() spreads its vendorId with i % 20, so the two numbers must agree for v0 to
        // v19 to exist.
        db["vendors"] = named("v", "Vendor ", 20);
        db["inventory"] = inventory();
        ordersAndPayments(db);
        db["stockMovements"] = stockMovements();
        db["stocktakes"] = stocktakes();
        db["batches"] = batches();
        db["walletLedger"] = walletLedger();
        db["cashSessions"] = cashSessions();
        db["cashMovements"] = cashMovements();
        return db;
    }

private:
    // The distribution includes both ends, hence count - 1; count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    // Rounds to two decimals: 123.456 becomes 12346 / 100 = 123.46.
    double money(double low, double high) {
        return std::round(std::uniform_real_distribution<double>(low, high)(m_random) * 100) / 100;
    }
    // Both ends are included, so the latest possible time is 2025-04-01T00:00:00Z. Times are drawn
    // independently, so the lists are not sorted by time and a higher order number may carry an
    // earlier date.
    std::string at() {
        const auto millis = std::uniform_int_distribution<std::int64_t>(0, spanMillis)(m_random);
        return isoUtcMillis(fromEpochMillis(startMillis + millis));
    }

    // Ids count from 0 and names from 1, so t0 is "Table 1". Nothing is drawn here, so a call can
    // be moved without changing other sections.
    static Json named(const char* idPrefix, const char* namePrefix, int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", idPrefix + std::to_string(i)},
                            {"name", namePrefix + std::to_string(i + 1)}});
        return list;
    }

    // The index decides the shape of a dish: dish 0 is unavailable, has two variants and gst18,
    // while dish 1 is available, has no variants and gst5. line() repeats the name, category and i
    // % 5 rules, so they must change together.
    Json menu() {
        Json list = Json::array();
        for (int i = 0; i < menuSize; ++i)
            list.push_back({{"id", "m" + std::to_string(i)},
                            {"name", "Dish " + std::to_string(i)},
                            {"category", categories[i % categories.size()]},
                            {"price", money(40, 600)},
                            {"available", i % 7 != 0},
                            {"variants", i % 5 == 0 ? Json({{{"name", "Half"}}, {{"name", "Full"}}})
                                                    : Json::array()},
                            {"taxIds", {i % 3 == 0 ? "gst18" : "gst5"}}});
        return list;
    }

    Json inventory() {
        Json list = Json::array();
        for (int i = 0; i < inventorySize; ++i)
            list.push_back({{"id", "i" + std::to_string(i)},
                            {"name", "Ingredient " + std::to_string(i)},
                            {"category", categories[i % categories.size()]},
                            {"quantity", money(0, 80)},
                            {"unit", "kg"},
                            {"cost", money(5, 400)},
                            {"minimum", 10},
                            {"vendorId", "v" + std::to_string(i % 20)}});
        return list;
    }

    // Refers to a menu dish by number alone and draws its own price between 40 and 600, so that
    // price is not the one in the menu. Discounts and tax are worked out on the whole order, which
    // is why net and total are equal here.
    Json line() {
        const int dish = pick(menuSize);
        const double price = money(40, 600);
        const int qty = 1 + pick(3);
        Json item = {{"menuItemId", "m" + std::to_string(dish)},
                     {"name", "Dish " + std::to_string(dish)},
                     {"qty", qty},
                     {"price", price},
                     {"discountAmount", 0},
                     {"net", price * qty},
                     {"total", price * qty},
                     {"includedTax", 0},
                     {"category", categories[dish % categories.size()]},
                     {"foodType", dish % 2 ? "Veg" : "Non-Veg"}};
        // These optional parts follow from the dish number and leave net and total as they are.
        // Dish 20 gets the Full variant and an add-on, dish 45 the Half variant and a comboId, and
        // dish 0 all three.
        if (dish % 5 == 0)
            item["variant"] = {{"name", dish % 2 ? "Half" : "Full"}};
        if (dish % 4 == 0)
            item["addons"] = {{{"name", "Extra cheese"}, {"price", 30}}};
        if (dish % 9 == 0)
            item["comboId"] = "combo" + std::to_string(dish % 3);
        return item;
    }

    // Fixed intervals of the order number select the special cases, so their share hardly depends
    // on the size. Order 0 meets them all: discount, half payment, interstate tax, refund and two
    // payments.
    void ordersAndPayments(Json& db) {
        Json orders = Json::array();
        Json payments = Json::array();
        Json refunds = Json::array();
        for (std::size_t i = 0; i < m_size.orders; ++i) {
            const std::string id = "ord" + std::to_string(i);
            const std::string createdAt = at();
            Json items = Json::array();
            double subtotal = 0;
            // pick(4) runs once, in the initialiser, and gives 1 to 4 lines; testing against a
            // fresh pick in the condition would draw again on each pass.
            for (int n = 1 + pick(4); n > 0; --n) {
                items.push_back(line());
                subtotal += items.back()["total"].get<double>();
            }
            // Multiplying by 5 and dividing by 100 takes 5%, and the rounding in between keeps two
            // decimals. Order 60 with a subtotal of 1000 gets a discount of 50, taxable 950, tax
            // 47.5 and total 997.5; as 60 is a multiple of 20, half of that is paid, 498.75.
            const double discount = i % 10 == 0 ? std::round(subtotal * 5) / 100 : 0;
            const double taxable = subtotal - discount;
            const double tax = std::round(taxable * 5) / 100;
            // An interstate order carries its whole tax in one IGST entry at 5%; the others split
            // it into CGST and SGST at 2.5% with tax / 2 each, so the entries add up to taxAmount
            // either way.
            const bool interstate = i % 25 == 0;
            const double total = taxable + tax;
            const double paid = i % 20 == 0 ? std::round(total * 50) / 100 : total;
            // A braced list is evaluated left to right, so customer, status, table and ingredient
            // are drawn in field order. Customer and table are drawn for some values of i only, so
            // changing those conditions also shifts the later draws.
            Json order = {
                {"id", id},
                {"invoiceId", "INV-" + std::to_string(100000 + i)},
                {"createdAt", createdAt},
                {"customerName",
                 i % 3 ? "Walk-in" : "Customer " + std::to_string(pick(customerCount))},
                {"type", orderTypes[i % orderTypes.size()]},
                {"status",
                 statuses[pick(static_cast<int>(statuses.size()) * 10) < 48 ? 0 : pick(5)]},
                {"payment", paymentKinds[i % paymentKinds.size()]},
                {"table", i % 4 ? Json("t" + std::to_string(pick(tableCount))) : Json()},
                {"subtotal", subtotal},
                {"discountAmount", discount},
                {"taxAmount", tax},
                {"includedTax", 0},
                {"total", total},
                {"paidAmount", paid},
                {"items", std::move(items)},
                {"taxes", interstate ? Json({{{"name", "IGST"},
                                              {"rate", 5},
                                              {"type", "Interstate"},
                                              {"taxable", taxable},
                                              {"amount", tax}}})
                                     : Json({{{"name", "CGST"},
                                              {"rate", 2.5},
                                              {"type", "Intrastate"},
                                              {"taxable", taxable},
                                              {"amount", tax / 2}},
                                             {{"name", "SGST"},
                                              {"rate", 2.5},
                                              {"type", "Intrastate"},
                                              {"taxable", taxable},
                                              {"amount", tax / 2}}})},
                {"ingredientUsage",
                 {{{"ingredientId", "i" + std::to_string(pick(inventorySize))},
                   {"quantity", 0.25}}}}};
            // A line costs at least 40, so every tenth order has a discount of at least 2 and gets
            // this entry.
            if (discount > 0)
                order["offerApplications"] = {{{"name", "Weekday 5%"}, {"discount", discount}}};
            // The refunded amount stands both in the order and in its refund record, so the two
            // must change together.
            if (i % 50 == 0) {
                order["refundedAmount"] = 10;
                refunds.push_back({{"orderId", id},
                                   {"amount", 10},
                                   {"method", "Cash"},
                                   {"sessionId", "s" + std::to_string(pick(sessionCount))},
                                   {"at", createdAt}});
            }
            // The parts add up to the order's paidAmount: the 498.75 of order 60 becomes two
            // payments of 249.375, not rounded to two decimals.
            const int parts = i % 15 == 0 ? 2 : 1;
            for (int p = 0; p < parts; ++p) {
                const int kind = pick(static_cast<int>(paymentKinds.size()));
                payments.push_back({{"id", "pay" + std::to_string(i) + "-" + std::to_string(p)},
                                    {"orderId", id},
                                    {"invoiceId", order["invoiceId"]},
                                    {"at", createdAt},
                                    {"amount", paid / parts},
                                    {"kind", paymentKinds[kind]},
                                    {"methodName", methodNames[kind == 0 ? 0 : 1 + pick(3)]},
                                    {"actorName", "Cashier " + std::to_string(i % 6)},
                                    {"sessionId", "s" + std::to_string(pick(sessionCount))}});
            }
            // Moved only now, because the payments above still read the invoiceId from order.
            orders.push_back(std::move(order));
        }
        // Moving the arrays avoids a deep copy of what is 100,000 orders by default.
        db["orders"] = std::move(orders);
        db["payments"] = std::move(payments);
        db["refunds"] = std::move(refunds);
    }

    Json stockMovements() {
        Json list = Json::array();
        for (std::size_t i = 0; i < m_size.stockMovements; ++i) {
            const bool receive = i % 4 == 0;
            list.push_back({{"at", at()},
                            {"ingredientId", "i" + std::to_string(pick(inventorySize))},
                            {"type", receive ? "receive" : "consume"},
                            {"quantity", money(0.1, 20)},
                            {"unit", "kg"},
                            {"cost", money(5, 400)},
                            {"source", receive ? "PO-" + std::to_string(i) : "Sale"}});
        }
        return list;
    }

    // 50 counts of 20 lines give 1,000 lines. Items are drawn independently, so one may occur
    // twice in a count. The variance is counted minus expected, 9 - 10.
    Json stocktakes() {
        Json list = Json::array();
        for (int i = 0; i < 50; ++i) {
            Json lines = Json::array();
            for (int n = 0; n < 20; ++n)
                lines.push_back({{"itemId", "i" + std::to_string(pick(inventorySize))},
                                 {"name", "Ingredient"},
                                 {"expected", 10},
                                 {"counted", 9},
                                 {"variance", -1}});
            list.push_back({{"at", at()}, {"reason", "Weekly count"}, {"lines", std::move(lines)}});
        }
        return list;
    }

    // The first 10 characters of an ISO timestamp are its date, so expiry has no time of day.
    Json batches() {
        Json list = Json::array();
        for (int i = 0; i < 300; ++i)
            list.push_back({{"id", "b" + std::to_string(i)},
                            {"itemId", "i" + std::to_string(pick(inventorySize))},
                            {"quantity", money(1, 20)},
                            {"expiry", at().substr(0, 10)}});
        return list;
    }

    // Entry i names order i, so all 2,000 references resolve only when at least 2,000 orders were
    // requested.
    Json walletLedger() {
        Json list = Json::array();
        for (int i = 0; i < 2000; ++i)
            list.push_back({{"at", at()},
                            {"customerId", "c" + std::to_string(pick(customerCount))},
                            {"type", i % 3 ? "debit" : "credit"},
                            {"amount", money(-200, 200)},
                            {"orderId", "ord" + std::to_string(i)}});
        return list;
    }

    Json cashSessions() {
        Json list = Json::array();
        for (int i = 0; i < sessionCount; ++i) {
            // The last two sessions, s178 and s179, stay open and lack the closing fields.
            const bool closed = i < sessionCount - 2;
            Json session = {{"id", "s" + std::to_string(i)},
                            {"openedAt", at()},
                            {"status", closed ? "Closed" : "Open"},
                            {"opening", 2000}};
            if (closed)
                session.update({{"closedAt", at()},
                                {"expected", 5000},
                                {"counted", 4990},
                                {"difference", -10}});
            list.push_back(std::move(session));
        }
        return list;
    }

    Json cashMovements() {
        Json list = Json::array();
        for (int i = 0; i < 500; ++i)
            list.push_back({{"sessionId", "s" + std::to_string(pick(sessionCount))},
                            {"amount", money(-500, 500)}});
        return list;
    }

    WorkspaceSize m_size;
    // The fixed seed, with a new Generator for each generateWorkspace call, gives equal documents
    // for equal sizes. The standard fixes the sequence of mt19937 but not how the distributions
    // map it, so exact values may differ between standard libraries.
    std::mt19937 m_random{20250101};
};

} // namespace

Json generateWorkspace(const WorkspaceSize& size) {
    return Generator(size).workspace();
}

} // namespace brovana::bench
