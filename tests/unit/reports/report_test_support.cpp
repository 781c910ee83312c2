/*
 * Gives the report tests a controlled time zone, a fixed clock and small helpers that pull columns
 * out of the resulting rows.
 */
#include "report_test_support.h"

#include "reports/restaurant_report.h"

#include <cstdlib>
#include <ctime>

namespace brovana::test {

namespace {

std::optional<CalendarDate> date(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    using namespace std::chrono;
    // Reads fixed positions, so the text must be in the full YYYY-MM-DD form; "2025-3-1" would be
    // cut in the wrong places.
    const std::string s(text);
    return CalendarDate{year{std::stoi(s.substr(0, 4))},
                        month{static_cast<unsigned>(std::stoi(s.substr(5, 2)))},
                        day{static_cast<unsigned>(std::stoi(s.substr(8, 2)))}};
}

} // namespace

LocalZone::LocalZone(const char* zone) {
    const char* previous = std::getenv("TZ");
    m_hadZone = previous != nullptr;
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    m_saved = previous ? previous : "";
    setenv("TZ", zone, 1);
    tzset();
}

LocalZone::~LocalZone() {
    // An unset TZ and an empty one mean different things, so a variable that did not exist before
    // is removed rather than set to "".
    m_hadZone ? setenv("TZ", m_saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

Json report(const Json& collections, std::string_view id, std::string_view from,
            std::string_view until) {
    const Instant now = *parseIsoDateTime("2025-06-15T12:00:00Z");
    return restaurantReport(collections, id, date(from), date(until), now);
}

Json column(const Json& rows, const std::string& name) {
    Json values = Json::array();
    for (const auto& row : rows)
        values.push_back(row.at(name));
    return values;
}

std::vector<std::string> columnsOf(const Json& rows) {
    std::vector<std::string> names;
    // front() needs at least one row, so no rows gives no names.
    if (!rows.empty())
        for (const auto& [key, value] : rows.front().items())
            names.push_back(key);
    return names;
}

} // namespace brovana::test
