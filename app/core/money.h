#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brovana {

// "12.50": the amount rounded half away from zero to two decimals.
std::string formatAmount(double amount);

// "INR 12.50": the currency code, a space and the amount with two decimals.
std::string formatMoney(std::string_view currency, double amount);

// Integer cents, rounding half away from zero (12.345 -> 1235, -0.005 -> -1). Amounts beyond
// the range of int64 cents give its largest or smallest value; one that is not finite gives 0.
std::int64_t toCents(double amount);
double fromCents(std::int64_t cents);

} // namespace brovana
