/*
 * Checks rounding, local day keys, report ranges and stock changes through tables of inputs and
 * expected results. Rounding is also compared with a reference that works on decimal digits
 * instead of floating-point arithmetic, so the two do not share a rounding error. Tests whose
 * results depend on local time create a LocalZone first and keep it until the end, because it
 * changes TZ for the whole process while the calendar or report is in use.
 */
#include "report_test_support.h"
#include "reports/local_calendar.h"
#include "reports/report_rules.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>

using namespace brovana;
using brovana::test::column;
using brovana::test::LocalZone;
using brovana::test::report;

namespace {

// Two decimals from the exact decimal expansion of the double, ties away from zero.
double referenceRound(double value) {
    // The largest double has 309 digits before the point, so with the point, 80 decimals and the
    // terminator the text needs at most 391 characters.
    char exact[512];
    std::snprintf(exact, sizeof exact, "%.80f", std::fabs(value));
    const std::string digits(exact);
    const size_t point = digits.find('.');
    // Takes the whole part and the first two decimals as cents: 2.675 is stored as 2.67499...,
    // which gives 267. The whole part times 100 has to fit in a long long.
    long long cents =
        std::stoll(digits.substr(0, point)) * 100 + std::stoll(digits.substr(point + 1, 2));
    const std::string rest = digits.substr(point + 3);
    // Both strings have the same length, so comparing them as text also compares them as numbers.
    // An exact tie such as 3.625 leaves "5000...", which equals half and moves 362 up to 363.
    const std::string half = "5" + std::string(rest.size() - 1, '0');
    if (rest >= half)
        ++cents;
    char text[64];
    // Parsing the two-decimal text gives the double nearest to it, the same value a literal such
    // as 3.63 has, so callers can compare with exact equality.
    std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
    const double magnitude = std::strtod(text, nullptr);
    // The sign was dropped for the digit work and comes back here, except when the result is zero:
    // -0.004 gives 0, not -0.
    return value < 0 && magnitude != 0 ? -magnitude : magnitude;
}

} // namespace

