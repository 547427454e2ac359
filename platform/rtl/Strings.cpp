/*
 * Handles UTF-8 text by character position, folds the case of Latin letters and converts to and
 * from code points and 8-bit text. Stepping by character rests on seqLen(), which counts a
 * malformed byte as one character; decodeAt() and encode() build on it so that such a byte
 * survives a round trip. Functions that take positions turn a 1-based index into a byte offset
 * with byteOffset() and then cut bytes. Comparisons that ignore case bring both sides to upper
 * case first. Pure ASCII text takes shorter paths in several places, since bytes and characters
 * coincide there. The only shared data are constant tables, and the locale plays no part.
 */
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace rtl {

namespace {

bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Length in bytes of the UTF-8 sequence starting at s[i]; 1 for an invalid byte.
std::size_t seqLen(std::string_view s, std::size_t i) {
    // The caller must ensure i < s.size(). The first byte proposes a length and the tests after it
    // can only reduce that to 1, so a loop adding the result always advances and never passes the
    // end.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80)
        return 1;
    else if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 1;
    // A sequence cut off by the end of the text counts byte by byte, and no byte past the end is
    // read.
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    // Overlong and out-of-range forms.
    const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
    // The second byte narrows the range: E0 A0 starts at U+0800, ED 9F ends at U+D7FF just before
    // the surrogates, F0 90 starts at U+10000 and F4 8F ends at U+10FFFF.
    if (c == 0xE0 && c1 < 0xA0) return 1;
    if (c == 0xED && c1 > 0x9F) return 1;
    if (c == 0xF0 && c1 < 0x90) return 1;
    if (c == 0xF4 && c1 > 0x8F) return 1;
    return n;
}

// Byte offset of the 0-based character index (s.size() when beyond the end).
std::size_t byteOffset(std::string_view s, std::size_t charIndex) {
    // In ASCII text the character index is the byte offset, which saves the walk.
    if (isAscii(s)) return std::min(charIndex, s.size());
    std::size_t i = 0;
    while (charIndex > 0 && i < s.size()) {
        i += seqLen(s, i);
        --charIndex;
    }
    return i;
}

std::uint32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
    len = seqLen(s, i);
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The marker lies above U+10FFFF, so it cannot collide with a real character, and encode()
    // recognises it by its upper 16 bits.
    if (len == 1) return c < 0x80 ? c : 0xFFFD0000u | c; // an invalid byte keeps its own identity
    // The mask strips the length bits of the first byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For "ç" (C3 A7), 0xC3 leaves 3, and (3 << 6) | 0x27 gives 0xE7.
    std::uint32_t cp = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

void encode(std::uint32_t cp, std::string& out) {
    // Must be tested first, or the marker would fall through to the four-byte branch and come out
    // as other bytes.
    if ((cp & 0xFFFF0000u) == 0xFFFD0000u) { // invalid byte passed through
        out.push_back(static_cast<char>(cp & 0xFF));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Latin-1 Supplement and Latin Extended-A.
std::uint32_t toUpper(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Leaves "ß" (0xDF) as it is, along with the capitals and signs below 0xE0.
    if (c < 0xE0) return c;
    // Small letters sit 32 above their capitals here; 0xF7 is the division sign, not a letter.
    if (c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // In these two runs the capital is odd, so "ž" (0x17E) becomes 0x17D; elsewhere in the
        // block the capital is even, so "š" (0x161) becomes 0x160.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? c - 1 : c; // pairs odd upper, even lower
        // These have no partner beside them in the block: without the exception the dotless i
        // (0x131) would turn into the dotted capital 0x130.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    return c;
}

std::uint32_t toLower(std::uint32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c < 0xC0) return c;
    if (c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
        // Keeps 0x130 from becoming the dotless i, and 0x138 from becoming 0x139, which is a
        // capital.
        if (c == 0x130 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 0) ? c + 1 : c;
    }
    return c;
}

template <class F>
std::string mapCase(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    // `f` must map ASCII to ASCII, as toUpper() and toLower() do, because the result is narrowed
    // to one byte.
    if (isAscii(s)) {
        for (char c : s) out.push_back(static_cast<char>(f(static_cast<unsigned char>(c))));
        return out;
    }
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len;
        const std::uint32_t cp = decodeAt(s, i, len);
        encode(f(cp), out);
        i += len;
    }
    return out;
}

} // namespace

std::size_t Length(std::string_view s) {
    if (isAscii(s)) return s.size();
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += seqLen(s, i)) ++n;
    return n;
}

std::string Copy(std::string_view s, long long index, long long count) {
    if (index < 1) {
        // Reads from the start; the positions before 1 do not count.
        index = 1;
    }
    if (count <= 0) return {};
    // Copy("Ração", 2, 3) gets b = 1; in the remaining "ação" three characters take 1 + 2 + 2
    // bytes, so e = 5 and the result is "açã". With an index below 1 the count is not shortened:
    // Copy("abc", -1, 2) gives "ab".
    const std::size_t b = byteOffset(s, static_cast<std::size_t>(index - 1));
    if (b >= s.size()) return {};
    const std::string_view rest = s.substr(b);
    const std::size_t e = byteOffset(rest, static_cast<std::size_t>(count));
    return std::string(rest.substr(0, e));
}

std::size_t Pos(std::string_view sub, std::string_view s, std::size_t from) {
    if (sub.empty() || from < 1) return 0;
    const std::size_t start = byteOffset(s, from - 1);
    if (start > s.size()) return 0;
    const std::size_t at = s.find(sub, start);
    if (at == std::string_view::npos) return 0;
    // The search itself works in bytes, so the position is found by counting the characters before
    // the match: for "o" in "Ração" the prefix "Raçã" has 4, giving 5.
    return Length(s.substr(0, at)) + 1;
}

void Delete(std::string& s, long long index, long long count) {
    // Unlike Copy() and Insert(), an index below 1 is not moved to 1; the text stays unchanged.
    if (index < 1 || count <= 0) return;
    const std::size_t b = byteOffset(s, static_cast<std::size_t>(index - 1));
    if (b >= s.size()) return;
    const std::size_t e = b + byteOffset(std::string_view(s).substr(b), static_cast<std::size_t>(count));
    s.erase(b, e - b);
}

void Insert(std::string_view sub, std::string& s, long long index) {
    if (index < 1) index = 1;
    // byteOffset() stops at the end of the text, so an index beyond it appends instead of making
    // insert() throw.
    const std::size_t b = byteOffset(s, static_cast<std::size_t>(index - 1));
    s.insert(b, sub);
}

std::string LeftStr(std::string_view s, long long count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, long long count) {
    if (count <= 0) return {};
    const long long len = static_cast<long long>(Length(s));
    if (count >= len) return std::string(s);
    // RightStr("Ração", 2) starts at 5 - 2 + 1 = 4 and gives "ão".
    return Copy(s, len - count + 1, count);
}

// The result points into the caller's text and is valid only as long as that text is. The unsigned
// casts matter where char is signed: bytes of accented letters would be negative and be cut off as
// blanks.
std::string_view TrimView(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    std::size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) { return mapCase(s, toUpper); }
std::string LowerCase(std::string_view s) { return mapCase(s, toLower); }

bool SameText(std::string_view a, std::string_view b) {
    // Compares without building new strings. ASCII texts of different sizes take the general path
    // below and come out unequal there.
    if (a.size() == b.size() && isAscii(a) && isAscii(b)) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (toUpper(static_cast<unsigned char>(a[i])) != toUpper(static_cast<unsigned char>(b[i]))) return false;
        return true;
    }
    return UpperCase(a) == UpperCase(b);
}

