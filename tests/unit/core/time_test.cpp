/*
 * Checks the conversion between instants and ISO text in both directions, plus the local display
 * form. Text with a zone is converted to UTC, while text without one is read in the process's time
 * zone, so that test switches TZ and puts it back afterwards.
 */
#include "core/time.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

using namespace brovana;
using namespace std::chrono;

TEST(Time, IsoFormsWithMillisAndOptionalMicros) {
    const Instant at = fromEpochMillis(1'740'817'800'123);
    EXPECT_EQ(isoUtcMillis(at), "2025-03-01T08:30:00.123Z");
    // The microsecond form falls back to three decimals when the last three digits would be zero.
    EXPECT_EQ(isoUtcMicros(at), "2025-03-01T08:30:00.123Z");
    EXPECT_EQ(isoUtcMicros(at + microseconds{456}), "2025-03-01T08:30:00.123456Z");
    EXPECT_EQ(isoUtcMillis(at + microseconds{456}), "2025-03-01T08:30:00.123Z");
}

TEST(Time, ParsesTheAcceptedIsoForms) {
    // The offset is subtracted to reach UTC: 10:30+02:00 becomes 08:30, and 03:00-0530 becomes
    // 03:00 plus 5:30, also 08:30.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-01T08:30Z", "2025-03-01T08:30:00.000Z"},
        {"2025-03-01 08:30:15Z", "2025-03-01T08:30:15.000Z"},
        {"2025-03-01T08:30:15.5Z", "2025-03-01T08:30:15.500Z"},
        {"2025-03-01T08:30:15.123456Z", "2025-03-01T08:30:15.123Z"},
        {"2025-03-01T10:30+02:00", "2025-03-01T08:30:00.000Z"},
        {"2025-03-01T03:00-0530", "2025-03-01T08:30:00.000Z"},
    };
    for (const auto& [text, expected] : cases) {
        auto parsed = parseIsoDateTime(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(isoUtcMillis(*parsed), expected) << text;
    }
    // Refused are single-digit months and days, dates and hours that do not exist, and an hour
    // without minutes.
    for (const char* bad : {"", "2025-3-1", "2025-13-01", "2025-02-30", "yesterday",
                            "2025-03-01T25:00", "2025-03-01T08"})
        EXPECT_FALSE(parseIsoDateTime(bad)) << bad;
}

// Dates come from server and stored data: a long run of digits or spaces is read or refused
// like any other text, without exhausting the stack.
TEST(Time, LongTextsAreReadWithoutExhaustingTheStack) {
    const auto longFraction =
        parseIsoDateTime("2025-03-01T08:30:15." + std::string(200000, '7') + "Z");
    ASSERT_TRUE(longFraction);
    // Digits after the sixth are cut off, not rounded; rounding would end in 777778.
    EXPECT_EQ(isoUtcMicros(*longFraction), "2025-03-01T08:30:15.777777Z");
    EXPECT_FALSE(parseIsoDateTime(std::string(200000, ' ') + "2025-03-01x"));
}

TEST(Time, TextWithoutZoneIsLocalTime) {
    const char* previous = getenv("TZ");
    // The old value is copied because the pointer from getenv may become invalid once setenv
    // changes the variable.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    auto dateOnly = parseIsoDateTime("2025-03-01");
    auto withTime = parseIsoDateTime("2025-03-01 14:00");
    const Instant recorded =
        *parseIsoDateTime("2025-03-01T08:30:00.123Z") + std::chrono::microseconds{456};
    // Both texts are made while the test zone is active, since local formatting depends on it.
    const std::string shownWithMicros = localDateTimeMicros(recorded);
    const std::string shownWithout = localDateTimeMicros(*withTime);
    // The zone is restored before the assertions: a failing ASSERT leaves the function at once and
    // would pass the changed zone on to later tests.
    previous ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
    ASSERT_TRUE(dateOnly && withTime);
    // Midnight in India, 5:30 ahead of UTC, is 18:30 of the previous day.
    EXPECT_EQ(isoUtcMillis(*dateOnly), "2025-02-28T18:30:00.000Z");
    EXPECT_EQ(isoUtcMillis(*withTime), "2025-03-01T08:30:00.000Z");
    EXPECT_EQ(shownWithMicros, "2025-03-01 14:00:00.123456");
    EXPECT_EQ(shownWithout, "2025-03-01 14:00:00.000");
}
