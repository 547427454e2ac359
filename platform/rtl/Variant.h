#pragma once
// A value as the datasets and the screens pass it around: Null, integer,
// float, text (UTF-8), boolean, date-time or raw bytes.
//
// Conversions follow what the screens expect of a field's value:
//   Null reads as "" (toString), 0 (toInt, toDouble), a zero date (toDateTime)
//   and false (toBool); text that is not a number throws rtl::ConvertError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Errors.h"
#include "platform/rtl/TDateTime.h"

namespace rtl {

using Bytes = std::vector<std::uint8_t>;

class Variant {
public:
    enum class Type : std::uint8_t { Null, Int, Float, Text, Bool, DateTime, Bytes };

    Variant() noexcept : type_(Type::Null), i_(0) {}
    Variant(std::nullptr_t) noexcept : Variant() {}
    Variant(int v) noexcept : type_(Type::Int), i_(v) {}
    Variant(long v) noexcept : type_(Type::Int), i_(v) {}
    Variant(long long v) noexcept : type_(Type::Int), i_(v) {}
    Variant(unsigned v) noexcept : type_(Type::Int), i_(v) {}
    Variant(unsigned long v) noexcept : type_(Type::Int), i_(static_cast<std::int64_t>(v)) {}
    Variant(unsigned long long v) noexcept : type_(Type::Int), i_(static_cast<std::int64_t>(v)) {}
    Variant(double v) noexcept : type_(Type::Float), d_(v) {}
    Variant(bool v) noexcept : type_(Type::Bool), b_(v) {}
    Variant(TDateTime v) noexcept : type_(Type::DateTime), d_(v.value()) {}
    Variant(const char* v);
    Variant(std::string_view v);
    Variant(const std::string& v);
    Variant(std::string&& v) noexcept;
    Variant(const Bytes& v);
    static Variant fromBytes(std::string_view raw);

    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;
    ~Variant();

    static Variant null() { return Variant(); }

    Type type() const noexcept { return type_; }
    bool isNull() const noexcept { return type_ == Type::Null; }
    bool isNumeric() const noexcept { return type_ == Type::Int || type_ == Type::Float; }
    void clear() noexcept;

    // Null → "". Int → "42". Float → shortest exact text with the
    // workstation's decimal separator ("1234,5"). Bool → "True"/"False".
    // Date-time → "15/12/2026 06:30:00" (the time left out at midnight).
    // Bytes → the raw bytes.
    std::string toString() const;
    // Null → 0. Text is read as a number with either decimal separator
    // ("1,5" or "1.5", no thousands separators); anything else throws
    // ConvertError. Float → int rounds half to even. DateTime → its day count.
    double toDouble() const;
    std::int64_t toInt() const;
    // Null → false. Text "True"/"False"/"1"/"0"/"S"/"N" (any case); other text throws.
    bool toBool() const;
    // Null → 0 (30/12/1899). Text: "dd/mm/yyyy[ hh:nn[:ss]]" or PostgreSQL text.
    TDateTime toDateTime() const;
    // Bytes or text → raw bytes; Null → empty; others throw.
    Bytes toBytes() const;
    // The stored text or bytes without a copy (empty for other types).
    std::string_view textView() const noexcept;

    // Null equals only Null. Numbers (int, float, date-time) compare by value,
    // text by content (a number and a numeric text compare as numbers), bytes
    // by content, booleans with booleans.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    Type type_;
    union {
        std::int64_t i_;
        double d_;
        bool b_;
        std::string s_; // Text and Bytes
    };
};

const char* typeName(Variant::Type t);

} // namespace rtl
