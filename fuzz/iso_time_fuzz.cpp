// The ISO-8601 reader accepts or refuses any text without failing, and what it accepts, written
// back in UTC, reads as the same moment.
#include "core/time.h"
#include "fuzz_input.h"

using namespace brovana;
using namespace std::chrono;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto at = parseIsoDateTime(fuzz::textOf(data, size));
    if (!at)
        return 0;
    localDateTimeMicros(*at);
    const year_month_day day{floor<days>(*at)};
    if (day.year() < year(1) || day.year() > year(9999))
        return 0;
    const std::string written = isoUtcMicros(*at);
    FUZZ_CHECK(parseIsoDateTime(written) == at);
    FUZZ_CHECK(fromEpochMillis(epochMillis(*at)) == floor<milliseconds>(*at));
    FUZZ_CHECK(parseIsoDateTime(isoUtcMillis(*at)) == floor<milliseconds>(*at));
    return 0;
}
