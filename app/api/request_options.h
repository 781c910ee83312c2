#pragma once

#include "core/json.h"

#include <chrono>
#include <optional>
#include <string>

namespace brovana {

// Everything a request carries besides its path. A body makes it a POST, else it is a GET.
// Each token is sent in its header only when given; outletId only when also not empty.
struct RequestOptions {
    std::optional<Json> body;
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> kitchenToken;
    std::optional<std::string> outletId;
    std::optional<std::string> receiptToken;
    std::optional<std::string> tableToken;
    // Limit for the whole exchange: connecting, sending and reading the answer.
    std::chrono::milliseconds timeout{20000};
    // When set, the limit for reaching the server and sending the request.
    std::optional<std::chrono::milliseconds> connectTimeout;
    // An earlier attempt may have sent this change under the same idempotency key.
    bool mayHaveBeenSent = false;
};

} // namespace brovana
