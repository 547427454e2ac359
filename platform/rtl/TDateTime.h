#pragma once
// A date and time as a count of days since 30/12/1899 00:00, the time of day
// being the fraction: 1.0 is 31/12/1899, 46371.25 is 15/12/2026 06:00.
// Days before 30/12/1899 are negative and keep the time as a positive
// fraction (-1.25 is 29/12/1899 06:00), so "date part" and "time part" read
// the same on both sides of day zero.
//
// A null date read from the database is 0 (30/12/1899 00:00); isZero() tells it.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/Errors.h"

namespace rtl {

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 7; // 1 = Sunday ... 7 = Saturday
};

class TDateTime {
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : v_(days) {}

    // Throw ConvertError for a date or time that does not exist (31/02, 24:00, year 0).
    static TDateTime fromDate(int year, int month, int day);
    static TDateTime fromTime(int hour, int minute, int second, int msec = 0);
    static TDateTime fromDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
    static std::optional<TDateTime> tryFromDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                                                    int second = 0, int msec = 0);
    static bool isValidDate(int year, int month, int day);
    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);

    // The workstation's local clock.
    static TDateTime now();
    static TDateTime today();

    constexpr double value() const { return v_; }
    constexpr bool isZero() const { return v_ == 0.0; }

    // Decoded to the nearest millisecond.
    DateTimeParts decode() const;
    void decodeDate(int& year, int& month, int& day) const;
    void decodeTime(int& hour, int& minute, int& second, int& msec) const;
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const; // 1 = Sunday ... 7 = Saturday

    TDateTime datePart() const;
    TDateTime timePart() const;

    // Days, fractions allowed: now() - 0.125 is three hours ago.
    TDateTime operator+(double days) const { return TDateTime(v_ + days); }
    TDateTime operator-(double days) const { return TDateTime(v_ - days); }
    TDateTime& operator+=(double days) {
        v_ += days;
        return *this;
    }
    TDateTime& operator-=(double days) {
        v_ -= days;
        return *this;
    }
    double operator-(TDateTime other) const { return v_ - other.v_; }

    friend bool operator==(TDateTime a, TDateTime b) { return a.v_ == b.v_; }
    friend std::partial_ordering operator<=>(TDateTime a, TDateTime b) { return a.v_ <=> b.v_; }

    // PostgreSQL text: "2026-12-15 06:30:00" (milliseconds added when there
    // are any: "2026-12-15 06:30:00.250") and "2026-12-15".
    std::string toSqlTimestamp() const;
    std::string toSqlDate() const;
    // Reads PostgreSQL date, timestamp and timestamptz text (with "T" or a
    // space, fractional seconds, a time zone suffix which is dropped: the
    // wall-clock time is kept), and a bare time "06:30:00". Throws ConvertError.
    static TDateTime fromSql(std::string_view text);
    static std::optional<TDateTime> tryFromSql(std::string_view text);

private:
    double v_ = 0.0;
};

} // namespace rtl
