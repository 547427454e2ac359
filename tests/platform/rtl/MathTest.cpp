/*
 * Checks the numeric helpers: rounding to integers, rounding and cutting to decimal places,
 * tolerant comparison, and the modulo 11 check digit. Round and RoundHalfEvenDecimals send ties to
 * the even neighbour, while RoundHalfUpDecimals sends them away from zero, so the two families are
 * not interchangeable. The decimal functions must judge a tie by the decimal number a double
 * stands for, not by its binary remainder.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Math.h"

namespace MathTest {

using namespace rtl;

TEST(Round, HalvesGoToTheEvenNeighbour) {
    const struct {
        double v;
        long long r;
    } cases[] = {{2.5, 2}, {3.5, 4},    {-2.5, -2},  {-3.5, -4}, {0.5, 0},
                 {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0},  {1e15 + 0.5, 1000000000000000LL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(Round(c.v), c.r);
    }
    EXPECT_EQ(Trunc(-2.7), -2);
    EXPECT_EQ(Trunc(2.7), 2);
    EXPECT_DOUBLE_EQ(Frac(2.75), 0.75);
    EXPECT_DOUBLE_EQ(Int(-2.75), -2.0);
    // 1e19 is beyond the signed 64-bit maximum of about 9.22e18. Such values must throw, because
    // converting them directly to an integer is undefined in C++.
    for (double bad : {double(NAN), double(INFINITY), 1e19, -1e19}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Round(bad), ConvertError);
        EXPECT_THROW(Trunc(bad), ConvertError);
    }
}

TEST(RoundDecimals, UnitPriceOfAnInvoiceLine) {
    // value / quantity, two places, halves to even.
    const struct {
        double value, quantity, unit;
    } cases[] = {
        {10000.00, 35, 285.71}, {10.25, 2, 5.12},                     // 5.125: tie, 2 is even
        {10.35, 2, 5.18},                                             // 5.175: tie, 7 is odd
        {0.25, 2, 0.12},        {0.35, 2, 0.18},    {2.675, 1, 2.68}, // the decimal tie, not the binary 2.67499999...
        {1.005, 1, 1.0},        {-10.25, 2, -5.12}, {100, 3, 33.33},  {200, 3, 66.67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " / " << c.quantity);
        EXPECT_DOUBLE_EQ(RoundHalfEvenDecimals(c.value / c.quantity, 2), c.unit);
    }
}

TEST(RoundDecimals, HalfUpAndTruncation) {
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(-0.125, 2), -0.13);
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(1234.5, 0), 1235.0);
    // Negative places round to the left of the point: 1250 is 12.5 hundreds, which goes up to 13.
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(1250, -2), 1300.0);
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(0.004, 2), 0.0);
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(0.005, 2), 0.01);
    EXPECT_DOUBLE_EQ(RoundHalfUpDecimals(99.995, 2), 100.0);

    // ICMS: base x rate / 100 truncated to two places, as the database does.
    EXPECT_DOUBLE_EQ(TruncDecimals(1000.00 * 12.3456 / 100, 2), 123.45);
    EXPECT_DOUBLE_EQ(TruncDecimals(0.29 * 100, 0), 29.0); // 28.999999999999996 in binary
    EXPECT_DOUBLE_EQ(TruncDecimals(-1.239, 2), -1.23);
    EXPECT_DOUBLE_EQ(TruncDecimals(1.2, 5), 1.2);
    EXPECT_DOUBLE_EQ(TruncDecimals(0.0, 2), 0.0);
    // NaN passes through here, whereas Round and Trunc throw on it.
    EXPECT_TRUE(std::isnan(TruncDecimals(NAN, 2)));
}

TEST(SameValue, ToleratesArithmeticNoiseOnly) {
    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_TRUE(SameValue(1234567.89 * 3 / 3, 1234567.89));
    EXPECT_FALSE(SameValue(0.30, 0.31));
    EXPECT_FALSE(SameValue(1234.56, 1234.57));
    // The third argument replaces the default tolerance: a difference of 0.05 is within 0.1.
    EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
}

TEST(Modulo11, RemainderAndDigitFromTheRight) {
    struct Caso {
        const char* digits;
        // Weights start at 2 on the rightmost digit, rise to this limit and start again at 2. Ten
        // ones with limit 4 sum to 9+9+9+2 = 29, which leaves 7.
        int maxWeight;
        int remainder;
        // The digit is 11 minus the remainder, so 7 gives 4. Remainders 0 and 1 would give 11 and
        // 10, which are not single digits, hence the 0. Refused text yields -1 from both
        // functions.
        int digit;
    };
    const Caso casos[] = {
        // an electronic invoice access key without its 44th digit, which is 5
        {"5206043300991100250655012000000780026730161", 9, 6, 5},
        // weights 2..9 then 2, 3 again: 2+3+...+9+2+3 = 49
        {"1111111111", 9, 5, 6},
        {"1111111111", 4, 7, 4},
        // remainders 0 and 1 both give the digit 0
        {"0", 9, 0, 0},
        {"6", 9, 1, 0},
        {"", 9, 0, 0},
        // anything but 0 to 9 is refused
        {"12-34", 9, -1, -1},
        {"12 34", 9, -1, -1},
        {"１２", 9, -1, -1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(Modulo11Remainder(c.digits, c.maxWeight), c.remainder);
        EXPECT_EQ(Modulo11Digit(c.digits, c.maxWeight), c.digit);
    }
}

} // namespace MathTest
