#include "sandbox/envelope.h"

#include "sandbox/sandbox_state.h"

namespace brovana::sandbox {

std::string envelopeText(SandboxState& state, const std::string& outletId, const Json& user,
                         const Json& leading) {
    std::string text = "{";
    for (const auto& [key, value] : leading.items()) {
        text += jsonText(Json(key));
        text += ':';
        text += jsonText(value);
        text += ',';
    }
    text += "\"db\":";
    state.scope(outletId).appendText(text);
    text += ",\"users\":";
    text += jsonText(state.staff());
    text += ",\"user\":";
    text += jsonText(user);
    text += ",\"outlets\":";
    text += jsonText(state.outletsFor(user));
    text += ",\"outletId\":";
    text += jsonText(Json(outletId));
    text += '}';
    return text;
}

} // namespace brovana::sandbox
