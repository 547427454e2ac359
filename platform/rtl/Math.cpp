/*
 * Two approaches to rounding live here. Round and Trunc work on the binary double and range-check
 * it before converting to an integer. The decimal routines share one path through roundWith: the
 * magnitude is printed to digits, cut or carried as text, parsed back, and given its sign again.
 * The modulo 11 functions stand apart, the digit being derived from the remainder.
 */
#include "platform/rtl/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rtl {

namespace {

void checkRange(double v) {
    // 2^63 is the first double beyond the int64 range.
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
        throw ConvertError("Invalid floating point operation");
}

} // namespace

std::int64_t Round(double value) {
    checkRange(value);
    const double r = std::nearbyint(value); // default mode: to nearest, ties to even
    checkRange(r);
    return static_cast<std::int64_t>(r);
}

std::int64_t Trunc(double value) {
    checkRange(value);
    return static_cast<std::int64_t>(std::trunc(value));
}

double Int(double value) { return std::trunc(value); }

double Frac(double value) { return value - std::trunc(value); }

namespace detail {

Decimal toDecimal(double v) {
    Decimal d;
    // Non-finite input becomes zero here, so roundWith returns such values before calling.
    if (v == 0.0 || !std::isfinite(v)) return d;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    // "d.dddddddddddddde+XX"
    const char* p = buf;
    d.digits.reserve(15);
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
    const int e = *p == 'e' ? std::atoi(p + 1) : 0;
    // The printed form has one digit before the point and Decimal has none, hence the extra one:
    // 2.675 prints with e+00 and becomes "2675" with exp10 1.
    d.exp10 = e + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

void roundDecimal(Decimal& d, int decimals, RoundMode mode) {
    // Number of digits to keep.
    const long keep = static_cast<long>(d.exp10) + decimals;
    const long n = static_cast<long>(d.digits.size());
    if (keep >= n) return; // nothing beyond the last place
    // The value is under a tenth of the last kept place, so no mode can round it up: 0.0004 at two
    // places gives keep -1. With keep 0, as for 0.006, the first digit still decides.
    if (keep < 0) {
        d.digits.clear();
        d.exp10 = 0;
        return;
    }
    bool up = false;
    const char first = d.digits[static_cast<std::size_t>(keep)];
    switch (mode) {
    case RoundMode::Trunc: break;
    case RoundMode::HalfUp: up = first >= '5'; break;
    case RoundMode::HalfEven:
        if (first > '5') {
            up = true;
        } else if (first == '5') {
            // Digits carry no trailing zeros, so anything after the 5 is above the tie.
            if (keep + 1 < n)
                up = true;
            else
                up = keep > 0 && (d.digits[static_cast<std::size_t>(keep - 1)] - '0') % 2 == 1;
        }
        break;
    }
    d.digits.resize(static_cast<std::size_t>(keep));
    // Nines turn to zero until a digit can absorb the carry. If none can, a leading 1 moves the
    // point: 9.996 at two places goes from "999" to "1000" with exp10 2, which is 10.
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp10 += 1;
        } else {
            d.digits[static_cast<std::size_t>(i)] += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exp10 = 0;
}

double fromDecimal(const Decimal& d) {
    if (d.digits.empty()) return 0.0;
    std::string s = "0." + d.digits + "e" + std::to_string(d.exp10);
    return std::strtod(s.c_str(), nullptr);
}

} // namespace detail

namespace {

double roundWith(double value, int decimals, detail::RoundMode mode) {
    if (!std::isfinite(value)) return value;
    detail::Decimal d = detail::toDecimal(value);
    detail::roundDecimal(d, decimals, mode);
    const double r = detail::fromDecimal(d);
    // The modes saw only the magnitude, so they act symmetrically around zero. A negative value
    // rounded to nothing returns plain 0.0, not -0.0.
    return value < 0 && r != 0.0 ? -r : r;
}

} // namespace

double RoundHalfEvenDecimals(double value, int decimals) {
    return roundWith(value, decimals, detail::RoundMode::HalfEven);
}

double RoundHalfUpDecimals(double value, int decimals) { return roundWith(value, decimals, detail::RoundMode::HalfUp); }

double TruncDecimals(double value, int decimals) { return roundWith(value, decimals, detail::RoundMode::Trunc); }

bool SameValue(double a, double b, double epsilon) {
    if (epsilon == 0.0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    // The equality test comes first because equal infinities differ by NaN, which fails the
    // comparison.
    return a == b || std::fabs(a - b) <= epsilon;
}

int Modulo11Remainder(std::string_view digits, int maxWeight) {
    int sum = 0;
    int weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it < '0' || *it > '9') return -1;
        // Reducing at each step keeps the sum small however long the text is. "123" with maxWeight
        // 9 gives 6 + 6 + 4 = 16, remainder 5, check digit 6; empty text gives 0 for both.
        sum = (sum + (*it - '0') * weight) % 11;
        weight = weight < maxWeight ? weight + 1 : 2;
    }
    return sum;
}

int Modulo11Digit(std::string_view digits, int maxWeight) {
    const int remainder = Modulo11Remainder(digits, maxWeight);
    if (remainder < 0) return -1;
    return remainder < 2 ? 0 : 11 - remainder;
}

} // namespace rtl
