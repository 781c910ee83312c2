/*
 * Moves its arguments into default options; fields not set here, such as the connect timeout, are
 * left to the caller.
 */
#include "sync/outlet_request.h"

namespace brovana {

RequestOptions outletRequest(std::string outletId, std::optional<Json> body,
                             std::optional<std::string> idempotencyKey) {
    RequestOptions options;
    options.outletId = std::move(outletId);
    options.body = std::move(body);
    options.idempotencyKey = std::move(idempotencyKey);
    return options;
}

} // namespace brovana
