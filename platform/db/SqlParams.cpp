/*
 * Rewrites named parameters to PostgreSQL's numbered ones and recognises simple UPDATE, DELETE and
 * INSERT statements by scanning characters, with no full SQL grammar. The scanning loops call
 * skipNonCode first, so that colons, commas and keywords inside literals, quoted identifiers or
 * comments are not mistaken for code. The shape functions expect text that parseSqlParams has
 * already rewritten: scanTopLevel finds its words and commas outside parentheses, and
 * plainAssignment keeps only the columns set to a bare $n. A statement that does not fit gives
 * nullopt. Positions are byte offsets into the text passed in.
 */
#include "platform/db/SqlParams.h"

#include <cstdint>

namespace db {
namespace {

// Each byte of a non-ASCII UTF-8 character is 0x80 or above, so an accented letter does not break
// a word in two.
bool isIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool isIdentChar(unsigned char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '$'; }
// Characters of an unquoted parameter name: letters, digits, '_', '#', '$' and any
// non-ASCII byte (an accented letter in UTF-8). ":1" is a valid name.
bool isParamChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
           c == '$' || c >= 0x80;
}

// Scans a quoted run starting at s[i] == quote; returns the index just past its end (or the
// end of the text for an unterminated run). A doubled quote stays inside; with `backslash`
// a backslash escapes the next character (E'...' strings).
size_t skipQuoted(std::string_view s, size_t i, char quote, bool backslash) {
    ++i;
    while (i < s.size()) {
        char c = s[i];
        if (backslash && c == '\\') {
            // This may step past the end when the backslash is the last character; the loop then
            // ends and s.size() is returned.
            i += 2;
            continue;
        }
        if (c == quote) {
            // In 'it''s' the first quote of the pair is followed by another, so both are stepped
            // over and the run ends only at the last quote.
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// A dollar-quote opener at s[i] == '$': "$$" or "$tag$". Returns the length of the tag
// (with both dollars) or 0 when this is not one (a "$1" positional parameter, a lone '$').
size_t dollarTag(std::string_view s, size_t i) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '$') return 2;
    if (j >= s.size() || !isIdentStart(static_cast<unsigned char>(s[j]))) return 0;
    while (j < s.size() && isIdentChar(static_cast<unsigned char>(s[j])) && s[j] != '$') ++j;
    // For "$fn$" at i, j stops at i + 3 and the length is 4. The loop above has to stop at '$'
    // explicitly because isIdentChar accepts it.
    if (j < s.size() && s[j] == '$') return j - i + 1;
    return 0;
}

size_t skipBlockComment(std::string_view s, size_t i) {
    int depth = 0;
    while (i < s.size()) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            ++depth;
            i += 2;
        } else if (s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/') {
            i += 2;
            if (--depth == 0) return i;
        } else {
            ++i;
        }
    }
    return s.size();
}

size_t skipLineComment(std::string_view s, size_t i) {
    while (i < s.size() && s[i] != '\n') ++i;
    // The newline itself is not skipped, so the caller's loop handles it as ordinary blank text.
    return i;
}

// Skips a literal, quoted identifier or comment that starts at s[i]; returns i itself when
// nothing of the kind starts there.
size_t skipNonCode(std::string_view s, size_t i) {
    char c = s[i];
    if (c == '\'') {
        // E'...' / e'...' take backslash escapes; the E must not end an identifier.
        bool esc = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                   (i < 2 || !isIdentChar(static_cast<unsigned char>(s[i - 2])));
        return skipQuoted(s, i, '\'', esc);
    }
    if (c == '"') return skipQuoted(s, i, '"', false);
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') return skipLineComment(s, i);
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') return skipBlockComment(s, i);
    // A '$' that continues a name, as in a$b$c, belongs to that name and opens no dollar quote.
    if (c == '$' && (i == 0 || !isIdentChar(static_cast<unsigned char>(s[i - 1])))) {
        size_t tagLen = dollarTag(s, i);
        if (tagLen) {
            std::string_view tag = s.substr(i, tagLen);
            // Only the identical tag closes the run, so a "$$" inside $fn$...$fn$ is plain
            // content. The search starts after the opener so that it cannot match itself.
            size_t end = s.find(tag, i + tagLen);
            return end == std::string_view::npos ? s.size() : end + tagLen;
        }
    }
    return i;
}

