/*
 * Turns a mask string into a row of slots, one per character of the edit text, and lays text out
 * against them. The constructors build the slots once, with the separators of the settings in
 * force at that moment, so a later change of settings does not reach an existing mask. For a mask
 * with slots, edit text handed in goes through normalise() first, which lets the loops index it by
 * slot. Characters pass accept() before they are placed, whether they come from a stored value or
 * from typing. A mask without slots imposes no layout.
 */
#include "platform/rtl/EditMask.h"

#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

// The three fields of a mask. The separators are the last two ";" that are
// not escaped; a mask without them is all positions.
void splitFields(std::string_view mask, std::string_view& body, std::string_view& save, std::string_view& blank,
                 bool& hasSave, bool& hasBlank) {
    std::vector<std::size_t> seps;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '\\') {
            ++i;
            continue;
        }
        if (mask[i] == ';') seps.push_back(i);
    }
    hasSave = hasBlank = false;
    body = mask;
    if (seps.size() >= 2) {
        // Counting from the end lets the positions hold plain semicolons too: "99;99;0;_" has
        // separators at 2, 5 and 7, and the last two give body "99;99", save "0" and blank "_".
        const std::size_t a = seps[seps.size() - 2], b = seps.back();
        body = mask.substr(0, a);
        save = mask.substr(a + 1, b - a - 1);
        blank = mask.substr(b + 1);
        hasSave = hasBlank = true;
    } else if (seps.size() == 1) {
        body = mask.substr(0, seps[0]);
        save = mask.substr(seps[0] + 1);
        hasSave = true;
    }
}

} // namespace

EditMask::EditMask(std::string_view mask) : EditMask(mask, formatSettings()) {}

EditMask::EditMask(std::string_view mask, const FormatSettings& fs) {
    std::string_view body, save, blank;
    bool hasSave, hasBlank;
    splitFields(mask, body, save, blank, hasSave, hasBlank);
    if (hasSave) saveLiterals_ = TrimView(save) != "0";
    // An empty third field keeps the default blank. It is decoded before the first character is
    // taken, so a multi-byte blank stays whole.
    if (hasBlank && !blank.empty()) {
        const std::u32string b = Utf8ToU32(blank);
        blank_ = b[0];
    }

    const std::u32string m = Utf8ToU32(body);
    // The conversion in force is copied into each slot that follows, so ">LL<>LL" upper-cases the
    // first two positions and leaves the last two as typed.
    Case current = Case::None;
    for (std::size_t i = 0; i < m.size(); ++i) {
        const char32_t c = m[i];
        Slot s;
        s.caseConversion = current;
        switch (c) {
        // The directives use continue to skip the push_back below: they change how text is treated
        // but take up no position. Cases that end in break add a slot.
        case U'!': leadingBlanks_ = true; continue;
        case U'>':
            if (i + 1 < m.size() && m[i + 1] == U'<') {
                current = Case::None;
                ++i;
            } else {
                current = Case::Upper;
            }
            continue;
        case U'<':
            if (i + 1 < m.size() && m[i + 1] == U'>') {
                current = Case::None;
                ++i;
            } else {
                current = Case::Lower;
            }
            continue;
        case U'\\':
            if (i + 1 < m.size()) {
                s.kind = Kind::Literal;
                s.literal = m[++i];
            } else {
                s.kind = Kind::Literal;
                s.literal = U'\\';
            }
            break;
        case U'L':
        case U'l':
            s.kind = Kind::Letter;
            s.required = c == U'L';
            break;
        case U'A':
        case U'a':
            s.kind = Kind::LetterOrDigit;
            s.required = c == U'A';
            break;
        case U'C':
        case U'c':
            s.kind = Kind::AnyChar;
            s.required = c == U'C';
            break;
        case U'0':
        case U'9':
            s.kind = Kind::Digit;
            s.required = c == U'0';
            break;
        case U'#': s.kind = Kind::DigitOrSign; break;
        case U'_':
            s.kind = Kind::Literal;
            s.literal = U' ';
            break;
        case U'/':
            s.kind = Kind::Literal;
            // The separator is a plain char; going through unsigned char keeps a value above 127
            // from turning into a huge char32_t where char is signed.
            s.literal = static_cast<unsigned char>(fs.dateSeparator);
            break;
        case U':':
            s.kind = Kind::Literal;
            s.literal = static_cast<unsigned char>(fs.timeSeparator);
            break;
        default:
            s.kind = Kind::Literal;
            s.literal = c;
            break;
        }
        slots_.push_back(s);
    }
}

bool EditMask::isLiteral(std::size_t pos) const { return pos < slots_.size() && slots_[pos].kind == Kind::Literal; }

