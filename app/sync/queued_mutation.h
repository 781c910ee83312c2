#pragma once

#include "core/json.h"
#include "core/time.h"

#include <optional>
#include <string>

namespace brovana {

namespace mutation_status {
inline constexpr const char* inFlight = "in_flight";
inline constexpr const char* pending = "pending";
inline constexpr const char* failed = "failed";
inline constexpr const char* rejected = "rejected";
inline constexpr const char* reviewed = "reviewed";
} // namespace mutation_status

// One row of pending_mutations: a change whose outcome is not known yet, or that the server
// refused and the user has not reviewed.
struct QueuedMutation {
    std::string id;
    std::string signature;
    std::string path;
    Json body = Json::object();
    std::string idempotencyKey;
    Instant createdAt{};
    std::optional<std::string> outletId;
    std::optional<std::string> tableToken;
    std::string status = mutation_status::pending;
    int retryCount = 0;
    std::optional<Instant> lastAttemptAt;

    // The row's columns by name; body as JSON text, times as UTC ISO-8601.
    Json toMap() const;
    // Lenient: a missing status reads "pending", a null retry count 0, an unparsable last
    // attempt none, an undecodable body an empty object.
    static QueuedMutation fromMap(const Json& row);
};

} // namespace brovana
