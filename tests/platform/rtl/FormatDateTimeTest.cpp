/*
 * Checks TDateTime text in both directions: FormatDateTime with its pattern letters, then
 * StrToDate, StrToDateTime and StrToTime reading text back. Many calls pass FormatSettings
 * explicitly; the ones without it depend on the process settings, which are expected to give
 * day-first dates with slashes. The parsers are strict, and a failure shows as ConvertError or, in
 * TryStrToDate, as false with the output left alone. The last test closes the loop by reading back
 * what was written.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Format.h"

namespace FormatDateTimeTest {

using namespace rtl;

TEST(FormatDateTime, PatternsOfTheModule) {
    const FormatSettings fs = FormatSettings::ptBR();
    // Hour, minute, second and millisecond are all below ten, so missing or unwanted zero padding
    // shows up: 6:5:9.007 against 06:05:09.
    const TDateTime t = TDateTime::fromDateTime(2026, 12, 15, 6, 5, 9, 7);
    const TDateTime evening = TDateTime::fromDateTime(2026, 3, 1, 18, 30, 0);
    const struct {
        // Letters work in either case. A single d, m, h, n or s writes no leading zero and a
        // doubled one pads to two digits, while quoted text is copied as it stands.
        const char* pattern;
        // The c pattern leaves the time out when the value falls exactly on midnight, so the same
        // pattern gives two shapes of text.
        TDateTime value;
        const char* expected;
    } cases[] = {
        {"dd/mm/yyyy", t, "15/12/2026"},
        {"hh:nn", t, "06:05"},
        {"HH:NN", t, "06:05"},
        {"yyyy-mm-dd hh:nn:ss", t, "2026-12-15 06:05:09"},
        {"dd/mm/yyyy hh:nn:ss", t, "15/12/2026 06:05:09"},
        {"YYYY-MM-DD", t, "2026-12-15"},
        {"d/m/yy", evening, "1/3/26"},
        {"hh:mm", t, "06:05"}, // m right after h is the minute
        {"h:n:s.zzz", t, "6:5:9.007"},
        {"ddd dd mmm", t, "ter 15 dez"},
        {"dddd, d 'de' mmmm", t, "terça-feira, 15 de dezembro"},
        {"h:nn am/pm", evening, "6:30 pm"},
        {"hh:nn AM/PM", t, "06:05 AM"},
        {"h a/p", evening, "6 p"},
        {"c", t, "15/12/2026 06:05:09"},
        {"c", TDateTime::fromDate(2026, 12, 15), "15/12/2026"},
        {"ddddd", t, "15/12/2026"},
        {"t", t, "06:05"},
        {"tt", t, "06:05:09"},
        {"'Data:' dd", t, "Data: 15"},
        {"\"hh\"hh", t, "hh06"},
        {"dd/mm/yyyy", TDateTime(), "30/12/1899"},
        {"dd/mm/yyyy", TDateTime::fromDate(1, 1, 1), "01/01/0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(c.pattern, c.value, fs), c.expected);
    }
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
    FormatSettings fs = FormatSettings::ptBR();
    fs.dateSeparator = '-';
    fs.timeSeparator = '.';
    const TDateTime t = TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0);
    // The / and : of a pattern are placeholders for the separators in the settings, not literal
    // characters.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", t, fs), "15-12-2026 06.30");
    // fs is a local object, so changing it leaves the process settings that these calls use as
    // they were.
    EXPECT_EQ(DateToStr(t), "15/12/2026");
    EXPECT_EQ(TimeToStr(t), "06:30:00");
    EXPECT_EQ(DateTimeToStr(t), "15/12/2026 06:30:00");
    EXPECT_EQ(DateTimeToStr(t.datePart()), "15/12/2026");
}

TEST(FormatDateTime, AnInvalidValueThrows) {
    EXPECT_THROW(FormatDateTime("dd/mm/yyyy", TDateTime(1e300)), ConvertError);
}

TEST(StrToDate, ReadsTheShortDateFormatAndRejectsImpossibleDates) {
    const FormatSettings fs = FormatSettings::ptBR();
    const struct {
        const char* text;
        int y, m, d;
    } good[] = {
        {"15/12/2026", 2026, 12, 15}, {"1/2/2026", 2026, 2, 1},     {" 15/12/2026 ", 2026, 12, 15},
        {"29/02/2024", 2024, 2, 29},  {"31/12/9999", 9999, 12, 31},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(StrToDate(g.text, fs), TDateTime::fromDate(g.y, g.m, g.d));
    }
    // Spaces around a date are accepted, but the whole text must be used up: a trailing x, a time
    // or a five-digit year makes it fail, as does a day the month lacks, such as 29/02 in 2023.
    const char* bad[] = {"",         "  /  /    ", "31/02/2026", "29/02/2023",  "32/01/2026",  "15/13/2026",
                         "0/1/2026", "15-12-2026", "2026-12-15", "15/12/2026x", "15/12/02026", "15/12/2026 10:00",
                         "abc",      "15//2026",   "15/12/",     "//"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        // The preset value shows that a failed parse does not write to its output.
        TDateTime out(123.0);
        EXPECT_FALSE(TryStrToDate(b, out, fs));
        EXPECT_EQ(out.value(), 123.0);
        EXPECT_THROW(StrToDate(b, fs), ConvertError);
    }
}

TEST(StrToDate, ShortYearsFallInTheCenturyWindowAndAMissingYearIsThisOne) {
    const int thisYear = TDateTime::today().year();
    const TDateTime d = StrToDate("15/12/26");
    // The window runs from fifty years back to forty-nine ahead. In 2030 that is 1980 to 2079, so
    // 26 would mean 2026.
    EXPECT_GE(d.year(), thisYear - 50);
    EXPECT_LT(d.year(), thisYear + 50);
    EXPECT_EQ(d.year() % 100, 26);
    const TDateTime nd = StrToDate("15/12");
    EXPECT_EQ(nd.year(), thisYear);
    EXPECT_EQ(nd.month(), 12);
}

TEST(StrToDate, FollowsTheOrderOfTheShortDateFormat) {
    FormatSettings fs = FormatSettings::ptBR();
    fs.shortDateFormat = "yyyy-mm-dd";
    fs.dateSeparator = '-';
    EXPECT_EQ(StrToDate("2026-12-15", fs), TDateTime::fromDate(2026, 12, 15));
    // Read as year, month, day, this text would have 2026 for its day.
    EXPECT_THROW(StrToDate("15-12-2026", fs), ConvertError);
}

TEST(StrToDateTime, DateWithOptionalTime) {
    const struct {
        const char* text;
        int y, m, d, h, n, s;
    } good[] = {
        {"15/12/2026 06:30:00", 2026, 12, 15, 6, 30, 0},
        {"15/12/2026 06:30", 2026, 12, 15, 6, 30, 0},
        {"15/12/2026", 2026, 12, 15, 0, 0, 0},
        {"15/12/2026   6:30:15", 2026, 12, 15, 6, 30, 15},
        {"15/12/2026 6:30:00 PM", 2026, 12, 15, 18, 30, 0},
        {"15/12/2026 12:10 AM", 2026, 12, 15, 0, 10, 0},
    };
    for (const auto& g : good) {
        SCOPED_TRACE(g.text);
        // The time is a fraction of a day in a double, so the comparison is made on timestamp text
        // and not on the last bits.
        EXPECT_EQ(StrToDateTime(g.text).toSqlTimestamp(),
                  TDateTime::fromDateTime(g.y, g.m, g.d, g.h, g.n, g.s).toSqlTimestamp());
    }
    // A time needs at least hours and minutes, hour 24 and second 60 are out of range, and 13
    // cannot go with PM.
    const char* bad[] = {"15/12/2026 24:00:00", "15/12/2026 06:61:00",    "15/12/2026 06:30:60", "31/04/2026 06:30:00",
                         "15/12/2026 06",       "15/12/2026 06:30:00 XX", "  /  /       :  :  ", "15/12/2026 13:00 PM"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(StrToDateTime(b), ConvertError);
    }
    EXPECT_NEAR(StrToTime("06:30").value(), 6.5 / 24, 1e-12);
    EXPECT_THROW(StrToTime("25:00"), ConvertError);
}

TEST(StrToDateTime, WrittenTextReadsBack) {
    // The fractions are 06:30:00 and 23:59:59. The last value is one second before midnight on
    // 29/02/2000, where careless rounding would move it to the next day.
    for (double v : {46371.0, 46371.270833333336, 36585.999988425923}) {
        const TDateTime t(v);
        SCOPED_TRACE(DateTimeToStr(t));
        EXPECT_EQ(DateTimeToStr(StrToDateTime(DateTimeToStr(t))), DateTimeToStr(t));
        EXPECT_EQ(StrToDate(FormatDateTime("dd/mm/yyyy", t)), t.datePart());
    }
}

} // namespace FormatDateTimeTest
