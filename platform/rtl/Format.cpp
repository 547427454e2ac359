/*
 * Converts numbers, dates and times to text and back under a FormatSettings. Number formatting
 * takes two steps: the value is rounded to what a pattern section can show, then the section is
 * walked again to place the digits. Date formatting interprets one pattern and calls itself for
 * the formats held in the settings. Parsing must use up the whole text; if it cannot, the Try
 * functions return false and leave the output untouched, while the others throw ConvertError or
 * return the caller's default. Overloads that leave out the settings argument use the shared
 * formatSettings().
 */
#include "platform/rtl/Format.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"

namespace rtl {

FormatSettings FormatSettings::ptBR() { return FormatSettings(); }

FormatSettings FormatSettings::invariant() {
    // Starts from the defaults, so fields not assigned below, such as the time separator, the time
    // formats and the two-digit-year window, have the same values as in ptBR().
    FormatSettings fs;
    fs.decimalSeparator = '.';
    fs.thousandSeparator = ',';
    fs.dateSeparator = '-';
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.longDateFormat = "dddd, mmmm d, yyyy";
    fs.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
    fs.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    fs.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    fs.currencyString = "$";
    return fs;
}

FormatSettings& formatSettings() {
    // Built on the first call and shared from then on. Callers get a reference they can write to,
    // and a change shows in the next conversion that is given no settings of its own.
    static FormatSettings settings;
    return settings;
}

// ============================================================================
// Numbers to text
// ============================================================================

namespace {

using detail::Decimal;
using detail::RoundMode;

// Integer and fraction digits of a decimal, the fraction exactly `decimals` long.
void splitFixed(const Decimal& d, int decimals, std::string& intPart, std::string& fracPart) {
    // A Decimal is read as 0.DIGITS times ten to the power exp10, so a positive exp10 is the count
    // of digits before the point. 12.5 is "125" with exp10 2 and gives "12" and, for two decimals,
    // "50"; 0.05 is "5" with exp10 -1 and gives an empty integer part and "05".
    intPart.clear();
    fracPart.clear();
    const int n = static_cast<int>(d.digits.size());
    if (d.exp10 > 0) {
        for (int i = 0; i < d.exp10; ++i) intPart.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
    }
    for (int k = 0; k < decimals; ++k) {
        const int idx = d.exp10 + k; // digit index for place 10^-(k+1)
        fracPart.push_back(idx >= 0 && idx < n ? d.digits[static_cast<std::size_t>(idx)] : '0');
    }
}

struct Section {
    std::string_view text;
};

// Splits the pattern into up to three sections at ";" outside quotes.
int splitSections(std::string_view pattern, std::string_view out[3]) {
    int count = 0;
    std::size_t start = 0;
    char quote = 0;
    // Runs one step past the end, where a made-up ";" closes the last section. That step is taken
    // even inside a quote that was never closed, so its text is not lost. Text after a third ";"
    // is ignored.
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        const char c = i < pattern.size() ? pattern[i] : ';';
        if (quote) {
            if (c == quote) quote = 0;
            if (i < pattern.size()) continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (c == ';' || i == pattern.size()) {
            if (count < 3) out[count++] = pattern.substr(start, i - start);
            start = i + 1;
            if (count == 3) break;
        }
    }
    return count;
}

// What analyse() finds in one section. prepare() needs the decimals and the exponent form to
// round; renderSection() needs the counts to line digits up with placeholders. For "#,##0.0#" it
// holds four integer placeholders, one integer zero, two decimals and one minimum decimal.
struct SectionInfo {
    bool thousands = false;
    bool scientific = false;
    int intPlaceholders = 0; // '0' and '#' before the decimal point
    int intZeros = 0;        // minimum integer digits (from the first '0' on)
    int decimals = 0;        // '0' and '#' after the point
    int minDecimals = 0;     // up to the last '0' after the point
    bool hasPoint = false;
    bool anyPlaceholder = false;
    int expDigits = 0;
    bool expAlwaysSign = false; // E+ rather than E-
};

SectionInfo analyse(std::string_view s) {
    SectionInfo info;
    bool afterPoint = false;
    bool seenZeroInt = false;
    int afterPointCount = 0;
    char quote = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        switch (c) {
        case '"':
        case '\'': quote = c; break;
        case ',': info.thousands = true; break;
        case '.':
            if (!afterPoint) {
                afterPoint = true;
                info.hasPoint = true;
            }
            break;
        case '0':
        case '#':
            info.anyPlaceholder = true;
            if (afterPoint) {
                ++afterPointCount;
                if (c == '0') info.minDecimals = afterPointCount;
            } else {
                ++info.intPlaceholders;
                if (c == '0') seenZeroInt = true;
                // Once a "0" was seen, a later "#" counts as well, since a digit to the right of a
                // forced one cannot be left out: "#0#" asks for at least two digits.
                if (seenZeroInt) ++info.intZeros;
            }
            break;
        case 'E':
        case 'e':
            // E marks an exponent only with a sign right after it; otherwise it is plain text. The
            // zeros behind the sign give the minimum width, up to four.
            if (!info.scientific && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
                info.scientific = true;
                info.expAlwaysSign = s[i + 1] == '+';
                std::size_t j = i + 2;
                while (j < s.size() && s[j] == '0' && info.expDigits < 4) {
                    ++info.expDigits;
                    ++j;
                }
                info.decimals = afterPointCount;
                // The rest of the section after the exponent is copied as text.
                i = j - 1;
                afterPoint = true;
                afterPointCount = -1000000; // placeholders after E do not count
            }
            break;
        default: break;
        }
    }
    // In exponent form the decimals were fixed when the E was met, and the counter no longer holds
    // a usable number.
    if (!info.scientific) info.decimals = afterPointCount;
    if (info.decimals < 0) info.decimals = 0;
    return info;
}

// Writes one section with the digits of |value| already rounded by the caller.
std::string renderSection(std::string_view s, const SectionInfo& info, const std::string& intDigitsIn,
                          const std::string& fracDigitsIn, int exponent, bool minus, const FormatSettings& fs) {
    std::string out;
    // The automatic minus goes ahead of any text in the section: -5 under "R$ 0.00" starts with
    // "-R$".
    if (minus) out.push_back('-');
    if (!info.anyPlaceholder) {
        // Text only: copied without the number.
        char quote = 0;
        for (char c : s) {
            if (quote) {
                if (c == quote)
                    quote = 0;
                else
                    out.push_back(c);
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else {
                out.push_back(c);
            }
        }
        return out;
    }

    // Integer digits padded to the minimum count.
    std::string intDigits = intDigitsIn;
    while (!intDigits.empty() && intDigits.front() == '0') intDigits.erase(intDigits.begin());
    while (static_cast<int>(intDigits.size()) < info.intZeros) intDigits.insert(intDigits.begin(), '0');

    // Fraction digits shown: at least minDecimals, trailing optional zeros dropped.
    std::string frac = fracDigitsIn;
    while (static_cast<int>(frac.size()) > info.minDecimals && !frac.empty() && frac.back() == '0') frac.pop_back();

    // By now 0.5 has no integer digit under "#.0" but a "0" under "0.0". The fraction has lost the
    // trailing zeros that only "#" asked for: "50" under "0.0#" is down to "5".
    const int L = static_cast<int>(intDigits.size());
    const int N = info.intPlaceholders;
    int placeholder = 0; // integer placeholders seen
    std::size_t fracIndex = 0;
    bool afterPoint = false;
    bool inExponentText = false;
    char quote = 0;

    auto emitDigit = [&](int j) {
        out.push_back(intDigits[static_cast<std::size_t>(j)]);
        // Counts the digits still to come, so the groups do not depend on where the pattern has
        // its commas: 1234567 gets a separator after "1" (six left) and after "4" (three left).
        const int remaining = L - 1 - j;
        if (info.thousands && remaining > 0 && remaining % 3 == 0) out.push_back(fs.thousandSeparator);
    };

    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (inExponentText) {
            out.push_back(c);
            continue;
        }
        if (c == '0' || c == '#') {
            if (!afterPoint) {
                // Placeholder k (0-based) holds digit index L - N + k; the first
                // one also takes every digit beyond the placeholders.
                const int k = placeholder++;
                // With "#,##0" N is 4. The seven digits of 1234567 give idx 3 for the first
                // placeholder, which prints digits 0 to 2 before its own. The single digit of 5
                // gives -3, -2, -1 and 0, so only the last placeholder prints.
                const int idx = L - N + k;
                if (k == 0)
                    for (int j = 0; j < idx; ++j) emitDigit(j);
                if (idx >= 0) emitDigit(idx);
            } else {
                if (fracIndex < frac.size()) out.push_back(frac[fracIndex]);
                ++fracIndex;
            }
            continue;
        }
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            // Under ".00" no placeholder will print the integer digits; without this, 12.5 would
            // lose its "12".
            if (placeholder == 0 && N == 0) {
                // No integer placeholders: the integer digits go before the point.
                for (int j = 0; j < L; ++j) emitDigit(j);
            }
            // The separator is printed only if fraction digits remain: 2 under "0.##" is "2", with
            // nothing dangling behind it.
            if (!frac.empty()) out.push_back(fs.decimalSeparator);
            continue;
        }
        if (c == '.' || c == ',') continue; // a second point or a grouping mark prints nothing
        if (info.scientific && (c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            if (!afterPoint && placeholder == 0)
                for (int j = 0; j < L; ++j) emitDigit(j);
            afterPoint = true;
            out.push_back(c);
            // E- shows a sign for negative exponents only, E+ for both kinds. The digits are then
            // padded to the width found by analyse(): 4 under "E+00" becomes "+04".
            if (exponent < 0)
                out.push_back('-');
            else if (info.expAlwaysSign)
                out.push_back('+');
            std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
            while (static_cast<int>(e.size()) < info.expDigits) e.insert(e.begin(), '0');
            out += e;
            // Steps over the sign and the zeros of the pattern, which were used up as the
            // exponent's width. What follows is copied as text, even if it looks like a
            // placeholder.
            i += 1;
            while (i + 1 < s.size() && s[i + 1] == '0') ++i;
            inExponentText = true;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

std::string formatNonFinite(double v) {
    // Tested first because NaN is not less than zero and would come out as "INF" below.
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Rounds |value| for a section; returns true when the result is zero.
bool prepare(double absValue, const SectionInfo& info, std::string& intDigits, std::string& fracDigits, int& exponent) {
    Decimal d = detail::toDecimal(absValue);
    exponent = 0;
    // The point is moved to leave intCount digits before it, and the shift becomes the exponent.
    // 12345 under "0.00E+00" has exp10 5, so the exponent is 4 and the mantissa 1.2345 rounds to
    // 1.23. Zero has no digits to shift and keeps exponent 0.
    if (info.scientific && !d.digits.empty()) {
        // Mantissa with intPlaceholders integer digits (at least one).
        const int intCount = info.intPlaceholders > 0 ? info.intPlaceholders : 1;
        exponent = d.exp10 - intCount;
        d.exp10 = intCount;
        detail::roundDecimal(d, info.decimals, RoundMode::HalfUp);
        // Rounding can carry into a new digit. Pulling the point back and raising the exponent
        // keeps the mantissa's width: 9.996 with two decimals becomes 1.00 with exponent 1.
        if (d.exp10 > intCount) { // 9.99 rounded to 10.0
            d.exp10 = intCount;
            exponent += 1;
        }
    } else {
        detail::roundDecimal(d, info.decimals, RoundMode::HalfUp);
    }
    splitFixed(d, info.decimals, intDigits, fracDigits);
    // Reports zero after rounding, not before: 0.001 with two decimals counts as zero, and
    // FormatFloat() chooses its section by that.
    return d.digits.empty();
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return formatNonFinite(value);
    if (pattern.empty()) return FloatToStr(value, fs);

    std::string_view sections[3];
    const int count = splitSections(pattern, sections);

    std::string_view sec = sections[0];
    SectionInfo info = analyse(sec);
    std::string intDigits, fracDigits;
    int exponent = 0;
    // The first section is tried with the absolute value, whatever the sign, to learn whether its
    // rounding leaves anything. The digits found here are used as they are for positive numbers
    // and for negative ones without a section of their own.
    const bool zero = prepare(std::fabs(value), info, intDigits, fracDigits, exponent);

    if (zero) {
        if (count >= 3 && !sections[2].empty()) {
            sec = sections[2];
            info = analyse(sec);
            prepare(0.0, info, intDigits, fracDigits, exponent);
        }
        // No minus is passed on, so -0.001 under "0.00" prints as "0.00" in the invariant
        // settings, without a sign. A missing or empty third section leaves zero to the first.
        return renderSection(sec, info, intDigits, fracDigits, exponent, false, fs);
    }
    if (value < 0) {
        if (count >= 2 && !sections[1].empty()) {
            // A second section brings its own sign or brackets, so none is added: -5 under
            // "0.00;(0.00)" is shown in brackets without a minus.
            sec = sections[1];
            info = analyse(sec);
            // The second section may round more coarsely than the first and turn the value into
            // zero after all: -0.3 under "0.00;-0;none" gives "none".
            if (prepare(-value, info, intDigits, fracDigits, exponent) && count >= 3 && !sections[2].empty()) {
                sec = sections[2];
                info = analyse(sec);
                prepare(0.0, info, intDigits, fracDigits, exponent);
            }
            return renderSection(sec, info, intDigits, fracDigits, exponent, false, fs);
        }
        return renderSection(sec, info, intDigits, fracDigits, exponent, true, fs);
    }
    return renderSection(sec, info, intDigits, fracDigits, exponent, false, fs);
}

std::string FormatFloat(std::string_view pattern, double value) {
    return FormatFloat(pattern, value, formatSettings());
}

std::string FloatToStr(double value, const FormatSettings& fs) {
    if (!std::isfinite(value)) return formatNonFinite(value);
    Decimal d = detail::toDecimal(value);
    // No digits means zero. This has to come before the code below, which reads digits[0].
    if (d.digits.empty()) return "0";
    std::string out;
    if (value < 0) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    // Plain notation covers exp10 from -4 to 15: 0.00001 (exp10 -4) is written out, 0.000001
    // becomes 1E-6, and 1E15 (exp10 16) is already in exponent form. One digit stands before the
    // separator, hence the printed exponent exp10 - 1.
    if (d.exp10 > 15 || d.exp10 < -4) {
        // 1,5E20 / 1E-6
        out.push_back(d.digits[0]);
        if (n > 1) {
            out.push_back(fs.decimalSeparator);
            out.append(d.digits, 1, std::string::npos);
        }
        out.push_back('E');
        out += std::to_string(d.exp10 - 1);
        return out;
    }
    if (d.exp10 <= 0) {
        out.push_back('0');
        out.push_back(fs.decimalSeparator);
        out.append(static_cast<std::size_t>(-d.exp10), '0');
        out += d.digits;
        return out;
    }
    // A round number runs out of digits before the point: 1200 is "12" with exp10 4, and the two
    // missing places are filled with zeros.
    for (int i = 0; i < d.exp10; ++i) out.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
    if (n > d.exp10) {
        out.push_back(fs.decimalSeparator);
        out.append(d.digits, static_cast<std::size_t>(d.exp10), std::string::npos);
    }
    return out;
}

std::string FloatToStr(double value) { return FloatToStr(value, formatSettings()); }

std::string FloatToStrFixed(double value, int decimals, const FormatSettings& fs) {
    if (!std::isfinite(value)) return formatNonFinite(value);
    // Counts outside 0 to 18 are pulled to the nearer end instead of failing. The value then takes
    // the same path as a written pattern, "0.00" for two decimals, so there is no grouping and a
    // value that rounds to zero has no minus.
    if (decimals < 0) decimals = 0;
    if (decimals > 18) decimals = 18;
    std::string pattern = "0";
    if (decimals > 0) {
        pattern.push_back('.');
        pattern.append(static_cast<std::size_t>(decimals), '0');
    }
    return FormatFloat(pattern, value, fs);
}

std::string FloatToStrFixed(double value, int decimals) { return FloatToStrFixed(value, decimals, formatSettings()); }

// Does not depend on the settings: the mark is "." and there is no exponent form, so 1E20 is
// written with all 21 digits. NaN and infinities throw here, whereas FloatToStr() gives them a
// name.
std::string FloatToStrPlain(double value) {
    if (!std::isfinite(value)) throw ConvertError("Invalid floating point value");
    const Decimal d = detail::toDecimal(value);
    if (d.digits.empty()) return "0";
    std::string out;
    if (value < 0) out.push_back('-');
    const int n = static_cast<int>(d.digits.size());
    if (d.exp10 <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exp10), '0');
        out += d.digits;
        return out;
    }
    for (int i = 0; i < d.exp10; ++i) out.push_back(i < n ? d.digits[static_cast<std::size_t>(i)] : '0');
    if (n > d.exp10) {
        out.push_back('.');
        out.append(d.digits, static_cast<std::size_t>(d.exp10), std::string::npos);
    }
    return out;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

// ============================================================================
// Text to numbers
// ============================================================================

namespace {

// [blanks] [sign] digits [sep digits] [e [sign] digits] [blanks], with `sep`
// the only decimal mark; "," and "." are accepted only as `sep`.
bool parseFloat(std::string_view text, char sep, double& out) {
    // The number is copied into buf with "." in place of sep, and strtod sees only text that
    // passed this grammar, so the "inf", "nan" and hexadecimal forms it knows are ruled out. A
    // digit on either side of the mark is enough: with sep ",", both "5," and ",5" pass and a lone
    // "," does not.
    const std::string_view t = TrimView(text);
    if (t.empty()) return false;
    std::string buf;
    buf.reserve(t.size());
    std::size_t i = 0;
    if (t[i] == '+' || t[i] == '-') buf.push_back(t[i++]);
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        buf.push_back(t[i++]);
        digits = true;
    }
    if (i < t.size() && t[i] == sep) {
        buf.push_back('.');
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            buf.push_back(t[i++]);
            digits = true;
        }
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        buf.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) buf.push_back(t[i++]);
        bool expDigits = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            buf.push_back(t[i++]);
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    // Leftover characters fail the whole parse. That is how grouping marks are refused: with sep
    // ",", "1.234,56" stops at the ".".
    if (i != t.size()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(buf.c_str(), &end);
    // A number too large for a double comes back infinite and is refused, as with "1e999". out is
    // written only after this test.
    if (end != buf.c_str() + buf.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseInt64(std::string_view text, std::int64_t& out) {
    const std::string_view t = TrimView(text);
    if (t.empty()) return false;
    std::size_t i = 0;
    bool neg = false;
    if (t[i] == '+' || t[i] == '-') {
        neg = t[i] == '-';
        ++i;
    }
    int base = 10;
    // Hexadecimal takes "$" or "0x" after the optional sign. A prefix with no digits behind it is
    // refused by the length test that follows.
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    // Accumulate as a negative number so that the int64 minimum fits.
    std::int64_t v = 0;
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Checked before multiplying, because signed overflow is undefined. The division truncates
        // toward zero: at v = -922337203685477580 the digit 8 gives that same limit and passes,
        // reaching the minimum exactly, while 9 gives a limit one higher and fails.
        if (v < (min + digit) / base) return false;
        v = v * base - digit;
    }
    if (!neg) {
        // The minimum has no positive counterpart, so 9223372036854775808 is accepted only with a
        // minus sign. Hexadecimal obeys the same range: sixteen F digits fail and do not mean -1.
        if (v == min) return false;
        v = -v;
    }
    out = v;
    return true;
}

[[noreturn]] void invalidFloat(std::string_view text) {
    throw ConvertError("'" + std::string(text.substr(0, 64)) + "' is not a valid floating point value");
}

[[noreturn]] void invalidInt(std::string_view text) {
    throw ConvertError("'" + std::string(text.substr(0, 64)) + "' is not a valid integer value");
}

} // namespace

bool TryStrToFloat(std::string_view text, double& out, const FormatSettings& fs) {
    return parseFloat(text, fs.decimalSeparator, out);
}

bool TryStrToFloat(std::string_view text, double& out) { return TryStrToFloat(text, out, formatSettings()); }

double StrToFloat(std::string_view text, const FormatSettings& fs) {
    double v;
    // invalidFloat() does not return, so v is read only after parseFloat() has set it.
    if (!parseFloat(text, fs.decimalSeparator, v)) invalidFloat(text);
    return v;
}

double StrToFloat(std::string_view text) { return StrToFloat(text, formatSettings()); }

double StrToFloatDef(std::string_view text, double def) {
    double v;
    return TryStrToFloat(text, v) ? v : def;
}

bool TryStrToFloatAny(std::string_view text, double& out) {
    // The mark is picked from the text, so "1,5" and "1.5" both give 1.5. A single mark is a
    // decimal mark, not grouping: "1.234" is a little over one. With both marks present the text
    // is refused.
    const bool comma = text.find(',') != std::string_view::npos;
    const bool point = text.find('.') != std::string_view::npos;
    if (comma && point) return false;
    return parseFloat(text, comma ? ',' : '.', out);
}

bool TryStrToInt64(std::string_view text, std::int64_t& out) { return parseInt64(text, out); }

bool TryStrToInt(std::string_view text, int& out) {
    std::int64_t v;
    // The range is tested while the value is still 64 bits wide, so 2147483648 fails instead of
    // being narrowed to some other int.
    if (!parseInt64(text, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

int StrToInt(std::string_view text) {
    int v;
    if (!TryStrToInt(text, v)) invalidInt(text);
    return v;
}

std::int64_t StrToInt64(std::string_view text) {
    std::int64_t v;
    if (!parseInt64(text, v)) invalidInt(text);
    return v;
}

int StrToIntDef(std::string_view text, int def) {
    int v;
    // The default answers for text that is no number and for numbers outside the range of int
    // alike.
    return TryStrToInt(text, v) ? v : def;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t def) {
    std::int64_t v;
    return parseInt64(text, v) ? v : def;
}

// ============================================================================
// Dates to text
// ============================================================================

namespace {

void appendNum(std::string& out, int v, int width) {
    // Non-negative fields of a date (year up to 9999).
    char buf[12];
    // Digits are collected from the right and written out backwards. width is only a minimum: 5
    // with width 2 gives "05", while 1234 with width 2 stays whole. A negative value prints as 0.
    int n = 0;
    unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
    do {
        buf[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0 && n < 10);
    while (n < width && n < 10) buf[n++] = '0';
    while (n > 0) out.push_back(buf[--n]);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool startsNoCase(std::string_view s, std::size_t i, std::string_view what) {
    // Only s is lowered for the comparison, so callers have to pass what in lower case.
    if (i + what.size() > s.size()) return false;
    for (std::size_t k = 0; k < what.size(); ++k)
        if (lower(s[i + k]) != what[k]) return false;
    return true;
}

bool hasAmPm(std::string_view f) {
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            continue;
        }
        if (startsNoCase(f, i, "am/pm") || startsNoCase(f, i, "a/p") || startsNoCase(f, i, "ampm")) return true;
    }
    return false;
}

void formatInto(std::string& out, std::string_view f, const DateTimeParts& p, double value, const FormatSettings& fs,
                int depth) {
    if (depth > 2) return; // a setting that names itself ("c" inside the short date format)
    // A marker may stand after the hour, so the whole pattern is searched before the first hour is
    // written. A format pulled in from the settings gets its own search and decides between 12 and
    // 24 hours for itself.
    const bool twelve = hasAmPm(f);
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        const char lc = lower(c);
        // Letters of ordinary words can be fields, which is what quotes are for: in "d 'de' mmmm"
        // a bare "de" would print the day a second time. An unclosed quote takes the rest of the
        // pattern as text.
        if (c == '"' || c == '\'') {
            const std::size_t end = f.find(c, i + 1);
            if (end == std::string_view::npos) {
                out.append(f.substr(i + 1));
                break;
            }
            out.append(f.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t n = 1;
        while (i + n < f.size() && lower(f[i + n]) == lc) ++n;
        bool hour = false;
        switch (lc) {
        case 'y':
            if (n <= 2)
                appendNum(out, p.year % 100, 2);
            else
                appendNum(out, p.year, 4);
            break;
        case 'm':
            // After an hour, m or mm is the minute, as in "hh:mm"; elsewhere it is the month, as
            // in "dd/mm". Three or more letters name a month even after an hour.
            if (lastWasHour && n <= 2) {
                appendNum(out, p.minute, n == 1 ? 1 : 2);
            } else if (n == 1) {
                appendNum(out, p.month, 1);
            } else if (n == 2) {
                appendNum(out, p.month, 2);
            } else if (n == 3) {
                out += fs.shortMonthNames[static_cast<std::size_t>(p.month - 1)];
            } else {
                out += fs.longMonthNames[static_cast<std::size_t>(p.month - 1)];
            }
            break;
        // Up to four letters write the day itself; five pull in the short date format of the
        // settings and six or more the long one. dayOfWeek counts from 1 and the name tables from
        // 0, hence the subtraction.
        case 'd':
            if (n == 1)
                appendNum(out, p.day, 1);
            else if (n == 2)
                appendNum(out, p.day, 2);
            else if (n == 3)
                out += fs.shortDayNames[static_cast<std::size_t>(p.dayOfWeek - 1)];
            else if (n == 4)
                out += fs.longDayNames[static_cast<std::size_t>(p.dayOfWeek - 1)];
            else if (n == 5)
                formatInto(out, fs.shortDateFormat, p, value, fs, depth + 1);
            else
                formatInto(out, fs.longDateFormat, p, value, fs, depth + 1);
            break;
        case 'h': {
            int h = p.hour;
            if (twelve) {
                // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            appendNum(out, h, n == 1 ? 1 : 2);
            hour = true;
            break;
        }
        case 'n': appendNum(out, p.minute, n == 1 ? 1 : 2); break;
        case 's': appendNum(out, p.second, n == 1 ? 1 : 2); break;
        // Only "zzz" pads: 7 milliseconds are "007" there and "7" with "z" or "zz".
        case 'z': appendNum(out, p.msec, n == 3 ? 3 : 1); break;
        case 't':
            if (n == 1)
                formatInto(out, fs.shortTimeFormat, p, value, fs, depth + 1);
            else
                formatInto(out, fs.longTimeFormat, p, value, fs, depth + 1);
            break;
        case 'c':
            formatInto(out, fs.shortDateFormat, p, value, fs, depth + 1);
            // A value at exactly midnight is shown as a date alone.
            if (p.hour || p.minute || p.second || p.msec) {
                out.push_back(' ');
                formatInto(out, fs.longTimeFormat, p, value, fs, depth + 1);
            }
            break;
        case 'a':
            // The run length found above covers only the letter a, so n is set to the full length
            // of the marker. Otherwise its remaining letters would be read as fields, the "m" as a
            // month.
            if (startsNoCase(f, i, "am/pm")) {
                const bool am = p.hour < 12;
                // Keeps the letter case of the pattern: "AM/PM" -> "AM", "am/pm" -> "am".
                std::string s(am ? f.substr(i, 2) : f.substr(i + 3, 2));
                out += s;
                n = 5;
            } else if (startsNoCase(f, i, "a/p")) {
                out.push_back(p.hour < 12 ? f[i] : f[i + 2]);
                n = 3;
            } else if (startsNoCase(f, i, "ampm")) {
                out += p.hour < 12 ? fs.timeAMString : fs.timePMString;
                n = 4;
            } else {
                out.append(f.substr(i, n));
            }
            break;
        case '/':
            out.push_back(fs.dateSeparator);
            // The run is cut to one character, so "//" prints two separators, one per pass.
            n = 1;
            break;
        case ':':
            out.push_back(fs.timeSeparator);
            n = 1;
            break;
        default: out.append(f.substr(i, n)); break;
        }
        // Separators and text between "hh" and "mm" keep "mm" a minute.
        if (std::strchr("ymdhnsztca", lc) != nullptr && lc != '\0') lastWasHour = hour;
        i += n;
    }
}

} // namespace

std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& fs) {
    const DateTimeParts p = value.decode();
    std::string out;
    if (pattern.empty()) pattern = "c";
    formatInto(out, pattern, p, value.value(), fs, 0);
    return out;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    return FormatDateTime(pattern, value, formatSettings());
}

// These three only pick a pattern; "ddddd", "tt" and "c" lead formatInto() to the formats stored
// in the settings.
std::string DateToStr(TDateTime v, const FormatSettings& fs) { return FormatDateTime("ddddd", v, fs); }
std::string TimeToStr(TDateTime v, const FormatSettings& fs) { return FormatDateTime("tt", v, fs); }
std::string DateTimeToStr(TDateTime v, const FormatSettings& fs) { return FormatDateTime("c", v, fs); }
std::string DateToStr(TDateTime v) { return DateToStr(v, formatSettings()); }
std::string TimeToStr(TDateTime v) { return TimeToStr(v, formatSettings()); }
std::string DateTimeToStr(TDateTime v) { return DateTimeToStr(v, formatSettings()); }

// ============================================================================
// Text to dates
// ============================================================================

namespace {

// A cursor over the text that scanDate() hands on to scanTime(), so the time is read from where
// the date stopped.
struct Scanner {
    std::string_view s;
    std::size_t i = 0;
    void blanks() {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    bool end() const { return i >= s.size(); }
    // 1..maxDigits digits.
    bool number(int& v, int& count, int maxDigits) {
        count = 0;
        v = 0;
        // Stops at maxDigits and leaves further digits in place, where the next separator or end
        // test trips over them.
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && count < maxDigits) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++count;
        }
        return count > 0;
    }
    bool sep(char c) {
        // Blanks are consumed even if no separator follows. In "12/05 14:30" the search for a
        // second "/" leaves the cursor at "14", where the time begins.
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            blanks();
            return true;
        }
        return false;
    }
};

// Order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
std::string dateOrder(std::string_view fmt) {
    std::string order;
    for (char c : fmt) {
        const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // Keeps the first appearance of each letter, so "yyyy-mm-dd" gives "YMD". A format that
        // lacks one of the three falls back to day, month, year.
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order.push_back(u);
    }
    if (order.size() != 3) order = "DMY";
    return order;
}

int expandYear(int y, int digits, const FormatSettings& fs) {
    if (digits > 2) return y;
    const int current = TDateTime::today().year();
    // The window reaches back from the current year. In 2024 with a window of 50 the threshold is
    // 1974 and the century 1900: 80 becomes 1980, while 30 gives 1930, which lies below the
    // threshold, and moves to 2030. A window of zero or less uses the current century as it is.
    int threshold = current - fs.twoDigitYearCenturyWindow;
    if (fs.twoDigitYearCenturyWindow <= 0) return (current / 100) * 100 + y;
    int century = (threshold / 100) * 100;
    int full = century + y;
    if (full < threshold) full += 100;
    return full;
}

bool scanDate(Scanner& sc, const FormatSettings& fs, TDateTime& out) {
    const std::string order = dateOrder(fs.shortDateFormat);
    int vals[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int parts = 0;
    sc.blanks();
    for (; parts < 3; ++parts) {
        // A missing separator ends the loop with the parts read so far, while a separator with no
        // number behind it is an error: "12/05" leaves parts at 2 and "12/" fails.
        if (parts > 0 && !sc.sep(fs.dateSeparator)) break;
        if (!sc.number(vals[parts], digits[parts], 4)) return false;
    }
    int y = 0, m = 0, d = 0, ydigits = 4;
    if (parts == 3) {
        for (int k = 0; k < 3; ++k) {
            switch (order[static_cast<std::size_t>(k)]) {
            case 'D':
                d = vals[k];
                // Allowing two digits at most keeps a four-digit year out of the day's place: with
                // day first, "2024/01/15" is refused, not rearranged.
                if (digits[k] > 2) return false;
                break;
            case 'M':
                m = vals[k];
                if (digits[k] > 2) return false;
                break;
            default:
                y = vals[k];
                ydigits = digits[k];
                // One or two digits are expanded later and four are taken as written; three fit
                // neither rule.
                if (ydigits == 3) return false;
                break;
            }
        }
    } else if (parts == 2) {
        // Day and month of the current year.
        if (order == "YMD" || order == "MDY") {
            m = vals[0];
            d = vals[1];
        } else {
            d = vals[0];
            m = vals[1];
        }
        if (digits[0] > 2 || digits[1] > 2) return false;
        // ydigits is still 4 here, so expandYear() passes this year through unchanged.
        y = TDateTime::today().year();
    } else {
        return false;
    }
    y = expandYear(y, ydigits, fs);
    // The size of day and month has not been checked until now; fromDate() is called only for a
    // date that passed.
    if (!TDateTime::isValidDate(y, m, d)) return false;
    out = TDateTime::fromDate(y, m, d);
    return true;
}

bool scanTime(Scanner& sc, const FormatSettings& fs, TDateTime& out) {
    sc.blanks();
    int h, n = 0, s = 0, ms = 0, cnt;
    if (!sc.number(h, cnt, 2)) return false;
    // Minutes are required and seconds optional: "14" is no time, "14:30" is.
    if (!sc.sep(fs.timeSeparator) || !sc.number(n, cnt, 2)) return false;
    if (sc.sep(fs.timeSeparator)) {
        if (!sc.number(s, cnt, 2)) return false;
        if (sc.i < sc.s.size() && (sc.s[sc.i] == '.' || sc.s[sc.i] == fs.decimalSeparator)) {
            ++sc.i;
            int z;
            if (!sc.number(z, cnt, 3)) return false;
            // The digits are a decimal fraction of a second, so their count matters: ".5" is 500
            // milliseconds, ".25" is 250 and ".007" is 7.
            ms = cnt == 1 ? z * 100 : cnt == 2 ? z * 10 : z;
        }
    }
    sc.blanks();
    // AM/PM
    auto tryWord = [&](std::string_view w) {
        if (w.empty() || sc.i + w.size() > sc.s.size()) return false;
        if (!SameText(sc.s.substr(sc.i, w.size()), w)) return false;
        sc.i += w.size();
        return true;
    };
    if (tryWord("AM") || (!fs.timeAMString.empty() && tryWord(fs.timeAMString))) {
        // With a marker the hour must be 1 to 12, so "14:00 PM" fails. 12 AM becomes 0, 12 PM
        // stays 12 and 3 PM becomes 15.
        if (h < 1 || h > 12) return false;
        if (h == 12) h = 0;
    } else if (tryWord("PM") || (!fs.timePMString.empty() && tryWord(fs.timePMString))) {
        if (h < 1 || h > 12) return false;
        if (h != 12) h += 12;
    }
    if (h > 23 || n > 59 || s > 59) return false;
    out = TDateTime::fromTime(h, n, s, ms);
    return true;
}

[[noreturn]] void invalidDate(std::string_view text, const char* what) {
    throw ConvertError("'" + std::string(text.substr(0, 64)) + "' is not a valid " + what);
}

} // namespace

bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs) {
    Scanner sc{text};
    TDateTime d;
    if (!scanDate(sc, fs, d)) return false;
    sc.blanks();
    // Text left over after the date is a failure, a time included. out is set only once the end is
    // reached.
    if (!sc.end()) return false;
    out = d;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs) {
    Scanner sc{text};
    TDateTime t;
    if (!scanTime(sc, fs, t)) return false;
    sc.blanks();
    if (!sc.end()) return false;
    out = t;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs) {
    Scanner sc{text};
    TDateTime d;
    if (!scanDate(sc, fs, d)) return false;
    sc.blanks();
    // A date without a time is a complete answer here; text after it has to be a valid time.
    if (sc.end()) {
        out = d;
        return true;
    }
    TDateTime t;
    if (!scanTime(sc, fs, t)) return false;
    sc.blanks();
    if (!sc.end()) return false;
    // On negative day numbers the time is subtracted, so that the whole part still names the day:
    // day -2 with a time part of 0.25 gives -2.25, where adding would give -1.75 and land on day
    // -1.
    out = TDateTime(d.value() >= 0 ? d.value() + t.value() : d.value() - t.value());
    return true;
}

bool TryStrToDate(std::string_view text, TDateTime& out) { return TryStrToDate(text, out, formatSettings()); }
bool TryStrToTime(std::string_view text, TDateTime& out) { return TryStrToTime(text, out, formatSettings()); }
bool TryStrToDateTime(std::string_view text, TDateTime& out) { return TryStrToDateTime(text, out, formatSettings()); }

TDateTime StrToDate(std::string_view text, const FormatSettings& fs) {
    TDateTime d;
    // Same parse as the Try form; a failure becomes a ConvertError that quotes at most 64 bytes of
    // the text.
    if (!TryStrToDate(text, d, fs)) invalidDate(text, "date");
    return d;
}
TDateTime StrToTime(std::string_view text, const FormatSettings& fs) {
    TDateTime d;
    if (!TryStrToTime(text, d, fs)) invalidDate(text, "time");
    return d;
}
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs) {
    TDateTime d;
    if (!TryStrToDateTime(text, d, fs)) invalidDate(text, "date and time");
    return d;
}
TDateTime StrToDate(std::string_view text) { return StrToDate(text, formatSettings()); }
TDateTime StrToTime(std::string_view text) { return StrToTime(text, formatSettings()); }
TDateTime StrToDateTime(std::string_view text) { return StrToDateTime(text, formatSettings()); }

} // namespace rtl
