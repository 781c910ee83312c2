/*
 * Holds the shared rules for reading loosely typed JSON and for rounding, id keys and dates. The
 * JSON readers build on member, which answers null instead of failing, so callers can chain them
 * over incomplete records. round settles ordinary amounts by arithmetic and leaves very large or
 * non-finite ones to text formatting. parseInstant tries a fixed-position parser first and uses
 * the general one when the shape differs.
 */
#include "reports/report_rules.h"

#include "core/records.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace brovana::reports {

using namespace std::chrono;

namespace {

// Beyond this the scaled value no longer has room for the two decimals in a double's mantissa.
constexpr double fastRoundLimit = 1e13;

// The reference formatting: "%.2f" rounds the exact binary value, ties to even. A value exactly
// halfway (8 × value odd) has exactly three decimals; those are rounded away from zero by hand.
double roundByFormatting(double value) {
    // Large enough for the longest finite double: 309 digits before the point, plus sign, point,
    // three decimals and the terminator.
    char buffer[400];
    // An odd multiple of one eighth leaves a remainder of 1 or -1: 3.625 × 8 = 29, remainder 1.
    // Infinity and NaN give NaN here, so they take the plain formatting branch.
    const double eighths = std::fmod(value * 8, 2);
    if (eighths != 1 && eighths != -1) {
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return std::strtod(buffer, nullptr);
    }
    std::snprintf(buffer, sizeof buffer, "%.3f", std::fabs(value));
    std::string digits(buffer);
    // What remains is the value cut to two decimals, and raising its last digit rounds away from
    // zero: 10000000000000.125 is cut to 10000000000000.12 and becomes 10000000000000.13.
    digits.pop_back(); // the final 5
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '.')
            continue;
        if (digits[i] != '9') {
            ++digits[i];
            break;
        }
        digits[i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
    }
    // Puts back the sign that fabs removed before formatting.
    return std::copysign(std::strtod(digits.c_str(), nullptr), value);
}

// Does no bounds check: the caller must make sure that from + count lies within the text.
bool digitsAt(std::string_view text, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int digitsValue(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)". The outer none means another shape (the
// general parser decides); an inner none means the shape fits but a field is out of range.
std::optional<std::optional<Instant>> parseUsualForm(std::string_view text) {
    // Twenty characters are the 19 up to the seconds plus at least one for the zone, which makes
    // all the fixed positions and text[19] readable.
    if (text.size() < 20 || !digitsAt(text, 0, 4) || text[4] != '-' || !digitsAt(text, 5, 2) ||
        text[7] != '-' || !digitsAt(text, 8, 2) || (text[10] != 'T' && text[10] != ' ') ||
        !digitsAt(text, 11, 2) || text[13] != ':' || !digitsAt(text, 14, 2) || text[16] != ':' ||
        !digitsAt(text, 17, 2))
        return std::nullopt;
    size_t pos = 19;
    std::int64_t fractionMicros = 0;
    if (text[pos] == '.' || text[pos] == ',') {
        const size_t start = ++pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == start)
            return std::nullopt;
        // Digits after the sixth are dropped, not rounded, and fewer are scaled up: ".5" gives 5,
        // then 500000 microseconds, while ".1234567" gives 123456. The cap also keeps digitsValue
        // within an int.
        const size_t used = std::min<size_t>(pos - start, 6);
        fractionMicros = digitsValue(text, start, used);
        for (size_t i = used; i < 6; ++i)
            fractionMicros *= 10;
    }
    std::int64_t offsetMinutes = 0;
    const std::string_view zone = text.substr(pos);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digitsAt(zone, 1, 2) &&
               zone[3] == ':' && digitsAt(zone, 4, 2)) {
        const int sign = zone[0] == '-' ? -1 : 1;
        offsetMinutes = sign * (digitsValue(zone, 1, 2) * 60 + digitsValue(zone, 4, 2));
    } else {
        return std::nullopt;
    }
    const year_month_day date{year{digitsValue(text, 0, 4)},
                              month{static_cast<unsigned>(digitsValue(text, 5, 2))},
                              day{static_cast<unsigned>(digitsValue(text, 8, 2))}};
    const int h = digitsValue(text, 11, 2);
    const int m = digitsValue(text, 14, 2);
    const int s = digitsValue(text, 17, 2);
    if (!date.ok() || h > 23 || m > 59 || s > 59)
        return std::optional<Instant>();
    const auto wall = sys_days{date} + hours{h} + minutes{m} + seconds{s};
    // The offset is subtracted to reach UTC: 12:00 at +05:30 has an offset of 330 minutes and
    // becomes 06:30.
    return std::optional<Instant>(time_point_cast<microseconds>(wall) +
                                  microseconds{fractionMicros} - minutes{offsetMinutes});
}

} // namespace

