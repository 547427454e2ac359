/*
 * Converts between a count of days held in a double and calendar fields, and reads and writes the
 * SQL text of dates. The factories check the fields, turn the date into a day serial with
 * daysFromCivil and add the time with compose; decoding goes back through split and civilFromDays.
 * Below day zero the time is subtracted from the serial, a rule that compose, split and tryFromSql
 * have to share. The parser walks a Cursor over the text and gives nullopt for what it can't read,
 * which fromSql turns into a ConvertError.
 */
#include "platform/rtl/TDateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace rtl {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// Day 0 (30/12/1899) counted from 01/01/1970.
constexpr std::int64_t kUnixEpochSerial = 25569;
// 01/01/0001 and 31/12/9999, the range a date may take.
constexpr std::int64_t kMinSerial = -693593;
constexpr std::int64_t kMaxSerial = 2958465;

// Days from 01/01/1970 for a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so a leap day comes last and month offsets don't depend on
    // leap years.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March: April gives (153 * 1 + 2) / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 01/01/1970 comes to 4 * 146097 + 135080 = 719468 before the subtraction, hence 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, this is
    // 145999 / 365 = 399; without the last term it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

// Splits the value into a day serial and the milliseconds of that day,
// rounding to the nearest millisecond (23:59:59.9996 is the next midnight).
void split(double v, std::int64_t& serial, std::int64_t& ms) {
    // Tested before the cast below, which is undefined for NaN or a value too large for the
    // integer. The extra day on each side leaves room for a time on the first and last dates.
    if (!std::isfinite(v) || v < static_cast<double>(kMinSerial - 1) || v > static_cast<double>(kMaxSerial + 1))
        throw ConvertError("Invalid date-time value");
    // Truncation, not floor, suits the negative side: -1.25 gives day -1 and 0.25, which is 06:00.
    const double whole = std::trunc(v);
    serial = static_cast<std::int64_t>(whole);
    ms = std::llround(std::fabs(v - whole) * static_cast<double>(kMsPerDay));
    // 1.9999999999 rounds to 86400000 ms, which becomes day 2 at 0 ms.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        serial += 1; // the next calendar day on either side of day zero
    }
    // The carry can push 31/12/9999 past the last date, so the range is tested again.
    if (serial < kMinSerial || serial > kMaxSerial) throw ConvertError("Invalid date-time value");
}

// Inverse of split: day -1 with 21600000 ms gives -1.25.
double compose(std::int64_t serial, std::int64_t ms) {
    const double t = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    return serial >= 0 ? static_cast<double>(serial) + t : static_cast<double>(serial) - t;
}

} // namespace

