#pragma once
// Internal to platform/db: several statements sent to the server as one unit through libpq's
// pipeline mode, all of them or none. Database::runPipeline drives it step by step:
//
//   open the unit (BEGIN or a savepoint, then any setting for it), send the statements
//   (reading back in bounded chunks), finish the unit (commit/release, or undo what a check
//   refused), sync, then raise the first failure.
#include <libpq-fe.h>

#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/Database.h"

namespace db::detail {

// The type id a value of this type is sent as, when types are sent.
Oid oidOf(FieldType t);

// The parameter arrays of one statement for libpq.
struct LibpqArgs {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;

    LibpqArgs(const BoundStatement& st, bool typed);
    int count() const { return static_cast<int>(values.size()); }
};

// The statements prepared on a connection, by text. Names are never used twice in a process
// (a name whose prepare may have failed is dropped, and a new one taken next time).
struct PreparedStatements {
    PGconn* conn = nullptr;
    std::unordered_map<std::string, std::string> names;
    std::vector<std::string> sentNow; // texts whose prepare is in the pipeline in flight

    // The name of `sql` on `c`, and whether it has to be prepared first.
    std::pair<std::string, bool> nameFor(PGconn* c, const std::string& sql);
    void forget() {
        names.clear();
        sentNow.clear();
    }
    // After a failed pipeline: the prepares sent in it may not have happened.
    void dropSentNow() {
        for (const auto& s : sentNow) names.erase(s);
        sentNow.clear();
    }
};

// Pipeline mode for as long as it lives; leaving it drains whatever an exception left
// unread, so that the connection can be used again.
class PipelineMode {
public:
    explicit PipelineMode(PGconn* conn);
    ~PipelineMode();
    PipelineMode(const PipelineMode&) = delete;
    PipelineMode& operator=(const PipelineMode&) = delete;
    bool entered() const { return on_; }

private:
    PGconn* conn_;
    bool on_ = false;
};

// The statements of one unit in flight and what came back for them.
class PipelineBatch {
public:
    PipelineBatch(PGconn* conn, size_t count, const Database::BatchCheck& check, long long& statements,
                  PreparedStatements* prepared = nullptr);

    // A control statement (BEGIN, SAVEPOINT, a setting...): its result is only looked at for
    // a failure.
    void sendControl(const char* sql);
    // Statement `index` of the unit.
    void sendStatement(int index, const BoundStatement& st, bool typed);
    // Asks for what was sent so far and reads it.
    void flushAndRead();
    // Ends the pipeline's sync and reads up to it.
    void syncAndRead();

    bool failed() const { return broken_ || serverError_ || checkError_; }
    bool onlyCheckFailed() const { return checkError_ && !broken_ && !serverError_; }
    bool serverFailed() const { return broken_ || static_cast<bool>(serverError_); }
    size_t unread() const { return queued_.size() - readPos_; }
    bool broken() const { return broken_; }

    // The failure to raise: the server's (or the lost connection's) before a refused check.
    DatabaseError serverFailure() const;
    // Throws what the check threw (its own type kept).
    [[noreturn]] void raiseCheckFailure() const { std::rethrow_exception(checkError_); }
    int failedIndex() const { return errorAt_; }
    std::vector<PgResult> takeResults() { return std::move(results_); }

private:
    void readOne(int index);
    void readQueued();

    PGconn* conn_;
    PreparedStatements* prepared_;
    const Database::BatchCheck& check_;
    long long& statements_;
    std::vector<PgResult> results_;
    std::vector<int> queued_; // -1 = a control statement, otherwise the statement's index
    size_t readPos_ = 0;
    PgResult serverError_;
    std::exception_ptr checkError_;
    int errorAt_ = -1;
    bool broken_ = false;
};

} // namespace db::detail
