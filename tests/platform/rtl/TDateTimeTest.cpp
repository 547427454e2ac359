/*
 * Checks a date and time held as one double, in days counted from 30/12/1899 with the time of day
 * as the fraction. Calendar fields and PostgreSQL text are turned into that number and back, with
 * rounding to the millisecond on the way out. Dates that do not exist, malformed text and numbers
 * outside years 1 to 9999 end in ConvertError; tryFromSql gives an empty optional instead. Adding
 * or subtracting a plain number moves the date by days, and the difference of two dates is again a
 * number of days.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/TDateTime.h"

namespace TDateTimeTest {

using rtl::ConvertError;
using rtl::TDateTime;

namespace {

// One moment written both ways, as calendar fields and as the day number that must match them.
struct Calendar {
    int y, m, d, h, n, s, ms;
    double serial;
};

// Day counts checked against the calendar: day 0 is 30/12/1899.
const Calendar kCalendar[] = {
    {1899, 12, 30, 0, 0, 0, 0, 0.0},
    {1899, 12, 31, 0, 0, 0, 0, 1.0},
    {1900, 1, 1, 0, 0, 0, 0, 2.0},
    {2000, 2, 29, 0, 0, 0, 0, 36585.0},
    {2024, 3, 1, 0, 0, 0, 0, 45352.0},
    {2026, 12, 15, 6, 30, 0, 0, 46371.0 + 6.5 / 24},
    {2026, 12, 15, 12, 0, 0, 0, 46371.5},
    {2026, 12, 15, 23, 59, 59, 999, 46371.0 + 86399.999 / 86400},
    {1, 1, 1, 0, 0, 0, 0, -693593.0},
    {9999, 12, 31, 0, 0, 0, 0, 2958465.0},
    // Before day zero the time is a positive fraction subtracted from the day.
    {1899, 12, 29, 6, 0, 0, 0, -1.25},
};

} // namespace

TEST(TDateTime, EncodesAndDecodesTheCalendar) {
    // In the row for 29/12/1899 06:00 the day is -1 and the quarter day is taken away from it,
    // giving -1.25. Adding it would give -0.75, so below zero a later hour of the same day has the
    // smaller number.
    for (const auto& c : kCalendar) {
        SCOPED_TRACE(::testing::Message()
                     << c.d << "/" << c.m << "/" << c.y << " " << c.h << ":" << c.n << ":" << c.s << "." << c.ms);
        const TDateTime t = TDateTime::fromDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.ms);
        // The tolerance of 1e-9 day is under a tenth of a millisecond, so an error of one
        // millisecond still fails.
        EXPECT_NEAR(t.value(), c.serial, 1e-9);
        // Decodes the number from the table, not t, so that matching mistakes in encoding and
        // decoding cannot cancel out.
        const auto p = TDateTime(c.serial).decode();
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.n);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.msec, c.ms);
    }
}

TEST(TDateTime, RejectsDatesThatDoNotExist) {
    // Each row is year, month, day. 1900 divides by 100 but not by 400 and so has no 29 February,
    // while 2000 has one.
    const int bad[][3] = {{2026, 2, 29}, {2026, 2, 31}, {1900, 2, 29}, {2026, 13, 1}, {2026, 0, 10},
                          {2026, 4, 31}, {0, 1, 1},     {10000, 1, 1}, {2026, 1, 0}};
    for (const auto& b : bad) {
        SCOPED_TRACE(::testing::Message() << b[2] << "/" << b[1] << "/" << b[0]);
        EXPECT_THROW(TDateTime::fromDate(b[0], b[1], b[2]), ConvertError);
        EXPECT_FALSE(TDateTime::isValidDate(b[0], b[1], b[2]));
    }
    EXPECT_TRUE(TDateTime::isValidDate(2000, 2, 29));
    // Hour 24 is refused, not carried into the next day; minute 60 and millisecond 1000 are
    // treated the same way.
    EXPECT_THROW(TDateTime::fromDateTime(2026, 1, 1, 24, 0, 0), ConvertError);
    EXPECT_THROW(TDateTime::fromDateTime(2026, 1, 1, 10, 60, 0), ConvertError);
    EXPECT_THROW(TDateTime::fromTime(0, 0, 0, 1000), ConvertError);
}

TEST(TDateTime, DecodeRoundsToTheNearestMillisecond) {
    // 06:30 is not exact in binary; it must not read as 06:29:59.999.
    const TDateTime t = TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0);
    const auto p = t.decode();
    EXPECT_EQ(p.hour, 6);
    EXPECT_EQ(p.minute, 30);
    EXPECT_EQ(p.second, 0);
    EXPECT_EQ(p.msec, 0);
    // A hair before midnight belongs to the next day, in the date part too.
    const TDateTime late(46371.0 + (86400000.0 - 0.2) / 86400000.0);
    // The value lies 0.2 ms before midnight and rounds to 00:00 on the 16th. The date part must
    // round before it drops the fraction: cutting 46371.99... directly would give the 15th with a
    // time of zero, a whole day off.
    EXPECT_EQ(late.day(), 16);
    EXPECT_EQ(late.datePart().value(), 46372.0);
    EXPECT_EQ(late.timePart().value(), 0.0);
}

TEST(TDateTime, ArithmeticInDays) {
    const TDateTime now = TDateTime::fromDateTime(2026, 12, 15, 6, 0, 0);
    // Server time minus 0.125 day is three hours earlier.
    const auto earlier = (now - 0.125).decode();
    EXPECT_EQ(earlier.hour, 3);
    EXPECT_EQ(earlier.day, 15);
    // 0.3 day is 7 h 12 min, so 06:00 on the 15th goes back to 22:48 on the 14th.
    EXPECT_EQ((now - 0.3).decode().day, 14);

    const TDateTime emission = TDateTime::fromDate(2026, 11, 14);
    // From 14/11 00:00 to 15/12 06:00 is 31.25 days. The next pair is exactly 30 days apart and
    // must still pass a limit of 30, so whole dates have to subtract without a rounding error.
    EXPECT_GT(std::fabs(emission - now), 30.0);
    EXPECT_LE(std::fabs(TDateTime::fromDate(2026, 11, 15) - TDateTime::fromDate(2026, 12, 15)), 30.0);

    TDateTime t = TDateTime::fromDate(2024, 2, 28);
    t += 1;
    EXPECT_EQ(t.day(), 29);
    t += 1;
    EXPECT_EQ(t.month(), 3);
    EXPECT_EQ(t.day(), 1);
    t -= 2;
    EXPECT_EQ(t, TDateTime::fromDate(2024, 2, 28));
}

TEST(TDateTime, NullDateIsZeroAndComparesBeforeEveryRealDate) {
    // A default value is 0, which is also the number of 30/12/1899, so an unset date cannot be
    // told from that day. Dates before it are negative and sort below the null date.
    const TDateTime none;
    EXPECT_TRUE(none.isZero());
    EXPECT_LE(none.value(), 0.0);
    EXPECT_LT(none, TDateTime::fromDate(2026, 12, 15));
    EXPECT_EQ(none.datePart(), none);
    EXPECT_EQ(none.decode().year, 1899);
}

TEST(TDateTime, DateAndTimeParts) {
    const TDateTime t = TDateTime::fromDateTime(2026, 12, 15, 18, 45, 10);
    EXPECT_EQ(t.datePart(), TDateTime::fromDate(2026, 12, 15));
    EXPECT_NEAR(t.timePart().value(), (18 * 3600 + 45 * 60 + 10) / 86400.0, 1e-9);
    EXPECT_EQ(t.dayOfWeek(), 3); // a Tuesday; Sunday is 1
    // Day 0 was a Saturday, number 7. The weekday follows from the remainder by 7: 46371 leaves 3,
    // a Tuesday, and a remainder of 0 stands for 7.
    EXPECT_EQ(TDateTime().dayOfWeek(), 7);
}

TEST(TDateTime, WritesPostgreSqlText) {
    EXPECT_EQ(TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0).toSqlTimestamp(), "2026-12-15 06:30:00");
    // Milliseconds are written only when they are not zero, and then with three digits.
    EXPECT_EQ(TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0, 250).toSqlTimestamp(), "2026-12-15 06:30:00.250");
    EXPECT_EQ(TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0).toSqlDate(), "2026-12-15");
    EXPECT_EQ(TDateTime::fromDate(1, 1, 1).toSqlDate(), "0001-01-01");
    // A null date is written as an ordinary timestamp, so the text does not show that the date was
    // unset.
    EXPECT_EQ(TDateTime().toSqlTimestamp(), "1899-12-30 00:00:00");
}

TEST(TDateTime, ReadsPostgreSqlText) {
    struct Case {
        const char* text;
        int y, m, d, h, n, s, ms;
    };
    const Case cases[] = {
        {"2026-12-15 06:30:00", 2026, 12, 15, 6, 30, 0, 0},
        {"2026-12-15", 2026, 12, 15, 0, 0, 0, 0},
        {"2026-12-15T06:30:00", 2026, 12, 15, 6, 30, 0, 0},
        {"2026-12-15 06:30:00.25", 2026, 12, 15, 6, 30, 0, 250},
        {"2026-12-15 06:30:00.123456", 2026, 12, 15, 6, 30, 0, 123},
        {"2026-12-15 06:30", 2026, 12, 15, 6, 30, 0, 0},
        {"2026-12-15 06:30:00-03", 2026, 12, 15, 6, 30, 0, 0},
        {"2026-12-15 06:30:00+05:30", 2026, 12, 15, 6, 30, 0, 0},
        {"  2026-12-15 06:30:00  ", 2026, 12, 15, 6, 30, 0, 0},
        {"2026-12-15 23:59:59.9999", 2026, 12, 16, 0, 0, 0, 0},
        {"0001-01-01", 1, 1, 1, 0, 0, 0, 0},
    };
    // A zone offset is accepted but not applied: 06:30 stays 06:30 with -03 and with +05:30. Finer
    // fractions round to the millisecond, and 23:59:59.9999 carries through to midnight of the
    // 16th.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto p = TDateTime::fromSql(c.text).decode();
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.n);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.msec, c.ms);
    }
    // A bare time of day.
    EXPECT_NEAR(TDateTime::fromSql("06:30:00").value(), 6.5 / 24, 1e-12);
}

TEST(TDateTime, RejectsBadPostgreSqlText) {
    const char* bad[] = {"",
                         "2026-02-30",
                         "2026-13-01",
                         "15/12/2026",
                         "2026-12-15x",
                         "2026-12-15 25:00:00",
                         "2026-12-15 06:60",
                         "infinity",
                         "-infinity",
                         "2026-12-15 06:30:00 BC",
                         "2026-12-15 06:30:00.",
                         "abc",
                         "2026-12",
                         "20261215"};
    // Both readers must agree on each text. PostgreSQL itself can send "infinity" and dates marked
    // BC, but these have no place in years 1 to 9999; text left over after a valid date spoils the
    // whole value.
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_FALSE(TDateTime::tryFromSql(b).has_value());
        EXPECT_THROW(TDateTime::fromSql(b), ConvertError);
    }
}

TEST(TDateTime, SqlTextRoundTrips) {
    for (double v : {0.0, 1.0, 46371.270833333336, 46371.999988425923, 36585.5, -1.25, 2958465.5}) {
        SCOPED_TRACE(v);
        const TDateTime t(v);
        const TDateTime back = TDateTime::fromSql(t.toSqlTimestamp());
        EXPECT_EQ(back.toSqlTimestamp(), t.toSqlTimestamp());
        // The text keeps whole milliseconds, so up to half of one, about 5.8e-9 day, may be lost;
        // the tolerance of 1e-8 leaves room for that.
        EXPECT_NEAR(back.value(), v, 1e-8);
    }
}

TEST(TDateTime, ValuesOutsideTheCalendarThrowInsteadOfCrashing) {
    // The last two values lie two days beyond either end of the calendar, 2958465 and -693593. For
    // NaN, the infinities and 1e300 the range has to be checked before a cast to an integer, which
    // is undefined behaviour in C++ for such values.
    for (double v : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300, 2958467.0, -693595.0}) {
        SCOPED_TRACE(v);
        EXPECT_THROW(TDateTime(v).decode(), ConvertError);
        EXPECT_THROW(TDateTime(v).toSqlTimestamp(), ConvertError);
    }
}

TEST(TDateTime, NowIsTheLocalClock) {
    // today() is read first; in the other order a midnight between the calls could make now
    // smaller than today.
    const TDateTime today = TDateTime::today();
    const TDateTime a = TDateTime::now();
    EXPECT_EQ(today.timePart().value(), 0.0);
    EXPECT_GE(a.value(), today.value());
    EXPECT_LT(a - today, 2.0); // a midnight may pass between the two calls
    EXPECT_GT(a.year(), 2020);
}

} // namespace TDateTimeTest
