#pragma once

#include "api/request_options.h"

namespace brovana {

// A request for one outlet's workspace: a GET, or a POST of body with an idempotency key.
RequestOptions outletRequest(std::string outletId, std::optional<Json> body = std::nullopt,
                             std::optional<std::string> idempotencyKey = std::nullopt);

} // namespace brovana
