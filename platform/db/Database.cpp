#include "platform/db/Database.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>

#include "platform/db/Params.h"
#include "platform/db/Pipeline.h"
#include "platform/db/Query.h"
#include "platform/db/SqlParams.h"

namespace db {
namespace {

using detail::LibpqArgs;

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::vector<Database*>& registry() {
    static std::vector<Database*> r;
    return r;
}

constexpr const char* kSavepoint = "SAVEPOINT talvo_stmt";
constexpr const char* kRelease = "RELEASE SAVEPOINT talvo_stmt";
constexpr const char* kUndo = "ROLLBACK TO SAVEPOINT talvo_stmt; RELEASE SAVEPOINT talvo_stmt";
// Statements sent before their results are read, in a long batch.
constexpr size_t kChunk = 256;

// The server could not settle a parameter's type from the statement alone: it cannot infer one
// (":X IS NULL", 42P18) or infers two that disagree (":X IN (an_integer, a_numeric)", 42P08).
// The statement failed while it was parsed, before anything ran: it goes again with the declared
// types of its values.
bool needsTypes(const db::DatabaseError& e) { return e.sqlState() == "42P18" || e.sqlState() == "42P08"; }

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return std::string(s.substr(a, b - a));
}

bool nameIs(std::string_view line, std::string_view name, std::string_view* value) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string key = trim(line.substr(0, eq));
    if (!sameName(key, name)) return false;
    if (value) *value = line.substr(eq + 1);
    return true;
}

} // namespace

DatabaseError errorFromResult(const PGresult* r, PGconn* conn) {
    std::string state, primary, detail, hint;
    if (r) {
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE)) state = s;
        if (const char* s = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) primary = s;
        if (const char* s = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) detail = s;
        if (const char* s = PQresultErrorField(r, PG_DIAG_MESSAGE_HINT)) hint = s;
        if (primary.empty()) primary = trim(PQresultErrorMessage(r));
    }
    if (primary.empty() && conn) primary = trim(PQerrorMessage(conn));
    if (primary.empty()) primary = "Unknown database error";
    if (state.empty() && conn && PQstatus(conn) != CONNECTION_OK) state = "08006";
    return DatabaseError(primary, state, detail, hint);
}

void BoundStatement::add(std::string value, bool isNull, FieldType type) {
    values.push_back(std::move(value));
    nulls.push_back(isNull ? 1 : 0);
    types.push_back(type);
}

BoundStatement BoundStatement::fromParams(std::string sql, const std::vector<std::string>& names,
                                          const Params& params) {
    BoundStatement st;
    st.sql = std::move(sql);
    for (const auto& n : names) {
        const Param* p = params.findParam(n);
        if (!p) throw DatabaseError("Parameter '" + n + "' not found");
        if (p->isNull())
            st.add({}, true, p->dataType());
        else
            st.add(p->sqlText(), false, p->dataType());
    }
    return st;
}

Database::Database(std::string databaseName)
    : name_(std::move(databaseName)), prepared_(std::make_unique<detail::PreparedStatements>()) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().push_back(this);
}

Database::~Database() {
    try {
        close();
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Database* Database::find(std::string_view name) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& r = registry();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (sameName((*it)->name_, name)) return *it;
    return nullptr;
}

bool Database::exists(const Database* db) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& r = registry();
    return std::find(r.begin(), r.end(), db) != r.end();
}

std::string Database::paramValue(std::string_view name) const {
    std::string_view v;
    for (const auto& l : params_)
        if (nameIs(l, name, &v)) return std::string(v);
    return {};
}

bool Database::hasParam(std::string_view name) const {
    for (const auto& l : params_)
        if (nameIs(l, name, nullptr)) return true;
    return false;
}

void Database::setParamValue(std::string_view name, std::string_view value) {
    for (auto& l : params_) {
        if (nameIs(l, name, nullptr)) {
            l = std::string(name) + "=" + std::string(value);
            return;
        }
    }
    params_.push_back(std::string(name) + "=" + std::string(value));
}

void Database::wipeParams() {
    for (auto& l : params_) std::fill(l.begin(), l.end(), '\0');
    params_.clear();
}

