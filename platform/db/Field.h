#pragma once
// One column of a query (or a calculated value), read and written on the query's current
// record.
//
// Reads: value() as loaded or as edited; oldValue() as it was loaded from the database
// (Null for a row added here); asString/asFloat/asInteger/asDateTime/asBoolean convert the
// way the screens expect (a null reads as "", 0, a zero date, false).
// Writes need the query in edit or insert state and a field that is not read-only; a value
// is converted to the field's type (setting "" on a number or date field makes it null).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/db/Types.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

namespace db {

class Query;

enum class Alignment { Left, Right, Center };

class Field {
public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Query& dataSet() const { return *q_; }
    const std::string& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    // Declared length of a text column (varchar(n), char(n)); 0 when unlimited.
    int size() const { return size_; }
    // Position among the query's fields (data fields first, then calculated ones).
    int index() const { return index_; }
    bool calculated() const { return calc_; }
    bool isBlob() const { return type_ == FieldType::Blob; }
    bool isNumeric() const { return type_ == FieldType::Integer || type_ == FieldType::Float; }

    rtl::Variant value() const;
    void setValue(const rtl::Variant& v);
    rtl::Variant oldValue() const;
    bool isNull() const;
    void clear() { setValue(rtl::Variant()); }

    std::string asString() const;
    void setAsString(std::string_view v);
    double asFloat() const;
    void setAsFloat(double v) { setValue(rtl::Variant(v)); }
    std::int64_t asInteger() const;
    void setAsInteger(std::int64_t v) { setValue(rtl::Variant(static_cast<long long>(v))); }
    rtl::TDateTime asDateTime() const;
    void setAsDateTime(rtl::TDateTime v) { setValue(rtl::Variant(v)); }
    bool asBoolean() const;
    void setAsBoolean(bool v) { setValue(rtl::Variant(v)); }
    rtl::Bytes asBytes() const;

    // The text a grid or label shows: the value formatted with displayFormat (numbers and
    // dates), "" for null.
    std::string displayText() const;
    // The text an edit box starts with: the value without display formatting.
    std::string editText() const;
    // Text typed by the user: "" makes the field null; otherwise read as the field's type
    // (throws rtl::ConvertError for a text that is not a number or date).
    void setText(std::string_view text) { setAsString(text); }

    // Set since the current edit or insert began (a control wrote to it).
    bool modified() const;

    const std::string& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(std::string f);
    const std::string& editMask() const { return editMask_; }
    void setEditMask(std::string m);
    const std::string& displayLabel() const { return displayLabel_.empty() ? name_ : displayLabel_; }
    void setDisplayLabel(std::string l) { displayLabel_ = std::move(l); }
    int displayWidth() const { return displayWidth_; }
    void setDisplayWidth(int w) { displayWidth_ = w; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool visible() const { return visible_; }
    void setVisible(bool v);
    // A required field must hold a value when the record is posted.
    bool required() const { return required_; }
    void setRequired(bool r) { required_ = r; }
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { alignment_ = a; }

    // Runs after a new value was stored.
    std::function<void(Field&)> onChange;

    // Converts a value to what this field stores (an integer field rounds a float, a date
    // field drops the time of day...). Throws rtl::ConvertError.
    rtl::Variant coerce(const rtl::Variant& v) const;
    // Formats a value of this field for display (used by grids for rows other than the
    // current one).
    std::string formatValue(const rtl::Variant& v) const;

private:
    friend class Query;
    Field(Query* q, std::string name, FieldType type, int size, bool calculated);

    Query* q_;
    std::string name_;
    FieldType type_;
    int size_;
    int index_ = -1;
    int slot_ = -1;   // data fields: index into a row's values; calculated: into the calc values
    int column_ = -1; // data fields: column of the loaded result
    bool calc_;
    std::string displayFormat_, editMask_, displayLabel_;
    int displayWidth_ = 0;
    bool readOnly_ = false, visible_ = true, required_ = false;
    Alignment alignment_ = Alignment::Left;
};

} // namespace db
