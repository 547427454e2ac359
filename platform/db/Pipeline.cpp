/*
 * Sends several statements through libpq's pipeline mode and reads their results back in sending
 * order. PipelineMode has to be entered before a PipelineBatch sends anything, and its destructor
 * reads off what is left over. The batch adds one entry to queued_ for each result it expects, and
 * reading walks that list with readPos_, so sends and entries must stay in step. A send that fails
 * throws at once, while a failure found in a result is recorded for the caller to raise after the
 * sync.
 */
#include "platform/db/Pipeline.h"

#include <atomic>

namespace db::detail {

LibpqArgs::LibpqArgs(const BoundStatement& st, bool typed) {
    size_t n = st.values.size();
    values.resize(n);
    lengths.resize(n);
    formats.resize(n);
    types.resize(n);
    for (size_t i = 0; i < n; ++i) {
        bool isNull = i < st.nulls.size() && st.nulls[i];
        FieldType t = i < st.types.size() ? st.types[i] : FieldType::Unknown;
        // These pointers borrow from st, so st must stay alive and unchanged until the send call
        // has returned.
        values[i] = isNull ? nullptr : st.values[i].data();
        lengths[i] = static_cast<int>(st.values[i].size());
        // Bytes travel in binary form; everything else as text.
        formats[i] = (t == FieldType::Blob && !isNull) ? 1 : 0;
        // Type 0 leaves the server to infer the parameter's type. An Integer goes out as 0 untyped
        // and as 20 typed; a Blob is 17 either way, even when null.
        types[i] = (typed || t == FieldType::Blob) ? oidOf(t) : 0;
    }
}

Oid oidOf(FieldType t) {
    switch (t) {
    case FieldType::String: return 25;  // text
    case FieldType::Integer: return 20; // bigint
    case FieldType::Float: return 1700; // numeric
    case FieldType::Boolean: return 16;
    case FieldType::Date: return 1082;
    case FieldType::DateTime: return 1114; // timestamp
    case FieldType::Time: return 1083;
    case FieldType::Blob: return 17; // bytea
    case FieldType::Unknown: return 25;
    }
    return 25;
}

PipelineMode::PipelineMode(PGconn* conn) : conn_(conn) { on_ = PQenterPipelineMode(conn_) == 1; }

PipelineMode::~PipelineMode() {
    if (!on_ || PQpipelineStatus(conn_) == PQ_PIPELINE_OFF) return;
    // PQexitPipelineMode refuses while results are unread, so read one and try again. A null
    // result merely separates two statements, unless the connection is gone.
    for (int tries = 0; tries < 100000 && PQexitPipelineMode(conn_) != 1; ++tries) {
        PGresult* r = PQgetResult(conn_);
        if (r)
            PQclear(r);
        else if (PQstatus(conn_) != CONNECTION_OK)
            break;
    }
}

std::pair<std::string, bool> PreparedStatements::nameFor(PGconn* c, const std::string& sql) {
    static std::atomic<unsigned long long> next{0};
    // Prepared names belong to one server session, so another connection starts with an empty map.
    if (c != conn) {
        forget();
        conn = c;
    }
    auto it = names.find(sql);
    if (it != names.end()) return {it->second, false};
    std::string name = "talvo_prep_" + std::to_string(++next);
    names.emplace(sql, name);
    // The name is recorded before its prepare is known to have worked; this list lets dropSentNow
    // take it back.
    sentNow.push_back(sql);
    return {name, true};
}

PipelineBatch::PipelineBatch(PGconn* conn, size_t count, const Database::BatchCheck& check, long long& statements,
                             PreparedStatements* prepared)
    : conn_(conn), prepared_(prepared), check_(check), statements_(statements), results_(count) {}

void PipelineBatch::sendControl(const char* sql) {
    if (!PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0)) throw errorFromResult(nullptr, conn_);
    queued_.push_back(-1);
}

void PipelineBatch::sendStatement(int index, const BoundStatement& st, bool typed) {
    LibpqArgs a(st, typed);
    if (st.prepare && !typed && prepared_) {
        const auto [name, first] = prepared_->nameFor(conn_, st.sql);
        if (first) {
            if (!PQsendPrepare(conn_, name.c_str(), st.sql.c_str(), a.count(), a.types.data()))
                throw errorFromResult(nullptr, conn_);
            // The prepare returns a result of its own and needs its own entry. Statement 4 queues
            // -1 and 4 on first use, then just 4.
            queued_.push_back(-1);
        }
        if (!PQsendQueryPrepared(conn_, name.c_str(), a.count(), a.values.data(), a.lengths.data(),
                                 a.formats.data(), 0))
            throw errorFromResult(nullptr, conn_);
        ++statements_;
        queued_.push_back(index);
        return;
    }
    if (!PQsendQueryParams(conn_, st.sql.c_str(), a.count(), a.types.data(), a.values.data(), a.lengths.data(),
                           a.formats.data(), 0))
        throw errorFromResult(nullptr, conn_);
    ++statements_;
    queued_.push_back(index);
}

void PipelineBatch::flushAndRead() {
    // A flush request makes the server send its results so far without a sync point, so an error
    // still aborts the statements that follow.
    PQsendFlushRequest(conn_);
    PQflush(conn_);
    readQueued();
}

void PipelineBatch::syncAndRead() {
    if (!PQpipelineSync(conn_)) throw errorFromResult(nullptr, conn_);
    PQflush(conn_);
    readQueued();
    if (broken_) return;
    // Nulls may come before the sync result, so they are skipped, up to 1000 of them. The sync
    // must be consumed before pipeline mode can be left.
    for (int nulls = 0; nulls < 1000;) {
        PGresult* r = PQgetResult(conn_);
        if (!r) {
            if (PQstatus(conn_) != CONNECTION_OK) break;
            ++nulls;
            continue;
        }
        auto st = PQresultStatus(r);
        PQclear(r);
        if (st == PGRES_PIPELINE_SYNC) break;
    }
}

void PipelineBatch::readQueued() {
    while (readPos_ < queued_.size() && !broken_) readOne(queued_[readPos_++]);
}

void PipelineBatch::readOne(int index) {
    PGresult* r = PQgetResult(conn_);
    if (!r) {
        broken_ = true;
        return;
    }
    // A null ends each statement's results. Left unread, it would look like a lost connection to
    // the next readOne.
    PgResult res(r);
    while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
    auto st = PQresultStatus(res.get());
    if (st == PGRES_FATAL_ERROR) {
        // The first server error wins and replaces the index of an earlier refused check: refused
        // at 2, failed at 5, failedIndex() gives 5.
        if (!serverError_) {
            serverError_ = std::move(res);
            errorAt_ = index;
        }
        return;
    }
    if (st == PGRES_PIPELINE_ABORTED || index < 0) return;
    if (check_ && !checkError_ && !serverError_) {
        try {
            check_(index, res.get());
        } catch (const DatabaseError&) {
            checkError_ = std::current_exception();
            errorAt_ = index;
        }
    }
    results_[static_cast<size_t>(index)] = std::move(res);
}

DatabaseError PipelineBatch::serverFailure() const {
    return serverError_ ? errorFromResult(serverError_.get(), conn_) : errorFromResult(nullptr, conn_);
}

} // namespace db::detail