namespace {

// Every text the datasets send and read is UTF-8, and so is the server's: a connection with
// another client encoding would store accented names garbled, and in a multi-byte encoding
// such as SJIS or GBK a quote could hide inside a character. Such a connection is switched to
// UTF8, or refused when it cannot be.
void requireUtf8(PGconn* c) {
    static const int utf8 = pg_char_to_encoding("UTF8");
    if (!c || PQstatus(c) != CONNECTION_OK || PQclientEncoding(c) == utf8) return;
    const std::string before = pg_encoding_to_char(PQclientEncoding(c));
    if (PQsetClientEncoding(c, "UTF8") != 0 || PQclientEncoding(c) != utf8)
        throw DatabaseError("The database connection uses the client encoding " + before +
                            " and could not be switched to UTF8: " + trim(PQerrorMessage(c)));
}

} // namespace

void Database::attach(PGconn* conn) {
    if (conn == conn_) return;
    requireUtf8(conn);
    close();
    conn_ = conn;
    beginPending_ = false;
    owned_ = false;
}

PGconn* Database::detach() {
    closeDataSets();
    PGconn* c = conn_;
    prepared_->forget();
    if (owned_ && c) {
        // An own connection cannot be handed out half-owned: close it.
        PQfinish(c);
        c = nullptr;
    }
    conn_ = nullptr;
    beginPending_ = false;
    owned_ = false;
    return c;
}

void Database::connect() {
    if (conn_) return;
    std::vector<std::string> keys, vals;
    // Room for every key at once: growing would move short values (the password among
    // them) into new storage and leave the old copies unwiped.
    keys.reserve(16);
    vals.reserve(16);
    auto put = [&](const char* k, std::string v) {
        keys.emplace_back(k);
        vals.push_back(std::move(v));
    };
    std::string server = trim(paramValue("SERVER NAME"));
    if (!server.empty()) {
        if (server.find("://") != std::string::npos || server.find('=') != std::string::npos) {
            put("dbname", server); // expanded by libpq
        } else {
            // host[:port]/database, or a bare database name
            size_t slash = server.find('/');
            if (server.front() == '/') {
                put("host", server); // a socket directory
            } else if (slash != std::string::npos) {
                std::string hostPort = server.substr(0, slash);
                std::string db = server.substr(slash + 1);
                size_t colon = hostPort.rfind(':');
                if (colon != std::string::npos && hostPort.find(']') == std::string::npos) {
                    put("host", hostPort.substr(0, colon));
                    put("port", hostPort.substr(colon + 1));
                } else if (!hostPort.empty()) {
                    put("host", hostPort);
                }
                if (!db.empty()) put("dbname", db);
            } else {
                put("dbname", server);
            }
        }
    }
    struct Map {
        const char* param;
        const char* key;
    };
    static const Map maps[] = {{"HOST", "host"},
                               {"PORT", "port"},
                               {"DATABASE NAME", "dbname"},
                               {"USER NAME", "user"},
                               {"PASSWORD", "password"},
                               {"SSLMODE", "sslmode"},
                               {"CONNECT TIMEOUT", "connect_timeout"},
                               {"APPLICATION NAME", "application_name"}};
    for (const auto& m : maps) {
        if (hasParam(m.param)) {
            std::string v = paramValue(m.param);
            if (std::strcmp(m.key, "password") != 0) v = trim(v);
            if (!v.empty()) put(m.key, std::move(v));
        }
    }
    put("client_encoding", "UTF8");
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].c_str());
        v.push_back(vals[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* c = PQconnectdbParams(k.data(), v.data(), 1);
    // Wipe our copy of the password.
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == "password") std::fill(vals[i].begin(), vals[i].end(), '\0');
    if (!c) throw DatabaseError("Out of memory while connecting", "08001");
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = trim(PQerrorMessage(c));
        PQfinish(c);
        throw DatabaseError(msg.empty() ? "Could not connect to the database" : msg, "08001");
    }
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    try {
        requireUtf8(c); // an "options" parameter could still have set another encoding
    } catch (...) {
        PQfinish(c);
        throw;
    }
    conn_ = c;
    beginPending_ = false;
    owned_ = true;
    prepared_->forget();
    if (afterConnect) afterConnect(*this);
}

void Database::close() {
    closeDataSets();
    prepared_->forget();
    if (conn_ && owned_) PQfinish(conn_);
    conn_ = nullptr;
    beginPending_ = false;
    owned_ = false;
}

