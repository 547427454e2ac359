/*
 * Exercises rtl::EditMask, which parses a mask into positions and literals plus two optional
 * trailing fields, then lays typed or stored text over them. The usual path is to start from
 * emptyText(), feed characters through type(), and hand the resulting editText to value(),
 * firstMissing() or isComplete(). The mask objects are const and hold no typing state: text and
 * cursor travel through the result of type(), and the caller passes them back for the next step.
 * The mask constants below are shared by several tests.
 */
#include <gtest/gtest.h>

#include "platform/rtl/EditMask.h"

namespace EditMaskTest {

using rtl::EditMask;

namespace {
// With no trailing fields a mask saves its literals and shows '_' for a blank. The A at position 5
// takes a letter or a digit, which is why both ABC1D23 and ABC1234 fit.
const char* kPlateMercosul = "LLL 0A00";
const char* kPlateOld = "LLL 000";
// The 0 in the second field leaves the literals out of the stored value: 55 positions on screen,
// 44 digits stored.
const char* kAccessKey = "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_";
const char* kCpf = "999.999.999-99;1;_";
} // namespace

TEST(EditMask, ReadsTheThreeFields) {
    const struct {
        const char* mask;
        // Counts positions after parsing, not characters of the mask. The leading '!' takes no
        // position, and an escape pair is one: \L\0 0 is six characters but four positions.
        std::size_t length;
        bool save;
        char32_t blank;
        const char* empty;
    } cases[] = {
        {kPlateMercosul, 8, true, U'_', "___ ____"},
        {kPlateOld, 7, true, U'_', "___ ___"},
        {kAccessKey, 55, false, U'_', "__-____-__.___.___/____-__-__-___-_________-_________-_"},
        {kCpf, 14, true, U'_', "___.___.___-__"},
        {"!99/99/9999 99:99:99;1; ", 19, true, U' ', "  /  /       :  :  "},
        {"00:00;1;*", 5, true, U'*', "**:**"},
        {"\\L\\0 0", 4, true, U'_', "L0 _"},
        {"", 0, true, U'_', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const EditMask m(c.mask);
        EXPECT_EQ(m.length(), c.length);
        EXPECT_EQ(m.saveLiterals(), c.save);
        EXPECT_EQ(m.blank(), c.blank);
        EXPECT_EQ(m.emptyText(), c.empty);
    }
}

TEST(EditMask, WhatEachPositionAccepts) {
    // The > and < marks switch case and take no position, so L is 0, l is 1 and the # ends up at
    // 15.
    const EditMask m(">L<l A a C c 0 9 #");
    // positions: 0 L(upper) 1 l(lower) 2 ' ' 3 A 4 ' ' 5 a 6 ' ' 7 C ...
    const struct {
        std::size_t pos;
        char32_t c;
        char32_t expected; // 0: rejected
    } cases[] = {
        {0, U'a', U'A'},  {0, U'ç', U'Ç'},  {0, U'1', 0},     {1, U'B', U'b'}, {2, U'x', 0},     {3, U'x', U'x'},
        {3, U'7', U'7'},  {3, U'-', 0},     {7, U'-', U'-'},  {7, U' ', U' '}, {11, U'5', U'5'}, {11, U'x', 0},
        {13, U'9', U'9'}, {15, U'+', U'+'}, {15, U'-', U'-'}, {15, U'x', 0},   {99, U'1', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " char " << static_cast<unsigned>(c.c));
        const auto got = m.accept(c.pos, c.c);
        // A refused character comes back as an empty optional. Position 99 lies past the last one,
        // 15, and must be refused in the same way.
        if (c.expected == 0)
            EXPECT_FALSE(got.has_value());
        else
            EXPECT_EQ(got.value_or(0), c.expected);
    }
    EXPECT_TRUE(m.isLiteral(2));
    EXPECT_FALSE(m.isLiteral(0));
}

TEST(EditMask, PlatesOfBothCountries) {
    const EditMask mercosul(kPlateMercosul), old(kPlateOld);
    EXPECT_TRUE(mercosul.fits("ABC1D23"));
    EXPECT_TRUE(mercosul.fits("ABC 1D23"));
    EXPECT_TRUE(mercosul.fits("ABC1234"));
    EXPECT_FALSE(old.fits("ABC1D23"));
    EXPECT_TRUE(old.fits("ABC123"));
    // The digit 1 falls on the third L, which takes letters only.
    EXPECT_FALSE(old.fits("AB1234"));
    EXPECT_FALSE(mercosul.fits("ABC1D2"));   // one digit short
    EXPECT_FALSE(mercosul.fits("ABC1D234")); // one left over

    // Typing the Mercosul plate into the old mask keeps three letters and three digits.
    const auto typed = old.type(old.emptyText(), 0, "ABC1D23");
    EXPECT_EQ(typed.editText, "ABC 123");
    // Only the D is refused. 1, 2 and 3 fill positions 4, 5 and 6, and the space at 3 is stepped
    // over.
    EXPECT_EQ(typed.rejected, 1u);
    EXPECT_EQ(old.value(typed.editText), "ABC 123");

    const auto m = mercosul.type(mercosul.emptyText(), 0, "abc1d23");
    EXPECT_EQ(m.editText, "abc 1d23"); // no case conversion in the mask itself
    // After the last position the cursor equals length(), one past the end.
    EXPECT_EQ(m.cursor, 8u);
}

TEST(EditMask, AccessKeyIsStoredAsItsFortyFourDigits) {
    const EditMask m(kAccessKey);
    const std::string digits = "35261212345678000190550010000012341000012347";
    const auto typed = m.type(m.emptyText(), 0, digits);
    EXPECT_EQ(typed.rejected, 0u);
    EXPECT_EQ(typed.editText, "35-2612-12.345.678/0001-90-55-001-000001234-100001234-7");
    EXPECT_EQ(m.value(typed.editText), digits);
    // Loading the stored value lays it out again.
    EXPECT_EQ(m.editText(digits), typed.editText);
    EXPECT_EQ(m.displayText(digits), typed.editText);
    // Pasting the key with its separators gives the same digits.
    const auto pasted = m.type(m.emptyText(), 0, typed.editText);
    EXPECT_EQ(m.value(pasted.editText), digits);
    // Every position is optional: a short key is complete as far as the mask goes.
    EXPECT_TRUE(m.isComplete(m.type(m.emptyText(), 0, "35").editText));
    EXPECT_EQ(m.value(m.emptyText()), "");
}

TEST(EditMask, CpfIsStoredWithItsDotsAndHyphen) {
    const EditMask m(kCpf);
    const auto typed = m.type(m.emptyText(), 0, "12345678909");
    EXPECT_EQ(typed.editText, "123.456.789-09");
    EXPECT_EQ(m.value(typed.editText), "123.456.789-09");
    EXPECT_EQ(m.editText("123.456.789-09"), "123.456.789-09");
    // A CPF stored without its punctuation still loads, although this mask saves literals.
    EXPECT_EQ(m.editText("12345678909"), "123.456.789-09");
    // An untouched CPF is empty, not "   .   .   -  ".
    EXPECT_EQ(m.value(m.emptyText()), "");
    EXPECT_EQ(m.value("___.___.___-__"), "");
    // Partly typed: blanks become spaces, trailing ones dropped.
    EXPECT_EQ(m.value("123.4__.___-__"), "123.4  .   -");
}

TEST(EditMask, RequiredPositionsAndBlankText) {
    const EditMask plate(kPlateMercosul);
    // The answer is a zero-based position in the edit text, with literals counted.
    EXPECT_EQ(plate.firstMissing("AB_ 1D23"), std::optional<std::size_t>(2));
    EXPECT_EQ(plate.firstMissing("ABC 1D2_"), std::optional<std::size_t>(7));
    EXPECT_FALSE(plate.firstMissing("ABC 1D23").has_value());
    EXPECT_TRUE(plate.isBlank(plate.emptyText()));
    EXPECT_FALSE(plate.isBlank("A__ ____"));

    const EditMask dt("!99/99/9999 99:99:99;1; ");
    EXPECT_TRUE(dt.isBlank("  /  /       :  :  "));
    // A wholly blank text has to be a special case. Since this mask saves its literals, the
    // slashes and colons would otherwise be stored as a value.
    EXPECT_EQ(dt.value("  /  /       :  :  "), "");
    EXPECT_EQ(dt.value("15/12/2026 06:30:00"), "15/12/2026 06:30:00");
}

TEST(EditMask, TypingSkipsLiteralsAndClearingRestoresBlanks) {
    const EditMask m(kCpf);
    auto r = m.type(m.emptyText(), 0, "123");
    EXPECT_EQ(r.cursor, 4u);                  // rests after the dot
    // The cursor already stands at 4, past the dot, so the typed dot must neither count as
    // rejected nor shift the 4 that follows it.
    r = m.type(r.editText, r.cursor, ".456"); // a typed dot steps over the dot
    EXPECT_EQ(r.editText, "123.456.___-__");
    EXPECT_EQ(r.rejected, 0u);
    // The range is half open: positions 1, 2, 4 and 5 are blanked, the dot at 3 stays, and the 6
    // at position 6 is untouched.
    EXPECT_EQ(m.clear(r.editText, 1, 6), "1__.__6.___-__");
    EXPECT_EQ(m.nextInput(3), std::optional<std::size_t>(4));
    // The search looks strictly before the given position, so from 4 it passes the dot at 3 and
    // lands on 2.
    EXPECT_EQ(m.previousInput(4), std::optional<std::size_t>(2));
    EXPECT_FALSE(m.nextInput(14).has_value());
    // Text beyond the last position is rejected, not wrapped.
    r = m.type(m.emptyText(), 0, "123456789091");
    EXPECT_EQ(r.rejected, 1u);
}

TEST(EditMask, CaseConversionAndEscapes) {
    // > turns on upper case, < lower case, and <> ends conversion, so the last two letters keep
    // the case they were typed in.
    const EditMask m(">LL<LL<>LL;0;_");
    const auto r = m.type(m.emptyText(), 0, "abCDeF");
    EXPECT_EQ(r.editText, "ABcdeF");
    const EditMask esc("\\A0;1;_");
    EXPECT_EQ(esc.type(esc.emptyText(), 0, "5").editText, "A5");
    EXPECT_EQ(esc.value("A5"), "A5");
    EXPECT_EQ(rtl::FormatMaskText("999.999.999-99;0;_", "12345678909"), "123.456.789-09");
    // Unlike value(), the formatted text keeps its trailing spaces, so it has the full width of
    // the mask.
    EXPECT_EQ(rtl::FormatMaskText("999.999.999-99;0;_", "123"), "123.   .   -  ");
}

TEST(EditMask, NoMaskTakesAnyText) {
    const EditMask m;
    EXPECT_TRUE(m.isEmpty());
    EXPECT_TRUE(m.fits("anything"));
    EXPECT_EQ(m.value("abc"), "abc");
    EXPECT_EQ(m.editText("abc"), "abc");
    // With no positions to overwrite, typing inserts at the cursor and pushes the rest to the
    // right.
    EXPECT_EQ(m.type("ac", 1, "b").editText, "abc");
}

} // namespace EditMaskTest
