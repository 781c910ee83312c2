#pragma once

#include "core/json.h"
#include "core/time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace brovana::reports {

// Local calendar days and hours of records and date-time texts, in the device's time zone
// (TZ is read again when a calendar is made). Caches the zone offset per UTC hour, so keep one
// calendar for the length of one report.
class LocalCalendar {
public:
    LocalCalendar();

    // The local date (YYYY-MM-DD) of a record's createdAt, at, date or openedAt (the first
    // present), or of a text. A value that is not a date-time keeps its own text, a record
    // without any of those keys its JSON text.
    std::string dayKey(const Json& recordOrText);
    // The local hour of a date-time text, or none when it cannot be parsed.
    std::optional<int> localHour(const Json& dateTime);
    std::string dayOf(Instant at);

private:
    std::string dayKeyOfText(std::string_view text);
    std::string dayKeyOfValue(const Json& value);
    std::int64_t localSeconds(std::int64_t utcSeconds);

    std::unordered_map<std::int64_t, std::optional<long>> m_hourOffsets;
};

} // namespace brovana::reports
