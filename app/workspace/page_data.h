#pragma once

#include "core/json.h"

#include <string_view>

namespace brovana {

// The data the record views read, taken from an answer accepted for a page of this source:
// the envelope's "db" with the outlet's "users" for "restaurant", the "state" for "platform",
// the "videos" as "lessons" for "academy", and the answer itself otherwise.
Json pageDataFor(std::string_view source, const Json& answer);

} // namespace brovana
