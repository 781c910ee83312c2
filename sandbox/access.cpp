/*
 * Decides what a user may do in the sandbox from the role, permissions and outletIds of the user's
 * record. Commands and outlets are judged apart: commandPermission names the permission that a
 * command needs, in the form that hasPermission reads, while canOpenOutlet looks at the role and
 * the list of outlets. These functions only answer; refuse is the one that throws. Apart from
 * constant tables nothing is kept between calls.
 */
#include "sandbox/access.h"

#include "core/records.h"

#include <algorithm>
#include <map>

namespace brovana::sandbox {

void refuse(int status, std::string message) {
    throw Refusal{status, std::move(message)};
}

bool isAdmin(const Json& user) {
    const std::string role = label(atPath(user, "role"));
    return role == "superadmin" || role == "restaurant_admin";
}

bool isRestaurantRole(const Json& user) {
    static const std::vector<std::string> roles = {"restaurant_admin", "staff",  "cashier",
                                                   "kitchen",          "waiter", "rider"};
    const std::string role = label(atPath(user, "role"));
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The required text holds one or more names separated by '|', and holding one of them is enough.
// An empty text asks for nothing, so it lets through even a user without a permissions list.
bool hasPermission(const Json& user, std::string_view required) {
    if (required.empty() || isAdmin(user))
        return true;
    const Json permissions = atPath(user, "permissions");
    if (!permissions.is_array())
        return false;
    std::size_t start = 0;
    while (start <= required.size()) {
        // For "pos|bills" the first round tests characters 0 to 3, "pos", and the second 4 to 9,
        // "bills"; start is then 10, past the length of 9, and the loop ends. Without a further
        // '|', find gives npos, which min cuts to the length. Names are compared whole, so
        // "inventory" does not grant "inventory.receive".
        const auto end = std::min(required.find('|', start), required.size());
        const std::string name(required.substr(start, end - start));
        for (const Json& held : permissions)
            if (held.is_string() && held.get<std::string>() == name)
                return true;
        start = end + 1;
    }
    return false;
}

bool canOpenOutlet(const Json& user, const Json& outlet) {
    if (label(atPath(user, "role")) == "superadmin")
        return true;
    if (!isRestaurantRole(user))
        return false;
    // A restaurant_admin opens outlets without being listed for them; the other restaurant roles
    // need the outlet's id in outletIds. A missing list opens none.
    if (label(atPath(user, "role")) == "restaurant_admin")
        return true;
    const std::string id = label(atPath(outlet, "id"));
    const Json outletIds = atPath(user, "outletIds");
    if (!outletIds.is_array())
        return false;
    for (const Json& allowed : outletIds)
        if (label(allowed) == id)
            return true;
    return false;
}

// No value means an unknown command, while an empty text means a known command that needs no
// permission, such as attendance.check. Callers have to keep the two apart, as hasPermission
// accepts the empty text for everyone.
std::optional<std::string> commandPermission(const std::string& command, const Json& data) {
    static const std::map<std::string, std::string> table = {
        {"quote", "pos|orders|bills"},
        {"order.create", "pos"},
        {"order.pay", "pos|bills"},
        {"order.status", "kitchen|orders|pos"},
        {"order.cancel", "cancel"},
        {"order.refund", "refund"},
        {"draft.save", "pos"},
        {"kitchen.serve", "kitchen"},
        {"kitchen.batch", "kitchen"},
        {"cash.open", "finance|pos"},
        {"cash.close", "finance|pos"},
        {"cash.move", "finance|pos"},
        {"credit.bill", "finance"},
        {"credit.collect", "finance"},
        {"supplier.bill", "finance"},
        {"supplier.pay", "finance"},
        {"expense.record", "finance"},
        {"payroll.salary", "finance"},
        {"payroll.attendance", "finance"},
        {"payroll.pay", "finance"},
        {"bank.settlement.record", "finance"},
        {"pettycash.voucher", "finance"},
        {"stock.receive", "inventory.receive"},
        {"stock.adjust", "inventory.approve"},
        {"purchase.create", "inventory"},
        {"purchase.approve", "inventory.approve"},
        {"purchase.receive", "inventory.receive"},
        {"stocktake.post", "inventory.approve"},
        {"wastage.record", "inventory"},
        {"inventory.archive", "inventory"},
        {"catalog.import", "menu"},
        {"menu.category", "menu"},
        {"settings.save", "settings"},
        {"wallet.adjust", "finance"},
        {"waiter.call", "waiter|tables"},
        {"waiter.complete", "waiter"},
        {"reservation.create", "reservations"},
        {"reservation.status", "reservations"},
        {"waitlist.join", "waitlist"},
        {"waitlist.status", "waitlist"},
        {"table.visit.open", "tables"},
        {"table.visit.close", "tables"},
        {"table.release", "tables"},
        {"table.transfer", "tables|pos"},
        {"delivery.assign", "dispatch"},
        {"delivery.status", "dispatch|rider"},
        {"campaign.save", "whatsapp"},
        {"checklist.save", "settings"},
        {"handover.save", "pos"},
        {"operating.hours.save", "settings"},
        {"device.authorize", "settings"},
        {"auth.2fa.setup", "settings"},
        {"attendance.check", ""},
        {"rider.availability", "rider"},
    };
    // These two commands serve many collections, so the permission depends on the data: saving to
    // "users" needs "team". A collection that is not listed, or not named at all, asks for
    // "settings" and is not treated as an unknown command.
    if (command == "resource.save" || command == "resource.delete") {
        static const std::map<std::string, std::string> byCollection = {
            {"menu", "menu"},           {"combos", "menu"},         {"offers", "menu"},
            {"taxes", "settings"},      {"inventory", "inventory"}, {"vendors", "inventory"},
            {"customers", "customers"}, {"tables", "tables"},       {"users", "team"},
        };
        const auto it = byCollection.find(text(data, "collection"));
        return it == byCollection.end() ? std::string("settings") : it->second;
    }
    const auto it = table.find(command);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

} // namespace brovana::sandbox
