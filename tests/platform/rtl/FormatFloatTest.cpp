/*
 * Checks conversions between numbers and text: FormatFloat against a table of patterns, FloatToStr
 * and its variants for plain output, and the StrTo functions reading text back. Settings decide
 * the separators, and calls without a settings argument use the process-wide ones returned by
 * formatSettings(). One test changes those and must restore them, because others expect a decimal
 * comma. Parsing is strict: bad text throws ConvertError, while the Try forms return false and the
 * Def forms return the fallback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/Format.h"

namespace FormatFloatTest {

using namespace rtl;

namespace {

// One row of the table: the pattern is always written with "." for decimals and "," for grouping,
// whatever separators the output uses.
struct FloatCase {
    // A 0 forces a digit and a # shows one only if there is one: 0000 makes 42 into 0042, while #
    // makes 0 into nothing. A comma before the last digit switches on grouping by three, so #,0 is
    // enough for 32.540. Semicolons split the pattern into sections for positive, negative and
    // zero.
    const char* pattern;
    // The section is settled after rounding: 0.001 under two decimals becomes 0.00 and takes the
    // zero section. Rounding must not use the raw binary value, since 2.675 is held as slightly
    // less and would give 2,67.
    double value;
    // Without a negative section the minus goes before everything, literal text included: -R$
    // 5,00. A negative section brings its own marks and gets no sign added, as in (5,00), but an
    // empty one falls back to the first section with a minus.
    const char* expected;
};

// pt-BR separators: "." thousands, "," decimal.
const FloatCase kPtBr[] = {
    // Weights and amounts on tickets and grids.
    {"##,###,##0.00", 1234567.5, "1.234.567,50"},
    {"##,###,##0.00", 0, "0,00"},
    {"##,###,##0.00", 32540, "32.540,00"},
    {"##,###,##0.00", 999.999, "1.000,00"},
    {"##,###,##0.00", 123456789012.34, "123.456.789.012,34"},
    {"###,###,##0.00", 1234.5, "1.234,50"},
    {"###,###,##0.00", -1234.5, "-1.234,50"},
    {"###,##0", 1234.5, "1.235"},
    {"###,##0", 1234.4, "1.234"},
    {"###,##0", 0, "0"},
    {"###,##0", 999, "999"},
    {"###,##0", 1000, "1.000"},
    {"##,###,##0", 12345678, "12.345.678"},
    {"##,###,##0", 7, "7"},
    {"#,0", 32540, "32.540"},
    {"#,0", 0, "0"},
    {"#,0", 0.4, "0"},
    {"#,0", 1234.5, "1.235"},
    {"#,##", 0, ""}, // sums of nothing show nothing
    {"#,##", 5, "5"},
    {"#,##", 1234, "1.234"},
    {"#,##0.00", 0.5, "0,50"},
    {"#,##0.00", -1234.567, "-1.234,57"},
    {"#,##0.00", 1e15, "1.000.000.000.000.000,00"},
    {"0.00", 2.675, "2,68"},  // half away from zero on the decimal digits
    {"0.00", 9.995, "10,00"}, // the carry reaches the integer part
    {"0.00", 0.125, "0,13"},
    {"0.00", -0.125, "-0,13"},
    {"0.00", -0.001, "0,00"}, // no "-0,00"
    {"0.00", 0.1 + 0.2, "0,30"},
    {"0.00", 123.456, "123,46"},
    {"0.000", 1.0005, "1,001"},
    {"0.0000", 12.5, "12,5000"},
    {"#,##0.00", 999999.995, "1.000.000,00"},
    // Optional decimals and digits.
    {"#.##", 0.5, ",5"},
    {"#.##", 1, "1"},
    {"0.##", 1.25, "1,25"},
    {"0.0#", 1.2, "1,2"},
    {"0.0#", 1.256, "1,26"},
    {"0000", 42, "0042"},
    {"#", 0, ""},
    {"0", -0.4, "0"},
    {"0", 2.5, "3"},
    // Literal text and sections.
    {"Total:,0", 15, "Total:15"},
    {"Total:,0", 1234, "Total:1.234"},
    {"R$ #,##0.00", -5, "-R$ 5,00"},
    {"'#'0", 5, "#5"},
    {"\"kg\" 0.0", 3.25, "kg 3,3"},
    {"0.00 kg", 3.25, "3,25 kg"},
    {"00-00", 1234, "12-34"},
    {"00-00", 123456, "1234-56"},                       // extra digits go before the first placeholder
    {"000-000-0000000", 1001000012, "000-100-1000012"}, // a document number laid out by digits
    {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
    {"#,##0.00;(#,##0.00)", 5, "5,00"},
    {"#,##0.00;-#,##0.00;\"zero\"", 0, "zero"},
    {"#,##0.00;-#,##0.00;\"zero\"", 0.001, "zero"},
    {"#,##0.00;-#,##0.00;\"zero\"", -0.001, "zero"},
    {"#,##0.00;;\"zero\"", -2, "-2,00"},
    // Scientific.
    {"0.00E+00", 1234.5, "1,23E+03"},
    {"0.00E+00", 0.00012345, "1,23E-04"},
    {"0.00E-00", 1234.5, "1,23E03"},
    {"0.0E+0", 9.99, "1,0E+1"},
    // Values beyond arithmetic.
    {"0.00", NAN, "NAN"},
    {"0.00", INFINITY, "INF"},
    {"0.00", -INFINITY, "-INF"},
};

} // namespace

TEST(FormatFloat, PatternsOfTheScreensAndTickets) {
    const FormatSettings fs = FormatSettings::ptBR();
    for (const auto& c : kPtBr) {
        SCOPED_TRACE(::testing::Message() << "pattern \"" << c.pattern << "\" value " << c.value);
        EXPECT_EQ(FormatFloat(c.pattern, c.value, fs), c.expected);
    }
}

TEST(FormatFloat, UsesTheWorkstationSeparators) {
    const FormatSettings en = FormatSettings::invariant();
    EXPECT_EQ(FormatFloat("##,###,##0.00", 1234567.5, en), "1,234,567.50");
    EXPECT_EQ(FormatFloat("#,0", 32540, en), "32,540");
    // The one-argument form follows the process settings.
    FormatSettings& current = formatSettings();
    const FormatSettings saved = current;
    current.decimalSeparator = '.';
    current.thousandSeparator = ' ';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1 234.50");
    // EXPECT_EQ does not end the test on a mismatch, so this restore is still reached. An ASSERT
    // above it would return early and leave the changed separators to later tests.
    current = saved;
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST(FormatFloat, TicketWeightFillsTwelveCharacters) {
    const std::string s = FormatFloat("##,###,##0.00", 1234567.5);
    // Seven integer digits, two dots, the comma and two decimals make twelve. Unused # places are
    // not padded, so a smaller weight gives a shorter text.
    EXPECT_EQ(s.size(), 12u);
}

TEST(FormatFloat, EmptyPatternIsTheShortestText) { EXPECT_EQ(FormatFloat("", 1234567.5), "1234567,5"); }

TEST(FloatToStr, ShortestTextWithFifteenDigits) {
    const struct {
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 is 0.30000000000000004 but
        // prints as 0,3. Fixed notation holds down to 0.00001 and up to fifteen integer digits;
        // 0.000001 and 1e15 switch to an exponent.
        double v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1234567.5, "1234567,5"},
        {0.1, "0,1"},
        {0.1 + 0.2, "0,3"},
        {-2.5, "-2,5"},
        {100, "100"},
        {0.0001, "0,0001"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1e20, "1E20"},
        {1.5e20, "1,5E20"},
        {1e15, "1E15"},
        {999999999999999, "999999999999999"},
        {1.0 / 3, "0,333333333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(FloatToStr(c.v, FormatSettings::ptBR()), c.text);
    }
    EXPECT_EQ(FloatToStr(1234567.5, FormatSettings::invariant()), "1234567.5");
    EXPECT_EQ(FloatToStrFixed(2.5, 2, FormatSettings::ptBR()), "2,50");
    // Halves go away from zero here, while Round takes -2.5 to -2.
    EXPECT_EQ(FloatToStrFixed(-2.5, 0, FormatSettings::ptBR()), "-3");
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit a signed literal.
    EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
    // The plain form uses a point even though the process settings have a comma, and it writes
    // 1e20 out in full where FloatToStr gives 1E20.
    EXPECT_EQ(FloatToStrPlain(1234567.5), "1234567.5");
    EXPECT_EQ(FloatToStrPlain(-0.000001), "-0.000001");
    EXPECT_EQ(FloatToStrPlain(1e20), "100000000000000000000");
    EXPECT_EQ(FloatToStrPlain(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStrPlain(0), "0");
    // NaN has no plain number text, so this throws, whereas FormatFloat writes NAN.
    EXPECT_THROW(FloatToStrPlain(NAN), ConvertError);
}

TEST(FloatToStr, TextReadsBackAsTheSameAmount) {
    // Totals compared "after conversion to text and back" must drop noise only.
    const double items = 0.1 + 0.2 + 0.3;
    const double total = 0.6;
    // Confirms the premise: the sum really differs from 0.6 in its last bits, so the equality
    // below comes from the trip through text.
    EXPECT_NE(items, total);
    EXPECT_EQ(StrToFloat(FloatToStr(items)), StrToFloat(FloatToStr(total)));
    EXPECT_NE(StrToFloat(FloatToStr(1234.56)), StrToFloat(FloatToStr(1234.57)));
}

TEST(StrToFloat, ReadsNumbersWithTheLocaleDecimalSeparator) {
    const FormatSettings fs = FormatSettings::ptBR();
    const struct {
        // Digits may be missing on one side of the separator, as in ",5" and "5,", but a lone ","
        // is refused.
        const char* text;
        double v;
    } good[] = {{"1,5", 1.5}, {" 1,5 ", 1.5}, {"-0,25", -0.25}, {"+3", 3},  {"1e3", 1000},   {"1,5E-2", 0.015},
                {",5", 0.5},  {"5,", 5},      {"0", 0},         {"007", 7}, {"32540", 32540}};
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_DOUBLE_EQ(StrToFloat(g.text, fs), g.v);
    }
    // Thousand separators are not skipped, so "1.5" fails under pt-BR instead of turning into 15.
    // A value too large for a double, 1e999, is an error and not infinity.
    const char* bad[] = {"",    "   ",   "abc", "1.5", "1.234,5", "1,5,0", "1 5",   "nan",
                         "inf", "1e999", "--1", "1e",  ",",       "-",     "1,5kg", "0x10"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        // The preset 42 must survive a failed parse.
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(b, v, fs));
        EXPECT_EQ(v, 42);
        EXPECT_THROW(StrToFloat(b, fs), ConvertError);
    }
    EXPECT_DOUBLE_EQ(StrToFloat("1.5", FormatSettings::invariant()), 1.5);
    EXPECT_EQ(StrToFloatDef("x", -1), -1);
    // A try block is used because the message has to be inspected: it must quote the offending
    // text.
    try {
        StrToFloat("12a", fs);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'12a'"), std::string::npos);
    }
}

TEST(StrToFloat, EitherSeparatorWhenTheSourceIsUnknown) {
    double v;
    EXPECT_TRUE(TryStrToFloatAny("1.5", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(TryStrToFloatAny("1,5", v));
    EXPECT_EQ(v, 1.5);
    // Text with more than one separator is refused, since it could be read in more than one way.
    EXPECT_FALSE(TryStrToFloatAny("1.234,5", v));
    EXPECT_FALSE(TryStrToFloatAny("1,2,3", v));
}

TEST(StrToInt, WholeNumbersInRange) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -7 "), -7);
    // A leading $ marks hexadecimal; with no valid hex digit after it the text is refused.
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), -9223372036854775807LL - 1);
    // 2147483648 is one past the 32-bit maximum, so StrToInt refuses it although StrToInt64 reads
    // it. A space between sign and digits is refused too.
    const char* bad[] = {"", "1.0", "1,0", "abc", "12a", "2147483648", "- 1", "$", "$G1"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(StrToInt(b), ConvertError);
    }
    EXPECT_THROW(StrToInt64("9223372036854775808"), ConvertError);
    // This number exceeds even the unsigned 64-bit range, while the line above is only one past
    // the signed maximum.
    EXPECT_THROW(StrToInt64("99999999999999999999"), ConvertError);
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    EXPECT_EQ(StrToInt64Def("12", 5), 12);
}

} // namespace FormatFloatTest
