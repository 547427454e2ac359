/*
 * Checks a value that can hold null, an integer, a float, text, a boolean, a date or raw bytes,
 * and that converts when it is read. Null reads as the empty or zero form of each type, while a
 * value that does not fit the type asked for throws ConvertError. Numbers become text with a
 * decimal comma, and text may use a comma or a point when read as a number. Equality works across
 * kinds without throwing, and copies and moves must carry the kind along with the content.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/rtl/Variant.h"

namespace VariantTest {

using rtl::ConvertError;
using rtl::TDateTime;
using rtl::Variant;

TEST(Variant, NullReadsAsEmptyZeroAndNullDate) {
    const Variant v;
    EXPECT_TRUE(v.isNull());
    EXPECT_EQ(v.toString(), "");
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_FALSE(v.toBool());
    EXPECT_TRUE(v.toDateTime().isZero());
    EXPECT_TRUE(v.toBytes().empty());
    // A null closing date reads as 0, so "closing date <= 0" means still open.
    EXPECT_LE(v.toDateTime().value(), 0.0);
    // nullptr also fits a const char* parameter, so this makes sure it ends as null and not as
    // text.
    EXPECT_TRUE(Variant(nullptr).isNull());
}

TEST(Variant, ConversionsByType) {
    const TDateTime t = TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0);
    const struct {
        Variant v;
        const char* text;
        double number;
    } cases[] = {
        {Variant(42), "42", 42},
        {Variant(-7LL), "-7", -7},
        {Variant(1234567.5), "1234567,5", 1234567.5},
        {Variant(0.1), "0,1", 0.1},
        {Variant("12,5"), "12,5", 12.5},
        {Variant("12.5"), "12.5", 12.5},
        {Variant(" 3 "), " 3 ", 3},
        {Variant(true), "True", 1},
        {Variant(false), "False", 0},
        {Variant(t), "15/12/2026 06:30:00", t.value()},
        {Variant(t.datePart()), "15/12/2026", t.datePart().value()},
    };
    // Text comes back exactly as given, blanks and decimal point included; blanks are skipped only
    // when it is read as a number. A date at midnight is written without its time, and as a number
    // it gives its day count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.v.toString(), c.text);
        EXPECT_DOUBLE_EQ(c.v.toDouble(), c.number);
    }
}

TEST(Variant, TextThatIsNotANumberThrowsACatchableError) {
    // Empty text is an error although null reads as 0. "1.234,5" is refused because a point is not
    // taken as a thousands separator.
    for (const char* bad : {"", "abc", "12a", "1.234,5", "1,2,3"}) {
        SCOPED_TRACE(bad);
        const Variant v(bad);
        EXPECT_THROW(v.toDouble(), ConvertError);
        EXPECT_THROW(v.toInt(), ConvertError);
        // An exception of an unrelated type would escape this handler and fail the test, so
        // ConvertError has to stay derived from std::runtime_error.
        try {
            v.toDouble();
        } catch (const std::runtime_error&) {
            // callers may catch the standard base
        }
    }
    EXPECT_THROW(Variant("x").toDateTime(), ConvertError);
    EXPECT_THROW(Variant("maybe").toBool(), ConvertError);
    EXPECT_THROW(Variant::fromBytes("ab").toDouble(), ConvertError);
    EXPECT_THROW(Variant(1).toBytes(), ConvertError);
}

TEST(Variant, IntegersFromFloatsAndTextRoundHalfToEven) {
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where ordinary rounding
    // would give 3 and 4.
    EXPECT_EQ(Variant(2.5).toInt(), 2);
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("2,5").toInt(), 2);
    EXPECT_EQ(Variant("9007199254740993").toInt(), 9007199254740993LL); // exact, not via double
    // 1e30 is far above the 64-bit limit of about 9.2e18, and a plain cast would be undefined
    // behaviour.
    EXPECT_THROW(Variant(1e30).toInt(), ConvertError);
}

TEST(Variant, DatesFromTextAndNumbers) {
    EXPECT_EQ(Variant("15/12/2026").toDateTime(), TDateTime::fromDate(2026, 12, 15));
    EXPECT_EQ(Variant("15/12/2026 06:30:00").toDateTime().toSqlTimestamp(), "2026-12-15 06:30:00");
    EXPECT_EQ(Variant("2026-12-15 06:30:00").toDateTime().toSqlTimestamp(), "2026-12-15 06:30:00");
    // A number is taken as a day count from 30/12/1899, so 46371 is 15/12/2026.
    EXPECT_EQ(Variant(46371).toDateTime(), TDateTime::fromDate(2026, 12, 15));
    EXPECT_THROW(Variant("31/02/2026").toDateTime(), ConvertError);
}

TEST(Variant, Booleans) {
    for (const char* t : {"True", "true", "S", "1", " T "}) EXPECT_TRUE(Variant(t).toBool()) << t;
    for (const char* f : {"False", "N", "0", "f"}) EXPECT_FALSE(Variant(f).toBool()) << f;
    // For numbers, anything but zero is true, not just 1.
    EXPECT_TRUE(Variant(2).toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
}

TEST(Variant, Equality) {
    const struct {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Variant(), Variant(), true},
        {Variant(), Variant(0), false},
        {Variant(), Variant(""), false},
        {Variant(1), Variant(1.0), true},
        {Variant(1), Variant(2), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("10"), Variant(10), true},
        {Variant("10,5"), Variant(10.5), true},
        {Variant("x"), Variant(10), false},
        {Variant(true), Variant(true), true},
        {Variant(true), Variant(false), false},
        {Variant(TDateTime(5.5)), Variant(TDateTime(5.5)), true},
        {Variant(TDateTime(5.5)), Variant(5.5), true},
        {Variant::fromBytes(std::string("\0\1", 2)), Variant::fromBytes(std::string("\0\1", 2)), true},
        {Variant::fromBytes("ab"), Variant("ab"), false},
        {Variant(9007199254740993LL), Variant(9007199254740992LL), false},
    };
    // Each pair is compared in both orders, since mixed kinds could take different paths. Text
    // against a number compares by value, and "x" against 10 is simply unequal although reading
    // "x" as a number throws. The two large integers differ by 1 but become the same double, so
    // integers must be compared as integers.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal);
        EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal);
    }
}

TEST(Variant, CopiesMovesAndReassignmentsKeepValues) {
    std::vector<Variant> row{Variant(1), Variant("a fairly long text that is not inline"), Variant(), Variant(2.5),
                             Variant::fromBytes(std::string("\0x", 2))};
    std::vector<Variant> copy = row;
    EXPECT_EQ(copy[1].toString(), "a fairly long text that is not inline");
    // copy[1] is still used in the loops below, so a value that was moved from must remain fit to
    // copy and assign.
    Variant moved = std::move(copy[1]);
    EXPECT_EQ(moved.toString(), "a fairly long text that is not inline");
    // Assign across every pair of kinds.
    for (auto& a : copy)
        for (const auto& b : row) {
            // x starts with the kind of a and must give up that content when b replaces it. With
            // five kinds in the row this runs 25 pairs, including text over bytes and null over
            // text.
            Variant x = a;
            x = b;
            EXPECT_TRUE(x == b || (x.isNull() && b.isNull()));
            Variant y = a;
            Variant z = b;
            y = std::move(z);
            EXPECT_EQ(y.type(), b.type());
        }
    Variant self("self");
    // The detour through *& keeps compilers from warning about self-assignment. An assignment that
    // released the old text before copying would lose it here.
    self = *&self;
    EXPECT_EQ(self.toString(), "self");
    Variant c("text");
    c.clear();
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(row[4].toBytes().size(), 2u);
    // The bytes are a zero and an "x"; a size of 2 shows that the zero does not end the content.
    EXPECT_EQ(row[4].textView().size(), 2u);
    EXPECT_EQ(rtl::Variant(rtl::Bytes{1, 2, 3}).toBytes(), (rtl::Bytes{1, 2, 3}));
}

} // namespace VariantTest
