/*
 * Turns instants and date texts into local days and hours. Both paths go through localSeconds,
 * which shifts a UTC second count by the zone offset, so that plain division then yields the local
 * day or hour. Offsets are remembered per UTC hour in a table that a look-up may fill, so even
 * reading changes the calendar and threads must not share one without locking.
 */
#include "reports/local_calendar.h"

#include "core/records.h"
#include "reports/report_rules.h"

#include <ctime>
#include <string_view>

namespace brovana::reports {

using namespace std::chrono;

namespace {

long offsetAt(std::int64_t utcSeconds) {
    const std::time_t at = static_cast<std::time_t>(utcSeconds);
    std::tm parts{};
    localtime_r(&at, &parts);
    return parts.tm_gmtoff;
}

// Rounds down instead of towards zero, so that times before 1970 fall in the right hour and day:
// -1 / 3600 is 0 in C++, but -1 here.
std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

bool isDateOnly(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

} // namespace

LocalCalendar::LocalCalendar() {
    // localtime_r is not required to read TZ itself, so it is read here, before the first offset
    // is asked for.
    tzset();
}

std::int64_t LocalCalendar::localSeconds(std::int64_t utcSeconds) {
    const std::int64_t hour = floorDiv(utcSeconds, 3600);
    if (m_hourOffsets.empty())
        m_hourOffsets.resize(hourSlots);
    // A negative hour wraps to a large unsigned number; as 4096 is a power of two, the slots still
    // follow on without a break, and hour -1 takes slot 4095.
    HourOffset& cached = m_hourOffsets[static_cast<std::size_t>(hour) % hourSlots];
    // Hours 4096 apart share a slot, and the stored hour tells them apart. An unused slot holds
    // the smallest integer, which no real hour equals.
    if (cached.hour != hour) {
        // An hour whose two ends share an offset has no transition inside it.
        const long start = offsetAt(hour * 3600);
        const long end = offsetAt(hour * 3600 + 3599);
        cached = {hour, start == end ? std::optional<std::int32_t>(static_cast<std::int32_t>(start))
                                     : std::nullopt};
    }
    // When the offset changes within the hour, it is looked up for this very second.
    return utcSeconds + (cached.offset ? *cached.offset : offsetAt(utcSeconds));
}

std::string LocalCalendar::dayOf(Instant at) {
    const std::int64_t utcSeconds = floor<seconds>(at).time_since_epoch().count();
    // For example, second 72000 (20:00 UTC on 1 January 1970) with an offset of 19800 becomes
    // 91800, which is day 1, so 2 January.
    const sys_days localDay{days{floorDiv(localSeconds(utcSeconds), 86400)}};
    return dateText(year_month_day{localDay});
}

std::string LocalCalendar::dayKeyOfText(std::string_view text) {
    // A plain date is its own local day (and an invalid one keeps its text either way).
    if (isDateOnly(text))
        return std::string(text);
    const auto instant = parseInstant(text);
    return instant ? dayOf(*instant) : std::string(text);
}

std::string LocalCalendar::dayKeyOfValue(const Json& value) {
    return value.is_string() ? dayKeyOfText(value.get_ref<const std::string&>())
                             : dayKeyOfText(label(value));
}

std::string LocalCalendar::dayKey(const Json& recordOrText) {
    if (!recordOrText.is_object())
        return dayKeyOfValue(recordOrText);
    for (auto& dateMember : m_dateMembers) {
        const Json& value = dateMember(recordOrText);
        // A null member counts as missing, and the next key gets its turn.
        if (!value.is_null())
            return dayKeyOfValue(value);
    }
    return label(recordOrText);
}

std::optional<int> LocalCalendar::localHour(const Json& dateTime) {
    const auto instant = dateTime.is_string() ? parseInstant(dateTime.get_ref<const std::string&>())
                                              : parseInstant(label(dateTime));
    if (!instant)
        return std::nullopt;
    const std::int64_t utcSeconds = floor<seconds>(*instant).time_since_epoch().count();
    const std::int64_t local = localSeconds(utcSeconds);
    // Seconds since local midnight, not negative because floorDiv rounds down: 91800 leaves 5400,
    // which is hour 1.
    const std::int64_t secondOfDay = local - floorDiv(local, 86400) * 86400;
    return static_cast<int>(secondOfDay / 3600);
}

} // namespace brovana::reports