double round(double value) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude >= fastRoundLimit)
        return roundByFormatting(value);
    // magnitude × 100 == scaled + error exactly; decide the rounding on that exact value.
    const double scaled = magnitude * 100;
    // fma yields the part lost when the product was rounded. 2.675 is stored slightly low, yet
    // scaled comes out as exactly 267.5; error is then negative, so the distance 0 is below -error
    // and the result is 2.67. For 3.625 the error is 0, the test holds and the result is 3.63.
    const double error = std::fma(magnitude, 100, -scaled);
    const double whole = std::floor(scaled);
    const double distanceFromHalf = (scaled - whole) - 0.5;
    const double cents = distanceFromHalf >= -error ? whole + 1 : whole;
    const double rounded = std::copysign(cents / 100, value);
    // Turns a negative zero, as from -0.001, into plain zero.
    return rounded == 0 ? 0.0 : rounded;
}

Json numberValue(double value) {
    // Below this limit a whole double converts to an integer without loss, and the cast cannot
    // overflow.
    constexpr double exactIntegerLimit = 9007199254740992.0; // 2^53
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < exactIntegerLimit)
        return static_cast<std::int64_t>(value);
    return value;
}

const Json& member(const Json& record, std::string_view key) {
    // One shared null lets the function return a reference even when nothing is found. A found
    // member is a reference into the record, so do not pass a temporary and keep the result.
    static const Json absent;
    if (!record.is_object())
        return absent;
    const auto found = record.find(key);
    return found == record.end() ? absent : *found;
}

bool present(const Json& record, std::string_view key) {
    return !member(record, key).is_null();
}

Json valueOr(const Json& value, Json fallback) {
    return value.is_null() ? std::move(fallback) : value;
}

Json valueOr(const Json& record, std::string_view key, Json fallback) {
    return valueOr(member(record, key), std::move(fallback));
}

const Json& listAt(const Json& record, std::string_view key) {
    static const Json empty = Json::array();
    const Json& value = member(record, key);
    return value.is_array() ? value : empty;
}

double numberAt(const Json& record, std::string_view key) {
    return number(member(record, key));
}

std::string labelAt(const Json& record, std::string_view key) {
    return label(member(record, key));
}

bool labelIs(const Json& value, std::string_view text) {
    if (value.is_string())
        return value.get_ref<const std::string&>() == text;
    // Null equals only the empty text, decided without calling label.
    return value.is_null() ? text.empty() : label(value) == text;
}

// The view points into the value or into the buffer, so both must outlive it, and reusing the
// buffer for another value can invalidate an earlier view.
std::string_view labelView(const Json& value, std::string& buffer) {
    if (value.is_string())
        return value.get_ref<const std::string&>();
    buffer = label(value);
    return buffer;
}

// The prefix keeps kinds apart: the text "5" becomes "s5" and the number 5 becomes "n5". Signed
// and unsigned integers share a prefix so that equal ones match.
std::optional<std::string> idKey(const Json& id) {
    switch (id.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return std::nullopt;
    case Json::value_t::string:
        return "s" + id.get<std::string>();
    case Json::value_t::number_integer:
        return "n" + std::to_string(id.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return "n" + std::to_string(id.get<std::uint64_t>());
    case Json::value_t::number_float: {
        const double value = id.get<double>();
        // Whole floats take the integer form, so 5.0 also gives "n5"; the limit keeps the cast
        // inside the 64-bit range.
        if (std::trunc(value) == value && std::fabs(value) < 9.2e18)
            return "n" + std::to_string(static_cast<std::int64_t>(value));
        char buffer[40];
        // Seventeen significant digits are enough to tell any two different doubles apart.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return std::string("n") + buffer;
    }
    default:
        return "j" + id.dump();
    }
}

double change(const Json& movement) {
    // A delta of 0 still counts as present and wins over the quantity; a null one does not.
    // Without a delta, a "consume" of 3 gives -3.
    if (present(movement, "delta"))
        return numberAt(movement, "delta");
    const double quantity = numberAt(movement, "quantity");
    return labelAt(movement, "type") == "consume" ? -quantity : quantity;
}

std::string dateText(year_month_day date) {
    const int y = static_cast<int>(date.year());
    // The digit arithmetic below works only for years of up to four digits without a sign.
    if (y < 0 || y > 9999) {
        char buffer[32];
        const int n =
            std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", y,
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        return std::string(buffer, n);
    }
    const unsigned m = static_cast<unsigned>(date.month());
    const unsigned d = static_cast<unsigned>(date.day());
    const char text[] = {static_cast<char>('0' + y / 1000),
                         static_cast<char>('0' + y / 100 % 10),
                         static_cast<char>('0' + y / 10 % 10),
                         static_cast<char>('0' + y % 10),
                         '-',
                         static_cast<char>('0' + m / 10),
                         static_cast<char>('0' + m % 10),
                         '-',
                         static_cast<char>('0' + d / 10),
                         static_cast<char>('0' + d % 10)};
    // The array has no terminating zero, so its length must be passed.
    return std::string(text, sizeof text);
}

std::optional<Instant> parseInstant(std::string_view text) {
    // A result here is final even when it holds no instant: "2024-02-30T10:00:00Z" has the usual
    // shape but no such day, so the answer is none and the general parser is not asked.
    if (auto usual = parseUsualForm(text))
        return *usual;
    return parseIsoDateTime(text);
}

} // namespace brovana::reports
