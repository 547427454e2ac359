#pragma once
// Edit masks: "<positions>;<save literals>;<blank>", e.g. "LLL 0A00",
// "999.999.999-99;1;_", "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_".
//
// Positions:  L letter (required)   l letter (optional)
//             A letter or digit     a letter or digit (optional)
//             C any character       c any character (optional)
//             0 digit               9 digit (optional)
//             # digit or sign (optional)
//             > upper case from here   < lower case from here   <> no conversion
//             ! optional positions left blank are kept at the start
//             \x the character x itself   _ a blank literal
//             / the date separator   : the time separator
//             anything else stands for itself.
// Second field: "0" the value keeps only what was typed, anything else (or
// no field) keeps the literals too. Third field: the character that shows an
// empty position (default "_").
//
// Edit text is what the control shows: one character per position, literals
// in place, empty positions as the blank character. The value is what the
// field stores. All positions count characters, starting at 0.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Format.h"

namespace rtl {

class EditMask {
public:
    enum class Kind : unsigned char { Literal, Letter, LetterOrDigit, AnyChar, Digit, DigitOrSign };
    enum class Case : unsigned char { None, Upper, Lower };
    struct Slot {
        Kind kind = Kind::Literal;
        bool required = false;
        Case caseConversion = Case::None;
        char32_t literal = 0; // for Kind::Literal
    };

    EditMask() = default;
    explicit EditMask(std::string_view mask);
    EditMask(std::string_view mask, const FormatSettings& fs);

    // No mask: any text goes as typed.
    bool isEmpty() const { return slots_.empty(); }
    // Qt defines "slots" as a macro, and this header may come after Qt's.
#pragma push_macro("slots")
#undef slots
    const std::vector<Slot>& slots() const { return slots_; }
#pragma pop_macro("slots")
    std::size_t length() const { return slots_.size(); }
    bool saveLiterals() const { return saveLiterals_; }
    char32_t blank() const { return blank_; }
    bool leadingBlanks() const { return leadingBlanks_; }

    bool isLiteral(std::size_t pos) const;
    // The character as position `pos` stores it (case converted), or nothing
    // when it does not fit there (literal positions take nothing).
    std::optional<char32_t> accept(std::size_t pos, char32_t c) const;

    // The text of an untouched control: literals and blanks ("___.___.___-__").
    std::string emptyText() const;
    // Edit text for a stored value. A value that carries the literals in
    // their places is laid out position by position; any other value is
    // typed in from the first position (characters that do not fit are dropped).
    std::string editText(std::string_view value) const;
    // The value to store from an edit text: empty positions become blanks
    // (" "), literals are kept or dropped as the mask says, trailing blanks
    // are removed; an edit text with no position filled gives "".
    std::string value(std::string_view editText) const;
    // The text to show for a stored value: the edit text with empty
    // positions as blanks.
    std::string displayText(std::string_view value) const;

    // Position of the first required position left empty, if any.
    std::optional<std::size_t> firstMissing(std::string_view editText) const;
    bool isComplete(std::string_view editText) const { return !firstMissing(editText); }
    // No position filled.
    bool isBlank(std::string_view editText) const;

    // Typing: the next position at or after / before `pos` that takes input.
    std::optional<std::size_t> nextInput(std::size_t pos) const;
    std::optional<std::size_t> previousInput(std::size_t pos) const;

    struct TypeResult {
        std::string editText;
        std::size_t cursor = 0;   // position after the last character placed
        std::size_t rejected = 0; // characters that did not fit
    };
    // Types `text` into `editText` from position `cursor`: literals are
    // skipped (a typed character equal to the literal just steps over it),
    // characters that do not fit are dropped and counted.
    TypeResult type(std::string_view editText, std::size_t cursor, std::string_view text) const;
    // Clears positions [from, to) back to the blank character.
    std::string clear(std::string_view editText, std::size_t from, std::size_t to) const;

    // Whether the whole text fits: typed from the start, nothing is dropped,
    // nothing is left over and every required position is filled.
    // "ABC1D23" fits "LLL 0A00"; with "LLL 000" it does not.
    bool fits(std::string_view text) const;

private:
    std::u32string normalise(std::string_view editText) const;

    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    bool leadingBlanks_ = false;
    char32_t blank_ = U'_';
};

// The value laid out by the mask, empty positions shown as blanks.
std::string FormatMaskText(std::string_view mask, std::string_view value);

} // namespace rtl