bool TDateTime::isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int TDateTime::daysInMonth(int y, int m) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// The year limits match kMinSerial and kMaxSerial, so split takes the serial of a date accepted
// here.
bool TDateTime::isValidDate(int y, int m, int d) {
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

std::optional<TDateTime> TDateTime::tryFromDateTime(int y, int m, int d, int h, int n, int s, int ms) {
    if (!isValidDate(y, m, d) || h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return std::nullopt;
    const std::int64_t serial = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kUnixEpochSerial;
    const std::int64_t tms = ((h * 60LL + n) * 60 + s) * 1000 + ms;
    return TDateTime(compose(serial, tms));
}

TDateTime TDateTime::fromDateTime(int y, int m, int d, int h, int n, int s, int ms) {
    if (auto r = tryFromDateTime(y, m, d, h, n, s, ms)) return *r;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Invalid date-time: %02d/%02d/%04d %02d:%02d:%02d.%03d", d, m, y, h, n, s, ms);
    throw ConvertError(buf);
}

TDateTime TDateTime::fromDate(int y, int m, int d) {
    // Checked here so that the message names the date alone, without a zero time.
    if (!isValidDate(y, m, d)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Invalid date: %02d/%02d/%04d", d, m, y);
        throw ConvertError(buf);
    }
    return fromDateTime(y, m, d, 0, 0, 0, 0);
}

TDateTime TDateTime::fromTime(int h, int n, int s, int ms) {
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Invalid time: %02d:%02d:%02d.%03d", h, n, s, ms);
        throw ConvertError(buf);
    }
    return TDateTime(static_cast<double>(((h * 60LL + n) * 60 + s) * 1000 + ms) / static_cast<double>(kMsPerDay));
}

TDateTime TDateTime::now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm lt;
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    // tm counts years from 1900 and months from 0. A leap second, 60, would be refused by
    // fromDateTime, so it is held at 59.
    return fromDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min,
                        lt.tm_sec > 59 ? 59 : lt.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

TDateTime TDateTime::today() { return now().datePart(); }

// One split feeds the date and the time, so a carry at midnight shows in both. Throws ConvertError
// when the value is outside the date range.
DateTimeParts TDateTime::decode() const {
    std::int64_t serial, ms;
    split(v_, serial, ms);
    DateTimeParts p;
    civilFromDays(serial - kUnixEpochSerial, p.year, p.month, p.day);
    p.msec = static_cast<int>(ms % 1000);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.minute = static_cast<int>(ms / 60000 % 60);
    p.hour = static_cast<int>(ms / 3600000);
    // Day 0 was a Saturday.
    p.dayOfWeek = static_cast<int>(((serial % 7) + 7 + 6) % 7) + 1;
    return p;
}

void TDateTime::decodeDate(int& y, int& m, int& d) const {
    const DateTimeParts p = decode();
    y = p.year;
    m = p.month;
    d = p.day;
}

void TDateTime::decodeTime(int& h, int& n, int& s, int& ms) const {
    const DateTimeParts p = decode();
    h = p.hour;
    n = p.minute;
    s = p.second;
    ms = p.msec;
}

// Each of these decodes the whole value again; one decode() is cheaper when several fields are
// needed.
int TDateTime::year() const { return decode().year; }
int TDateTime::month() const { return decode().month; }
int TDateTime::day() const { return decode().day; }
int TDateTime::dayOfWeek() const { return decode().dayOfWeek; }

// Works on the rounded value, so a time less than half a millisecond before midnight gives the
// next day.
TDateTime TDateTime::datePart() const {
    std::int64_t serial, ms;
    split(v_, serial, ms);
    return TDateTime(static_cast<double>(serial));
}

// Positive below day zero too: -1.25 gives 0.25.
TDateTime TDateTime::timePart() const {
    std::int64_t serial, ms;
    split(v_, serial, ms);
    return TDateTime(static_cast<double>(ms) / static_cast<double>(kMsPerDay));
}

std::string TDateTime::toSqlDate() const {
    const DateTimeParts p = decode();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

std::string TDateTime::toSqlTimestamp() const {
    const DateTimeParts p = decode();
    char buf[32];
    if (p.msec)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second, p.msec);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                      p.second);
    return buf;
}

namespace {

// Doesn't own its text. A failed read leaves i where it stopped, so a caller that tries another
// form has to put it back.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    bool done() const { return i >= s.size(); }
    char peek() const { return i < s.size() ? s[i] : '\0'; }
    bool eat(char c) {
        // peek() gives a zero character at the end as well as for a real zero byte; done() tells
        // them apart.
        if (peek() == c && !done()) {
            ++i;
            return true;
        }
        return false;
    }
    // Exactly `min`..`max` digits.
    bool digits(int min, int max, int& out) {
        int n = 0, v = 0;
        while (n < max && i < s.size() && s[i] >= '0' && s[i] <= '9') {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++n;
        }
        out = v;
        return n >= min;
    }
    void skipSpaces() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
};

