#include "sandbox/envelope.h"

#include "sandbox/sandbox_state.h"

namespace brovana::sandbox {

namespace {

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

std::string envelopeText(SandboxState& state, const std::string& outletId, const Json& user,
                         const Json& leading) {
    std::string text = "{";
    for (const auto& [key, value] : leading.items())
        text += dump(Json(key)) + ":" + dump(value) + ",";
    text += "\"db\":" + dump(state.scope(outletId).data());
    text += ",\"users\":" + dump(state.staff());
    text += ",\"user\":" + dump(user);
    text += ",\"outlets\":" + dump(state.outletsFor(user));
    text += ",\"outletId\":" + dump(Json(outletId)) + "}";
    return text;
}

} // namespace brovana::sandbox