// Folds the accented Latin-1 capitals (U+00C0..U+00DE, except U+00D7) written in UTF-8.
void appendFolded(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // In UTF-8 these capitals are 0xC3 followed by 0x80..0x9E, and the small letter lies
            // 0x20 higher: É (C3 89) becomes é (C3 A9). The excluded 0x97 is the multiplication
            // sign, which has no letter case.
            if (d >= 0x80 && d <= 0x9E && d != 0x97) d = static_cast<unsigned char>(d + 0x20);
            out += static_cast<char>(c);
            out += static_cast<char>(d);
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
}

} // namespace

std::string foldName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    appendFolded(out, name);
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    // Folding replaces bytes one for one and never changes the length, so names of different sizes
    // cannot be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x < 0x80 && y < 0x80) {
            if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
            if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
            if (x != y) return false;
            continue;
        }
        // A differing non-ASCII byte can only be judged together with the byte before it, so both
        // names are folded whole and compared. Plain ASCII names never get here and need no
        // allocation.
        return foldName(a) == foldName(b);
    }
    return true;
}

ParsedSql parseSqlParams(std::string_view s) {
    ParsedSql out;
    out.text.reserve(s.size() + 8);
    // Lower-case keys kept in step with out.names: entry n of both belongs to $n+1. Lookups use
    // the key, while out.names keeps the spelling of the first appearance.
    std::vector<std::string> folded;
    size_t i = 0;
    while (i < s.size()) {
        size_t skip = skipNonCode(s, i);
        if (skip != i) {
            out.text.append(s.substr(i, skip - i));
            i = skip;
            continue;
        }
        char c = s[i];
        if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            // A cast: copy both colons and the type name that follows.
            out.text += "::";
            // Both colons are consumed together; otherwise the second one in "x::int" could be
            // read as the start of a parameter named int. The type name is then copied by the
            // following passes.
            i += 2;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && (s[i + 1] == '"' || isParamChar(static_cast<unsigned char>(s[i + 1]))) &&
            !(i > 0 && (s[i - 1] == ':' || s[i - 1] == ']' || isIdentChar(static_cast<unsigned char>(s[i - 1]))))) {
            // (A colon right after a name, a digit or ']' is an array slice such as
            // a[1:2], not a parameter.)
            std::string name;
            size_t j = i + 1;
            if (s[j] == '"') {
                size_t end = skipQuoted(s, j, '"', false);
                // Takes what lies between the quotes. `end` is past the closing quote, which is
                // still the last character of raw and is removed next; an unterminated name runs
                // to the end of the text.
                std::string_view raw = s.substr(j + 1, end - j - 1);
                if (!raw.empty() && raw.back() == '"') raw.remove_suffix(1);
                for (size_t k = 0; k < raw.size(); ++k) {
                    name += raw[k];
                    // A doubled quote stands for one quote, so :"a""b" gives the name a"b.
                    if (raw[k] == '"' && k + 1 < raw.size() && raw[k + 1] == '"') ++k;
                }
                j = end;
            } else {
                while (j < s.size() && isParamChar(static_cast<unsigned char>(s[j]))) ++j;
                name.assign(s.substr(i + 1, j - i - 1));
            }
            std::string key = foldName(name);
            // For "a = :X and b = :y and c = :x" the keys are x, y, x: the third finds n = 0 and
            // is written as $1 again, leaving two names.
            size_t n = 0;
            while (n < folded.size() && folded[n] != key) ++n;
            if (n == folded.size()) {
                folded.push_back(std::move(key));
                out.names.push_back(std::move(name));
            }
            out.text += '$';
            out.text += std::to_string(n + 1);
            i = j;
            continue;
        }
        out.text += c;
        ++i;
    }
    return out;
}

bool isBlankSql(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Semicolons count as blank too, so a text of just ";" has nothing to run.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == ';') {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            i = skipLineComment(s, i);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            i = skipBlockComment(s, i);
        } else {
            return false;
        }
    }
    return true;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "col = $n" with a plain or quoted column name: the column and n, or nothing.
