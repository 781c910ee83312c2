/*
 * Converts between microsecond instants and text or epoch counts. The writers share one formatter
 * that works on UTC calendar fields; local text is made by shifting the instant before formatting.
 * The parser goes the other way: a regular expression splits the text, the parts are
 * range-checked, and the zone decides whether they are taken as UTC, moved by an offset or
 * resolved by Qt.
 */
#include "core/time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>

namespace brovana {

using namespace std::chrono;

namespace {

// "YYYY-MM-DD<separator>HH:mm:ss.mmm", then three microsecond digits when asked for and not zero.
std::string dateTimeText(Instant at, char separator, bool withMicros) {
    // Floor keeps the time of day non-negative before 1970: one microsecond before the epoch is
    // 1969-12-31 23:59:59.999999.
    const auto day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> tod{at - day};
    const auto micros = tod.subseconds().count();
    char buffer[40];
    int n = std::snprintf(
        buffer, sizeof buffer, "%04d-%02u-%02u%c%02d:%02d:%02d.%03lld",
        static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()), separator, static_cast<int>(tod.hours().count()),
        static_cast<int>(tod.minutes().count()), static_cast<int>(tod.seconds().count()),
        static_cast<long long>(micros / 1000));
    // 123456 microseconds give "123" above and "456" here; 123000 stop at "123".
    if (withMicros && micros % 1000 != 0)
        n += std::snprintf(buffer + n, sizeof buffer - n, "%03lld",
                           static_cast<long long>(micros % 1000));
    return std::string(buffer, n);
}

} // namespace

std::string isoUtcMillis(Instant at) {
    return dateTimeText(at, 'T', false) + "Z";
}

std::string isoUtcMicros(Instant at) {
    return dateTimeText(at, 'T', true) + "Z";
}

std::string localDateTimeMicros(Instant at) {
    // The offset is asked for this very moment, so daylight-saving time is taken into account.
    const int offsetSeconds = QDateTime::fromMSecsSinceEpoch(epochMillis(at)).offsetFromUtc();
    return dateTimeText(at + seconds(offsetSeconds), ' ', true);
}

std::int64_t epochMillis(Instant at) {
    // Floor, not truncation: -1 microsecond belongs to millisecond -1, not 0.
    return floor<milliseconds>(at).time_since_epoch().count();
}

std::int64_t epochMicros(Instant at) {
    return at.time_since_epoch().count();
}

Instant fromEpochMillis(std::int64_t millis) {
    return Instant{microseconds{millis * 1000}};
}

std::optional<Instant> parseIsoDateTime(std::string_view text) {
    // PCRE2 backtracks on the heap: a long run of digits or spaces cannot exhaust the stack.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?\s*)")));
    const QRegularExpressionMatch m =
        pattern.match(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (!m.hasMatch())
        return std::nullopt;
    // Groups that took no part read as 0, so a date alone means midnight.
    auto part = [&](int i) { return m.hasCaptured(i) ? m.capturedView(i).toInt() : 0; };
    const year_month_day ymd{year{part(1)}, month{static_cast<unsigned>(part(2))},
                             day{static_cast<unsigned>(part(3))}};
    // The pattern checks only digit counts; this refuses dates such as February 30 and a second of
    // 60.
    if (!ymd.ok() || part(4) > 23 || part(5) > 59 || part(6) > 59)
        return std::nullopt;
    std::int64_t fractionMicros = 0;
    if (m.hasCaptured(7)) {
        // The fraction is cut or padded to six digits: "5" becomes 500000 microseconds.
        std::string digits = m.capturedView(7).left(6).toString().toStdString();
        digits.append(6 - digits.size(), '0');
        fractionMicros = std::stoll(digits);
    }
    const auto wall = sys_days{ymd} + hours{part(4)} + minutes{part(5)} + seconds{part(6)};
    const Instant asUtc = time_point_cast<microseconds>(wall) + microseconds{fractionMicros};

    if (!m.hasCaptured(8)) {
        // Local wall time: let Qt resolve the zone (and its daylight-saving rules).
        const QDateTime local(QDate(part(1), part(2), part(3)), QTime(part(4), part(5), part(6)),
                              Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        // Qt was given whole seconds, so the fraction is added afterwards.
        return fromEpochMillis(local.toMSecsSinceEpoch()) + microseconds{fractionMicros};
    }
    const std::string zone = m.captured(8).toStdString();
    if (zone == "Z" || zone == "z")
        return asUtc;
    const int sign = zone[0] == '-' ? -1 : 1;
    const int offsetHours = std::stoi(zone.substr(1, 2));
    // The minutes may follow a colon, follow directly or be absent: "+05:30" and "+0530" give
    // "30", "+05" gives "0".
    const std::string rest = zone.size() > 3 ? zone.substr(zone[3] == ':' ? 4 : 3) : "0";
    const int offsetMinutes = std::stoi(rest);
    // An offset ahead of UTC is subtracted: 08:30 at +05:30 is 03:00 UTC.
    return asUtc - sign * (hours{offsetHours} + minutes{offsetMinutes});
}

} // namespace brovana
