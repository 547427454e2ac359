#include "platform/db/Query.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/db/DataSource.h"
#include "platform/db/UpdateSQL.h"

namespace db {
namespace {

// PostgreSQL type ids of the columns we tell apart.
FieldType typeOfOid(Oid oid) {
    switch (oid) {
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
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

rtl::Variant parseCell(const PGresult* r, int row, int col, FieldType t) {
    const char* s = PQgetvalue(r, row, col);
    int len = PQgetlength(r, row, col);
    if (len == 0 && PQgetisnull(r, row, col)) return {};
    switch (t) {
    case FieldType::Integer: {
        long long v = 0;
        auto res = std::from_chars(s, s + len, v);
        if (res.ec == std::errc() && res.ptr == s + len) return rtl::Variant(v);
        break;
    }
    case FieldType::Float: {
        double v = 0;
        const char* b = s;
        // money has a currency sign and separators: leave it as text
        auto res = std::from_chars(b, s + len, v);
        if (res.ec == std::errc() && res.ptr == s + len) return rtl::Variant(v);
        break;
    }
    case FieldType::Boolean: return rtl::Variant(s[0] == 't');
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        if (auto d = rtl::TDateTime::tryFromSql(std::string_view(s, static_cast<size_t>(len))))
            return rtl::Variant(*d);
        break;
    }
    case FieldType::Blob: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        if (!raw) break;
        rtl::Variant v = rtl::Variant::fromBytes(std::string_view(reinterpret_cast<char*>(raw), n));
        PQfreemem(raw);
        return v;
    }
    case FieldType::String:
    case FieldType::Unknown: break;
    }
    return rtl::Variant(std::string_view(s, static_cast<size_t>(len)));
}

bool isEditing(DataSetState s) { return s == DataSetState::Edit || s == DataSetState::Insert; }

// A text compares to a key the locate options allow.
bool textMatches(const std::string& value, const std::string& key, const LocateOptions& o) {
    std::string a = o.caseInsensitive ? foldName(value) : value;
    std::string b = o.caseInsensitive ? foldName(key) : key;
    if (o.partialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

std::string kindName(UpdateKind k) {
    switch (k) {
    case UpdateKind::Modify: return "modify";
    case UpdateKind::Insert: return "insert";
    case UpdateKind::Delete: return "delete";
    }
    return "?";
}

bool isOldPrefix(std::string_view name) {
    return name.size() > 4 && (name[0] == 'O' || name[0] == 'o') && (name[1] == 'L' || name[1] == 'l') &&
           (name[2] == 'D' || name[2] == 'd') && name[3] == '_';
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction, database, SQL

Query::Query(std::string databaseName)
    : dbName_(std::move(databaseName)), sql_([this] { invalidateSql(); }) {}

Query::Query(Database& db) : dbName_(db.databaseName()), db_(&db), sql_([this] { invalidateSql(); }) {}

Query::~Query() {
    try {
        // No events: the owner is going away.
        beforeClose = nullptr;
        afterClose = nullptr;
        close();
    } catch (...) {
    }
    for (DataSource* ds : sources_) ds->dataSetGone();
}

std::string Query::qualify(const std::string& message) const {
    return name_.empty() ? message : name_ + ": " + message;
}

void Query::setDatabaseName(std::string name) {
    if (active()) close();
    dbName_ = std::move(name);
    db_ = nullptr;
}

void Query::setDatabase(Database* db) {
    if (active()) close();
    db_ = db;
    if (db) dbName_ = db->databaseName();
}

Database& Query::database() const {
    if (db_) {
        if (!Database::exists(db_)) throw DatabaseError(qualify("The database of this query no longer exists"));
        return *db_;
    }
    Database* d = Database::find(dbName_);
    if (!d) throw DatabaseError(qualify("Database '" + dbName_ + "' not found"));
    return *d;
}

void Query::invalidateSql() {
    if (active()) close();
    parsedValid_ = false;
}

void Query::ensureParsed() {
    if (parsedValid_) return;
    parsed_ = parseSqlParams(sql_.text());
    params_.rebuild(parsed_.names);
    parsedValid_ = true;
}

Params& Query::params() {
    ensureParsed();
    return params_;
}

std::string Query::preparedText() {
    ensureParsed();
    return parsed_.text;
}

// ---------------------------------------------------------------------------------------
// Open, close, execute

void Query::open() {
    if (active()) return;
    if (sql_.empty()) throw DatabaseError(qualify("No SQL statement"));
    if (beforeOpen) beforeOpen(*this);
    Database& d = database();
    if (!d.connected()) d.connect();
    ensureParsed();
    const int n = loadRows(fetchRows(d));
    rowsAffected_ = n;
    pos_ = n ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    openDb_ = &d;
    d.registerDataSet(this);
    state_ = DataSetState::Browse;
    notify(DataEvent::ActiveChange);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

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
            f->alignment_ = (t == FieldType::Integer || t == FieldType::Float) ? Alignment::Right
                                                                                : Alignment::Left;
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

void Query::clearData() {
    rows_.clear();
    visible_.clear();
    result_.reset();
    buf_.clear();
    bufCalc_.clear();
    bufModified_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    deletedCount_ = 0;
    insertRowIndex_ = -1;
    modified_ = false;
}

void Query::close() {
    if (!active()) return;
    if (beforeClose) beforeClose(*this);
    clearData();
    state_ = DataSetState::Inactive;
    if (openDb_) openDb_->unregisterDataSet(this);
    openDb_ = nullptr;
    notify(DataEvent::ActiveChange);
    if (afterClose) afterClose(*this);
}

void Query::execSQL() {
    if (sql_.empty()) throw DatabaseError(qualify("No SQL statement"));
    Database& d = database();
    if (!d.connected()) d.connect();
    ensureParsed();
    BoundStatement st = BoundStatement::fromParams(parsed_.text, parsed_.names, params_);
    PgResult r = d.execute(st);
    const char* n = PQcmdTuples(r.get());
    rowsAffected_ = (n && *n) ? std::atoll(n) : 0;
}

void Query::refresh() {
    checkActive();
    checkBrowseMode();
    if (updatesPending())
        throw DatabaseError(qualify("Cannot refresh while cached changes are pending"));
    PgResult r = fetchRows(*openDb_);
    const int keep = pos_;
    const int n = loadRows(std::move(r));
    pos_ = n ? std::min(std::max(keep, 0), n - 1) : -1;
    bof_ = n == 0 || pos_ == 0;
    eof_ = n == 0;
    notify(DataEvent::DataSetChange);
}

PgResult Query::fetchRows(Database& d) {
    BoundStatement st = BoundStatement::fromParams(parsed_.text, parsed_.names, params_);
    PgResult r = d.execute(st);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DatabaseError(qualify("The statement returned no result set"));
    return r;
}

int Query::loadRows(PgResult r) {
    result_ = std::move(r);
    bindFields(result_.get());
    const int n = PQntuples(result_.get());
    rows_.clear();
    rows_.resize(static_cast<size_t>(n));
    visible_.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        rows_[static_cast<size_t>(i)].src = i;
        rows_[static_cast<size_t>(i)].id = nextId_++;
        visible_[static_cast<size_t>(i)] = i;
    }
    deletedCount_ = 0;
    ++calcGen_;
    return n;
}

// ---------------------------------------------------------------------------------------
// Fields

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

// ---------------------------------------------------------------------------------------
// Values

rtl::Variant Query::loadedValue(const Row& r, const Field& f) const {
    if (r.base) return r.base[static_cast<size_t>(f.slot_)];
    if (r.src >= 0 && result_) return parseCell(result_.get(), r.src, f.column_, f.type_);
    return {};
}

rtl::Variant Query::rowValue(const Row& r, const Field& f) const {
    if (r.cur) return r.cur[static_cast<size_t>(f.slot_)];
    return loadedValue(r, f);
}

rtl::Variant Query::rowOldValue(const Row& r, const Field& f) const {
    if (r.status == UpdateStatus::Inserted) return {};
    return loadedValue(r, f);
}

void Query::checkActive() const {
    if (!active()) throw DatabaseError(qualify("Cannot perform this operation on a closed dataset"));
}

int Query::currentRowIndex() const {
    return pos_ >= 0 && pos_ < static_cast<int>(visible_.size()) ? visible_[static_cast<size_t>(pos_)] : -1;
}

const Query::Row* Query::currentRowPtr() const {
    int i = currentRowIndex();
    return i >= 0 ? &rows_[static_cast<size_t>(i)] : nullptr;
}

Query::Row& Query::currentRow() {
    int i = currentRowIndex();
    if (i < 0) throw DatabaseError(qualify("No current record"));
    return rows_[static_cast<size_t>(i)];
}

void Query::computeCalcInto(rtl::Variant* target) {
    for (int i = 0; i < nCalc_; ++i) target[i].clear();
    if (!onCalcFields) return;
    DataSetState saved = state_;
    rtl::Variant* savedTarget = calcTarget_;
    state_ = DataSetState::CalcFields;
    calcTarget_ = target;
    try {
        onCalcFields(*this);
    } catch (...) {
        state_ = saved;
        calcTarget_ = savedTarget;
        throw;
    }
    state_ = saved;
    calcTarget_ = savedTarget;
}

void Query::ensureCalc(int rowIndex) {
    Row& r = rows_[static_cast<size_t>(rowIndex)];
    if (r.calc && r.calcGen == calcGen_) return;
    if (!r.calc) r.calc.reset(new rtl::Variant[static_cast<size_t>(std::max(nCalc_, 1))]);
    r.calcGen = calcGen_;
    // onCalcFields reads the record through the current position: point it at this row.
    int savedPos = pos_;
    int p = posOfRow(rowIndex);
    if (p < 0) {
        // A removed record is not reachable through the position: no values.
        for (int i = 0; i < nCalc_; ++i) r.calc[static_cast<size_t>(i)].clear();
        return;
    }
    pos_ = p;
    try {
        computeCalcInto(r.calc.get());
    } catch (...) {
        pos_ = savedPos;
        r.calcGen = 0;
        throw;
    }
    pos_ = savedPos;
}

rtl::Variant Query::currentValue(const Field& f) const {
    if (state_ == DataSetState::Browse && !f.calc_) {
        // The common case, reading a loaded record: straight from the result.
        if (pos_ < 0) return {};
        const Row& r = rows_[static_cast<size_t>(visible_[static_cast<size_t>(pos_)])];
        if (!r.cur && !r.base && r.src >= 0) return parseCell(result_.get(), r.src, f.column_, f.type_);
        return rowValue(r, f);
    }
    checkActive();
    Query* self = const_cast<Query*>(this);
    if (f.calc_) {
        if (state_ == DataSetState::CalcFields) return calcTarget_[f.slot_];
        if (isEditing(state_)) {
            if (bufCalcStale_) {
                self->bufCalc_.resize(static_cast<size_t>(nCalc_));
                self->bufCalcStale_ = false;
                self->calcFromBuffer_ = true;
                try {
                    self->computeCalcInto(self->bufCalc_.data());
                } catch (...) {
                    self->calcFromBuffer_ = false;
                    throw;
                }
                self->calcFromBuffer_ = false;
            }
            return bufCalc_[static_cast<size_t>(f.slot_)];
        }
        int ri = currentRowIndex();
        if (ri < 0) return {};
        self->ensureCalc(ri);
        return rows_[static_cast<size_t>(ri)].calc[static_cast<size_t>(f.slot_)];
    }
    if (isEditing(state_) || (state_ == DataSetState::CalcFields && calcFromBuffer_))
        return buf_[static_cast<size_t>(f.slot_)];
    const Row* r = currentRowPtr();
    if (!r) return {};
    return rowValue(*r, f);
}

bool Query::currentIsNull(const Field& f) const {
    if (!f.calc_ && state_ == DataSetState::Browse && result_) {
        const Row* r = currentRowPtr();
        if (!r) return true;
        if (!r->cur && !r->base && r->src >= 0) return PQgetisnull(result_.get(), r->src, f.column_) != 0;
    }
    return currentValue(f).isNull();
}

rtl::Variant Query::currentOldValue(const Field& f) const {
    checkActive();
    if (f.calc_) return currentValue(f);
    const Row* r = currentRowPtr();
    if (!r) return {};
    if (state_ == DataSetState::Insert && currentRowIndex() == insertRowIndex_) return {};
    return rowOldValue(*r, f);
}

bool Query::fieldModified(const Field& f) const {
    if (!isEditing(state_) || f.calc_) return false;
    return bufModified_[static_cast<size_t>(f.slot_)] != 0;
}

void Query::storeValue(Field& f, rtl::Variant v) {
    checkActive();
    if (state_ == DataSetState::CalcFields) {
        if (!f.calc_) throw DatabaseError(qualify("Field '" + f.name_ + "' cannot be modified"));
        calcTarget_[f.slot_] = f.coerce(v);
        return;
    }
    if (!isEditing(state_)) throw DatabaseError(qualify("Dataset not in edit or insert mode"));
    if (f.readOnly_) throw DatabaseError(qualify("Field '" + f.name_ + "' cannot be modified"));
    rtl::Variant nv = f.coerce(v);
    if (f.calc_) {
        if (bufCalcStale_) currentValue(f); // compute the others first
        bufCalc_[static_cast<size_t>(f.slot_)] = std::move(nv);
    } else {
        buf_[static_cast<size_t>(f.slot_)] = std::move(nv);
        bufModified_[static_cast<size_t>(f.slot_)] = 1;
        bufCalcStale_ = true;
    }
    modified_ = true;
    notify(DataEvent::RecordChange, &f);
    if (f.onChange) f.onChange(f);
}

// ---------------------------------------------------------------------------------------
// Position

int Query::displayCount() const { return static_cast<int>(visible_.size()); }

int Query::recordCount() const {
    if (!active()) return 0;
    int n = displayCount();
    if (state_ == DataSetState::Insert && insertRowIndex_ >= 0) --n;
    return n;
}

bool Query::isEmpty() const {
    if (!active()) return true;
    return recordCount() == 0 && state_ != DataSetState::Insert;
}

void Query::rebuildVisible() {
    visible_.clear();
    visible_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].deleted) visible_.push_back(static_cast<int>(i));
}

int Query::posOfRow(int rowIndex) const {
    auto it = std::lower_bound(visible_.begin(), visible_.end(), rowIndex);
    if (it == visible_.end() || *it != rowIndex) return -1;
    return static_cast<int>(it - visible_.begin());
}

int Query::posOfId(std::uint64_t id) const {
    for (size_t p = 0; p < visible_.size(); ++p)
        if (rows_[static_cast<size_t>(visible_[p])].id == id) return static_cast<int>(p);
    return -1;
}

void Query::first() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    int n = displayCount();
    bof_ = true;
    eof_ = n == 0;
    doScroll(n ? 0 : -1);
}

void Query::last() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    int n = displayCount();
    eof_ = true;
    bof_ = n == 0;
    doScroll(n - 1);
}

int Query::moveBy(int distance) {
    checkActive();
    if (isEditing(state_)) checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    int n = displayCount();
    int moved = 0;
    if (distance > 0) {
        bof_ = false;
        if (!eof_ && n > 0) {
            long target = static_cast<long>(pos_) + distance;
            if (target > n - 1) {
                eof_ = true;
                target = n - 1;
            }
            moved = static_cast<int>(target) - pos_;
        }
    } else if (distance < 0) {
        eof_ = false;
        if (!bof_ && n > 0) {
            long target = static_cast<long>(pos_) + distance;
            if (target < 0) {
                bof_ = true;
                target = 0;
            }
            moved = static_cast<int>(target) - pos_;
        }
    }
    if (moved != 0) doScroll(pos_ + moved);
    return moved;
}

void Query::next() { moveBy(1); }
void Query::prior() { moveBy(-1); }

void Query::setRecNo(int n) {
    checkActive();
    if (n < 1 || n > displayCount()) return;
    if (n == recNo()) return;
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    bof_ = eof_ = false;
    doScroll(n - 1);
}

std::vector<Field*> Query::fieldList(std::string_view names) const {
    std::vector<Field*> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t semi = names.find(';', start);
        std::string_view part = names.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) out.push_back(&fieldByName(part));
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return out;
}