std::optional<std::pair<std::string, int>> plainAssignment(std::string_view a) {
    a = trimmed(a);
    size_t eq = a.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string_view col = trimmed(a.substr(0, eq));
    std::string_view val = trimmed(a.substr(eq + 1));
    if (col.empty() || val.size() < 2 || val[0] != '$') return std::nullopt;
    int n = 0;
    // All characters after '$' must be digits: "$12" gives 12, while "$1::int" or "$1 + 1" is an
    // expression and is refused.
    for (size_t k = 1; k < val.size(); ++k) {
        if (val[k] < '0' || val[k] > '9') return std::nullopt;
        n = n * 10 + (val[k] - '0');
    }
    if (col.front() == '"') {
        // The quoted run must fill the whole column text, so a qualified name such as "a"."b" is
        // refused. The unquoted branch refuses t.col as well, because '.' is no identifier
        // character.
        if (skipQuoted(col, 0, '"', false) != col.size()) return std::nullopt;
    } else {
        for (char c : col)
            if (!isIdentChar(static_cast<unsigned char>(c))) return std::nullopt;
    }
    return std::make_pair(std::string(col), n);
}

} // namespace

namespace {

// The words and commas of a statement outside parentheses, literals and comments, and the
// end of its last code character.
struct TopLevel {
    struct Word {
        std::string folded;
        // Offsets in the scanned text, with `end` one past the last character.
        size_t begin, end;
    };
    std::vector<Word> words;
    std::vector<size_t> commas;
    size_t last = 0;

    // The words passed in must be lower case, since they are compared with folded text.
    bool has(std::initializer_list<const char*> ws) const {
        for (const Word& w : words)
            for (const char* x : ws)
                if (w.folded == x) return true;
        return false;
    }
};

TopLevel scanTopLevel(std::string_view s) {
    TopLevel t;
    int depth = 0;
    for (size_t i = 0; i < s.size();) {
        size_t skip = skipNonCode(s, i);
        if (skip != i) {
            // Literals and quoted identifiers count as code for `last`, comments do not. In "...
            // WHERE id = 'x' -- note" `last` therefore falls right after 'x', and a clause added
            // there is not swallowed by the comment.
            if (s[i] == '\'' || s[i] == '"' || s[i] == '$') t.last = skip;
            i = skip;
            continue;
        }
        char c = s[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (depth == 0 && c == ',') t.commas.push_back(i);
        // Quoted identifiers were skipped above, so a column called "from" is not taken for the
        // keyword. Words inside parentheses are left out too, which hides the keywords of a
        // subquery.
        if (depth == 0 && isIdentStart(static_cast<unsigned char>(c)) &&
            (i == 0 || !isIdentChar(static_cast<unsigned char>(s[i - 1])))) {
            size_t j = i;
            while (j < s.size() && isIdentChar(static_cast<unsigned char>(s[j]))) ++j;
            t.words.push_back({foldName(s.substr(i, j - i)), i, j});
            t.last = j;
            i = j;
            continue;
        }
        if (!isBlank(c) && c != ';') t.last = i + 1;
        ++i;
    }
    return t;
}

// The items of the parenthesised list that opens at `open` (split at its own commas), and
// the position after its closing parenthesis; nothing when it does not close.
std::optional<std::pair<std::vector<std::string_view>, size_t>> listAt(std::string_view s, size_t open) {
    std::vector<std::string_view> items;
    // The parenthesis at `open` raises the depth to 1, so only commas at depth 1 separate items:
    // "($1, f($2, 3))" gives "$1" and "f($2, 3)". An empty "()" gives one empty item.
    int depth = 0;
    size_t from = open + 1;
    for (size_t i = open; i < s.size();) {
        size_t skip = skipNonCode(s, i);
        if (skip != i) {
            i = skip;
            continue;
        }
        char c = s[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) {
                items.push_back(trimmed(s.substr(from, i - from)));
                return std::make_pair(std::move(items), i + 1);
            }
        } else if (c == ',' && depth == 1) {
            items.push_back(trimmed(s.substr(from, i - from)));
            from = i + 1;
        }
        ++i;
    }
    return std::nullopt;
}

// The first '(' of code at or after `i`.
size_t openingAfter(std::string_view s, size_t i) {
    while (i < s.size()) {
        size_t skip = skipNonCode(s, i);
        if (skip != i) {
            i = skip;
            continue;
        }
        if (s[i] == '(') return i;
        ++i;
    }
    return std::string_view::npos;
}

} // namespace

