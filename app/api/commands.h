#pragma once

#include "core/json.h"
#include "platform/secure_random.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brovana {

// {"command": command, "revision": revision (only when given), "data": data}.
Json commandBody(std::string command, std::optional<Json> revision, Json data);

// 24 secure random bytes as 48 lower-case hexadecimal digits.
std::string newIdempotencyKey(SecureRandom& random);

// The commands that may be queued in the outbox while the server cannot be reached.
std::span<const std::string_view> offlineQueueableCommands();
bool mayQueueOffline(std::string_view command);

// Accepts the acknowledgement of a command posted to path with body, or throws ApiException
// messages::changeNotConfirmed (no status, not a connectivity failure). Workspace commands must
// come back with a result object and a db with an integer revision; "order.create" and
// "order.pay" must also name the order, and "order.pay" the same order it was sent for.
void validateAcknowledgement(std::string_view path, const Json& body, const Json& acknowledgement);

} // namespace brovana