TEST(ReportRounding, TwoDecimalsOfTheExactValueWithTiesAwayFromZero) {
    // 0.125 and 3.625 are exact in binary and are real ties, so they move away from zero. 1.005
    // and 2.675 are stored slightly below the tie and go down.
    const std::pair<double, double> cases[] = {
        {3.625, 3.63},
        {-3.625, -3.63},
        {0.125, 0.13},
        {2.5, 2.5},
        {1.0 / 3, 0.33},
        {2.0 / 3, 0.67},
        {1.005, 1.0},
        {2.675, 2.67},
        {0.1 + 0.2, 0.3},
        {100, 100},
        {-0.004, 0},
        {1234567.895, 1234567.9},
        {123456789012345.125, 123456789012345.13},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(reports::round(value), expected) << value;
    // Negative zero compares equal to zero, so the table above cannot tell them apart and the sign
    // bit needs its own check.
    EXPECT_FALSE(std::signbit(reports::round(-0.001)));
}

TEST(ReportRounding, AgreesWithTheExactDecimalExpansion) {
    // The fixed seed repeats the same sequence on each run, so a failing value can be reproduced.
    std::mt19937_64 random(20250301);
    std::uniform_int_distribution<long long> thousandths(-100'000'000, 100'000'000);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    for (int i = 0; i < 200'000; ++i) {
        // Values with three decimals often end in 5, which puts them right beside a rounding tie;
        // uniformly drawn reals hardly ever land there.
        const double near = static_cast<double>(thousandths(random)) / 1000;
        const double anywhere = real(random);
        ASSERT_EQ(reports::round(near), referenceRound(near)) << near;
        ASSERT_EQ(reports::round(anywhere), referenceRound(anywhere)) << anywhere;
    }
}

TEST(ReportDayKeys, LocalCalendarDateOfRecordsAndTexts) {
    LocalZone zone("America/New_York");
    reports::LocalCalendar calendar;
    // An explicit offset is converted to the zone's own date: 23:30+05:30 is 18:00 UTC, or 13:00
    // in New York. Text that is no valid date, such as 30 February, is its own key. In a record a
    // non-null createdAt comes before at, and a record with no date gives its JSON text.
    const std::pair<Json, const char*> cases[] = {
        {"2025-03-02T04:30:00.000Z", "2025-03-01"}, // 23:30 EST the day before
        {"2025-03-02T05:30:00Z", "2025-03-02"},
        {"2025-07-01T03:30:00Z", "2025-06-30"}, // daylight time, UTC-4
        {"2025-03-01T23:30:00-05:00", "2025-03-01"},
        {"2025-03-01T23:30:00.123456+05:30", "2025-03-01"},
        {"2025-03-01", "2025-03-01"},
        {"2025-03-01 22:00", "2025-03-01"}, // no zone: already local time
        {"yesterday", "yesterday"},
        {"2025-02-30T10:00:00Z", "2025-02-30T10:00:00Z"},
        {20250301, "20250301"},
        {Json{{"at", "2025-03-01T12:00:00Z"}, {"createdAt", "2025-04-01T12:00:00Z"}}, "2025-04-01"},
        {Json{{"createdAt", nullptr}, {"at", "2025-05-01T12:00:00Z"}}, "2025-05-01"},
        {Json{{"openedAt", "2025-06-01T12:00:00Z"}}, "2025-06-01"},
        {Json{{"id", 1}}, R"({"id":1})"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(calendar.dayKey(value), expected) << value.dump();
}

TEST(ReportDayKeys, OffsetChangeInsideAnHour) {
    // Daylight time starts at 02:15 local standard time, 20:45 UTC the day before.
    LocalZone zone("XST-5:30XDT-6:30,M3.2.0/2:15,M11.1.0/2");
    reports::LocalCalendar calendar;
    // 20:40 UTC is 02:10 at +5:30, while 20:50 UTC is 03:20 at +6:30. Using a single offset for
    // the whole UTC hour would get one of the two wrong.
    EXPECT_EQ(calendar.localHour("2025-03-08T20:40:00Z"), 2);
    EXPECT_EQ(calendar.localHour("2025-03-08T20:50:00Z"), 3);
    EXPECT_EQ(calendar.localHour("2025-03-08T20:59:00Z"), 3);
    EXPECT_EQ(calendar.localHour("not a time"), std::nullopt);
    // Local midnight falls at 18:30 UTC, so these two instants in one UTC hour belong to different
    // days: 23:59 and 00:01.
    EXPECT_EQ(calendar.dayKey("2025-03-08T18:29:00Z"), "2025-03-08");
    EXPECT_EQ(calendar.dayKey("2025-03-08T18:31:00Z"), "2025-03-09");
}

TEST(ReportDayKeys, DaylightSavingChangesAndHoursFarApartInOneCalendar) {
    LocalZone zone("America/New_York");
    reports::LocalCalendar calendar;
    struct Case {
        const char* at;
        const char* day;
        int hour;
    };
    // 4096 hours are 170 days and 16 hours: going back that far from 2025-11-03T04:30Z, at UTC-5,
    // gives 2025-05-16T12:30Z, at UTC-4. An offset remembered for one must not be used for the
    // other.
    const Case cases[] = {
        {"2025-03-09T04:30:00Z", "2025-03-08", 23}, // standard time, UTC-5
        {"2025-03-09T06:59:59Z", "2025-03-09", 1},
        {"2025-03-09T07:00:00Z", "2025-03-09", 3}, // daylight time from here, UTC-4
        {"2025-03-10T03:30:00Z", "2025-03-09", 23},
        {"2025-03-10T04:30:00Z", "2025-03-10", 0},
        {"2025-11-02T04:30:00Z", "2025-11-02", 0},
        {"2025-11-02T05:59:59Z", "2025-11-02", 1},
        {"2025-11-02T06:00:00Z", "2025-11-02", 1}, // standard time again
        {"2025-11-03T04:30:00Z", "2025-11-02", 23},
        // 4096 hours before or after one of the hours above, in the other offset.
        {"2025-08-27T20:30:00Z", "2025-08-27", 16},
        {"2024-09-20T12:30:00Z", "2024-09-20", 8},
        {"2025-05-16T12:30:00Z", "2025-05-16", 8},
        {"2026-04-22T20:30:00Z", "2026-04-22", 16},
    };
    // Twice, so that the second round reads what the first one left behind.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [at, day, hour] : cases) {
            EXPECT_EQ(calendar.dayKey(at), day) << at;
            EXPECT_EQ(calendar.localHour(at), hour) << at;
        }
    }
}

TEST(ReportRange, WholeLocalDaysInclusive) {
    LocalZone zone("America/New_York");
    const Json collections = {
        {"orders", Json::array({
                       {{"id", "late-evening"}, {"createdAt", "2025-03-02T04:30:00.000Z"}},
                       {{"id", "next-day"}, {"createdAt", "2025-03-02T05:30:00.000Z"}},
                       {{"id", "day-before"}, {"createdAt", "2025-03-01T04:59:00.000Z"}},
                       {{"id", "undated"}, {"total", 5}},
                       "not a record",
                   })}};
    // In New York late-evening is 23:30 on 1 March, next-day is 00:30 on 2 March and day-before is
    // 23:59 on 28 February.
    EXPECT_EQ(column(report(collections, "invoice-detail", "2025-03-01", "2025-03-01"), "Order"),
              Json::array({"late-evening"}));
    // A record without a date passes a lower bound but not an upper one, so it shows up here and
    // is left out of the next report.
    EXPECT_EQ(column(report(collections, "invoice-detail", "2025-03-01", ""), "Order"),
              Json::array({"late-evening", "next-day", "undated"}));
    EXPECT_EQ(column(report(collections, "invoice-detail", "", "2025-03-01"), "Order"),
              Json::array({"late-evening", "day-before"}));
    // With no bounds all four records are kept, even the undated one; the plain string is skipped.
    EXPECT_EQ(report(collections, "invoice-detail").size(), 4u);
}

TEST(ReportRules, StockChangeOfAMovement) {
    // A delta is used as it stands, even when type and quantity disagree with it. Without one,
    // consume makes the quantity negative and receive keeps it positive; numeric text counts,
    // other text gives 0.
    const std::pair<Json, double> cases[] = {
        {{{"delta", -2}, {"type", "consume"}, {"quantity", 5}}, -2},
        {{{"type", "consume"}, {"quantity", 3}}, -3},
        {{{"type", "receive"}, {"quantity", "4.5"}}, 4.5},
        {{{"type", "receive"}, {"quantity", "many"}}, 0},
        {Json::object(), 0},
    };
    for (const auto& [movement, expected] : cases)
        EXPECT_EQ(reports::change(movement), expected) << movement.dump();
}
