// The cursor: moving to the first, last, next or a numbered record, searching by key
// fields, bookmarks. Every move that lands ends in doScroll.
#include "platform/db/Query.h"

#include "platform/db/QueryDetail.h"

namespace db {

using detail::isEditing;

namespace {

// A text compares to a key the locate options allow.
bool textMatches(const std::string& value, const std::string& key, const LocateOptions& o) {
    std::string a = o.caseInsensitive ? foldName(value) : value;
    std::string b = o.caseInsensitive ? foldName(key) : key;
    // Only the first b.size() characters of the value count, so key "ab" matches "abc". A value
    // shorter than the key fails: "ab" does not match key "abc". An empty key matches any non-null
    // text.
    if (o.partialKey) return a.compare(0, b.size(), b) == 0;
    return a == b;
}

} // namespace

void Query::first() {
    checkActive();
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    // Counted only after checkBrowseMode and the handler, since posting, cancelling or handler
    // code can change how many records are shown. An empty set ends with bof_ and eof_ both true
    // and position -1.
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

// Returns the signed distance really moved, shorter when an end stops it. With 5 records and pos_
// 3, moveBy(4) aims at 7, is clamped to 4, sets eof_ and returns 1. Landing exactly on the last
// record leaves eof_ alone; only trying to pass it sets the flag.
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

// The number counts from 1. One that is out of range or already current returns before
// checkBrowseMode, so a pending edit stays open.
void Query::setRecNo(int n) {
    checkActive();
    if (n < 1 || n > displayCount()) return;
    if (n == recNo()) return;
    checkBrowseMode();
    if (beforeScroll) beforeScroll(*this);
    bof_ = eof_ = false;
    doScroll(n - 1);
}

// Splits on ';', trims spaces and skips empty parts, so " ID; NAME;" yields two fields. An unknown
// name throws from fieldByName. The returned pointers stay owned by fields_.
std::vector<Field*> Query::fieldList(std::string_view names) const {
    std::vector<Field*> out;
    size_t start = 0;
    while (start <= names.size()) {
        size_t semi = names.find(';', start);
        std::string_view part =
            names.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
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
    if (keys.size() != values.size()) throw DatabaseError(qualify("Locate needs one value for each key field"));
    int n = displayCount();
    for (int p = 0; p < n; ++p) {
        bool all = true;
        for (size_t k = 0; k < keys.size() && all; ++k) {
            rtl::Variant v = valueAt(p, *keys[k]);
            const rtl::Variant& want = values[k];
            // A null key finds only a null value; nulls never reach the text or == comparison
            // below.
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

// A failed search leaves pos_, bof_ and eof_ to whatever the steps before it made them, but a
// pending edit has by then been posted or cancelled and beforeScroll has run.
bool Query::locate(std::string_view keyFields, const std::vector<rtl::Variant>& values, LocateOptions opts) {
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

// Works without checkBrowseMode and doScroll, so an edit stays open, and for the record being
// edited valueAt supplies the buffer's values. Null comes back both for no match and for a null
// result field.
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
    // Looked up after checkBrowseMode, because cancelling an insert removes its row and shifts the
    // positions behind it.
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

} // namespace db