void Database::closeDataSets() {
    // Closing a dataset unregisters it: work on a copy.
    auto open = datasets_;
    for (Query* q : open) {
        try {
            q->close();
        } catch (...) {
        }
    }
    datasets_.clear();
}

void Database::registerDataSet(Query* q) {
    if (std::find(datasets_.begin(), datasets_.end(), q) == datasets_.end()) datasets_.push_back(q);
}

void Database::unregisterDataSet(Query* q) {
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), q), datasets_.end());
}

void Database::ensureConnected() {
    if (!conn_) {
        connect();
        return;
    }
    // A connection handed over by the host stays the host's: it may switch the client
    // encoding after handing it over. Checked before every statement (reading the setting
    // costs nothing; it is switched back only when it changed).
    requireUtf8(conn_);
}

bool Database::inTransaction() const {
    if (!conn_) return false;
    if (beginPending_) return true;
    auto s = PQtransactionStatus(conn_);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

PgResult Database::runSimple(const char* sql) {
    ++statements_;
    ++roundTrips_;
    if (traceStatement) traceStatement(sql, true);
    PgResult r(PQexec(conn_, sql));
    auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) throwResultError(r.get());
    return r;
}

void Database::throwResultError(const PGresult* r) { throw errorFromResult(r, conn_); }

void Database::startTransaction(bool withFirstStatement) {
    ensureConnected();
    if (inTransaction()) throw DatabaseError("A transaction is already active");
    if (withFirstStatement) {
        beginPending_ = true;
        return;
    }
    runSimple("BEGIN");
}

std::string Database::pendingBeginPrefix() {
    if (!beginPending_) return {};
    beginPending_ = false;
    ++statements_;
    if (traceStatement) traceStatement("BEGIN", true);
    return "BEGIN;\n";
}

void Database::commit() {
    if (!inTransaction()) throw DatabaseError("No transaction is active");
    if (beginPending_) {
        // Nothing was sent in it: nothing to commit.
        beginPending_ = false;
        return;
    }
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        // The server would answer COMMIT with a silent rollback: say so.
        PgResult r(PQexec(conn_, "ROLLBACK"));
        throw DatabaseError("The transaction was rolled back because a statement in it failed", "25P02");
    }
    PgResult r = runSimple("COMMIT");
    if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
        throw DatabaseError("The transaction was rolled back by the server", "40000");
}

void Database::rollback() {
    if (!inTransaction()) return;
    if (beginPending_) {
        beginPending_ = false;
        return;
    }
    runSimple("ROLLBACK");
}

void Database::execScript(std::string_view sql) {
    ensureConnected();
    std::string s(sql);
    if (inTransaction()) {
        const std::string begin = pendingBeginPrefix();
        std::string wrapped = begin + kSavepoint + ";\n" + s + "\n;" + kRelease;
        ++statements_;
        ++roundTrips_;
        if (traceStatement) traceStatement(s, begin.empty());
        PgResult r(PQexec(conn_, wrapped.c_str()));
        auto st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            DatabaseError e = errorFromResult(r.get(), conn_);
            if (PQtransactionStatus(conn_) == PQTRANS_INERROR) PgResult u(PQexec(conn_, kUndo));
            throw e;
        }
        return;
    }
    runSimple(s.c_str());
}

PgResult Database::execute(const BoundStatement& st) {
    ensureConnected();
    bool savepoint = inTransaction();
    if (st.prepare) {
        // Prepared along with its first run (one round trip), run by name afterwards.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                std::vector<const BoundStatement*> one{&st};
                auto rs = runPipeline(one, false, savepoint ? Wrap::Savepoint : Wrap::None, nullptr, {});
                return std::move(rs.front());
            } catch (const DatabaseError& e) {
                // Someone dropped the connection's prepared statements (DISCARD ALL): again.
                if (e.sqlState() == "26000" && attempt == 0) {
                    prepared_->forget();
                    continue;
                }
                if (!needsTypes(e) || st.values.empty()) throw;
                break;
            }
        }
        // A parameter whose type the server cannot infer: the statement goes unprepared.
        BoundStatement plain = st;
        plain.prepare = false;
        return execute(plain);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool typed = attempt == 1;
        if (!savepoint) {
            LibpqArgs a(st, typed);
            ++statements_;
            ++roundTrips_;
            if (traceStatement) traceStatement(st.sql, true);
            PgResult r(PQexecParams(conn_, st.sql.c_str(), a.count(), a.types.data(), a.values.data(), a.lengths.data(),
                                    a.formats.data(), 0));
            auto s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
            if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
            DatabaseError e = errorFromResult(r.get(), conn_);
            // A parameter whose type the server cannot infer (":X IS NULL"): send types.
            if (!typed && needsTypes(e) && !st.values.empty()) continue;
            throw e;
        }
        try {
            std::vector<const BoundStatement*> one{&st};
            auto rs = runPipeline(one, typed, Wrap::Savepoint, nullptr, {});
            return std::move(rs.front());
        } catch (const DatabaseError& e) {
            if (!typed && needsTypes(e) && !st.values.empty()) continue;
            throw;
        }
    }
    throw DatabaseError("Statement could not be run");
}

