#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brovana {

// A point in time with the microsecond precision that local row ordering and file names need.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// "2025-03-01T08:30:00.000Z"
std::string isoUtcMillis(Instant at);
// As isoUtcMillis, with the three microsecond digits after the milliseconds when they are not
// zero: "2025-03-01T08:30:00.123456Z".
std::string isoUtcMicros(Instant at);
// The same moment in the device's time zone, for people: "2025-03-01 14:00:00.123", with the
// microsecond digits when they are not zero.
std::string localDateTimeMicros(Instant at);

std::int64_t epochMillis(Instant at);
std::int64_t epochMicros(Instant at);
Instant fromEpochMillis(std::int64_t millis);

// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:mm" or with "T", optional seconds and fraction, and a
// "Z" or "+HH:mm"/"-HH:mm"/"+HHmm" offset. Without a zone the text is local time.
std::optional<Instant> parseIsoDateTime(std::string_view text);

} // namespace brovana
