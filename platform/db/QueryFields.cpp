// The fields: bound to the result's columns on every open (keeping the settings of those
// that stay), found by name in any letter case, and the calculated ones added by hand.
#include "platform/db/Query.h"

#include "platform/db/QueryDetail.h"

namespace db {

using detail::isEditing;

namespace {

// PostgreSQL type ids of the columns we tell apart.
FieldType typeOfOid(Oid oid) {
    switch (oid) {
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return FieldType::Integer;
    case 700:  // float4
    case 701:  // float8
    case 1700: // numeric
    case 790:  // money
        return FieldType::Float;
    case 16: return FieldType::Boolean;
    case 1082: return FieldType::Date;
    case 1114: // timestamp
    case 1184: // timestamptz
        return FieldType::DateTime;
    case 1083: // time
    case 1266: // timetz
        return FieldType::Time;
    case 17: return FieldType::Blob;
    default: return FieldType::String;
    }
}

int sizeOf(Oid oid, int typmod) {
    if ((oid == 1043 || oid == 1042) && typmod > 4) return typmod - 4; // varchar(n), char(n)
    return 0;
}

} // namespace

void Query::bindFields(const PGresult* r) {
    int cols = PQnfields(r);
    std::vector<std::unique_ptr<Field>> data, calcs;
    for (auto& f : fields_)
        if (f && f->calc_) calcs.push_back(std::move(f));
    std::vector<std::unique_ptr<Field>> old;
    for (auto& f : fields_)
        if (f) old.push_back(std::move(f));
    fields_.clear();
    byName_.clear();

    for (int c = 0; c < cols; ++c) {
        std::string name = PQfname(r, c);
        // The same name twice (two tables' ID): the second becomes NAME_1, as Delphi did.
        std::string unique = name;
        for (int k = 1; byName_.count(foldName(unique)); ++k) unique = name + "_" + std::to_string(k);
        FieldType t = typeOfOid(PQftype(r, c));
        int size = sizeOf(PQftype(r, c), PQfmod(r, c));
        std::unique_ptr<Field> f;
        for (auto& o : old) {
            if (o && sameName(o->name_, unique)) {
                f = std::move(o);
                break;
            }
        }
        if (!f) {
            f.reset(new Field(this, unique, t, size, false));
            if (t == FieldType::Integer || t == FieldType::Float) f->alignment_ = Alignment::Right;
        } else if (f->type_ != t) {
            f->type_ = t;
            f->alignment_ = (t == FieldType::Integer || t == FieldType::Float) ? Alignment::Right : Alignment::Left;
        }
        f->size_ = size;
        f->column_ = c;
        f->slot_ = c;
        f->index_ = c;
        byName_[foldName(unique)] = f.get();
        data.push_back(std::move(f));
    }
    nData_ = cols;
    nCalc_ = 0;
    for (auto& f : data) fields_.push_back(std::move(f));
    for (auto& f : calcs) {
        f->index_ = static_cast<int>(fields_.size());
        f->slot_ = nCalc_++;
        f->column_ = -1;
        std::string key = foldName(f->name_);
        if (!byName_.count(key)) byName_[key] = f.get();
        fields_.push_back(std::move(f));
    }
}

Field* Query::findField(std::string_view name) const {
    auto it = byName_.find(foldName(name));
    return it == byName_.end() ? nullptr : it->second;
}

Field& Query::fieldByName(std::string_view name) const {
    if (Field* f = findField(name)) return *f;
    throw DatabaseError(qualify("Field '" + std::string(name) + "' not found"));
}

std::vector<std::string> Query::fieldNames() const {
    std::vector<std::string> out;
    out.reserve(fields_.size());
    for (auto& f : fields_) out.push_back(f->name_);
    return out;
}

Field& Query::addCalculatedField(std::string name, FieldType type, int size) {
    if (Field* existing = findField(name)) {
        if (existing->calc_) return *existing;
        throw DatabaseError(qualify("Field '" + name + "' already exists"));
    }
    std::unique_ptr<Field> f(new Field(this, std::move(name), type, size, true));
    if (type == FieldType::Integer || type == FieldType::Float) f->alignment_ = Alignment::Right;
    f->index_ = static_cast<int>(fields_.size());
    f->slot_ = nCalc_++;
    Field* raw = f.get();
    byName_[foldName(raw->name_)] = raw;
    fields_.push_back(std::move(f));
    // Existing calculated values have one slot less: recompute them.
    ++calcGen_;
    for (auto& r : rows_) r.calc.reset();
    if (isEditing(state_)) {
        bufCalc_.resize(static_cast<size_t>(nCalc_));
        bufCalcStale_ = true;
    }
    notify(DataEvent::LayoutChange);
    return *raw;
}

} // namespace db