std::optional<char32_t> EditMask::accept(std::size_t pos, char32_t c) const {
    if (pos >= slots_.size()) return std::nullopt;
    const Slot& s = slots_[pos];
    bool ok = false;
    switch (s.kind) {
    case Kind::Literal: return std::nullopt;
    case Kind::Letter: ok = IsLetter(c); break;
    case Kind::LetterOrDigit: ok = IsLetter(c) || IsDigit(c); break;
    // Control characters stay out and the space is let in, but firstMissing() and isBlank() read a
    // space as empty, so it does not fill a required position.
    case Kind::AnyChar: ok = c >= U' '; break;
    case Kind::Digit: ok = IsDigit(c); break;
    case Kind::DigitOrSign: ok = IsDigit(c) || c == U'+' || c == U'-'; break;
    }
    if (!ok) return std::nullopt;
    if (s.caseConversion == Case::Upper)
        c = UpperChar(c);
    else if (s.caseConversion == Case::Lower)
        c = LowerChar(c);
    return c;
}

std::string EditMask::emptyText() const {
    std::u32string t;
    t.reserve(slots_.size());
    for (const Slot& s : slots_) t.push_back(s.kind == Kind::Literal ? s.literal : blank_);
    return U32ToUtf8(t);
}

// An edit text cut or padded to the mask's length, literals restored.
std::u32string EditMask::normalise(std::string_view editText) const {
    // Sized in characters after decoding, so that index i of the result is slot i. Literals are
    // written over whatever stood there, so damaged ones are repaired rather than reported.
    std::u32string t = Utf8ToU32(editText);
    t.resize(slots_.size(), blank_);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind == Kind::Literal) t[i] = slots_[i].literal;
    return t;
}

std::string EditMask::editText(std::string_view value) const {
    if (slots_.empty()) return std::string(value);
    const std::u32string v = Utf8ToU32(value);
    // Laid out already: every literal position holds its literal.
    bool laidOut = v.size() <= slots_.size();
    bool anyLiteral = false;
    for (std::size_t i = 0; laidOut && i < v.size(); ++i)
        if (slots_[i].kind == Kind::Literal) {
            anyLiteral = true;
            if (v[i] != slots_[i].literal) laidOut = false;
        }
    // With "999-99;0;_", "123-4" has the literal in place and gives "123-4_", while "12345" has
    // "4" where the literal belongs and is dealt out in order below to "123-45". A short value
    // that never reaches a literal proves nothing either way; it counts as laid out only if the
    // mask stores literals.
    if (laidOut && (anyLiteral || v.size() == slots_.size() || saveLiterals_)) {
        std::u32string t;
        t.reserve(slots_.size());
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].kind == Kind::Literal) {
                t.push_back(slots_[i].literal);
            } else if (i < v.size() && v[i] != U' ' && v[i] != blank_) {
                const auto a = accept(i, v[i]);
                t.push_back(a ? *a : blank_);
            } else {
                t.push_back(blank_);
            }
        }
        return U32ToUtf8(t);
    }
    if (!saveLiterals_ && !leadingBlanks_) {
        // Only the typed characters were stored: one per input position, in order.
        std::u32string t;
        t.reserve(slots_.size());
        std::size_t k = 0;
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].kind == Kind::Literal) {
                t.push_back(slots_[i].literal);
                continue;
            }
            char32_t out = blank_;
            if (k < v.size()) {
                // k moves on for a blank too, because value() writes a space for an empty
                // position: with "99-99;0;_" the stored "1 34" comes back as "1_-34".
                const char32_t c = v[k++];
                if (c != U' ' && c != blank_)
                    if (const auto a = accept(i, c)) out = *a;
            }
            t.push_back(out);
        }
        return U32ToUtf8(t);
    }
    // Typing drops a character that does not fit without using up a position; the count of dropped
    // ones is discarded here.
    return type(emptyText(), 0, value).editText;
}

std::string EditMask::value(std::string_view editText) const {
    if (slots_.empty()) return std::string(editText);
    // Without this test a mask that keeps literals would store its bare literals for an untouched
    // control.
    if (isBlank(editText)) return {};
    const std::u32string t = normalise(editText);
    std::u32string v;
    v.reserve(t.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].kind == Kind::Literal) {
            if (saveLiterals_) v.push_back(t[i]);
        } else {
            // A space is stored for an empty position so that inner gaps keep their width: with
            // "999-99;1;_", "12_-3_" becomes "12 -3".
            v.push_back(t[i] == blank_ ? U' ' : t[i]);
        }
    }
    while (!v.empty() && v.back() == U' ') v.pop_back();
    return U32ToUtf8(v);
}

