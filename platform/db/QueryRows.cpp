// The row store: every loaded row read straight from the result until it is changed here,
// the records shown (removed ones left out), and the values of the current record or of any
// record by its index.
#include "platform/db/Query.h"

#include <algorithm>
#include <charconv>

#include "platform/db/QueryDetail.h"

namespace db {

using detail::isEditing;

using detail::parseCell;

// Turns the server's text into the field's type. Whatever does not convert completely falls out of
// the switch and is returned as plain text instead of failing.
rtl::Variant detail::parseCell(const PGresult* r, int row, int col, FieldType t) {
    const char* s = PQgetvalue(r, row, col);
    int len = PQgetlength(r, row, col);
    // libpq gives an empty string for a null too, so only a cell of length 0 needs the null test
    // that tells the two apart.
    if (len == 0 && PQgetisnull(r, row, col)) return {};
    switch (t) {
    case FieldType::Integer: {
        long long v = 0;
        auto res = std::from_chars(s, s + len, v);
        // The whole text must be used up: "12" becomes a number, "12x" stops early and stays text,
        // as does a number too large for long long.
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
        if (auto d = rtl::TDateTime::tryFromSql(std::string_view(s, static_cast<size_t>(len)))) return rtl::Variant(*d);
        break;
    }
    case FieldType::Blob: {
        size_t n = 0;
        // libpq allocates this buffer, so it has to be released with PQfreemem; a null pointer
        // means the conversion failed and the raw text is returned.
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

rtl::Variant Query::loadedValue(const Row& r, const Field& f) const {
    // The base replaces the result once a record has been written or committed. A row with neither
    // base nor result row, such as a fresh insert, reads as null.
    if (r.base) return r.base[static_cast<size_t>(f.slot_)];
    if (r.src >= 0 && result_) return parseCell(result_.get(), r.src, f.column_, f.type_);
    return {};
}

rtl::Variant Query::rowValue(const Row& r, const Field& f) const {
    // A posted cached change lives in cur and hides the loaded value, which remains underneath for
    // rowOldValue and for cancelUpdates.
    if (r.cur) return r.cur[static_cast<size_t>(f.slot_)];
    return loadedValue(r, f);
}

rtl::Variant Query::rowOldValue(const Row& r, const Field& f) const {
    if (r.status == UpdateStatus::Inserted) return {};
    return loadedValue(r, f);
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

rtl::Variant Query::currentValue(const Field& f) const {
    if (state_ == DataSetState::Browse && !f.calc_) {
        // The common case, reading a loaded record: straight from the result.
        if (pos_ < 0) return {};
        // Indexed without a bounds check: in Browse state pos_ must be -1 or less than
        // visible_.size(), so code that shrinks visible_ has to correct pos_ too.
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
                // Makes data fields read during the calculation come from buf_ and not from the
                // stored row. It is cleared on the throwing path as well, or later calculations
                // for other records would read the buffer.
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
        // Has to run before calc is read, because post and cancelUpdates reset that array.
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
        // Asks libpq directly for an unchanged row, which spares parsing the value just to learn
        // whether it is null.
        if (!r->cur && !r->base && r->src >= 0) return PQgetisnull(result_.get(), r->src, f.column_) != 0;
    }
    return currentValue(f).isNull();
}

// The edit buffer and cur are passed over, so after a cached post this is still the loaded value
// until commitUpdates. Calculated fields keep no old value and give their current one.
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
    // Tells that a value was stored during this edit, not that it differs: storing the same value
    // again also counts.
    return bufModified_[static_cast<size_t>(f.slot_)] != 0;
}

int Query::displayCount() const { return static_cast<int>(visible_.size()); }

int Query::recordCount() const {
    if (!active()) return 0;
    int n = displayCount();
    // The record being inserted is already in visible_ but not counted: 3 records plus a new one
    // give displayCount 4 and recordCount 3.
    if (state_ == DataSetState::Insert && insertRowIndex_ >= 0) --n;
    return n;
}

bool Query::isEmpty() const {
    if (!active()) return true;
    return recordCount() == 0 && state_ != DataSetState::Insert;
}

// Every insertion, erasure or change of a deleted flag in rows_ must be followed by this, since
// the indexes held here shift. Filling in ascending order is what lets posOfRow search by halves.
void Query::rebuildVisible() {
    visible_.clear();
    visible_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].deleted) visible_.push_back(static_cast<int>(i));
}

int Query::posOfRow(int rowIndex) const {
    auto it = std::lower_bound(visible_.begin(), visible_.end(), rowIndex);
    // lower_bound stops at the first index not below the wanted one. For deleted row 1 in {0,2,3}
    // it finds 2, which differs, so the answer is -1.
    if (it == visible_.end() || *it != rowIndex) return -1;
    return static_cast<int>(it - visible_.begin());
}

// A linear search, because rows inserted in the middle carry higher ids than those after them.
// Deleted rows are not looked at, so their bookmarks count as invalid.
int Query::posOfId(std::uint64_t id) const {
    for (size_t p = 0; p < visible_.size(); ++p)
        if (rows_[static_cast<size_t>(visible_[p])].id == id) return static_cast<int>(p);
    return -1;
}

rtl::Variant Query::valueAt(int index, const Field& f) {
    checkActive();
    if (index < 0 || index >= displayCount()) return {};
    int ri = visible_[static_cast<size_t>(index)];
    // The record being edited or calculated must go through currentValue, or a grid drawing by
    // index would show the stored row instead of the buffer.
    if (index == pos_ && (isEditing(state_) || state_ == DataSetState::CalcFields)) return currentValue(f);
    const Row& r = rows_[static_cast<size_t>(ri)];
    if (f.calc_) {
        ensureCalc(ri);
        return rows_[static_cast<size_t>(ri)].calc[static_cast<size_t>(f.slot_)];
    }
    return rowValue(r, f);
}

std::string Query::displayTextAt(int index, const Field& f) { return f.formatValue(valueAt(index, f)); }

} // namespace db
