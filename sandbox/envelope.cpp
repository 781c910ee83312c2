#include "sandbox/envelope.h"

#include "sandbox/sandbox_state.h"

namespace brovana::sandbox {

std::string envelopeText(SandboxState& state, const std::string& outletId, const Json& user,
                         const Json& leading) {
    const std::string db = state.scope(outletId).text();
    std::string text;
    text.reserve(db.size() + 4096);
    text += '{';
    for (const auto& [key, value] : leading.items()) {
        text += jsonText(Json(key));
        text += ':';
        text += jsonText(value);
        text += ',';
    }
    text += "\"db\":";
    text += db;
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
