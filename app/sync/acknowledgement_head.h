#pragma once

#include "core/json.h"

#include <string_view>

namespace brovana {

// What a push acts on in the acknowledgement of a command: its result, and whether it carries
// a workspace and at which revision.
struct AcknowledgementHead {
    // The `result` member; null when absent.
    Json result;
    // Whether `db` is an object.
    bool hasWorkspace = false;
    // `db.revision`; null when absent.
    Json revision;
};

// Reads those members from the text of an answer without building the rest of it, and stops
// as soon as they are known: an acknowledgement carries the whole workspace, which can run to
// megabytes, behind its result and the revision near the start of `db`. An empty text is {}.
// Throws ApiException as reading the whole answer would: messages::invalidResponse for JSON
// found malformed, messages::invalidRecord when the answer is not an object.
AcknowledgementHead readAcknowledgementHead(std::string_view text);

} // namespace brovana