int Query::matchRow(const std::vector<Field*>& keys, const std::vector<rtl::Variant>& values,
                    const LocateOptions& opts) {
    if (keys.size() != values.size())
        throw DatabaseError(qualify("Locate needs one value for each key field"));
    int n = displayCount();
    for (int p = 0; p < n; ++p) {
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k) {
            rtl::Variant v = valueAt(p, *keys[k]);
            const rtl::Variant& want = values[k];
            if (v.isNull() || want.isNull()) {
                all = v.isNull() && want.isNull();
            } else if (keys[k]->dataType() == FieldType::String && (opts.caseInsensitive || opts.partialKey)) {
                all = textMatches(v.toString(), want.toString(), opts);
            } else {
                all = v == want;
            }
        }
        if (all) return p;
    }
    return -1;
}

bool Query::locate(std::string_view keyFields, const std::vector<rtl::Variant>& values,
                   LocateOptions opts) {
    checkActive();
    checkBrowseMode();
    std::vector<Field*> keys = fieldList(keyFields);
    if (beforeScroll) beforeScroll(*this);
    int p = matchRow(keys, values, opts);
    if (p < 0) return false;
    bof_ = eof_ = false;
    doScroll(p);
    return true;
}

rtl::Variant Query::lookup(std::string_view keyFields, const std::vector<rtl::Variant>& values,
                           std::string_view resultField) {
    checkActive();
    std::vector<Field*> keys = fieldList(keyFields);
    Field& res = fieldByName(resultField);
    int p = matchRow(keys, values, {});
    if (p < 0) return {};
    return valueAt(p, res);
}

