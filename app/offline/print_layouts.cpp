/*
 * Lays out three printouts from JSON records: a kitchen ticket, a bill and an end-of-day summary.
 * Each builder fills a new PrintDocument from top to bottom, so the order of its calls is the
 * order on paper, and wrapping is left to the time of printing. The ticket and the bill share
 * lineDetails for what hangs under an item; the bill and the summary share the currency fallback
 * and the cash test. Money is summed as doubles and formatted when its row is added, while cents
 * decide whether an optional row appears.
 */
#include "offline/print_layouts.h"

#include "core/money.h"
#include "core/records.h"
#include "pricing/amounts.h"
#include "pricing/kitchen_ticket.h"

#include <QDateTime>
#include <map>

namespace brovana {

namespace {

using escpos::Align;
using pricing::member;

// A name given as text or as a record with a name.
std::string nameOf(const Json& value) {
    return value.is_object() ? label(member(value, "name")) : label(value);
}

// "2026-12-18 13:05" from an ISO time; other text as it is.
std::string timeText(const std::string& iso) {
    // The length check covers both substr calls: characters 0 to 9 are the date and 11 to 15 the
    // hours and minutes, so seconds and any zone suffix are dropped.
    if (iso.size() >= 16 && iso[10] == 'T')
        return iso.substr(0, 10) + " " + iso.substr(11, 5);
    return iso;
}

// Variant, add-ons and combo choices of an order line, one line each.
std::vector<std::string> lineDetails(const Json& item) {
    std::vector<std::string> details;
    if (const std::string variant = nameOf(member(item, "variant")); !variant.empty())
        details.push_back(variant);
    // Anything but an array is passed over, and an entry without a name is dropped so that no mark
    // is printed alone.
    const auto listed = [&](const Json& list, const char* mark) {
        if (!list.is_array())
            return;
        for (const Json& entry : list)
            if (const std::string name = nameOf(entry); !name.empty())
                details.push_back(mark + name);
    };
    listed(member(item, "addons"), "+ ");
    listed(member(item, "choices"), "> ");
    listed(member(item, "selections"), "> ");
    return details;
}

// The line before tax and discounts, as the subtotal counts it.
double lineAmount(const Json& item) {
    // A numeric price wins over the stored total: quantity 3 at price 40 gives 120 whatever the
    // total says. The total is used only when the price is missing or not a number.
    const Json& price = member(item, "price");
    return price.is_number() ? number(member(item, "qty")) * number(price)
                             : number(member(item, "total"));
}

std::string currencyOf(const Json& settings) {
    const std::string currency = label(member(settings, "currency"));
    return currency.empty() ? "INR" : currency;
}

// The whole method must match, in any letter case: "Cash" and "CASH" count, "cash card" does not.
// The cast to unsigned char is needed because tolower is undefined for negative values, which
// non-ASCII bytes can be.
bool isCash(const Json& payment) {
    std::string method = label(member(payment, "method"));
    for (char& c : method)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return method == "cash";
}

// Whether the row's time falls on date in the local time zone.
bool onDate(const Json& row, const char* key, const std::string& date) {
    // The date must be in the form 2026-12-18, as it is compared as text. Converting to local time
    // first can move a row to another day: 20:00 UTC on the 18th is 01:30 on the 19th at
    // UTC+05:30. A missing or unreadable time is invalid and matches no date.
    const QDateTime at =
        QDateTime::fromString(QString::fromStdString(label(member(row, key))), Qt::ISODateWithMs);
    return at.isValid() && at.toLocalTime().date().toString(Qt::ISODate).toStdString() == date;
}

} // namespace

// Carries no amounts. Items are large and bold; their details and notes are large only and
// indented by two spaces, which sets them off from the next item.
PrintDocument kitchenTicketDocument(const Json& order, const std::string& outletName) {
    PrintDocument ticket;
    ticket.text(outletName.empty() ? "KITCHEN ORDER" : outletName, true, false, Align::Center);
    ticket.text("KOT " + label(member(order, "id")), true, true);
    ticket.text(label(member(order, "type")), true, true);
    if (const std::string table = label(member(order, "table")); !table.empty())
        ticket.text("Table " + table, true, true);
    ticket.text(timeText(label(member(order, "createdAt"))));
    ticket.rule();
    for (const Json& item : records(member(order, "items"))) {
        ticket.text(quantityText(number(member(item, "qty"))) + " x " + label(member(item, "name")),
                    true, true);
        for (const std::string& detail : lineDetails(item))
            ticket.text("  " + detail, false, true);
        if (const std::string notes = label(member(item, "notes")); !notes.empty())
            ticket.text("  Note: " + notes, false, true);
    }
    ticket.rule();
    if (const std::string notes = label(member(order, "notes")); !notes.empty())
        ticket.text("Note: " + notes, true, true);
    if (member(order, "offline") == true)
        ticket.text("(taken offline)");
    return ticket;
}

// The payments passed in are both listed and added up for the balance, so they should be those of
// this order. The opensDrawer argument only permits opening: the document asks for it when at
// least one listed payment is also cash.
PrintDocument billDocument(const Json& order, const Json& settings, const Json& payments,
                           bool opensDrawer) {
    const std::string currency = currencyOf(settings);
    const auto money = [&](double amount) { return formatMoney(currency, amount); };
    PrintDocument bill;
    bill.text(label(member(settings, "name")), true, true, Align::Center);
    for (const char* key : {"address", "phone"})
        if (const std::string line = label(member(settings, key)); !line.empty())
            bill.text(line, false, false, Align::Center);
    // Only one tax identifier is printed, and gstin takes precedence over taxId.
    if (const std::string gstin = label(member(settings, "gstin")); !gstin.empty())
        bill.text("GSTIN " + gstin, false, false, Align::Center);
    else if (const std::string taxId = label(member(settings, "taxId")); !taxId.empty())
        bill.text("Tax ID " + taxId, false, false, Align::Center);
    bill.rule();
    const std::string invoice = label(member(order, "invoiceId"));
    // An order without an invoice number yet is billed under its own id.
    bill.text("Bill " + (invoice.empty() ? label(member(order, "id")) : invoice), true);
    bill.text(
        "Order " + label(member(order, "id")) + "  " + label(member(order, "type")) +
        (label(member(order, "table")).empty() ? "" : "  Table " + label(member(order, "table"))));
    bill.text(timeText(label(member(order, "createdAt"))));
    if (const std::string customer = label(member(order, "customerName")); !customer.empty())
        bill.text("Guest " + customer);
    bill.rule();
    for (const Json& item : records(member(order, "items"))) {
        bill.pair(quantityText(number(member(item, "qty"))) + " x " + label(member(item, "name")),
                  money(lineAmount(item)));
        for (const std::string& detail : lineDetails(item))
            bill.text("  " + detail);
    }
    bill.rule();
    bill.pair("Subtotal", money(number(member(order, "subtotal"))));
    const std::pair<const char*, const char*> adjustments[] = {{"discountAmount", "Discount"},
                                                               {"taxAmount", "Tax"},
                                                               {"serviceAmount", "Service charge"},
                                                               {"deliveryFee", "Delivery"},
                                                               {"rounding", "Rounding"}};
    for (const auto& [key, name] : adjustments) {
        const double amount = number(member(order, key));
        // Adjustments that come to zero cents get no row. A discount is held as a positive amount
        // and printed negative, so 50 appears as -50. The string_view makes this a comparison of
        // text; comparing the bare pointer with the literal would compare addresses.
        if (toCents(amount) != 0)
            bill.pair(name, money(std::string_view(key) == "discountAmount" ? -amount : amount));
    }
    const double total = number(member(order, "total"));
    bill.pair("TOTAL", money(total), true);
    double paid = 0;
    for (const Json& payment : records(payments)) {
        const double amount = number(member(payment, "amount"));
        paid += amount;
        bill.pair("Paid " + label(member(payment, "method")), money(amount));
        // Once one cash payment has set this, later payments by other methods leave it set.
        bill.opensDrawer = bill.opensDrawer || (opensDrawer && isCash(payment));
    }
    if (const double refunded = number(member(order, "refundedAmount")); toCents(refunded) > 0)
        bill.pair("Refunded", money(refunded));
    // The test in cents hides the tiny remainders of adding doubles, such as 0.7 + 0.1 against
    // 0.8. A total of 500 with 300 paid shows 200 due; an exact or excess payment shows no row.
    // Refunds do not enter the balance.
    if (toCents(total - paid) > 0)
        bill.pair("Balance due", money(total - paid), true);
    bill.rule();
    const std::string footer = label(member(settings, "billFooter"));
    bill.text(footer.empty() ? "Thank you!" : footer, false, false, Align::Center);
    return bill;
}

// Orders are picked by createdAt and payments by their own time, independently of each other. An
// order taken on the 18th and paid on the 19th therefore adds to Sales on the first day and to
// Payments on the second, so the two need not agree.
PrintDocument daySummaryDocument(const Json& db, const std::string& date) {
    const Json& settings = member(db, "settings");
    const std::string currency = currencyOf(settings);
    const auto money = [&](double amount) { return formatMoney(currency, amount); };
    double sales = 0;
    double tax = 0;
    double refunds = 0;
    int orders = 0;
    for (const Json& order : records(member(db, "orders"))) {
        // A cancelled order is left out of all four figures, the count included.
        if (!onDate(order, "createdAt", date) || label(member(order, "status")) == "Cancelled")
            continue;
        ++orders;
        sales += number(member(order, "total"));
        tax += number(member(order, "taxAmount"));
        refunds += number(member(order, "refundedAmount"));
    }
    // The map prints methods in sorted order and keys them by exact spelling, so "Cash" and "cash"
    // get separate rows.
    std::map<std::string, double> byMethod;
    for (const Json& payment : records(member(db, "payments")))
        if (onDate(payment, "at", date))
            byMethod[label(member(payment, "method"))] += number(member(payment, "amount"));

    PrintDocument summary;
    summary.text(label(member(settings, "name")), true, false, Align::Center);
    summary.text("END OF DAY", true, true, Align::Center);
    summary.text(date, false, false, Align::Center);
    summary.rule();
    summary.pair("Orders", std::to_string(orders));
    summary.pair("Sales", money(sales), true);
    summary.pair("Tax", money(tax));
    summary.rule();
    summary.text("Payments", true);
    double cash = 0;
    for (const auto& [method, amount] : byMethod) {
        summary.pair(method.empty() ? "Other" : method, money(amount));
        // Wrapping the name as a payment record reuses the test the bill applies, so differently
        // spelled cash rows all add to the expected cash. The row shown as "Other" has an empty
        // method and does not.
        if (isCash(Json{{"method", method}}))
            cash += amount;
    }
    summary.rule();
    summary.pair("Refunds", money(refunds));
    summary.pair("Cash expected", money(cash), true);
    return summary;
}

} // namespace brovana
