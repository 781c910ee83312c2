#pragma once

#include "core/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brovana {

// The records an offline command or quote is decided on, so that it reads these and not the
// outlet's whole history: whole collections (the menu, combos, taxes) and single records by id
// (the order a payment pays).
struct RecordSelection {
    std::vector<std::string> collections;
    // (collection, id) pairs.
    std::vector<std::pair<std::string, std::string>> records;
};

// A command taken offline, as the local database applies it: in one transaction, so that a
// failure or a stopped program leaves all of it or none of it.
struct OfflineCommand {
    std::string outletId;
    std::string command;
    std::string idempotencyKey;
    // UTC ISO-8601 time at which the change was taken.
    std::string recordedAt;
    // The terminal identifier to keep when the terminal has none yet.
    std::string newDeviceId;
    // Whether the command takes the terminal's next local order number.
    bool takesOrderNumber = false;
    // The data an attempt to send the command directly sent under its key, when that attempt
    // may have reached the server: the entry is sent again with exactly this data.
    std::optional<Json> sentData;
    // What the command is decided on.
    RecordSelection reads;
};

// What a command is decided on: the stored workspace with its local rows, holding only what the
// command's selection names besides the outlet's settings and user; the terminal identifier,
// and the local order number drawn for it (empty when none was).
struct OfflineBasis {
    const Json& workspace;
    std::string deviceId;
    std::string localNumber;
};

// What a command does to the local copy.
// The kitchen ticket of an order: its text for a folder printer and its layout for receipt
// printers (a PrintDocument's JSON).
struct KitchenTicketJob {
    std::string orderId{};
    std::string text{};
    Json document{};
};

struct OfflineEffect {
    // The command's result, handed back in the acknowledgement and kept for its replays.
    Json result;
    // The data of its outbox entry.
    Json queuedData;
    std::optional<std::string> localRef;
    // (collection, record) pairs written into the local layer, in order.
    std::vector<std::pair<std::string, Json>> records;
    // For a payment: the local number of the order it pays. Its payments join that order's
    // queued "order.create" while no push has read that entry; otherwise it is queued itself.
    std::optional<std::string> paysOrder;
    // A kitchen ticket to print.
    std::optional<KitchenTicketJob> ticket;
};

// Decides the effect; runs on the database's worker thread, so it must use only what it was
// given. Refusals (std::invalid_argument) reach the caller and change nothing.
using DecideOffline = std::function<OfflineEffect(const OfflineBasis& basis)>;

// An applied command: its result, and whether its key had been applied before (the result is
// then the one stored the first time and nothing changed now).
struct OfflineApplied {
    Json result;
    bool repeated = false;
    // The (collection, record) pairs the command wrote into the local layer (when repeated, the
    // local row of the order its result names), and the revision of the outlet's stored copy.
    std::vector<std::pair<std::string, Json>> records;
    std::int64_t revision = 0;
};

// An outbox entry taken for sending: its data as it stands now, and whether this push took it
// (it had not been taken before).
struct PushClaim {
    Json data;
    bool taken = false;
};

// The print job of an order's kitchen ticket.
inline std::string kitchenJobId(const std::string& orderId) {
    return "KOT:" + orderId;
}

} // namespace brovana
