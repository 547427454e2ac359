#pragma once
// The parameters of a statement: one per distinct :NAME, found by name in any letter case.
// A parameter has a value and a data type; the type is set explicitly (setAsFloat,
// setDataType...) or taken from the first value given. A null parameter keeps its type.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Types.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

namespace db {

class Param {
public:
    explicit Param(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    FieldType dataType() const { return type_; }
    void setDataType(FieldType t) { type_ = t; }

    const rtl::Variant& value() const { return value_; }
    // Takes the value as given; an Unknown type becomes the value's type.
    void setValue(const rtl::Variant& v);
    bool isNull() const { return value_.isNull(); }
    void clear() { value_.clear(); } // null, type kept

    void setAsFloat(double v);
    void setAsInteger(std::int64_t v);
    void setAsString(std::string_view v);
    void setAsBoolean(bool v);
    void setAsDateTime(rtl::TDateTime v);
    void setAsDate(rtl::TDateTime v); // the time of day is dropped

    double asFloat() const { return value_.toDouble(); }
    std::int64_t asInteger() const { return value_.toInt(); }
    std::string asString() const { return value_.toString(); }
    rtl::TDateTime asDateTime() const { return value_.toDateTime(); }

    // The value as PostgreSQL reads it in text form; meaningless for a null value.
    std::string sqlText() const;

private:
    std::string name_;
    FieldType type_ = FieldType::Unknown;
    rtl::Variant value_;
};

class Params {
public:
    int count() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    Param& operator[](int i) { return *items_.at(static_cast<size_t>(i)); }
    const Param& operator[](int i) const { return *items_.at(static_cast<size_t>(i)); }

    Param* findParam(std::string_view name);
    const Param* findParam(std::string_view name) const;
    // Throws DatabaseError "Parameter 'X' not found" when there is no such parameter.
    Param& paramByName(std::string_view name);

    // Replaces the list by these names, keeping value and type of the names that remain.
    void rebuild(const std::vector<std::string>& names);
    Param& add(std::string name);
    void clear() { items_.clear(); }
    // Copies values and types by name from another list (names not found are skipped).
    void assignValues(const Params& other);

private:
    std::vector<std::unique_ptr<Param>> items_;
};

// The text form of a value for a parameter of type `type` (Unknown: by the value's own type).
std::string sqlTextOf(const rtl::Variant& v, FieldType type);

} // namespace db
