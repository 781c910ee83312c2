#pragma once

#include "core/json.h"

#include <string>
#include <string_view>

namespace brovana {

// The data the record views read, taken from an answer accepted for a page of this source:
// the envelope's "db" with the outlet's "users" for "restaurant", the "state" for "platform",
// the "videos" as "lessons" for "academy", and the answer itself otherwise.
Json pageDataFor(std::string_view source, const Json& answer);

// An amount in the currency of the page data's settings ("INR" when they name none):
// "INR 12.50".
std::string pageMoney(const Json& pageData, const Json& amount);

} // namespace brovana
