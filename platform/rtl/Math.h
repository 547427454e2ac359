#pragma once
// Rounding and truncation of amounts and weights.
//
// Round(double) rounds halves to the even neighbour on the binary value
// (Round(2.5) == 2, Round(3.5) == 4), as the runtime the screens were written
// for does. The *Decimals routines work on the value's decimal digits (15
// significant, which is what a double read from a NUMERIC column carries), so
// 2.675 is a tie at two places and 0.29 * 100 is 29, not 28.999999999999996.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Errors.h"

namespace rtl {

// Throw ConvertError for NaN, infinities and values beyond 64 bits.
std::int64_t Round(double value);
std::int64_t Trunc(double value);
double Int(double value);  // integer part, as a double
double Frac(double value); // value - Int(value)

// Half to the even neighbour: RoundHalfEvenDecimals(0.125, 2) == 0.12,
// RoundHalfEvenDecimals(0.135, 2) == 0.14, RoundHalfEvenDecimals(2.675, 2) == 2.68.
double RoundHalfEvenDecimals(double value, int decimals);
// Half away from zero: RoundHalfUpDecimals(0.125, 2) == 0.13, (-0.125, 2) == -0.13.
double RoundHalfUpDecimals(double value, int decimals);
// Toward zero, as the database's trunc(x, n): TruncDecimals(123.456, 2) == 123.45,
// TruncDecimals(0.29 * 100, 0) == 29.
double TruncDecimals(double value, int decimals);

// |a - b| within epsilon; epsilon 0 picks one scaled to the values (as for
// amounts that went through arithmetic).
bool SameValue(double a, double b, double epsilon = 0.0);

// Check digits modulo 11 (access keys, document numbers): the digits weighted 2, 3, ...
// maxWeight from the right, then again from 2. Modulo11Remainder is the weighted sum modulo
// 11; Modulo11Digit is 11 minus that remainder, 0 where this gives 10 or 11. Both return -1
// when a character is not a digit 0 to 9.
int Modulo11Remainder(std::string_view digits, int maxWeight);
int Modulo11Digit(std::string_view digits, int maxWeight);

namespace detail {

enum class RoundMode { HalfUp, HalfEven, Trunc };

// A finite, non-negative value as its decimal digits: value = 0.<digits> x 10^exp10,
// digits without leading or trailing zeros (empty for zero), at most 15 of them.
struct Decimal {
    std::string digits;
    int exp10 = 0;
};
Decimal toDecimal(double absValue);
// Keeps `decimals` places after the point (negative: tens, hundreds...).
void roundDecimal(Decimal& d, int decimals, RoundMode mode);
double fromDecimal(const Decimal& d);

} // namespace detail

} // namespace rtl
