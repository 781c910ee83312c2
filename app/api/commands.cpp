/*
 * Builds the JSON body and the idempotency key of a command, tells which commands may wait in the
 * outbox, and checks the server's answer to a posted command. The check reads the command name and
 * order id back out of the body that was sent, so it depends on the member names commandBody
 * writes.
 */
#include "api/commands.h"

#include "api/api_messages.h"
#include "api/api_paths.h"
#include "core/api_exception.h"
#include "core/records.h"

#include <algorithm>
#include <array>

namespace brovana {
namespace {

// The size is spelled out: a name added without raising it does not compile, while one removed
// without lowering it leaves an empty name at the end, which mayQueueOffline would then accept.
constexpr std::array<std::string_view, 44> queueableCommands{
    "order.create",      "order.pay",          "order.cancel",       "order.refund",
    "order.status",      "draft.save",         "kitchen.serve",      "kitchen.batch",
    "cash.open",         "cash.close",         "cash.move",          "credit.bill",
    "credit.collect",    "supplier.bill",      "supplier.pay",       "expense.record",
    "payroll.salary",    "payroll.attendance", "payroll.pay",        "stock.receive",
    "stock.adjust",      "purchase.create",    "purchase.approve",   "purchase.receive",
    "stocktake.post",    "inventory.archive",  "resource.save",      "resource.delete",
    "catalog.import",    "menu.category",      "settings.save",      "wallet.adjust",
    "waiter.call",       "waiter.complete",    "reservation.create", "reservation.status",
    "waitlist.join",     "waitlist.status",    "table.release",      "table.transfer",
    "table.visit.close", "delivery.assign",    "delivery.status",    "campaign.save",
};

[[noreturn]] void notConfirmed() {
    throw ApiException(messages::changeNotConfirmed);
}

bool isPresent(const Json& value) {
    return !value.is_null();
}

} // namespace

Json commandBody(std::string command, std::optional<Json> revision, Json data) {
    Json body = Json::object();
    body["command"] = std::move(command);
    // Without a revision the member is left out rather than sent as null; a given revision that
    // holds JSON null is still written.
    if (revision) {
        body["revision"] = std::move(*revision);
    }
    body["data"] = std::move(data);
    return body;
}

std::string newIdempotencyKey(SecureRandom& random) {
    return random.hex(id_sizes::idempotencyKey);
}

std::span<const std::string_view> offlineQueueableCommands() {
    return queueableCommands;
}

bool mayQueueOffline(std::string_view command) {
    return std::find(queueableCommands.begin(), queueableCommands.end(), command) !=
           queueableCommands.end();
}

void validateAcknowledgement(std::string_view path, const Json& body, const Json& acknowledgement) {
    // This much is asked of an answer on whatever path: {} or an array confirms nothing.
    if (!acknowledgement.is_object() || acknowledgement.empty()) {
        notConfirmed();
    }
    // The comparison is exact, so a path with a query, such as "/api/restaurant?since=4", skips
    // the workspace checks below.
    if (path != restaurantPath) {
        return;
    }
    // Read in place: the acknowledgement holds the whole workspace.
    const Json& command = valueAt(body, "command");
    // A body that names no command has no further rules to meet.
    if (!isPresent(command)) {
        return;
    }
    if (!valueAt(acknowledgement, "result").is_object() ||
        !valueAt(acknowledgement, "db").is_object() ||
        !isInteger(valueAt(acknowledgement, "db.revision"))) {
        notConfirmed();
    }
    // Other commands are confirmed by the result and the revision alone; only these two must name
    // an order.
    if (command != "order.create" && command != "order.pay") {
        return;
    }
    const Json& orderId = valueAt(acknowledgement, "result.orderId");
    // The type is tested first because get_ref throws on a value that is not a string.
    if (!orderId.is_string() || orderId.get_ref<const std::string&>().empty()) {
        notConfirmed();
    }
    if (command == "order.create") {
        return;
    }
    // For "order.pay", a body sent with order "A1" and answered with "A2" is refused. A body that
    // names no order accepts whichever non-empty id comes back.
    const Json& sentOrderId = valueAt(body, "data.orderId");
    if (isPresent(sentOrderId) && sentOrderId != orderId) {
        notConfirmed();
    }
}

} // namespace brovana
