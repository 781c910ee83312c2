/*
 * Builds the JSON answers that carry an outlet's data, either whole ("db") or as a list of
 * changes. Both forms are put together as text and end with the same access members, so a client
 * reads users, user, outlets and outletId alike from each.
 */
#include "sandbox/envelope.h"

#include "sandbox/sandbox_state.h"

namespace brovana::sandbox {

namespace {

// Closes an envelope whose first members are written: the outlet's people, the user, the
// outlets they may open and the outlet's id.
void appendAccess(std::string& text, SandboxState& state, const std::string& outletId,
                  const Json& user) {
    text += ",\"users\":";
    text += jsonText(state.staff());
    text += ",\"user\":";
    text += jsonText(user);
    text += ",\"outlets\":";
    text += jsonText(state.outletsFor(user));
    text += ",\"outletId\":";
    text += jsonText(Json(outletId));
    text += '}';
}

} // namespace

std::string envelopeText(SandboxState& state, const std::string& outletId, const Json& user,
                         const Json& leading) {
    std::string text = "{";
    // Each leading member brings its own comma, so an empty object also works and gives {"db":...
    for (const auto& [key, value] : leading.items()) {
        text += jsonText(Json(key));
        text += ':';
        text += jsonText(value);
        text += ',';
    }
    text += "\"db\":";
    // Appended straight to the answer, which avoids building the whole scope as a second JSON
    // value.
    state.scope(outletId).appendText(text);
    appendAccess(text, state, outletId, user);
    return text;
}

std::string changesText(SandboxState& state, const std::string& outletId, const Json& user,
                        const Json& changes) {
    std::string text = "{\"changes\":" + jsonText(changes);
    appendAccess(text, state, outletId, user);
    return text;
}

} // namespace brovana::sandbox
