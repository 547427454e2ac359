// Writing changes: the UpdateSQL's statements bound to a record's new and old values, sent
// at once or, with cached updates, all together by applyUpdates; commitUpdates and
// cancelUpdates end the cache one way or the other.
#include "platform/db/Query.h"

#include <algorithm>
#include <cstdlib>

#include "platform/db/QueryDetail.h"
#include "platform/db/UpdateSQL.h"

namespace db {

using detail::isEditing;

namespace {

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

BoundStatement Query::buildUpdateStatement(UpdateKind kind, const Row& r, const rtl::Variant* values,
                                           std::vector<std::pair<int, FieldType>>* readBack) {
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
        if (!f) throw DatabaseError(qualify("Field '" + name + "' of the " + kindName(kind) + " statement not found"));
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
    // Another workstation may have changed the row since this one read it: an UPDATE or a
    // DELETE requires the columns the record's modify statement sets from fields to still
    // hold what this query knows of them, and finds no row otherwise (which applying
    // reports, writing nothing).
    std::optional<UpdateShape> shape = kind == UpdateKind::Modify   ? updateShape(p.text)
                                       : kind == UpdateKind::Delete ? deleteShape(p.text)
                                                                    : insertShape(p.text);
    if (!shape) return st;
    if (kind == UpdateKind::Modify) {
        requireRowAsRead(st, p, r, *shape, p, *shape);
    } else if (kind == UpdateKind::Delete) {
        const ParsedSql& m = update_->parsed(UpdateKind::Modify);
        // (the columns of the record's own table only)
        std::optional<UpdateShape> columns = updateShape(m.text);
        if (columns && columns->table == shape->table) requireRowAsRead(st, p, r, *shape, m, *columns);
    }
    // What the server makes of the values (rounding, a trigger) is read back from the write
    // itself, for the next save of the row to compare with.
    if (!readBack || kind == UpdateKind::Delete) return st;
    readBack->clear();
    std::string returning;
    const size_t end = st.sql.size() - (p.text.size() - shape->conditionEnd);
    for (const auto& [column, n] : shape->columns) {
        if (n < 1 || n > static_cast<int>(p.names.size())) continue;
        const std::string& name = p.names[static_cast<size_t>(n - 1)];
        Field* f = isOldPrefix(name) ? nullptr : findField(name);
        if (!f || f->calc_) continue;
        returning += (returning.empty() ? " RETURNING " : ", ") + column;
        readBack->emplace_back(f->slot_, f->type_);
    }
    if (!returning.empty()) st.sql.insert(end, returning);
    return st;
}

void Query::addValueAsRead(BoundStatement& st, const Row& r, const Field& f) {
    const bool asLoaded = !r.base && r.src >= 0 && result_ && r.status != UpdateStatus::Inserted;
    const PGresult* from = nullptr;
    int row = 0, column = -1;
    if (asLoaded) {
        from = result_.get();
        row = r.src;
        column = f.column_;
    } else if (r.stored) {
        for (size_t k = 0; k < r.stored->fields.size(); ++k)
            if (r.stored->fields[k].first == f.slot_) {
                from = r.stored->result.get();
                column = static_cast<int>(k);
            }
    }
    if (from) {
        // The server's own text of the value: exact for every type (bytes as it writes them).
        const bool null = PQgetisnull(from, row, column) != 0;
        std::string text = null ? std::string() : PQgetvalue(from, row, column);
        st.add(std::move(text), null, f.type_ == FieldType::Blob ? FieldType::Unknown : f.type_);
        return;
    }
    rtl::Variant v = rowOldValue(r, f);
    if (v.isNull())
        st.add({}, true, f.type_);
    else
        st.add(sqlTextOf(v, f.type_), false, f.type_);
}

// The statement `p` (its condition where `where` says) is extended to require every column
// that `columnsOf` sets straight from a field to still hold that field's value as read.
void Query::requireRowAsRead(BoundStatement& st, const ParsedSql& p, const Row& r, const UpdateShape& where,
                             const ParsedSql& columnsOf, const UpdateShape& columns) {
    std::string guard;
    for (const auto& [column, n] : columns.columns) {
        if (n < 1 || n > static_cast<int>(columnsOf.names.size())) continue;
        const std::string& name = columnsOf.names[static_cast<size_t>(n - 1)];
        Field* f = isOldPrefix(name) ? nullptr : findField(name);
        if (!f || f->calc_) continue;
        addValueAsRead(st, r, *f);
        guard += " AND " + column + " IS NOT DISTINCT FROM $" + std::to_string(st.values.size());
    }
    if (guard.empty()) return;
    st.sql = p.text.substr(0, where.conditionBegin) + " (" +
             p.text.substr(where.conditionBegin, where.conditionEnd - where.conditionBegin) + ")" + guard +
             p.text.substr(where.conditionEnd);
}

namespace {

// An INSERT, UPDATE or DELETE of one cached record must touch exactly one row: none means
// the record was changed or removed by someone else meanwhile, more means a wrong key.
void checkOneRow(const std::string& who, const PGresult* r, UpdateKind kind) {
    const char* tag = PQcmdStatus(const_cast<PGresult*>(r));
    if (!tag) return;
    std::string_view t(tag);
    if (t.rfind("INSERT", 0) != 0 && t.rfind("UPDATE", 0) != 0 && t.rfind("DELETE", 0) != 0 && t.rfind("MERGE", 0) != 0)
        return;
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    long long rows = (n && *n) ? std::atoll(n) : 0;
    if (rows == 1) return;
    std::string account = who + "Update failed: the statement changed " + std::to_string(rows) + " rows instead of one";
    if (rows == 0 && kind != UpdateKind::Insert) throw RecordChangedError(std::move(account));
    throw DatabaseError(account, "");
}

// Sends the writes of a save; a row another session holds past the lock timeout is "in use".
std::vector<PgResult> sendWrites(Database& d, const std::vector<BoundStatement>& sts,
                                 const std::vector<UpdateKind>& kinds, const std::string& who) {
    try {
        return d.executeBatch(
            sts, nullptr, [&](int i, const PGresult* res) { checkOneRow(who, res, kinds[static_cast<size_t>(i)]); });
    } catch (const RecordChangedError&) {
        throw;
    } catch (const DatabaseError& e) {
        if (e.sqlState() == "55P03") throw RecordInUseError(who + e.what());
        throw;
    }
}

} // namespace

// The stored values a write returned (its one row), or nothing when it returned none.
std::shared_ptr<const Query::StoredRow> Query::takeStored(const std::shared_ptr<StoredRow>& stored,
                                                          std::vector<PgResult>& results, size_t index) {
    if (stored->fields.empty() || index >= results.size() || !results[index]) return {};
    PGresult* r = results[index].get();
    if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1 ||
        PQnfields(r) != static_cast<int>(stored->fields.size()))
        return {};
    stored->result = std::shared_ptr<PGresult>(results[index].release(), PQclear);
    return stored;
}

void Query::showStored(Row& r) {
    if (!r.stored || !r.base) return;
    for (size_t k = 0; k < r.stored->fields.size(); ++k) {
        const auto [slot, type] = r.stored->fields[k];
        if (type == FieldType::Unknown) continue; // compared, not shown
        r.base[static_cast<size_t>(slot)] = detail::parseCell(r.stored->result.get(), 0, static_cast<int>(k), type);
    }
}


void Query::writeImmediately(UpdateKind kind, const Row& r, const rtl::Variant* values) {
    if (!update_) throw DatabaseError(qualify("Cannot modify a read-only dataset"));
    const std::string raw = update_->sql(kind).text();
    if (raw.find_first_not_of(" \t\r\n") == std::string::npos)
        throw DatabaseError(qualify("No " + kindName(kind) + " statement to write the record"));
    if (isBlankSql(update_->parsed(kind).text)) return;
    std::vector<BoundStatement> one;
    auto stored = std::make_shared<StoredRow>();
    one.push_back(buildUpdateStatement(kind, r, values, &stored->fields));
    // A stored value is shown in its field only where the column is of the type the field was
    // loaded with (a field that holds a date as formatted text keeps its text); the others
    // are only compared.
    auto onlySameTypeShown = [this](StoredRow& st, const PGresult* res) {
        for (size_t k = 0; k < st.fields.size(); ++k)
            if (!res || !result_ || k >= static_cast<size_t>(PQnfields(res)) ||
                PQftype(res, static_cast<int>(k)) != PQftype(result_.get(), st.fields[k].first))
                st.fields[k].second = FieldType::Unknown;
    };
    std::vector<PgResult> res = sendWrites(*openDb_, one, {kind}, name_.empty() ? "" : name_ + ": ");
    onlySameTypeShown(*stored, res.empty() ? nullptr : res.front().get());
    // Written at once: what was stored is what the row holds from now on.
    Row& row = rows_[static_cast<size_t>(&r - rows_.data())];
    row.stored = takeStored(stored, res, 0);
    row.written.reset();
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
    std::vector<int> rowOf;
    std::vector<std::shared_ptr<StoredRow>> stored;
    statements.reserve(pending.size());
    for (int ri : pending) {
        const Row& r = rows_[static_cast<size_t>(ri)];
        UpdateKind kind = r.status == UpdateStatus::Inserted  ? UpdateKind::Insert
                          : r.status == UpdateStatus::Deleted ? UpdateKind::Delete
                                                              : UpdateKind::Modify;
        const std::string raw = update_->sql(kind).text();
        if (raw.find_first_not_of(" \t\r\n") == std::string::npos)
            throw DatabaseError(qualify("No " + kindName(kind) + " statement to apply the cached changes"));
        if (isBlankSql(update_->parsed(kind).text)) continue; // a comment only: nothing to do
        stored.push_back(std::make_shared<StoredRow>());
        statements.push_back(buildUpdateStatement(kind, r, r.cur ? r.cur.get() : nullptr, &stored.back()->fields));
        kinds.push_back(kind);
        rowOf.push_back(ri);
    }
    if (statements.empty()) return;
    // A stored value is shown in its field only where the column is of the type the field was
    // loaded with (a field that holds a date as formatted text keeps its text); the others
    // are only compared.
    auto onlySameTypeShown = [this](StoredRow& st, const PGresult* res) {
        for (size_t k = 0; k < st.fields.size(); ++k)
            if (!res || !result_ || k >= static_cast<size_t>(PQnfields(res)) ||
                PQftype(res, static_cast<int>(k)) != PQftype(result_.get(), st.fields[k].first))
                st.fields[k].second = FieldType::Unknown;
    };
    std::vector<PgResult> res = sendWrites(*openDb_, statements, kinds, name_.empty() ? "" : name_ + ": ");
    // Until the save commits (commitUpdates) the rows keep what they knew before.
    for (size_t k = 0; k < rowOf.size(); ++k) {
        onlySameTypeShown(*stored[k], k < res.size() ? res[k].get() : nullptr);
        rows_[static_cast<size_t>(rowOf[k])].written = takeStored(stored[k], res, k);
    }
}

void Query::keepRows(const std::function<bool(Row&)>& keep) {
    std::uint64_t curId = bookmark();
    std::vector<Row> kept;
    kept.reserve(rows_.size());
    for (auto& r : rows_)
        if (keep(r)) kept.push_back(std::move(r));
    rows_ = std::move(kept);
    deletedCount_ = 0;
    rebuildVisible();
    int p = posOfId(curId);
    int n = displayCount();
    pos_ = p >= 0 ? p : (n ? std::min(std::max(pos_, 0), n - 1) : -1);
}

void Query::commitUpdates() {
    checkActive();
    if (isEditing(state_)) checkBrowseMode();
    keepRows([](Row& r) {
        if (r.status == UpdateStatus::Deleted) return false;
        if (r.status == UpdateStatus::Modified || r.status == UpdateStatus::Inserted) {
            r.base = std::move(r.cur);
            r.stored = std::move(r.written);
            showStored(r);
            r.status = UpdateStatus::Unmodified;
            r.changeSeq = 0;
        }
        r.written.reset();
        return true;
    });
    ++calcGen_;
}

void Query::cancelUpdates() {
    checkActive();
    if (isEditing(state_)) cancel();
    keepRows([](Row& r) {
        if (r.status == UpdateStatus::Inserted) return false;
        r.written.reset();
        if (r.status != UpdateStatus::Unmodified) {
            r.cur.reset();
            r.calc.reset();
            r.deleted = false;
            r.status = UpdateStatus::Unmodified;
            r.changeSeq = 0;
        }
        return true;
    });
    bof_ = eof_ = displayCount() == 0;
    ++calcGen_;
    notify(DataEvent::DataSetChange);
}

} // namespace db
