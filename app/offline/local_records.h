#pragma once

#include "core/json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace brovana {

// A command taken while offline, waiting in the outbox.
struct OutboxEntry {
    std::int64_t seq = 0;
    std::string outletId;
    std::string command;
    Json data;
    std::string idempotencyKey;
    std::string recordedAt;
    std::optional<std::string> localRef;
    std::optional<std::string> lastError;
    // Attempts that ended in a failure or a refusal.
    std::int64_t attempts = 0;
    // What a direct attempt sent under the key, to be sent again as it is (none for an entry
    // that was only ever queued).
    std::optional<Json> sentData;
    // "pending", "sent", "rejected" or "dismissed".
    std::string status;
};

// A change applied offline, found again by its idempotency key.
struct AppliedOfflineChange {
    // Its own outbox entry; none when it joined the entry of a queued order (a payment).
    std::optional<OutboxEntry> entry;
};

// A print job: a kitchen ticket ("KOT"), a bill ("BILL") or a report ("REPORT").
struct PrintJob {
    std::string id{};
    std::string outletId{};
    std::string kind{};
    std::string orderId{};
    // The text a folder printer writes.
    std::string body{};
    std::string createdAt{};
    // The printer a person chose; none: the first that takes the kind.
    std::optional<std::string> printer{};
    // The layout for receipt printers (a PrintDocument); none: the body's lines.
    std::optional<Json> document{};
    std::int64_t attempts = 0;
    std::optional<std::string> lastError{};
    // Bytes of it may have reached a printer before: another copy says REPRINT.
    bool sentBefore = false;
    // A copy a person asked for again.
    bool reprint = false;
    std::optional<std::string> printedAt{};
};

// An offline sign-in verifier: salt and hash in standard Base64.
struct StoredCredential {
    std::string email;
    std::string kind;
    std::string salt;
    std::string hash;
    std::int64_t iterations = 0;
    Json session;
    std::string updatedAt;
};

// Local order number -> the server's identifier of the order it became.
using OrderReferences = std::map<std::string, std::string, std::less<>>;

namespace meta_keys {
inline constexpr const char* deviceId = "deviceId";
inline constexpr const char* nextLocalOrder = "nextLocalOrder";
inline constexpr const char* lastEmail = "lastEmail";
} // namespace meta_keys

} // namespace brovana
