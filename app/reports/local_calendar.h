#pragma once

#include "core/json.h"
#include "core/time.h"
#include "reports/member_finder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

    // The zone offset of one UTC hour, or none when it changes inside the hour. Slots are taken
    // by hour number modulo their count, so that hours of the same half year never collide.
    struct HourOffset {
        std::int64_t hour = std::numeric_limits<std::int64_t>::min();
        std::optional<std::int32_t> offset;
    };
    static constexpr std::size_t hourSlots = 4096;

    std::array<MemberFinder, 4> m_dateMembers{MemberFinder("createdAt"), MemberFinder("at"),
                                              MemberFinder("date"), MemberFinder("openedAt")};
    // Made on first use: many reports read no dates.
    std::vector<HourOffset> m_hourOffsets;
};

} // namespace brovana::reports
