#pragma once
// A text typed into a control that its field cannot take: a date that does not exist, a
// number with a letter in it, a mask left half filled. It carries what the person needs to
// correct it (the field, the text, what kind of value was expected) so that the screens'
// layer can say it in the user's words; what() keeps the conversion's own text.
#include <string>
#include <utility>

#include "platform/db/Field.h"
#include "platform/rtl/Errors.h"

namespace ui {

enum class InputKind { Date, DateTime, Time, Number, Integer, Mask, Other };

class InputError : public rtl::ConvertError {
public:
    InputError(const rtl::ConvertError& cause, std::string field, std::string text, InputKind kind)
        : rtl::ConvertError(cause.what()), field_(std::move(field)), text_(std::move(text)), kind_(kind) {}
    // The name the field is shown by (its display label, or the grid column's title).
    const std::string& field() const { return field_; }
    // What was typed.
    const std::string& text() const { return text_; }
    InputKind kind() const { return kind_; }

private:
    std::string field_;
    std::string text_;
    InputKind kind_;
};

// The kind of value a field of this type expects.
inline InputKind inputKindOf(db::FieldType t) {
    switch (t) {
    case db::FieldType::Date: return InputKind::Date;
    case db::FieldType::DateTime: return InputKind::DateTime;
    case db::FieldType::Time: return InputKind::Time;
    case db::FieldType::Float: return InputKind::Number;
    case db::FieldType::Integer: return InputKind::Integer;
    default: return InputKind::Other;
    }
}

} // namespace ui