std::string EditMask::displayText(std::string_view value) const {
    if (slots_.empty()) return std::string(value);
    if (value.empty()) return {};
    std::u32string t = Utf8ToU32(editText(value));
    for (std::size_t i = 0; i < slots_.size() && i < t.size(); ++i)
        if (slots_[i].kind != Kind::Literal && t[i] == blank_) t[i] = U' ';
    return U32ToUtf8(t);
}

std::optional<std::size_t> EditMask::firstMissing(std::string_view editText) const {
    const std::u32string t = normalise(editText);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind != Kind::Literal && slots_[i].required && (t[i] == blank_ || t[i] == U' ')) return i;
    return std::nullopt;
}

bool EditMask::isBlank(std::string_view editText) const {
    const std::u32string t = normalise(editText);
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind != Kind::Literal && t[i] != blank_ && t[i] != U' ') return false;
    return true;
}

std::optional<std::size_t> EditMask::nextInput(std::size_t pos) const {
    for (std::size_t i = pos; i < slots_.size(); ++i)
        if (slots_[i].kind != Kind::Literal) return i;
    return std::nullopt;
}

std::optional<std::size_t> EditMask::previousInput(std::size_t pos) const {
    // Looks strictly before pos: from 3 in "99/99" it tries the literal at 2 and answers 1. The
    // decrement inside the test lets the unsigned index stop at 0, so pos 0 gives nothing.
    for (std::size_t i = std::min(pos, slots_.size()); i-- > 0;)
        if (slots_[i].kind != Kind::Literal) return i;
    return std::nullopt;
}

EditMask::TypeResult EditMask::type(std::string_view editText, std::size_t cursor, std::string_view text) const {
    TypeResult r;
    const std::u32string in = Utf8ToU32(text);
    if (slots_.empty()) {
        std::u32string t = Utf8ToU32(editText);
        cursor = std::min(cursor, t.size());
        t.insert(cursor, in);
        r.editText = U32ToUtf8(t);
        r.cursor = cursor + in.size();
        return r;
    }
    std::u32string t = normalise(editText);
    // Typing overwrites and does not shift what stands behind the cursor. With "99/99" and cursor
    // 0, "1234" fills 0 and 1, jumps the literal at 2, fills 3 and 4 and leaves the cursor at 5.
    std::size_t pos = std::min(cursor, slots_.size());
    for (char32_t c : in) {
        // A typed literal steps over the same literal.
        if (pos < slots_.size() && slots_[pos].kind == Kind::Literal && c == slots_[pos].literal) {
            ++pos;
            continue;
        }
        // The literal the cursor was just moved past: typing it is no error.
        if (pos > 0 && pos <= slots_.size() && slots_[pos - 1].kind == Kind::Literal && c == slots_[pos - 1].literal &&
            !accept(pos < slots_.size() ? pos : pos - 1, c))
            continue;
        // A character equal to the literal just passed still gets here if the current position
        // accepts it: under "-#" the second "-" of "--" is stored as the sign.
        const auto next = nextInput(pos);
        if (!next) {
            ++r.rejected;
            continue;
        }
        const auto a = accept(*next, c);
        if (!a) {
            ++r.rejected;
            continue;
        }
        t[*next] = *a;
        pos = *next + 1;
    }
    // The cursor rests on the next input position, past literals.
    while (pos < slots_.size() && slots_[pos].kind == Kind::Literal) ++pos;
    r.editText = U32ToUtf8(t);
    r.cursor = pos;
    return r;
}

std::string EditMask::clear(std::string_view editText, std::size_t from, std::size_t to) const {
    if (slots_.empty()) {
        std::u32string t = Utf8ToU32(editText);
        if (from < t.size()) t.erase(from, std::min(to, t.size()) - from);
        return U32ToUtf8(t);
    }
    std::u32string t = normalise(editText);
    for (std::size_t i = from; i < to && i < slots_.size(); ++i)
        if (slots_[i].kind != Kind::Literal) t[i] = blank_;
    return U32ToUtf8(t);
}

bool EditMask::fits(std::string_view text) const {
    if (slots_.empty()) return true;
    // Literals may be typed or left out: "12/34" and "1234" both fit "00/00". A text that is too
    // long fails through the rejected count, one that is too short through isComplete().
    const TypeResult r = type(emptyText(), 0, text);
    return r.rejected == 0 && isComplete(r.editText);
}

std::string FormatMaskText(std::string_view mask, std::string_view value) { return EditMask(mask).displayText(value); }

} // namespace rtl
