#pragma once

#include "core/json.h"

namespace brovana {

// Prices a register draft against the outlet's local workspace data when the server cannot.
// All arithmetic is in integer cents, rounding half away from zero; the result is marked as an
// estimate and carries the data's revision. Refuses with std::invalid_argument carrying the
// message to show ("Add at least one item to the order.", "An item is not available offline.",
// "This combo is not available offline.").
Json estimateQuote(const Json& db, const Json& draft);

} // namespace brovana
