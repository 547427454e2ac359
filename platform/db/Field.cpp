/*
 * Reads, converts and formats one column of a query. A field holds no value itself: value(),
 * oldValue(), isNull() and modified() ask the Query about its current record, and the writes shown
 * here end in setValue(), which hands the value to the Query. coerce() turns an arbitrary value
 * into the field's type, asString() gives plain text, and formatValue() gives display text.
 * Changes to the format, mask or visibility are announced to the Query as a LayoutChange.
 */
#include "platform/db/Field.h"

#include <cmath>

#include "platform/db/Query.h"
#include "platform/rtl/EditMask.h"
#include "platform/rtl/Format.h"

namespace db {
namespace {

// True for a text that is empty or holds only spaces, tabs and line breaks; a value that is not
// text is never blank. coerce() uses it to make such input null for numbers, booleans, dates and
// times, while a String field keeps its blanks.
bool blankText(const rtl::Variant& v) {
    if (v.type() != rtl::Variant::Type::Text) return false;
    for (char c : v.textView())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

} // namespace

Field::Field(Query* q, std::string name, FieldType type, int size, bool calculated)
    : q_(q), name_(std::move(name)), type_(type), size_(size), calc_(calculated) {}

rtl::Variant Field::value() const { return q_->currentValue(*this); }

void Field::setValue(const rtl::Variant& v) { q_->storeValue(*this, v); }

rtl::Variant Field::oldValue() const { return q_->currentOldValue(*this); }

bool Field::isNull() const { return q_->currentIsNull(*this); }

bool Field::modified() const { return q_->fieldModified(*this); }

void Field::setDisplayFormat(std::string f) {
    displayFormat_ = std::move(f);
    q_->notify(DataEvent::LayoutChange);
}

void Field::setEditMask(std::string m) {
    editMask_ = std::move(m);
    q_->notify(DataEvent::LayoutChange);
}

void Field::setVisible(bool v) {
    // Setting the same visibility again sends no LayoutChange, whereas the format and mask setters
    // notify on each call.
    if (v == visible_) return;
    visible_ = v;
    q_->notify(DataEvent::LayoutChange);
}

// Null passes through for every type. Otherwise the declared type decides: a blank text becomes
// null where blanks have no meaning, a value already of the right kind is returned as it is, and
// the rest is converted. Text for a number must parse, or ConvertError names the offending text.
rtl::Variant Field::coerce(const rtl::Variant& v) const {
    using T = rtl::Variant::Type;
    if (v.isNull()) return {};
    switch (type_) {
    case FieldType::String:
        if (v.type() == T::Text) return v;
        // Uses the same conversion as asString(), so a float stored in a text column reads like
        // one shown from a Float field.
        if (v.type() == T::Float) return rtl::Variant(rtl::FloatToStr(v.toDouble()));
        return rtl::Variant(v.toString());
    case FieldType::Integer: {
        if (blankText(v)) return {};
        if (v.type() == T::Int) return v;
        if (v.type() == T::Text) {
            std::int64_t i = 0;
            std::string t = std::string(v.textView());
            if (rtl::TryStrToInt64(t, i)) return rtl::Variant(static_cast<long long>(i));
            throw rtl::ConvertError("'" + t + "' is not a valid integer value");
        }
        return rtl::Variant(static_cast<long long>(v.toInt()));
    }
    case FieldType::Float: {
        if (blankText(v)) return {};
        if (v.type() == T::Float) return v;
        if (v.type() == T::Text) {
            double d = 0;
            std::string t = std::string(v.textView());
            if (rtl::TryStrToFloatAny(t, d)) return rtl::Variant(d);
            throw rtl::ConvertError("'" + t + "' is not a valid floating point value");
        }
        return rtl::Variant(v.toDouble());
    }
    case FieldType::Boolean:
        if (blankText(v)) return {};
        return rtl::Variant(v.toBool());
    case FieldType::Date:
        if (blankText(v)) return {};
        return rtl::Variant(v.toDateTime().datePart());
    case FieldType::DateTime:
        if (blankText(v)) return {};
        return rtl::Variant(v.toDateTime());
    case FieldType::Time: {
        if (blankText(v)) return {};
        if (v.type() == T::Text) {
            rtl::TDateTime t;
            // A plain time is tried first. Other text falls through to the general date conversion
            // below, of which only the time of day is kept.
            if (rtl::TryStrToTime(v.textView(), t)) return rtl::Variant(t);
        }
        return rtl::Variant(v.toDateTime().timePart());
    }
    case FieldType::Blob:
        if (v.type() == T::Bytes) return v;
        if (v.type() == T::Text) return rtl::Variant::fromBytes(v.textView());
        return rtl::Variant::fromBytes(v.toString());
    case FieldType::Unknown: break;
    }
    return v;
}

// Each typed case also checks what the variant really holds, and a value of another kind falls out
// of the switch to its own toString(). The display format and edit mask play no part here.
std::string Field::asString() const {
    rtl::Variant v = value();
    if (v.isNull()) return {};
    switch (type_) {
    case FieldType::Float:
        if (v.type() == rtl::Variant::Type::Float) return rtl::FloatToStr(v.toDouble());
        break;
    case FieldType::Date:
        if (v.type() == rtl::Variant::Type::DateTime) return rtl::DateToStr(v.toDateTime());
        break;
    case FieldType::DateTime:
        if (v.type() == rtl::Variant::Type::DateTime) return rtl::DateTimeToStr(v.toDateTime());
        break;
    case FieldType::Time:
        if (v.type() == rtl::Variant::Type::DateTime) return rtl::TimeToStr(v.toDateTime());
        break;
    default: break;
    }
    return v.toString();
}

// Only Date and DateTime text is parsed here, after trimming spaces; text of spaces alone stores
// null. For a Date field the parsed value may still carry a time of day, which coerce() is the one
// to cut.
void Field::setAsString(std::string_view v) {
    if (type_ == FieldType::Date || type_ == FieldType::DateTime) {
        std::string_view t = v;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (t.empty()) {
            setValue(rtl::Variant());
            return;
        }
        rtl::TDateTime d;
        // The rtl date parsers come before the SQL form, so a text that both would accept gets the
        // rtl reading. Only when all three refuse it is ConvertError thrown, and nothing is
        // stored.
        if (rtl::TryStrToDateTime(t, d) || rtl::TryStrToDate(t, d)) {
            setValue(rtl::Variant(d));
            return;
        }
        if (auto s = rtl::TDateTime::tryFromSql(t)) {
            setValue(rtl::Variant(*s));
            return;
        }
        throw rtl::ConvertError("'" + std::string(t) + "' is not a valid date");
    }
    // Other types, Time included, are passed on as raw text without parsing.
    setValue(rtl::Variant(v));
}

double Field::asFloat() const {
    rtl::Variant v = value();
    if (v.type() == rtl::Variant::Type::Text) {
        double d = 0;
        if (rtl::TryStrToFloatAny(v.textView(), d)) return d;
    }
    return v.toDouble();
}

std::int64_t Field::asInteger() const { return value().toInt(); }

rtl::TDateTime Field::asDateTime() const { return value().toDateTime(); }

bool Field::asBoolean() const { return value().toBool(); }

rtl::Bytes Field::asBytes() const { return value().toBytes(); }

// Works on the value passed in, not on the current record. A display format applies only when the
// value fits it: numeric for number fields, DateTime for date and time fields. Anything else is
// shown as plain text.
std::string Field::formatValue(const rtl::Variant& v) const {
    if (v.isNull()) return {};
    using T = rtl::Variant::Type;
    switch (type_) {
    case FieldType::Integer:
    case FieldType::Float:
        if (!displayFormat_.empty() && v.isNumeric()) return rtl::FormatFloat(displayFormat_, v.toDouble());
        if (v.type() == T::Float) return rtl::FloatToStr(v.toDouble());
        return v.toString();
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time:
        if (v.type() != T::DateTime) return v.toString();
        if (!displayFormat_.empty()) return rtl::FormatDateTime(displayFormat_, v.toDateTime());
        if (type_ == FieldType::Date) return rtl::DateToStr(v.toDateTime());
        if (type_ == FieldType::Time) return rtl::TimeToStr(v.toDateTime());
        return rtl::DateTimeToStr(v.toDateTime());
    case FieldType::String:
        // The mask is used for String fields alone, and displayFormat is not consulted for them.
        if (!editMask_.empty()) return rtl::FormatMaskText(editMask_, v.textView());
        return v.toString();
    default: return v.toString();
    }
}

std::string Field::displayText() const { return formatValue(value()); }

// Bypasses formatValue(), so that format or mask characters do not end up in the text that
// setText() later reads back.
std::string Field::editText() const { return asString(); }

} // namespace db
