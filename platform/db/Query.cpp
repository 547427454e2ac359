// The query's life: its database, its statement and parameters, opening, closing, running,
// and the data sources that are told about what happens to it. The other parts of Query:
//   QueryFields.cpp   fields bound to the result's columns, calculated fields added
//   QueryRows.cpp     the row store and the values read from it
//   QueryCursor.cpp   moving, searching, bookmarks
//   QueryEdit.cpp     the edit buffer: edit, insert, post, cancel, remove
//   QueryUpdates.cpp  writing changes, at once or cached until applyUpdates
//   QueryCalc.cpp     computing the calculated fields of a record
#include "platform/db/Query.h"

#include <algorithm>
#include <cstdlib>

#include "platform/db/DataSource.h"

namespace db {

// The callback holds this, which stays valid because a Query can be neither copied nor moved.
Query::Query(std::string databaseName) : dbName_(std::move(databaseName)), sql_([this] { invalidateSql(); }) {}

Query::Query(Database& db) : dbName_(db.databaseName()), db_(&db), sql_([this] { invalidateSql(); }) {}

Query::~Query() {
    // An exception leaving a destructor would end the program, so whatever close() throws is
    // dropped. Linked sources still get ActiveChange from close() before they hear that the
    // dataset is gone.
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
    // With no explicit database, database() looks the new name up each time it is called.
    db_ = nullptr;
}

void Query::setDatabase(Database* db) {
    if (active()) close();
    db_ = db;
    // A null db keeps the previous name, so the query falls back to looking that up.
    if (db) dbName_ = db->databaseName();
}

Database& Query::database() const {
    if (db_) {
        // db_ is a plain pointer that does not own the database, so it is checked against the
        // existing ones before use.
        if (!Database::exists(db_)) throw DatabaseError(qualify("The database of this query no longer exists"));
        return *db_;
    }
    Database* d = Database::find(dbName_);
    if (!d) throw DatabaseError(qualify("Database '" + dbName_ + "' not found"));
    return *d;
}

void Query::invalidateSql() {
    if (active()) close();
    // Parsing waits for the next ensureParsed, so several edits to the SQL in a row cost one
    // parse.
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

void Query::open() {
    if (active()) return;
    if (sql_.empty()) throw DatabaseError(qualify("No SQL statement"));
    // The handler runs before the database is looked up and the parameters are bound, so it can
    // still change both. The SQL must already be there, as the check above comes first.
    if (beforeOpen) beforeOpen(*this);
    Database& d = database();
    if (!d.connected()) d.connect();
    ensureParsed();
    // The rows are fetched before finishOpen changes anything, so a failing statement leaves the
    // query closed.
    finishOpen(d, fetchRows(d));
}

void Query::openTogether(const std::vector<Query*>& queries) {
    std::vector<Query*> qs;
    for (Query* q : queries)
        if (q && !q->active()) qs.push_back(q);
    bool juntas = qs.size() > 1;
    Database* d = juntas ? &qs.front()->database() : nullptr;
    for (Query* q : qs)
        if (q->sql_.empty() || &q->database() != d) juntas = false;
    // A single query, an empty SQL or a second database leads here. Each query then opens by
    // itself, and one that throws leaves the earlier ones open.
    if (!juntas) {
        for (Query* q : qs) q->open();
        return;
    }
    // Every handler runs before the first parameter is bound below, so no handler can rely on rows
    // of another query in this group.
    for (Query* q : qs)
        if (q->beforeOpen) q->beforeOpen(*q);
    if (!d->connected()) d->connect();
    std::vector<BoundStatement> sts;
    sts.reserve(qs.size());
    for (Query* q : qs) {
        q->ensureParsed();
        sts.push_back(BoundStatement::fromParams(q->parsed_.text, q->parsed_.names, q->params_));
        sts.back().prepare = q->prepared_;
    }
    std::vector<PgResult> rs = d->executeTogether(sts);
    // All results are checked before any query takes its rows, so one statement without a result
    // set leaves the whole group closed.
    for (size_t i = 0; i < qs.size(); ++i)
        if (PQresultStatus(rs[i].get()) != PGRES_TUPLES_OK)
            throw DatabaseError(qs[i]->qualify("The statement returned no result set"));
    // Results match qs by position. A query listed twice, or opened meanwhile by another's
    // afterOpen, is already active and its spare result is dropped.
    for (size_t i = 0; i < qs.size(); ++i)
        if (!qs[i]->active()) qs[i]->finishOpen(*d, std::move(rs[i]));
}

void Query::finishOpen(Database& d, PgResult r) {
    const int n = loadRows(std::move(r));
    rowsAffected_ = n;
    // Three rows give position 0 with only bof set; no rows give -1 with both bof and eof set.
    pos_ = n ? 0 : -1;
    bof_ = true;
    eof_ = n == 0;
    // Remembers which database the rows came from, for refresh() and for unregistering in close().
    openDb_ = &d;
    d.registerDataSet(this);
    state_ = DataSetState::Browse;
    notify(DataEvent::ActiveChange);
    if (afterOpen) afterOpen(*this);
    if (afterScroll) afterScroll(*this);
}

// Empties rows, edit buffer and position together, since they index into one another. nextId_
// keeps counting, so a reopened query does not reuse row ids.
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
    // A handler that throws here stops the close with the rows and state untouched.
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
    // PQcmdTuples gives the count as text, and an empty text for commands that have none: an
    // UPDATE of 12 rows gives 12, a CREATE TABLE gives 0.
    const char* n = PQcmdTuples(r.get());
    rowsAffected_ = (n && *n) ? std::atoll(n) : 0;
}

void Query::refresh() {
    checkActive();
    // This may post the current record, which with cached updates makes a pending change, so the
    // check for those has to follow it.
    checkBrowseMode();
    if (updatesPending()) throw DatabaseError(qualify("Cannot refresh while cached changes are pending"));
    // Fetching first means a failing statement leaves the old rows in place. No open or close
    // event is called here.
    PgResult r = fetchRows(*openDb_);
    const int keep = pos_;
    const int n = loadRows(std::move(r));
    // Clamps the old position to the new rows: from 7 with five rows left it becomes 4, and from
    // -1 it becomes 0.
    pos_ = n ? std::min(std::max(keep, 0), n - 1) : -1;
    bof_ = n == 0 || pos_ == 0;
    eof_ = n == 0;
    notify(DataEvent::DataSetChange);
}

// Needs parsed_ to be current. open() parses first, and refresh() can rely on it because changing
// the SQL closes the query.
PgResult Query::fetchRows(Database& d) {
    BoundStatement st = BoundStatement::fromParams(parsed_.text, parsed_.names, params_);
    st.prepare = prepared_;
    PgResult r = d.execute(st);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DatabaseError(qualify("The statement returned no result set"));
    return r;
}

int Query::loadRows(PgResult r) {
    // The result is kept because unchanged rows hold just their row number in it, in src, not
    // copies of the values.
    result_ = std::move(r);
    bindFields(result_.get());
    const int n = PQntuples(result_.get());
    // Clearing before resizing gives every row fresh defaults, so no edited values, status or
    // deletion mark survives from the previous load.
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

void Query::checkActive() const {
    if (!active()) throw DatabaseError(qualify("Cannot perform this operation on a closed dataset"));
}

void Query::disableControls() { ++disabled_; }

void Query::enableControls() {
    // Calls nest: after two disables only the second enable notifies, and a surplus enable does
    // nothing.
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
    // While controls are disabled, only these three events pass.
    if (disabled_ > 0 && ev != DataEvent::ActiveChange && ev != DataEvent::UpdateState && ev != DataEvent::UpdateRecord)
        return;
    // Loops over a copy because a source may add or remove sources while being told. One removed
    // meanwhile is skipped; one added meanwhile waits for the next event.
    auto sources = sources_;
    for (DataSource* ds : sources)
        if (std::find(sources_.begin(), sources_.end(), ds) != sources_.end()) ds->notify(ev, f);
}

void Query::fireDataChange() { notify(DataEvent::DataSetChange); }

} // namespace db
