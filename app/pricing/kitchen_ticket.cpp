/*
 * Builds the plain text of a kitchen ticket from an order record, top to bottom: heading, order
 * details, items with their notes, then the order's note and an offline mark. Optional parts are
 * skipped when their text is empty.
 */
#include "pricing/kitchen_ticket.h"

#include "core/records.h"
#include "pricing/amounts.h"

#include <charconv>
#include <cmath>

namespace brovana {

std::string quantityText(double qty) {
    // The limit keeps the cast within long long and the whole number exact. NaN and infinity go on
    // to to_chars.
    if (std::isfinite(qty) && qty == std::trunc(qty) && std::fabs(qty) < 1e15)
        return std::to_string(static_cast<long long>(qty));
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, qty);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string kitchenTicket(const Json& order, const std::string& outletName) {
    using pricing::member;
    std::string ticket = (outletName.empty() ? "KITCHEN ORDER" : outletName) + "\n";
    ticket += "KOT " + label(member(order, "id")) + "  " + label(member(order, "type")) + "\n";

    const std::string table = label(member(order, "table"));
    if (!table.empty())
        ticket += "Table " + table + "  ";
    ticket += label(member(order, "createdAt")) + "\n";
    ticket += std::string(32, '-') + "\n";

    for (const Json& item : records(member(order, "items"))) {
        ticket +=
            quantityText(number(member(item, "qty"))) + " x " + label(member(item, "name")) + "\n";
        if (const std::string notes = label(member(item, "notes")); !notes.empty())
            ticket += "   " + notes + "\n";
    }
    if (const std::string notes = label(member(order, "notes")); !notes.empty())
        ticket += "Note: " + notes + "\n";
    // Just a boolean true counts here, not a number or text.
    if (member(order, "offline") == true)
        ticket += "(taken offline)\n";
    return ticket;
}

} // namespace brovana
