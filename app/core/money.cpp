#include "core/money.h"

#include <cmath>
#include <cstdio>

namespace brovana {

std::string formatAmount(double amount) {
    char buffer[64];
    const double rounded = static_cast<double>(toCents(amount)) / 100.0;
    std::snprintf(buffer, sizeof buffer, "%.2f", rounded == 0 ? 0.0 : rounded);
    return buffer;
}

std::string formatMoney(std::string_view currency, double amount) {
    std::string out(currency);
    out += ' ';
    out += formatAmount(amount);
    return out;
}

std::int64_t toCents(double amount) {
    // Scale through a decimal text so that 1.005 (stored as 1.00499999...) still rounds to 101.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9f", amount * 100.0);
    return static_cast<std::int64_t>(std::round(std::strtod(buffer, nullptr)));
}

double fromCents(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

} // namespace brovana