std::vector<PgResult> Database::executeTogether(const std::vector<BoundStatement>& sts) {
    if (sts.empty()) return {};
    ensureConnected();
    if (sts.size() == 1) {
        std::vector<PgResult> out;
        out.push_back(execute(sts.front()));
        return out;
    }
    std::vector<const BoundStatement*> ptrs;
    ptrs.reserve(sts.size());
    for (const auto& s : sts) ptrs.push_back(&s);
    const Wrap wrap = inTransaction() ? Wrap::Savepoint : Wrap::None;
    try {
        return runPipeline(ptrs, false, wrap, nullptr, {});
    } catch (const DatabaseError& e) {
        // A parameter whose type the server cannot infer (":X IS NULL"): send types.
        if (!needsTypes(e)) throw;
    }
    return runPipeline(ptrs, true, wrap, nullptr, {});
}

int Database::lockTimeout() const {
    // A save that meets a row another workstation holds (a record open in its save, a
    // closing run) normally gets it within a second; five seconds covers a slow save on the
    // other side, and is still short enough for the operator to read "in use" rather than
    // think the window froze.
    constexpr int kDefault = 5000;
    const std::string v = trim(paramValue("LOCK TIMEOUT"));
    if (v.empty()) return kDefault;
    int ms = 0;
    auto res = std::from_chars(v.data(), v.data() + v.size(), ms);
    if (res.ec != std::errc() || res.ptr != v.data() + v.size() || ms < 0) return kDefault;
    return ms;
}

std::vector<PgResult> Database::executeBatch(const std::vector<BoundStatement>& sts, int* failedIndex,
                                             const BatchCheck& check) {
    if (failedIndex) *failedIndex = -1;
    if (sts.empty()) return {};
    ensureConnected();
    const int wait = lockTimeout();
    // SET LOCAL lasts until the end of the transaction: the unit's own, or the open one
    // this batch runs in (where the statements after it get the same bound).
    const std::string setting = wait > 0 ? "SET LOCAL lock_timeout = " + std::to_string(wait) : std::string();
    const Wrap wrap = inTransaction() ? Wrap::Savepoint : Wrap::Explicit;
    if (sts.size() == 1) {
        // One statement succeeds or fails as a whole by itself: one round trip. A check that
        // fails afterwards finds the statement done (a row count of 0 changed nothing; inside
        // a transaction the caller rolls back).
        std::vector<PgResult> out;
        try {
            out.push_back(setting.empty() ? execute(sts.front()) : runOneBounded(sts.front(), wrap, setting));
            if (check) check(0, out.front().get());
        } catch (...) {
            if (failedIndex) *failedIndex = 0;
            throw;
        }
        return out;
    }
    std::vector<const BoundStatement*> ptrs;
    ptrs.reserve(sts.size());
    for (const auto& s : sts) ptrs.push_back(&s);
    try {
        return runPipeline(ptrs, false, wrap, failedIndex, check, setting);
    } catch (const DatabaseError& e) {
        if (!needsTypes(e)) throw;
    }
    return runPipeline(ptrs, true, wrap, failedIndex, check, setting);
}

PgResult Database::runOneBounded(const BoundStatement& st, Wrap wrap, const std::string& setting) {
    std::vector<const BoundStatement*> one{&st};
    try {
        return std::move(runPipeline(one, false, wrap, nullptr, {}, setting).front());
    } catch (const DatabaseError& e) {
        // A parameter whose type the server cannot infer (":X IS NULL"): send types.
        if (!needsTypes(e) || st.values.empty()) throw;
    }
    return std::move(runPipeline(one, true, wrap, nullptr, {}, setting).front());
}

