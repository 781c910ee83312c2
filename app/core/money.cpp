#include "core/money.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace brovana {

namespace {

// From this many cents on, a double holds no fraction of a cent worth rounding through text.
constexpr double wholeCentsFrom = 1e15;
// Below 2^53 cents every whole number of cents is exact in a double.
constexpr double exactCentsBelow = 9007199254740992.0;

// The amount in cents, rounded half away from zero, as a whole double (exact at any size);
// 0 for an amount that is not finite.
double wholeCents(double amount) {
    const double scaled = amount * 100.0;
    if (!std::isfinite(scaled))
        return 0;
    if (std::fabs(scaled) >= wholeCentsFrom)
        return std::round(scaled);
    // Scale through a decimal text so that 1.005 (stored as 1.00499999...) still rounds to 101.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9f", scaled);
    return std::round(std::strtod(buffer, nullptr));
}

} // namespace

std::string formatAmount(double amount) {
    const double cents = wholeCents(amount);
    if (std::fabs(cents) < exactCentsBelow) {
        // Whole cents: written from the integer, so no binary fraction shows.
        const auto whole = static_cast<std::int64_t>(cents);
        const std::int64_t magnitude = whole < 0 ? -whole : whole;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", whole < 0 ? "-" : "",
                      static_cast<long long>(magnitude / 100),
                      static_cast<long long>(magnitude % 100));
        return buffer;
    }
    // Beyond them a double no longer holds every cent: the amount itself to two decimals. The
    // largest double has 309 digits before the point.
    char buffer[320];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    return std::string(buffer, written.ptr);
}

std::string formatMoney(std::string_view currency, double amount) {
    std::string out(currency);
    out += ' ';
    out += formatAmount(amount);
    return out;
}

std::int64_t toCents(double amount) {
    const double cents = wholeCents(amount);
    // 2^63: the first double above every int64.
    constexpr double limit = 9223372036854775808.0;
    if (cents >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (cents <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(cents);
}

double fromCents(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

} // namespace brovana