int CompareText(std::string_view a, std::string_view b) {
    const std::string ua = UpperCase(a), ub = UpperCase(b);
    // Compares bytes as unsigned values, which in UTF-8 is the order of the code points: "Á" sorts
    // after "Z", not next to "A".
    const int c = ua.compare(ub);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
    // An empty needle is found at position 0, so the answer is true for it.
    return UpperCase(haystack).find(UpperCase(needle)) != std::string::npos;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    const std::string us = UpperCase(s), up = UpperCase(prefix);
    // When `s` is shorter than the prefix, compare() uses what there is and gives a nonzero
    // result, so no size test is needed.
    return us.compare(0, up.size(), up) == 0;
}

bool EndsText(std::string_view suffix, std::string_view s) {
    const std::string us = UpperCase(s), up = UpperCase(suffix);
    // The size test has to come first, because the subtraction is unsigned and would wrap for a
    // suffix longer than the text.
    return us.size() >= up.size() && us.compare(us.size() - up.size(), up.size(), up) == 0;
}

std::string StringReplace(std::string_view s, std::string_view from, std::string_view to, unsigned flags) {
    if (from.empty()) return std::string(s);
    std::string out;
    out.reserve(s.size());
    const bool ignoreCase = flags & rfIgnoreCase;
    // Declared outside the branch because `hay` and `needle` may refer to these strings until the
    // end of the function.
    std::string folded, foldedFrom;
    std::string_view hay = s, needle = from;
    if (ignoreCase) {
        folded = UpperCase(s);
        foldedFrom = UpperCase(from);
        // Case mapping keeps byte lengths for every letter it touches except
        // ÿ/Ÿ; fall back to a character walk when the lengths differ.
        if (folded.size() == s.size() && foldedFrom.size() == from.size()) {
            hay = folded;
            needle = foldedFrom;
        } else {
            std::string result;
            std::size_t i = 0;
            bool done = false;
            while (i < s.size()) {
                if (!done) {
                    // Try to match at i.
                    std::size_t j = i;
                    std::size_t k = 0;
                    bool match = true;
                    while (k < from.size()) {
                        if (j >= s.size()) {
                            match = false;
                            break;
                        }
                        std::size_t lj, lk;
                        if (toUpper(decodeAt(s, j, lj)) != toUpper(decodeAt(from, k, lk))) {
                            match = false;
                            break;
                        }
                        j += lj;
                        k += lk;
                    }
                    if (match) {
                        result.append(to);
                        i = j;
                        if (!(flags & rfReplaceAll)) done = true;
                        continue;
                    }
                }
                const std::size_t l = seqLen(s, i);
                result.append(s.substr(i, l));
                i += l;
            }
            return result;
        }
    }
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = hay.find(needle, pos);
        if (at == std::string_view::npos) break;
        out.append(s.substr(pos, at - pos));
        out.append(to);
        // The search goes on behind the match in the source, never in the output, so inserted text
        // is not replaced again: "a" to "aa" in "aba" gives "aabaa".
        pos = at + from.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(pos));
    return out;
}

