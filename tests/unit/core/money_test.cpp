#include "core/money.h"

#include <gtest/gtest.h>

using namespace brovana;

TEST(Money, FormatsCodeSpaceAndTwoDecimals) {
    EXPECT_EQ(formatMoney("INR", 12.5), "INR 12.50");
    EXPECT_EQ(formatMoney("USD", 0), "USD 0.00");
    EXPECT_EQ(formatMoney("INR", -3.456), "INR -3.46");
    EXPECT_EQ(formatMoney("INR", -0.001), "INR 0.00");
}

TEST(Money, CentsRoundHalfAwayFromZero) {
    EXPECT_EQ(toCents(1.005), 101);
    EXPECT_EQ(toCents(2.675), 268);
    EXPECT_EQ(toCents(-0.005), -1);
    EXPECT_EQ(toCents(0.004), 0);
    EXPECT_EQ(toCents(1234567.89), 123456789);
}
