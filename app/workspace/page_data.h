#pragma once

#include "core/json.h"
#include "model/native_page.h"

#include <memory>
#include <string>
#include <string_view>

namespace brovana {

// The data the record views read, taken from an answer accepted for a page of this source and
// sharing its records (never copied: an outlet's answer holds thousands of them): the envelope's
// "db" for "restaurant", the "state" for "platform", the "videos" as "lessons" for "academy",
// and the answer itself otherwise. A "db" or "state" that is not an object reads as an empty one.
PageData pageDataFor(std::string_view source, const std::shared_ptr<const Json>& answer);

// An amount in the currency of the page data's settings ("INR" when they name none):
// "INR 12.50".
std::string pageMoney(const Json& pageData, const Json& amount);

} // namespace brovana
