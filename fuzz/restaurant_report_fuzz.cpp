// Every report runs over any collections without failing and gives rows of finite values.
//
// Input: one byte choosing the report, one byte choosing the period, then the collections as
// JSON.
#include "fuzz_input.h"
#include "reports/restaurant_report.h"

using namespace brovana;
using namespace std::chrono;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const auto ids = reportIds();
    const std::string_view id = ids[data[0] % ids.size()];
    const auto collections = fuzz::jsonOf(data + 2, size - 2);
    if (!collections)
        return 0;
    const CalendarDate day = 2024y / May / 1;
    const std::optional<CalendarDate> from =
        data[1] & 1 ? std::optional(CalendarDate(sys_days(day) - days(data[1] >> 2)))
                    : std::nullopt;
    const std::optional<CalendarDate> until = data[1] & 2 ? std::optional(day) : std::nullopt;
    const Instant now = Instant(sys_days(day)) + 12h;
    const Json rows = restaurantReport(*collections, id, from, until, now);
    FUZZ_CHECK(rows.is_array() && fuzz::allFinite(rows));
    for (const Json& row : rows)
        FUZZ_CHECK(row.is_object());
    rows.dump();
    return 0;
}
