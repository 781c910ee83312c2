#pragma once

#include "core/json.h"
#include "core/time.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brovana::reports {

// Two decimals, the way formatting the exact double with two decimals and reading the text
// back would give them, except that an exact halfway value goes away from zero (3.625 -> 3.63,
// 1.005 -> 1 because 1.005 is stored just below the halfway point).
double round(double value);

// A computed number as JSON: whole values as integers ("3", not "3.0"), others as doubles.
Json numberValue(double value);

// The member of a record, or null when the record lacks it or is not an object.
const Json& member(const Json& record, std::string_view key);
// True when the record has the member with a value other than null.
bool present(const Json& record, std::string_view key);
// The value unless it is null, else the fallback.
Json valueOr(const Json& value, Json fallback);
// The member when present, else the fallback.
Json valueOr(const Json& record, std::string_view key, Json fallback);
// The member when it is a list, else an empty list.
const Json& listAt(const Json& record, std::string_view key);
double numberAt(const Json& record, std::string_view key);
std::string labelAt(const Json& record, std::string_view key);
// label(value) == text, without copying a string value.
bool labelIs(const Json& value, std::string_view text);
// The label of a value: a string value itself, else its label written into the buffer.
std::string_view labelView(const Json& value, std::string& buffer);

// A hashable form of an id under JSON equality (5 and 5.0 match, 5 and "5" do not); none for
// an absent id, which matches nothing.
std::optional<std::string> idKey(const Json& id);

// The stock change of a movement: its delta, else its quantity (negated for "consume").
double change(const Json& movement);

// "YYYY-MM-DD"
std::string dateText(std::chrono::year_month_day date);

// An ISO-8601 date-time, with the same meaning as parseIsoDateTime and a fast path for the
// usual "YYYY-MM-DDTHH:MM:SS[.fff](Z|+HH:MM)" form.
std::optional<Instant> parseInstant(std::string_view text);

} // namespace brovana::reports
