#pragma once
// Numbers and dates to text and back, with the separators and names of the
// workstation's locale (pt-BR unless changed: "." thousands, "," decimal,
// short dates "dd/mm/yyyy").
//
// Number patterns (FormatFloat): "0" a digit always shown, "#" a digit shown
// when significant, "," anywhere in a section turns on thousands grouping,
// the first "." places the decimal separator, "E+00"/"E-00" scientific,
// text in quotes and any other character copied as it is; up to three
// sections "positive;negative;zero". Values are rounded half away from zero
// on their decimal digits (2.675 with "0.00" is "2,68").
//
// Date patterns (FormatDateTime, letters in any case): d dd ddd dddd ddddd
// dddddd, m mm mmm mmmm (minutes right after h), yy yyyy, h hh, n nn, s ss,
// z zzz, c, t, tt, am/pm a/p ampm, "/" the date separator, ":" the time
// separator, quoted text copied.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/Errors.h"
#include "platform/rtl/TDateTime.h"

namespace rtl {

struct FormatSettings {
    char decimalSeparator = ',';
    char thousandSeparator = '.';
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "dd/mm/yyyy";
    std::string longDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    std::string timeAMString = "AM";
    std::string timePMString = "PM";
    std::string currencyString = "R$";
    std::array<std::string, 12> shortMonthNames{"jan", "fev", "mar", "abr", "mai", "jun",
                                                "jul", "ago", "set", "out", "nov", "dez"};
    std::array<std::string, 12> longMonthNames{"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                               "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    std::array<std::string, 7> shortDayNames{"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
    std::array<std::string, 7> longDayNames{"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                            "quinta-feira", "sexta-feira",   "sábado"};
    // Years typed with two digits fall within this many years of today.
    int twoDigitYearCenturyWindow = 50;

    static FormatSettings ptBR();
    // "." decimal, "," thousands, "yyyy-mm-dd" dates: for text exchanged with
    // programs rather than people.
    static FormatSettings invariant();
};

// The workstation's settings that the one-argument forms below use. Set once
// when the module starts; the module runs on one thread.
FormatSettings& formatSettings();

// ---- numbers to text -------------------------------------------------------
std::string FormatFloat(std::string_view pattern, double value);
std::string FormatFloat(std::string_view pattern, double value, const FormatSettings& fs);
// Shortest text that reads back as the value, up to 15 significant digits,
// no thousands separators ("1234567,5", "0,1", "1E20").
std::string FloatToStr(double value);
std::string FloatToStr(double value, const FormatSettings& fs);
// Fixed decimals without grouping: FloatToStrFixed(2.5, 2) is "2,50".
std::string FloatToStrFixed(double value, int decimals);
std::string FloatToStrFixed(double value, int decimals, const FormatSettings& fs);
// Plain decimal text with a point and no exponent, up to 15 significant
// digits ("1234567.5", "0.000001", "100000000000000000000"): numbers in
// documents sent to other programs.
std::string FloatToStrPlain(double value);
std::string IntToStr(std::int64_t value);

// ---- text to numbers -------------------------------------------------------
// Blanks around the number are allowed; thousands separators are not. The
// decimal separator is the settings' one. Throw ConvertError on anything else.
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const FormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& out);
bool TryStrToFloat(std::string_view text, double& out, const FormatSettings& fs);
double StrToFloatDef(std::string_view text, double def);
// Reads a number with either "," or "." as its decimal separator (only one of
// them, once), no grouping: for values that may come from a person or from
// the database.
bool TryStrToFloatAny(std::string_view text, double& out);
// Whole numbers in the range of a 32-bit (StrToInt) or 64-bit (StrToInt64)
// integer; "$FF" and "0xFF" are read as hexadecimal.
int StrToInt(std::string_view text);
std::int64_t StrToInt64(std::string_view text);
bool TryStrToInt(std::string_view text, int& out);
bool TryStrToInt64(std::string_view text, std::int64_t& out);
int StrToIntDef(std::string_view text, int def);
std::int64_t StrToInt64Def(std::string_view text, std::int64_t def);

// ---- dates -----------------------------------------------------------------
std::string FormatDateTime(std::string_view pattern, TDateTime value);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const FormatSettings& fs);
std::string DateToStr(TDateTime value);     // "15/12/2026"
std::string TimeToStr(TDateTime value);     // "06:30:00"
std::string DateTimeToStr(TDateTime value); // "15/12/2026 06:30:00", time left out at 00:00:00
std::string DateToStr(TDateTime value, const FormatSettings& fs);
std::string TimeToStr(TDateTime value, const FormatSettings& fs);
std::string DateTimeToStr(TDateTime value, const FormatSettings& fs);

// Reads a date in the order of the short date format (day, month, year for
// "dd/mm/yyyy"), separated by the date separator; a two-digit year falls in
// the century window, a missing year is the current one. A date that does
// not exist (31/02/2026) is an error, as is any other text.
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const FormatSettings& fs);
bool TryStrToDate(std::string_view text, TDateTime& out);
bool TryStrToDate(std::string_view text, TDateTime& out, const FormatSettings& fs);
// "hh:nn", "hh:nn:ss", "hh:nn:ss.zzz", optionally followed by AM/PM.
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const FormatSettings& fs);
bool TryStrToTime(std::string_view text, TDateTime& out);
bool TryStrToTime(std::string_view text, TDateTime& out, const FormatSettings& fs);
// A date, optionally followed by blanks and a time.
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const FormatSettings& fs);
bool TryStrToDateTime(std::string_view text, TDateTime& out);
bool TryStrToDateTime(std::string_view text, TDateTime& out, const FormatSettings& fs);

} // namespace rtl