Query::Bookmark Query::bookmark() const {
    const Row* r = currentRowPtr();
    return r ? r->id : 0;
}

bool Query::bookmarkValid(Bookmark b) const { return b != 0 && posOfId(b) >= 0; }

void Query::gotoBookmark(Bookmark b) {
    checkActive();
    checkBrowseMode();
    int p = posOfId(b);
    if (p < 0) throw DatabaseError(qualify("Record not found"));
    if (beforeScroll) beforeScroll(*this);
    bof_ = eof_ = false;
    doScroll(p);
}

// Lands on a new position: calculated values are computed again, the controls and the
// after-scroll handler hear of it.
void Query::doScroll(int newPos) {
    pos_ = newPos;
    ++calcGen_;
    notify(DataEvent::DataSetScroll);
    if (afterScroll) afterScroll(*this);
}

rtl::Variant Query::valueAt(int index, const Field& f) {
    checkActive();
    if (index < 0 || index >= displayCount()) return {};
    int ri = visible_[static_cast<size_t>(index)];
    if (index == pos_ && (isEditing(state_) || state_ == DataSetState::CalcFields)) return currentValue(f);
    const Row& r = rows_[static_cast<size_t>(ri)];
    if (f.calc_) {
        ensureCalc(ri);
        return rows_[static_cast<size_t>(ri)].calc[static_cast<size_t>(f.slot_)];
    }
    return rowValue(r, f);
}

