#pragma once
// Text routines over UTF-8 text. Positions and lengths count characters
// (code points), starting at 1, so an accented letter is one position as it
// is on the screen and on the printed ticket: Copy("Ração", 2, 3) == "açã".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// Characters in the text (invalid UTF-8 bytes count one each).
std::size_t Length(std::string_view s);
// `count` characters from position `index` (1-based). An index below 1 reads
// from the start, past the end gives "", a count beyond the end stops there.
std::string Copy(std::string_view s, long long index, long long count);
// 1-based position of the first `sub` in `s` at or after `from`; 0 when absent or `sub` is empty.
std::size_t Pos(std::string_view sub, std::string_view s, std::size_t from = 1);
// Removes `count` characters from position `index`.
void Delete(std::string& s, long long index, long long count);
// Inserts `sub` before position `index` (past the end appends).
void Insert(std::string_view sub, std::string& s, long long index);
std::string LeftStr(std::string_view s, long long count);
std::string RightStr(std::string_view s, long long count);

// Blanks and control characters (code below 33) at either end.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string_view TrimView(std::string_view s);

// Upper and lower case for ASCII and the Latin letters with accents
// ("ímpar" -> "ÍMPAR", "ração" -> "RAÇÃO").
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Equal / ordered ignoring case (with accents folded as above).
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view haystack, std::string_view needle);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);

enum ReplaceFlags : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
// Replaces the first occurrence, or every one with rfReplaceAll.
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          unsigned flags = rfReplaceAll);

// 'text' with embedded quotes doubled: an SQL string literal.
std::string QuotedStr(std::string_view s, char quote = '\'');
// The character repeated; nothing for a count below 1.
std::string StringOfChar(char c, long long count);
std::string DupeString(std::string_view s, long long count);

// Splits at every separator; an empty text gives one empty piece.
std::vector<std::string> SplitString(std::string_view s, char separator);

// Latin letters with accents as their plain letters ("Ração" -> "Racao"),
// for printers that have no accented characters.
std::string RemoveAccents(std::string_view s);

bool IsValidUtf8(std::string_view s);
// UTF-8 to code points and back. A byte that is not valid UTF-8 becomes a
// private marker that converts back to the same byte, so nothing is lost.
std::u32string Utf8ToU32(std::string_view s);
std::string U32ToUtf8(std::u32string_view s);
bool IsLetter(char32_t c); // ASCII and Latin letters with accents
bool IsDigit(char32_t c);  // 0-9
char32_t UpperChar(char32_t c);
char32_t LowerChar(char32_t c);
// ISO-8859-1 / Windows-1252 bytes (what scale indicators and older printers
// speak) to UTF-8 and back; characters without an 8-bit code become `replacement`.
std::string Latin1ToUtf8(std::string_view s);
std::string Utf8ToLatin1(std::string_view s, char replacement = '?');

} // namespace rtl
