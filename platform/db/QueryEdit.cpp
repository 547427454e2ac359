// The edit buffer: edit, insert and append copy the record into it, fields write into it,
// post stores it into the row (or writes it at once without cached updates), cancel drops it.
#include "platform/db/Query.h"

#include <algorithm>

#include "platform/db/QueryDetail.h"

namespace db {

using detail::isEditing;

void Query::storeValue(Field& f, rtl::Variant v) {
    checkActive();
    // While calculated values are being computed, only calculated fields accept a value. It goes
    // to calcTarget_ and sets no modified_, sends no event and calls no onChange.
    if (state_ == DataSetState::CalcFields) {
        if (!f.calc_) throw DatabaseError(qualify("Field '" + f.name_ + "' cannot be modified"));
        calcTarget_[f.slot_] = f.coerce(v);
        return;
    }
    if (!isEditing(state_)) throw DatabaseError(qualify("Dataset not in edit or insert mode"));
    if (f.readOnly_) throw DatabaseError(qualify("Field '" + f.name_ + "' cannot be modified"));
    rtl::Variant nv = f.coerce(v);
    if (f.calc_) {
        // With the stale flag still set, the next read in currentValue would compute all
        // calculated fields again and overwrite the value stored here. Reading first clears the
        // flag, so the value lasts until a data field is next stored.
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

void Query::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    notify(DataEvent::UpdateState);
}

// With cached updates a record may be edited without an update object; applyUpdates then throws if
// changes are pending and there is still none.
bool Query::canModify() const { return !readOnly_ && (cached_ || update_ != nullptr); }

void Query::checkCanModify() const {
    if (!canModify()) throw DatabaseError(qualify("Cannot modify a read-only dataset"));
}

void Query::updateRecord() {
    if (isEditing(state_)) notify(DataEvent::UpdateRecord);
}

void Query::checkBrowseMode() {
    checkActive();
    if (!isEditing(state_)) return;
    // Must come before modified_ is tested: a listener that stores a value on this event sets
    // modified_, and the record is then posted instead of cancelled.
    updateRecord();
    if (modified_)
        post();
    else
        cancel();
}

// Data and calculated fields have separate slot numbers, each from 0, hence two buffers. The
// calculated one is left stale and filled on the first read.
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
    // A display position is turned into an index of rows_, which also holds deleted rows. With row
    // 1 of four deleted, visible_ is {0,2,3}; inserting at pos_ 1 puts the new row at index 2, and
    // posOfRow(2) gives position 1 again.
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
    // Set before onNewRecord runs, because storeValue refuses data fields outside the edit and
    // insert states.
    setState(DataSetState::Insert);
    try {
        if (onNewRecord) onNewRecord(*this);
    } catch (...) {
        // A throwing handler undoes the insert: the row goes, the old position returns and the
        // state is Browse again before the exception travels on.
        rows_.erase(rows_.begin() + insertRowIndex_);
        insertRowIndex_ = -1;
        rebuildVisible();
        pos_ = posBeforeInsert_;
        bof_ = eof_ = displayCount() == 0;
        setState(DataSetState::Browse);
        notify(DataEvent::DataSetChange);
        throw;
    }
    // Defaults stored by onNewRecord do not count as changes, so checkBrowseMode cancels a new
    // record nobody touched afterwards.
    modified_ = false;
    notify(DataEvent::DataSetChange);
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

std::unique_ptr<rtl::Variant[]> Query::takeEditBuffer() {
    std::unique_ptr<rtl::Variant[]> out(new rtl::Variant[static_cast<size_t>(std::max(nData_, 1))]);
    // Moves the values out, so buf_ must be filled again before the next edit, as fillEditBuffer
    // and beginInsert do.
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
    // Taken only after beforePost, since a handler that adds or removes rows would leave an
    // earlier reference dangling.
    Row& r = currentRow();
    if (!cached_) {
        // Written at once; a failure leaves the record in edit or insert state.
        writeImmediately(inserting ? UpdateKind::Insert : UpdateKind::Modify, r, buf_.data());
        // The base has to be in place before showStored, which returns at once without one and
        // otherwise overwrites single slots with what the server returned. Dropping cur then makes
        // rowValue read the base.
        r.base = takeEditBuffer();
        showStored(r);
        r.cur.reset();
        r.status = UpdateStatus::Unmodified;
    } else {
        r.cur = takeEditBuffer();
        if (inserting) {
            r.status = UpdateStatus::Inserted;
            r.changeSeq = ++changeSeq_;
        } else if (r.status == UpdateStatus::Unmodified) {
            // Only the first change of a loaded row takes a sequence number; later edits keep its
            // place. A cached new row that is edited again stays Inserted, so applyUpdates sends
            // one insert with the final values.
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
        // Back to the record that was current before the insert, clamped to those left. From an
        // empty set posBeforeInsert_ is -1 and n is 0, which gives -1.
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
        // Runs before the row is erased, so a failed write throws with the record still in place.
        writeImmediately(UpdateKind::Delete, r, nullptr);
        rows_.erase(rows_.begin() + ri);
    } else if (r.status == UpdateStatus::Inserted) {
        // Never written: nothing to delete in the database.
        rows_.erase(rows_.begin() + ri);
    } else {
        // The row stays in rows_, hidden by rebuildVisible, because applyUpdates needs its old
        // values. commitUpdates drops it and cancelUpdates shows it again.
        r.deleted = true;
        r.status = UpdateStatus::Deleted;
        // A row modified earlier gets a new number, so it is sent as a single delete at the place
        // of the deletion.
        r.changeSeq = ++changeSeq_;
        ++deletedCount_;
    }
    rebuildVisible();
    int n = displayCount();
    // The position stays and the following record slides into it; only deleting the last one steps
    // back. With 3 records and pos_ 2, n becomes 2 and pos_ 1; deleting the sole record gives -1.
    if (pos_ >= n) pos_ = n - 1;
    bof_ = eof_ = n == 0;
    modified_ = false;
    ++calcGen_;
    setState(DataSetState::Browse);
    notify(DataEvent::DataSetChange);
    if (afterDelete) afterDelete(*this);
    if (afterScroll) afterScroll(*this);
}

} // namespace db