// hh:mm[:ss[.ffffff]] into milliseconds (as a double, keeping microseconds).
bool parseTime(Cursor& c, double& msOfDay) {
    int h, n, s = 0;
    if (!c.digits(1, 2, h) || !c.eat(':') || !c.digits(2, 2, n)) return false;
    double frac = 0;
    if (c.eat(':')) {
        if (!c.digits(2, 2, s)) return false;
        if (c.eat('.')) {
            double scale = 0.1;
            bool any = false;
            // Takes any number of digits: .25 adds 2 * 0.1 and 5 * 0.01.
            while (!c.done() && c.peek() >= '0' && c.peek() <= '9') {
                frac += (c.peek() - '0') * scale;
                scale /= 10;
                any = true;
                ++c.i;
            }
            if (!any) return false;
        }
    }
    if (h > 23 || n > 59 || s > 59) {
        // PostgreSQL writes 24:00:00 for the end of a day in a time column.
        if (!(h == 24 && n == 0 && s == 0 && frac == 0)) return false;
    }
    // 06:30:00.25 gives 23400250. 24:00:00 gives 86400000, so as a bare time it becomes 1.0.
    msOfDay = ((h * 60.0 + n) * 60.0 + s + frac) * 1000.0;
    return true;
}

// Checks the suffix and that nothing follows it, but hands back no offset. No suffix, Z, -03,
// -0330 and -03:30 all pass.
bool parseZone(Cursor& c) {
    c.skipSpaces();
    if (c.done()) return true;
    if (c.eat('Z') || c.eat('z')) return c.done();
    if (c.peek() == '+' || c.peek() == '-') {
        ++c.i;
        int h, m = 0, s = 0;
        if (!c.digits(1, 2, h)) return false;
        if (c.eat(':')) {
            if (!c.digits(2, 2, m)) return false;
            if (c.eat(':') && !c.digits(2, 2, s)) return false;
        } else if (!c.done()) {
            if (!c.digits(2, 2, m)) return false;
        }
        return c.done() && h <= 15 && m <= 59 && s <= 59;
    }
    return false;
}

} // namespace

std::optional<TDateTime> TDateTime::tryFromSql(std::string_view text) {
    Cursor c{text};
    c.skipSpaces();
    // Trailing blanks must go first: a space after the date announces a time, and the parse would
    // fail without one.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    // Only the end was cut, so c.i is still a valid count from the start. For blank text it now
    // lies past the end, which done() and peek() allow for.
    c.s = text;

    // Kept because the date attempt consumes digits even when it fails, such as the 06 of
    // 06:30:00.
    const std::size_t start = c.i;
    int y, m, d;
    // Four digits and a dash settle on the date form; a later mistake gives nullopt without trying
    // a bare time.
    if (c.digits(4, 4, y) && c.eat('-')) {
        if (!c.digits(1, 2, m) || !c.eat('-') || !c.digits(1, 2, d)) return std::nullopt;
        if (!isValidDate(y, m, d)) return std::nullopt;
        const std::int64_t serial =
            daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) + kUnixEpochSerial;
        double ms = 0;
        if (c.eat('T') || c.eat('t') || c.eat(' ')) {
            c.skipSpaces();
            if (!parseTime(c, ms)) return std::nullopt;
        }
        if (!parseZone(c)) return std::nullopt;
        // Stays a double: compose takes whole milliseconds and would lose the microseconds, so its
        // sign rule is repeated here.
        const double t = ms / static_cast<double>(kMsPerDay);
        return TDateTime(serial >= 0 ? static_cast<double>(serial) + t : static_cast<double>(serial) - t);
    }
    // A bare time of day ("06:30:00").
    c.i = start;
    double ms = 0;
    if (!parseTime(c, ms) || !parseZone(c)) return std::nullopt;
    return TDateTime(ms / static_cast<double>(kMsPerDay));
}

TDateTime TDateTime::fromSql(std::string_view text) {
    if (auto r = tryFromSql(text)) return *r;
    throw ConvertError("'" + std::string(text.substr(0, 64)) + "' is not a valid date");
}

} // namespace rtl