std::vector<PgResult> Database::runPipeline(const std::vector<const BoundStatement*>& sts, bool typed, Wrap wrap,
                                            int* failedIndex, const BatchCheck& check, const std::string& setting) {
    if (failedIndex) *failedIndex = -1;
    if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) throw DatabaseError("The connection is busy with another pipeline");
    detail::PipelineBatch batch(conn_, sts.size(), check, statements_, prepared_.get());
    prepared_->sentNow.clear();
    // A statement prepared in a unit that failed may not be prepared on the server.
    struct DropOnFailure {
        detail::PreparedStatements& p;
        bool on = true;
        ~DropOnFailure() {
            if (on) p.dropSentNow();
        }
    } keep{*prepared_};
    {
        detail::PipelineMode mode(conn_);
        if (!mode.entered()) throw errorFromResult(nullptr, conn_);
        ++roundTrips_;
        // A BEGIN that waits for the transaction's first statement goes ahead of this one.
        const bool begin = !pendingBeginPrefix().empty();
        if (begin) batch.sendControl("BEGIN");
        if (traceStatement)
            for (size_t i = 0; i < sts.size(); ++i) traceStatement(sts[i]->sql, i == 0 && !begin);
        openUnit(batch, wrap, setting);
        sendStatements(batch, sts, typed, static_cast<bool>(check));
        finishUnit(batch, wrap);
        batch.syncAndRead();
    }
    keep.on = false;
    if (batch.serverFailed())
        prepared_->dropSentNow();
    else
        prepared_->sentNow.clear();
    if (batch.serverFailed()) {
        DatabaseError e = batch.serverFailure();
        undoFailedUnit(wrap);
        if (failedIndex) *failedIndex = batch.failedIndex();
        throw e;
    }
    if (batch.failed()) {
        if (failedIndex) *failedIndex = batch.failedIndex();
        batch.raiseCheckFailure();
    }
    return batch.takeResults();
}

void Database::openUnit(detail::PipelineBatch& batch, Wrap wrap, const std::string& setting) {
    if (wrap == Wrap::Savepoint)
        batch.sendControl(kSavepoint);
    else if (wrap == Wrap::Explicit)
        batch.sendControl("BEGIN");
    if (wrap != Wrap::None && !setting.empty()) batch.sendControl(setting.c_str());
}

void Database::sendStatements(detail::PipelineBatch& batch, const std::vector<const BoundStatement*>& sts, bool typed,
                              bool checked) {
    for (size_t i = 0; i < sts.size() && !batch.failed(); ++i) {
        batch.sendStatement(static_cast<int>(i), *sts[i], typed);
        const bool last = i + 1 == sts.size();
        // Reads what was sent so far: keeps the amount in flight bounded, and with a check
        // lets it see every result before the unit is finished (a second round trip).
        if (batch.unread() >= kChunk && !last) {
            batch.flushAndRead();
        } else if (checked && last) {
            batch.flushAndRead();
            if (!batch.broken()) ++roundTrips_;
        }
    }
}

void Database::finishUnit(detail::PipelineBatch& batch, Wrap wrap) {
    if (!batch.failed()) {
        if (wrap == Wrap::Savepoint)
            batch.sendControl(kRelease);
        else if (wrap == Wrap::Explicit)
            batch.sendControl("COMMIT");
    } else if (batch.onlyCheckFailed()) {
        // The statements ran but a check refused them: undo inside the pipeline.
        if (wrap == Wrap::Savepoint) {
            batch.sendControl("ROLLBACK TO SAVEPOINT talvo_stmt");
            batch.sendControl(kRelease);
        } else if (wrap == Wrap::Explicit) {
            batch.sendControl("ROLLBACK");
        }
    }
}

void Database::undoFailedUnit(Wrap wrap) {
    // Undo what this unit did; an outer transaction stays open and usable.
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_INERROR)
        PgResult u(PQexec(conn_, wrap == Wrap::Savepoint ? kUndo : "ROLLBACK"));
}

PgResult Database::execSQL(std::string_view sql, const Params* params) {
    ParsedSql parsed = parseSqlParams(sql);
    Params empty;
    BoundStatement st = BoundStatement::fromParams(std::move(parsed.text), parsed.names, params ? *params : empty);
    return execute(st);
}

} // namespace db
