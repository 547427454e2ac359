/*
 * Holds one value in a hand-managed union, where type_ says which member is alive. Text and Bytes
 * both keep a std::string there and differ only in the tag; the other types keep a plain scalar.
 * Constructors, assignments, clear and the destructor have to keep the tag and the string's
 * lifetime in step, because the union does neither by itself. The conversions switch on the tag
 * and throw ConvertError for a pair of types that has no meaning.
 */
#include "platform/rtl/Variant.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "platform/rtl/Format.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"

namespace rtl {

// A null pointer becomes empty text, not Null. Placement new is needed because the union doesn't
// construct its string.
Variant::Variant(const char* v) : type_(Type::Text) { new (&s_) std::string(v ? v : ""); }

Variant::Variant(std::string_view v) : type_(Type::Text) { new (&s_) std::string(v); }

Variant::Variant(const std::string& v) : type_(Type::Text) { new (&s_) std::string(v); }

Variant::Variant(std::string&& v) noexcept : type_(Type::Text) { new (&s_) std::string(std::move(v)); }

Variant::Variant(const Bytes& v) : type_(Type::Bytes) { new (&s_) std::string(v.begin(), v.end()); }

// Changing the tag is enough, since Text and Bytes share the same string member.
Variant Variant::fromBytes(std::string_view raw) {
    Variant r(raw);
    r.type_ = Type::Bytes;
    return r;
}

Variant::Variant(const Variant& o) : type_(o.type_) {
    if (o.type_ == Type::Text || o.type_ == Type::Bytes)
        new (&s_) std::string(o.s_);
    else
        i_ = o.i_; // copies the whole scalar slot
}

// The source keeps its tag and a valid string of unspecified content, which its own destructor
// still releases.
Variant::Variant(Variant&& o) noexcept : type_(o.type_) {
    if (o.type_ == Type::Text || o.type_ == Type::Bytes)
        new (&s_) std::string(std::move(o.s_));
    else
        i_ = o.i_;
}

// The tag is written last. If building the string throws over a scalar, type_ still names a scalar
// and the destructor won't destroy a string that was never built.
Variant& Variant::operator=(const Variant& o) {
    if (this == &o) return *this;
    const bool mine = type_ == Type::Text || type_ == Type::Bytes;
    const bool theirs = o.type_ == Type::Text || o.type_ == Type::Bytes;
    if (mine && theirs) {
        // Both strings are alive, so plain assignment does; placement new here would leak the old
        // buffer.
        s_ = o.s_;
    } else if (theirs) {
        new (&s_) std::string(o.s_);
    } else {
        // The string must be destroyed before the scalar overwrites its storage.
        if (mine) s_.~basic_string();
        i_ = o.i_;
    }
    type_ = o.type_;
    return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
    // Moving a string onto itself could lose its content.
    if (this == &o) return *this;
    const bool mine = type_ == Type::Text || type_ == Type::Bytes;
    const bool theirs = o.type_ == Type::Text || o.type_ == Type::Bytes;
    if (mine && theirs) {
        s_ = std::move(o.s_);
    } else if (theirs) {
        new (&s_) std::string(std::move(o.s_));
    } else {
        if (mine) s_.~basic_string();
        i_ = o.i_;
    }
    type_ = o.type_;
    return *this;
}

Variant::~Variant() {
    if (type_ == Type::Text || type_ == Type::Bytes) s_.~basic_string();
}

// Leaves a valid Null, so the object can be assigned, cleared again or destroyed.
void Variant::clear() noexcept {
    if (type_ == Type::Text || type_ == Type::Bytes) s_.~basic_string();
    type_ = Type::Null;
    i_ = 0;
}

// The view points into this object and ends with its next change or destruction. An empty view may
// also mean a type without text.
std::string_view Variant::textView() const noexcept {
    if (type_ == Type::Text || type_ == Type::Bytes) return s_;
    return {};
}

std::string Variant::toString() const {
    switch (type_) {
    case Type::Null: return {};
    case Type::Int: return IntToStr(i_);
    case Type::Float: return FloatToStr(d_);
    case Type::Text:
    case Type::Bytes: return s_;
    case Type::Bool: return b_ ? "True" : "False";
    case Type::DateTime: return DateTimeToStr(TDateTime(d_));
    }
    return {};
}

namespace {

[[noreturn]] void notNumber(std::string_view text) {
    throw ConvertError("'" + std::string(text.substr(0, 64)) + "' is not a valid number");
}

// Being noreturn, it lets the conversions below end in this call without returning a value.
[[noreturn]] void cannotConvert(Variant::Type from, const char* to) {
    throw ConvertError(std::string("Could not convert variant of type (") + typeName(from) + ") into type (" + to +
                       ")");
}

} // namespace

double Variant::toDouble() const {
    switch (type_) {
    case Type::Null: return 0.0;
    case Type::Int: return static_cast<double>(i_);
    case Type::Float:
    // Float and DateTime share d_, so a date reads as its day count.
    case Type::DateTime: return d_;
    case Type::Bool: return b_ ? 1.0 : 0.0;
    case Type::Text: {
        double v;
        if (!TryStrToFloatAny(s_, v)) notNumber(s_);
        return v;
    }
    case Type::Bytes: break;
    }
    cannotConvert(type_, "Double");
}

std::int64_t Variant::toInt() const {
    switch (type_) {
    case Type::Null: return 0;
    case Type::Int: return i_;
    case Type::Bool: return b_ ? 1 : 0;
    case Type::Float:
    case Type::DateTime: return Round(d_);
    case Type::Text: {
        std::int64_t i;
        // Whole numbers are tried first because a double can't hold them all: 9007199254740993
        // would come back as 9007199254740992.
        if (TryStrToInt64(s_, i)) return i;
        double v;
        if (!TryStrToFloatAny(s_, v)) notNumber(s_);
        return Round(v);
    }
    case Type::Bytes: break;
    }
    cannotConvert(type_, "Int64");
}

bool Variant::toBool() const {
    switch (type_) {
    case Type::Null: return false;
    case Type::Bool: return b_;
    case Type::Int: return i_ != 0;
    case Type::Float: return d_ != 0.0;
    case Type::Text: {
        // Works on an upper-case, trimmed copy, so " s " counts as true.
        const std::string t = UpperCase(Trim(s_));
        if (t == "TRUE" || t == "S" || t == "Y" || t == "T") return true;
        if (t == "FALSE" || t == "N" || t == "F") return false;
        double v;
        // Covers "1" and "0" and any other number: nonzero is true. Text that is neither a word
        // above nor a number throws.
        if (TryStrToFloatAny(t, v)) return v != 0.0;
        throw ConvertError("'" + s_.substr(0, 64) + "' is not a valid boolean value");
    }
    case Type::DateTime:
    case Type::Bytes: break;
    }
    cannotConvert(type_, "Boolean");
}

TDateTime Variant::toDateTime() const {
    switch (type_) {
    case Type::Null: return TDateTime();
    case Type::DateTime:
    case Type::Float: return TDateTime(d_);
    // A number is taken as a day count: 1 is 31/12/1899.
    case Type::Int: return TDateTime(static_cast<double>(i_));
    case Type::Text: {
        TDateTime d;
        // The screen format is tried before the SQL form, and text has to fail both before this
        // throws.
        if (TryStrToDateTime(s_, d)) return d;
        if (auto s = TDateTime::tryFromSql(s_)) return *s;
        throw ConvertError("'" + s_.substr(0, 64) + "' is not a valid date");
    }
    case Type::Bool:
    case Type::Bytes: break;
    }
    cannotConvert(type_, "Date");
}

Bytes Variant::toBytes() const {
    switch (type_) {
    case Type::Null: return {};
    case Type::Text:
    case Type::Bytes: return Bytes(s_.begin(), s_.end());
    // Numbers, booleans and dates have no byte form here and throw.
    default: break;
    }
    cannotConvert(type_, "Bytes");
}

// Not transitive when types mix: the texts "1,5" and "1.5" both equal the number 1.5 but not each
// other.
bool operator==(const Variant& a, const Variant& b) {
    using T = Variant::Type;
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    // Compared as integers, since two large neighbours can turn into the same double.
    if (a.type_ == T::Int && b.type_ == T::Int) return a.i_ == b.i_;
    const auto numeric = [](T t) { return t == T::Int || t == T::Float || t == T::DateTime; };
    if (numeric(a.type_) && numeric(b.type_)) return a.toDouble() == b.toDouble();
    if (a.type_ == T::Text && b.type_ == T::Text) return a.s_ == b.s_;
    if (a.type_ == T::Bytes && b.type_ == T::Bytes) return a.s_ == b.s_;
    if (a.type_ == T::Bool && b.type_ == T::Bool) return a.b_ == b.b_;
    // A number and a text: equal when the text reads as that number.
    if ((a.type_ == T::Text && (b.type_ == T::Int || b.type_ == T::Float)) ||
        (b.type_ == T::Text && (a.type_ == T::Int || a.type_ == T::Float))) {
        const Variant& text = a.type_ == T::Text ? a : b;
        const Variant& num = a.type_ == T::Text ? b : a;
        double v;
        if (!TryStrToFloatAny(text.s_, v)) return false;
        return v == num.toDouble();
    }
    // Remaining pairs are unequal even when they look alike, such as true and 1, or a date and its
    // text.
    return false;
}

const char* typeName(Variant::Type t) {
    switch (t) {
    case Variant::Type::Null: return "Null";
    case Variant::Type::Int: return "Int64";
    case Variant::Type::Float: return "Double";
    case Variant::Type::Text: return "String";
    case Variant::Type::Bool: return "Boolean";
    case Variant::Type::DateTime: return "Date";
    case Variant::Type::Bytes: return "Bytes";
    }
    // Reached only by a tag outside the enum.
    return "?";
}

} // namespace rtl