std::string Query::displayTextAt(int index, const Field& f) { return f.formatValue(valueAt(index, f)); }

// ---------------------------------------------------------------------------------------
// States and editing

void Query::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    notify(DataEvent::UpdateState);
}

bool Query::canModify() const {
    return !readOnly_ && (cached_ || update_ != nullptr);
}

void Query::checkCanModify() const {
    if (!canModify()) throw DatabaseError(qualify("Cannot modify a read-only dataset"));
}

void Query::updateRecord() {
    if (isEditing(state_)) notify(DataEvent::UpdateRecord);
}

void Query::checkBrowseMode() {
    checkActive();
    if (!isEditing(state_)) return;
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

void Query::fillEditBuffer(const Row& r) {
    buf_.resize(static_cast<size_t>(nData_));
    for (auto& f : fields_)
        if (!f->calc_) buf_[static_cast<size_t>(f->slot_)] = rowValue(r, *f);
    bufModified_.assign(static_cast<size_t>(nData_), 0);
    bufCalc_.assign(static_cast<size_t>(nCalc_), rtl::Variant());
    bufCalcStale_ = true;
}

void Query::edit() {
    checkActive();
    if (isEditing(state_)) return;
    if (displayCount() == 0) {
        insert();
        return;
    }
    checkCanModify();
    if (beforeEdit) beforeEdit(*this);
    fillEditBuffer(currentRow());
    modified_ = false;
    setState(DataSetState::Edit);
    notify(DataEvent::RecordChange);
    if (afterEdit) afterEdit(*this);
}

void Query::insert() { beginInsert(false); }
void Query::append() { beginInsert(true); }

void Query::beginInsert(bool appendAtEnd) {
    checkActive();
    checkBrowseMode();
    checkCanModify();
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    Row row;
    row.status = UpdateStatus::Inserted;
    row.id = nextId_++;
    int at = (appendAtEnd || pos_ < 0) ? static_cast<int>(rows_.size()) : currentRowIndex();
    posBeforeInsert_ = pos_;
    rows_.insert(rows_.begin() + at, std::move(row));
    rebuildVisible();
    insertRowIndex_ = at;
    pos_ = posOfRow(at);
    bof_ = eof_ = false;
    buf_.assign(static_cast<size_t>(nData_), rtl::Variant());
    bufModified_.assign(static_cast<size_t>(nData_), 0);
    bufCalc_.assign(static_cast<size_t>(nCalc_), rtl::Variant());
    bufCalcStale_ = true;
    ++calcGen_;
    setState(DataSetState::Insert);
    try {
        if (onNewRecord) onNewRecord(*this);
    } catch (...) {
        rows_.erase(rows_.begin() + insertRowIndex_);
        insertRowIndex_ = -1;
        rebuildVisible();
        pos_ = posBeforeInsert_;
        bof_ = eof_ = displayCount() == 0;
        setState(DataSetState::Browse);
        notify(DataEvent::DataSetChange);
        throw;
    }
    modified_ = false;
    notify(DataEvent::DataSetChange);
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

std::unique_ptr<rtl::Variant[]> Query::takeEditBuffer() {
    std::unique_ptr<rtl::Variant[]> out(new rtl::Variant[static_cast<size_t>(std::max(nData_, 1))]);
    for (int i = 0; i < nData_; ++i) out[static_cast<size_t>(i)] = std::move(buf_[static_cast<size_t>(i)]);
    return out;
}

void Query::post() {
    checkActive();
    updateRecord();
    if (!isEditing(state_)) return;
    if (beforePost) beforePost(*this);
    if (!isEditing(state_)) return; // the handler itself posted or cancelled
    for (auto& f : fields_) {
        if (f->required_ && !f->calc_ && buf_[static_cast<size_t>(f->slot_)].isNull())
            throw DatabaseError(qualify("Field '" + f->displayLabel() + "' must have a value"));
    }
    bool inserting = state_ == DataSetState::Insert;
    Row& r = currentRow();
    if (!cached_) {
        // Written at once; a failure leaves the record in edit or insert state.
        writeImmediately(inserting ? UpdateKind::Insert : UpdateKind::Modify, r, buf_.data());
        r.base = takeEditBuffer();
        r.cur.reset();
        r.status = UpdateStatus::Unmodified;
    } else {
        r.cur = takeEditBuffer();
        if (inserting) {
            r.status = UpdateStatus::Inserted;
            r.changeSeq = ++changeSeq_;
        } else if (r.status == UpdateStatus::Unmodified) {
            r.status = UpdateStatus::Modified;
            r.changeSeq = ++changeSeq_;
        }
    }
    r.calc.reset();
    insertRowIndex_ = -1;
    modified_ = false;
    ++calcGen_;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    if (afterPost) afterPost(*this);
}

void Query::cancel() {
    checkActive();
    if (!isEditing(state_)) return;
    if (beforeCancel) beforeCancel(*this);
    if (!isEditing(state_)) return;
    if (state_ == DataSetState::Insert && insertRowIndex_ >= 0) {
        rows_.erase(rows_.begin() + insertRowIndex_);
        insertRowIndex_ = -1;
        rebuildVisible();
        int n = displayCount();
        pos_ = n ? std::min(std::max(posBeforeInsert_, 0), n - 1) : -1;
        bof_ = eof_ = n == 0;
    }
    modified_ = false;
    ++calcGen_;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    if (afterCancel) afterCancel(*this);
}

void Query::remove() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (displayCount() == 0) throw DatabaseError(qualify("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    if (beforeDelete) beforeDelete(*this);
    if (beforeScroll) beforeScroll(*this);
    int ri = currentRowIndex();
    Row& r = rows_[static_cast<size_t>(ri)];
    if (!cached_) {
        writeImmediately(UpdateKind::Delete, r, nullptr);
        rows_.erase(rows_.begin() + ri);
    } else if (r.status == UpdateStatus::Inserted) {
        // Never written: nothing to delete in the database.
        rows_.erase(rows_.begin() + ri);
    } else {
        r.deleted = true;
        r.status = UpdateStatus::Deleted;
        r.changeSeq = ++changeSeq_;
        ++deletedCount_;
    }
    rebuildVisible();
    int n = displayCount();
    if (pos_ >= n) pos_ = n - 1;
    bof_ = eof_ = n == 0;
    modified_ = false;
    ++calcGen_;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

// ---------------------------------------------------------------------------------------
// Writing changes

BoundStatement Query::buildUpdateStatement(UpdateKind kind, const Row& r, const rtl::Variant* values) {
    const ParsedSql& p = update_->parsed(kind);
    BoundStatement st;
    st.sql = p.text;
    int ri = static_cast<int>(&r - rows_.data());
    for (const auto& name : p.names) {
        bool old = false;
        Field* f = nullptr;
        if (isOldPrefix(name)) {
            f = findField(std::string_view(name).substr(4));
            old = f != nullptr;
        }
        if (!f) f = findField(name);
        if (!f)
            throw DatabaseError(qualify("Field '" + name + "' of the " + kindName(kind) +
                                        " statement not found"));
        rtl::Variant v;
        if (old) {
            v = f->calc_ ? rtl::Variant() : rowOldValue(r, *f);
        } else if (f->calc_) {
            if (values == buf_.data() && isEditing(state_))
                v = currentValue(*f);
            else {
                ensureCalc(ri);
                v = rows_[static_cast<size_t>(ri)].calc[static_cast<size_t>(f->slot_)];
            }
        } else {
            v = values ? values[f->slot_] : rowValue(r, *f);
        }
        if (v.isNull())
            st.add({}, true, f->type_);
        else
            st.add(sqlTextOf(v, f->type_), false, f->type_);
    }
    if (kind == UpdateKind::Modify) requireRowAsRead(st, p, r);
    return st;
}

// Another workstation may have changed the row since this one read it: the UPDATE then
// requires every column it sets from a field to still hold that field's value as read, and
// finds no row otherwise (which applying reports, writing nothing). A row as loaded
// compares with the server's own text of the value, exact for every type; a row this query
// wrote itself, with what it wrote.
void Query::requireRowAsRead(BoundStatement& st, const ParsedSql& p, const Row& r) {
    const std::optional<UpdateShape> shape = updateShape(p.text);
    if (!shape) return;
    std::string guard;
    for (const auto& [column, n] : shape->columns) {
        if (n < 1 || n > static_cast<int>(p.names.size())) continue;
        const std::string& name = p.names[static_cast<size_t>(n - 1)];
        Field* f = isOldPrefix(name) ? nullptr : findField(name);
        if (!f || f->calc_) continue;
        const bool asLoaded = !r.base && r.src >= 0 && result_ && r.status != UpdateStatus::Inserted;
        if (asLoaded) {
            const bool null = PQgetisnull(result_.get(), r.src, f->column_) != 0;
            std::string text = null ? std::string() : PQgetvalue(result_.get(), r.src, f->column_);
            // Bytes as the server writes them (hex text), not raw.
            st.add(std::move(text), null, f->type_ == FieldType::Blob ? FieldType::Unknown : f->type_);
        } else {
            rtl::Variant v = rowOldValue(r, *f);
            if (v.isNull()) st.add({}, true, f->type_);
            else st.add(sqlTextOf(v, f->type_), false, f->type_);
        }
        guard += " AND " + column + " IS NOT DISTINCT FROM $" + std::to_string(st.values.size());
    }
    if (guard.empty()) return;
    st.sql = p.text.substr(0, shape->conditionBegin) + " (" +
             p.text.substr(shape->conditionBegin, shape->conditionEnd - shape->conditionBegin) + ")" + guard +
             p.text.substr(shape->conditionEnd);
}

namespace {

// An INSERT, UPDATE or DELETE of one cached record must touch exactly one row: none means
// the record was changed or removed by someone else meanwhile, more means a wrong key.
void checkOneRow(const std::string& who, const PGresult* r, UpdateKind kind) {
    const char* tag = PQcmdStatus(const_cast<PGresult*>(r));
    if (!tag) return;
    std::string_view t(tag);
    if (t.rfind("INSERT", 0) != 0 && t.rfind("UPDATE", 0) != 0 && t.rfind("DELETE", 0) != 0 &&
        t.rfind("MERGE", 0) != 0)
        return;
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    long long rows = (n && *n) ? std::atoll(n) : 0;
    if (rows == 1) return;
    std::string account = who + "Update failed: the statement changed " + std::to_string(rows) + " rows instead of one";
    if (rows == 0 && kind != UpdateKind::Insert) throw RecordChangedError(std::move(account));
    throw DatabaseError(account, "");
}

// Sends the writes of a save; a row another session holds past the lock timeout is "in use".
void sendWrites(Database& d, const std::vector<BoundStatement>& sts, const std::vector<UpdateKind>& kinds,
                const std::string& who) {
    try {
        d.executeBatch(sts, nullptr, [&](int i, const PGresult* res) {
            checkOneRow(who, res, kinds[static_cast<size_t>(i)]);
        });
    } catch (const RecordChangedError&) {
        throw;
    } catch (const DatabaseError& e) {
        if (e.sqlState() == "55P03") throw RecordInUseError(who + e.what());
        throw;
    }
}

} // namespace

void Query::writeImmediately(UpdateKind kind, const Row& r, const rtl::Variant* values) {
    if (!update_) throw DatabaseError(qualify("Cannot modify a read-only dataset"));
    const std::string raw = update_->sql(kind).text();
    if (raw.find_first_not_of(" \t\r\n") == std::string::npos)
        throw DatabaseError(qualify("No " + kindName(kind) + " statement to write the record"));
    if (isBlankSql(update_->parsed(kind).text)) return;
    std::vector<BoundStatement> one;
    one.push_back(buildUpdateStatement(kind, r, values));
    sendWrites(*openDb_, one, {kind}, name_.empty() ? "" : name_ + ": ");
}

void Query::setCachedUpdates(bool on) {
    if (on == cached_) return;
    if (!on && active() && updatesPending())
        throw DatabaseError(qualify("Cached changes are pending: apply or cancel them first"));
    cached_ = on;
}

bool Query::updatesPending() const {
    if (!active()) return false;
    for (const auto& r : rows_)
        if (r.status != UpdateStatus::Unmodified && !(isEditing(state_) && &r - rows_.data() == insertRowIndex_))
            return true;
    return false;
}

UpdateStatus Query::updateStatus() const {
    const Row* r = currentRowPtr();
    return r ? r->status : UpdateStatus::Unmodified;
}

void Query::applyUpdates() {
    checkActive();
    if (!cached_) throw DatabaseError(qualify("Cached updates are not enabled"));
    checkBrowseMode();
    std::vector<int> pending;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].status != UpdateStatus::Unmodified) pending.push_back(static_cast<int>(i));
    if (pending.empty()) return;
    if (!update_) throw DatabaseError(qualify("No update object to apply the cached changes"));
    std::stable_sort(pending.begin(), pending.end(), [this](int a, int b) {
        return rows_[static_cast<size_t>(a)].changeSeq < rows_[static_cast<size_t>(b)].changeSeq;
    });
    std::vector<BoundStatement> statements;
    std::vector<UpdateKind> kinds;
    statements.reserve(pending.size());
    for (int ri : pending) {
        const Row& r = rows_[static_cast<size_t>(ri)];
        UpdateKind kind = r.status == UpdateStatus::Inserted   ? UpdateKind::Insert
                          : r.status == UpdateStatus::Deleted ? UpdateKind::Delete
                                                              : UpdateKind::Modify;
        const std::string raw = update_->sql(kind).text();
        if (raw.find_first_not_of(" \t\r\n") == std::string::npos)
            throw DatabaseError(qualify("No " + kindName(kind) + " statement to apply the cached changes"));
        if (isBlankSql(update_->parsed(kind).text)) continue; // a comment only: nothing to do
        statements.push_back(buildUpdateStatement(kind, r, r.cur ? r.cur.get() : nullptr));
        kinds.push_back(kind);
    }
    if (statements.empty()) return;
    sendWrites(*openDb_, statements, kinds, name_.empty() ? "" : name_ + ": ");
}

void Query::commitUpdates() {
    checkActive();
    if (isEditing(state_)) checkBrowseMode();
    std::uint64_t curId = bookmark();
    std::vector<Row> kept;
    kept.reserve(rows_.size());
    for (auto& r : rows_) {
        if (r.status == UpdateStatus::Deleted) continue;
        if (r.status == UpdateStatus::Modified || r.status == UpdateStatus::Inserted) {
            r.base = std::move(r.cur);
            r.status = UpdateStatus::Unmodified;
            r.changeSeq = 0;
        }
        kept.push_back(std::move(r));
    }
    rows_ = std::move(kept);
    deletedCount_ = 0;
    rebuildVisible();
    int p = posOfId(curId);
    int n = displayCount();
    pos_ = p >= 0 ? p : (n ? std::min(std::max(pos_, 0), n - 1) : -1);
}

void Query::cancelUpdates() {
    checkActive();
    if (isEditing(state_)) cancel();
    std::uint64_t curId = bookmark();
    std::vector<Row> kept;
    kept.reserve(rows_.size());
    for (auto& r : rows_) {
        if (r.status == UpdateStatus::Inserted) continue;
        if (r.status != UpdateStatus::Unmodified) {
            r.cur.reset();
            r.calc.reset();
            r.deleted = false;
            r.status = UpdateStatus::Unmodified;
            r.changeSeq = 0;
        }
        kept.push_back(std::move(r));
    }
    rows_ = std::move(kept);
    deletedCount_ = 0;
    rebuildVisible();
    int p = posOfId(curId);
    int n = displayCount();
    pos_ = p >= 0 ? p : (n ? std::min(std::max(pos_, 0), n - 1) : -1);
    bof_ = eof_ = n == 0;
    ++calcGen_;
    notify(DataEvent::DataSetChange);
}

// ---------------------------------------------------------------------------------------
// Controls

void Query::disableControls() { ++disabled_; }

void Query::enableControls() {
    if (disabled_ > 0 && --disabled_ == 0) notify(DataEvent::DataSetChange);
}

void Query::addDataSource(DataSource* ds) {
    if (std::find(sources_.begin(), sources_.end(), ds) == sources_.end()) sources_.push_back(ds);
}

void Query::removeDataSource(DataSource* ds) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), ds), sources_.end());
}

void Query::notify(DataEvent ev, Field* f) {
    if (sources_.empty()) return;
    if (disabled_ > 0 && ev != DataEvent::ActiveChange && ev != DataEvent::UpdateState &&
        ev != DataEvent::UpdateRecord)
        return;
    auto sources = sources_;
    for (DataSource* ds : sources)
        if (std::find(sources_.begin(), sources_.end(), ds) != sources_.end()) ds->notify(ev, f);
}

void Query::fireDataChange() { notify(DataEvent::DataSetChange); }

} // namespace db
