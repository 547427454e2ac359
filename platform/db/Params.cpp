/*
 * Holds statement parameters and turns their values into the text sent to PostgreSQL. Params finds
 * and keeps its Param objects by name, and each Param pairs a value with a type. sqlTextOf() lets
 * that type, not the value's own kind, choose the text form, and falls back on the value only when
 * the type is Unknown.
 */
#include "platform/db/Params.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/Errors.h"
#include "platform/db/SqlParams.h"

namespace db {
namespace {

FieldType typeOfValue(const rtl::Variant& v) {
    switch (v.type()) {
    case rtl::Variant::Type::Null: return FieldType::Unknown;
    case rtl::Variant::Type::Int: return FieldType::Integer;
    case rtl::Variant::Type::Float: return FieldType::Float;
    case rtl::Variant::Type::Text: return FieldType::String;
    case rtl::Variant::Type::Bool: return FieldType::Boolean;
    case rtl::Variant::Type::DateTime: return FieldType::DateTime;
    case rtl::Variant::Type::Bytes: return FieldType::Blob;
    }
    return FieldType::Unknown;
}

// NaN and the infinities are spelled the way PostgreSQL reads them.
std::string floatText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Whole numbers without a decimal point, so that they also read as integers.
    if (d == std::floor(d) && std::fabs(d) < 9.2e18) {
        // The 9.2e18 bound keeps this cast within long long, whose maximum is about 9.22e18:
        // 1500.0 gives "1500", while 1e19 goes on to to_chars.
        return std::to_string(static_cast<long long>(d));
    }
    char buf[64];
    // to_chars ignores the locale and writes the shortest text that reads back as the same double,
    // so 0.1 gives "0.1". It adds no terminator, hence the string built up to r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string timeText(rtl::TDateTime t) {
    int h, m, s, ms;
    t.decodeTime(h, m, s, ms);
    char buf[32];
    // Milliseconds are written only when present: "08:05:00", but "08:05:00.250".
    if (ms)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, m, s, ms);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

} // namespace

std::string sqlTextOf(const rtl::Variant& v, FieldType type) {
    if (type == FieldType::Unknown) type = typeOfValue(v);
    switch (type) {
    case FieldType::Float: return floatText(v.toDouble());
    case FieldType::Integer: return std::to_string(v.toInt());
    case FieldType::Boolean: return v.toBool() ? "true" : "false";
    case FieldType::Date: return v.toDateTime().toSqlDate();
    case FieldType::DateTime: return v.toDateTime().toSqlTimestamp();
    case FieldType::Time: return timeText(v.toDateTime());
    case FieldType::Blob: {
        if (v.type() == rtl::Variant::Type::Bytes || v.type() == rtl::Variant::Type::Text)
            return std::string(v.textView());
        return v.toString();
    }
    case FieldType::String:
    case FieldType::Unknown: break;
    }
    if (v.type() == rtl::Variant::Type::Text) return std::string(v.textView());
    return v.toString();
}

void Param::setValue(const rtl::Variant& v) {
    value_ = v;
    // The first value that is not null fixes the type, since null yields Unknown. After setValue()
    // with an integer, a later text value still goes out as Integer. The setAs... methods replace
    // the type instead.
    if (type_ == FieldType::Unknown) type_ = typeOfValue(v);
}

void Param::setAsFloat(double v) {
    type_ = FieldType::Float;
    value_ = rtl::Variant(v);
}
void Param::setAsInteger(std::int64_t v) {
    type_ = FieldType::Integer;
    value_ = rtl::Variant(static_cast<long long>(v));
}
void Param::setAsString(std::string_view v) {
    type_ = FieldType::String;
    value_ = rtl::Variant(v);
}
void Param::setAsBoolean(bool v) {
    type_ = FieldType::Boolean;
    value_ = rtl::Variant(v);
}
void Param::setAsDateTime(rtl::TDateTime v) {
    type_ = FieldType::DateTime;
    value_ = rtl::Variant(v);
}
void Param::setAsDate(rtl::TDateTime v) {
    type_ = FieldType::Date;
    value_ = rtl::Variant(v.datePart());
}

std::string Param::sqlText() const { return sqlTextOf(value_, type_); }

Param* Params::findParam(std::string_view name) {
    for (auto& p : items_)
        if (sameName(p->name(), name)) return p.get();
    return nullptr;
}

const Param* Params::findParam(std::string_view name) const {
    for (auto& p : items_)
        if (sameName(p->name(), name)) return p.get();
    return nullptr;
}

Param& Params::paramByName(std::string_view name) {
    if (Param* p = findParam(name)) return *p;
    throw DatabaseError("Parameter '" + std::string(name) + "' not found");
}

// Moves each surviving Param into the new order, so pointers to it stay valid and it keeps its
// first spelling. With A and B held, the names b and C keep B, create C and destroy A.
void Params::rebuild(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<Param>> next;
    next.reserve(names.size());
    for (const auto& n : names) {
        std::unique_ptr<Param> kept;
        for (auto& p : items_) {
            // Entries already moved out are null and must be skipped; a name given twice therefore
            // gets a new Param the second time.
            if (p && sameName(p->name(), n)) {
                kept = std::move(p);
                break;
            }
        }
        next.push_back(kept ? std::move(kept) : std::make_unique<Param>(n));
    }
    items_ = std::move(next);
}

// Does not look for an existing name; lookups return the first match. The reference survives later
// additions because each Param has its own allocation.
Param& Params::add(std::string name) {
    items_.push_back(std::make_unique<Param>(std::move(name)));
    return *items_.back();
}

void Params::assignValues(const Params& other) {
    for (auto& p : items_) {
        if (const Param* o = other.findParam(p->name())) {
            // The type goes first: if the source type is Unknown, setValue() can then still derive
            // one from the value. In the reverse order the derived type would be overwritten. A
            // null in the other list also replaces the value here.
            p->setDataType(o->dataType());
            p->setValue(o->value());
        }
    }
}

} // namespace db