// Traced on "UPDATE t SET a = $1, b = f($2) WHERE id = $3": the table is t, the condition runs
// from 36 to 44, and the columns hold only (a, 1), since f($2) is not a bare parameter.
std::optional<UpdateShape> updateShape(std::string_view s) {
    const TopLevel t = scanTopLevel(s);
    const auto& words = t.words;
    if (words.empty() || words.front().folded != "update") return std::nullopt;
    const TopLevel::Word* set = nullptr;
    const TopLevel::Word* where = nullptr;
    for (const auto& w : words) {
        if (w.folded == "from" || w.folded == "returning" || w.folded == "with") return std::nullopt;
        if (w.folded == "set" && !set)
            set = &w;
        else if (w.folded == "where" && set && !where)
            where = &w;
    }
    // A WHERE with no code after it has no condition to extend and is refused.
    if (!set || !where || where->end >= t.last) return std::nullopt;
    UpdateShape shape;
    shape.conditionBegin = where->end;
    shape.conditionEnd = t.last;
    shape.table = foldName(trimmed(s.substr(words.front().end, set->begin - words.front().end)));
    size_t from = set->end;
    // One pass more than there are commas: the last assignment ends at WHERE instead. Commas
    // before SET or after WHERE fall outside the range and are passed over.
    for (size_t k = 0; k <= t.commas.size(); ++k) {
        size_t to = k < t.commas.size() ? t.commas[k] : where->begin;
        if (to < from || to > where->begin) continue;
        if (auto a = plainAssignment(s.substr(from, to - from))) shape.columns.push_back(std::move(*a));
        from = to + 1;
    }
    return shape;
}

std::optional<UpdateShape> deleteShape(std::string_view s) {
    const TopLevel t = scanTopLevel(s);
    if (t.words.empty() || t.words.front().folded != "delete") return std::nullopt;
    if (t.has({"using", "returning", "with"})) return std::nullopt;
    const TopLevel::Word* where = nullptr;
    for (const auto& w : t.words)
        if (w.folded == "where") {
            where = &w;
            break;
        }
    // Three words are enough because a quoted table name is not a word: DELETE FROM "T" WHERE. The
    // size is tested before words[1] is read.
    if (!where || where->end >= t.last || t.words.size() < 3 || t.words[1].folded != "from") return std::nullopt;
    UpdateShape shape;
    shape.conditionBegin = where->end;
    shape.conditionEnd = t.last;
    shape.table = foldName(trimmed(s.substr(t.words[1].end, where->begin - t.words[1].end)));
    return shape;
}

std::optional<UpdateShape> insertShape(std::string_view s) {
    const TopLevel t = scanTopLevel(s);
    if (t.words.size() < 4 || t.words[0].folded != "insert" || t.words[1].folded != "into") return std::nullopt;
    if (t.has({"select", "returning", "on", "with", "default"})) return std::nullopt;
    const TopLevel::Word* values = nullptr;
    for (const auto& w : t.words)
        if (w.folded == "values") values = &w;
    if (!values) return std::nullopt;
    const size_t openCols = openingAfter(s, t.words[2].end);
    // The first parenthesis must open before VALUES; if it comes later, the statement has no
    // column list and values cannot be matched to names.
    if (openCols == std::string_view::npos || openCols > values->begin) return std::nullopt;
    auto cols = listAt(s, openCols);
    if (!cols) return std::nullopt;
    const size_t openVals = openingAfter(s, values->end);
    if (openVals == std::string_view::npos) return std::nullopt;
    auto vals = listAt(s, openVals);
    // one row of values, and nothing after it
    if (!vals || vals->second != t.last || cols->first.size() != vals->first.size()) return std::nullopt;
    UpdateShape shape;
    shape.conditionBegin = shape.conditionEnd = t.last;
    for (size_t k = 0; k < cols->first.size(); ++k) {
        // Column k and value k are joined as "col = $n" so that INSERT follows exactly the same
        // rules as UPDATE.
        const std::string assignment = std::string(cols->first[k]) + " = " + std::string(vals->first[k]);
        if (auto a = plainAssignment(assignment)) shape.columns.push_back(std::move(*a));
    }
    return shape;
}

} // namespace db
