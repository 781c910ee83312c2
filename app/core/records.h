#pragma once

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// Lenient readers for the loosely typed JSON of the server and the local store: a missing or
// mistyped value reads as an empty one and never throws.

// A copy of value when it is an object, else an empty object.
Json record(const Json& value);
// The object elements of value when it is an array, in order; anything else gives [].
Json records(const Json& value);
// The same, taking the list over instead of copying its records.
Json records(Json&& value);
// "" for null, compact JSON for objects and arrays, the plain text form otherwise
// (integers without a point, floating-point numbers in decimal form with at least one digit
// after the point and never an exponent).
std::string label(const Json& value);
// value when it is a number, else its text parsed as an integer or floating-point number, else 0.
double number(const Json& value);
// "deliveryStatus" -> "delivery Status", "operating-hours" -> "operating hours".
std::string humanize(std::string_view text);
// Walks dot-separated object keys; null as soon as a step is not an object or lacks the key.
Json atPath(const Json& value, std::string_view path);
// The same, read in place: the value itself, or a shared null.
const Json& valueAt(const Json& value, std::string_view path);

// A form field descriptor: key, label, type and required always; the rest only when given.
Json field(std::string key, std::string label, std::string type = "text", bool required = false,
           std::optional<Json> options = std::nullopt,
           std::optional<std::string> collection = std::nullopt,
           std::optional<double> min = std::nullopt);

// True when value is a JSON integer (not a floating-point number that happens to be whole).
inline bool isInteger(const Json& value) {
    return value.is_number_integer();
}

// The text of a member when it is a string, else "".
std::string text(const Json& object, std::string_view key);

} // namespace brovana
