/*
 * Checks two conversions of a floating-point amount: to text with a currency code and two
 * decimals, and to a 64-bit count of cents. Huge amounts keep all their digits as text, whereas
 * the cent count stops at the integer limits.
 */
#include "core/money.h"

#include <gtest/gtest.h>
#include <limits>

using namespace brovana;

TEST(Money, FormatsCodeSpaceAndTwoDecimals) {
    EXPECT_EQ(formatMoney("INR", 12.5), "INR 12.50");
    EXPECT_EQ(formatMoney("USD", 0), "USD 0.00");
    EXPECT_EQ(formatMoney("INR", -3.456), "INR -3.46");
    // The sign is dropped once the amount rounds to zero, so no "-0.00" is shown.
    EXPECT_EQ(formatMoney("INR", -0.001), "INR 0.00");
}

// Amounts whose cents do not fit a 64-bit integer are written in full.
TEST(Money, FormatsAmountsOfAnySize) {
    EXPECT_EQ(formatMoney("INR", 1e17), "INR 100000000000000000.00");
    EXPECT_EQ(formatMoney("INR", -2.5e20), "INR -250000000000000000000.00");
    EXPECT_EQ(formatMoney("INR", 92233720368547.75), "INR 92233720368547.75");
    EXPECT_EQ(formatMoney("INR", 90071992547409.91), "INR 90071992547409.91");
    EXPECT_EQ(formatMoney("INR", 1e300).substr(0, 9), "INR 10000");
}

TEST(Money, CentsOutsideTheIntegerRangeStopAtItsEnds) {
    // 1e17 would be 1e19 cents, above the 64-bit maximum of about 9.22e18.
    EXPECT_EQ(toCents(1e17), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(toCents(-1e17), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(toCents(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Money, CentsRoundHalfAwayFromZero) {
    // The nearest double to 1.005 lies slightly below it, so rounding the plain product with 100
    // could give 100; the decimal as written must decide.
    EXPECT_EQ(toCents(1.005), 101);
    EXPECT_EQ(toCents(2.675), 268);
    EXPECT_EQ(toCents(-0.005), -1);
    EXPECT_EQ(toCents(0.004), 0);
    EXPECT_EQ(toCents(1234567.89), 123456789);
}