std::string QuotedStr(std::string_view s, char quote) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back(quote);
    // Going byte by byte is enough for an ASCII quote, since the bytes of a multibyte UTF-8
    // character are 0x80 or above. D'Ávila becomes 'D''Ávila'.
    for (char c : s) {
        if (c == quote) out.push_back(quote);
        out.push_back(c);
    }
    out.push_back(quote);
    return out;
}

std::string StringOfChar(char c, long long count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

std::string DupeString(std::string_view s, long long count) {
    std::string out;
    if (count <= 0) return out;
    out.reserve(s.size() * static_cast<std::size_t>(count));
    for (long long i = 0; i < count; ++i) out.append(s);
    return out;
}

std::vector<std::string> SplitString(std::string_view s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        // Neighbouring separators give empty pieces and a final one gives an empty last piece:
        // "a;;b;" splits into "a", "", "b" and "".
        const std::size_t at = s.find(separator, start);
        if (at == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t l = seqLen(s, i);
        // seqLen() returns 1 both for ASCII and for a malformed byte; the high bit tells them
        // apart.
        if (l == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
        i += l;
    }
    return true;
}

std::string RemoveAccents(std::string_view s) {
    if (isAscii(s)) return std::string(s);
    // U+00C0..U+00FF; '\0' keeps the character as it is.
    static const char kPlain[] = "AAAAAAACEEEEIIII"
                                 "DNOOOOOxOUUUUYTs"
                                 "aaaaaaaceeeeiiii"
                                 "dnooooo/ouuuuyty";
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        const std::uint32_t cp = decodeAt(s, i, len);
        // The signs × and ÷ and the letters Þ, þ, Æ, æ and ß are copied unchanged, as are
        // characters outside this range, so the result is not necessarily ASCII.
        if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7 && cp != 0xDE && cp != 0xFE && cp != 0xC6 &&
            cp != 0xE6 && cp != 0xDF) {
            // For "ç", 0xE7 - 0xC0 = 39 picks the "c" in the third row. Two bytes become one, so
            // byte offsets into the input do not fit the result.
            out.push_back(kPlain[cp - 0xC0]);
        } else {
            out.append(s.substr(i, len));
        }
        i += len;
    }
    return out;
}

std::u32string Utf8ToU32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        out.push_back(static_cast<char32_t>(decodeAt(s, i, len)));
        i += len;
    }
    return out;
}

std::string U32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) encode(static_cast<std::uint32_t>(c), out);
    return out;
}

bool IsLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // Leaves out the multiplication and division signs, which sit among the accented letters.
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    return c >= 0x100 && c <= 0x17F;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

char32_t UpperChar(char32_t c) { return static_cast<char32_t>(toUpper(static_cast<std::uint32_t>(c))); }
char32_t LowerChar(char32_t c) { return static_cast<char32_t>(toLower(static_cast<std::uint32_t>(c))); }

namespace {
// Windows-1252 characters 0x80..0x9F.
constexpr std::uint16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

std::string Latin1ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size() + s.size() / 4);
    for (unsigned char c : s) {
        std::uint32_t cp = c;
        // Bytes with a zero entry in the table keep their own number as code point, so 0x81
        // becomes U+0081. 0x80 becomes U+20AC, which takes three bytes in UTF-8.
        if (c >= 0x80 && c <= 0x9F && kCp1252[c - 0x80]) cp = kCp1252[c - 0x80];
        encode(cp, out);
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view s, char replacement) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len;
        const std::uint32_t cp = decodeAt(s, i, len);
        i += len;
        // ASCII and 0xA0 to 0xFF have the same number in both encodings. A malformed input byte
        // arrives as its marker, matches neither this range nor the table, and becomes
        // `replacement`.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char mapped = replacement;
        // Searches the table backwards: U+20AC is entry 0 and gives byte 0x80, and U+201C is entry
        // 19 and gives 0x93.
        for (int k = 0; k < 32; ++k)
            if (kCp1252[k] == cp && cp != 0) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        out.push_back(mapped);
    }
    return out;
}

} // namespace rtl
