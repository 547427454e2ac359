#pragma once
// The database component: one PostgreSQL connection shared by every dataset that names it.
//
// Datasets find their Database by name, in any letter case ("Data_Base", "Data_base"...).
// The connection is either attached (a PGconn* that belongs to someone else, such as the
// host program: detaching or destroying never closes it, and attaching runs no connect
// handler) or opened by connect() from the parameter list, after which the afterConnect
// handler runs on the new connection.
//
// Transactions: while none is open, every statement commits by itself. Inside a
// transaction each statement runs under a savepoint, so a statement that fails is undone
// alone and the transaction stays usable (a failed statement does not poison the rest of
// the work, and the caller decides whether to commit or roll back).
#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/db/Types.h"

namespace db {

class Query;
class Params;
namespace detail {
class PipelineBatch;
struct PreparedStatements;
}

struct PgResultDeleter {
    void operator()(PGresult* r) const noexcept { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// One statement ready to send: SQL with $n placeholders and the text of each value.
struct BoundStatement {
    std::string sql;
    std::vector<std::string> values;
    std::vector<char> nulls;      // 1 = the value is null
    std::vector<FieldType> types; // declared type of each value (Unknown allowed)
    // Prepared once per connection (sent along with its first run) and run by name afterwards:
    // for a statement that runs again and again, the server plans it only once.
    bool prepare = false;

    void add(std::string value, bool isNull, FieldType type);
    // Binds the parameters of `params` in the order of `names` ($1 = names[0]).
    static BoundStatement fromParams(std::string sql, const std::vector<std::string>& names, const Params& params);
};

class Database {
public:
    explicit Database(std::string databaseName = "Data_Base");
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The most recently created Database of that name (any letter case), or nullptr.
    static Database* find(std::string_view name);
    // Whether this Database still exists (has not been destroyed).
    static bool exists(const Database* db);

    const std::string& databaseName() const { return name_; }
    void setDatabaseName(std::string name) { name_ = std::move(name); }

    // The parameter list: lines "NAME=value". Names are compared without regard to case.
    const std::vector<std::string>& params() const { return params_; }
    void setParams(std::vector<std::string> lines) { params_ = std::move(lines); }
    // The value of NAME, "" when it is missing.
    std::string paramValue(std::string_view name) const;
    bool hasParam(std::string_view name) const;
    void setParamValue(std::string_view name, std::string_view value);
    // Overwrites every line before dropping the list, so that a password given in it does
    // not linger in freed memory.
    void wipeParams();

    // Runs after connect() has opened a connection of this component's own (never for an
    // attached one). An exception from it reaches the caller of connect(); the connection
    // stays open.
    std::function<void(Database&)> afterConnect;

    // Uses a connection owned by someone else. Any own connection is closed first.
    void attach(PGconn* conn);
    // Lets go of the connection and returns it; a foreign one stays open, an own one is
    // closed (and nullptr returned). The datasets of this database are closed.
    PGconn* detach();
    // Opens a connection of its own from the parameter list, then runs afterConnect.
    // Does nothing when already connected.
    //   SERVER NAME   a postgresql:// address, a "key=value ..." connection string,
    //                 host[:port]/database, a socket directory (/...), or a database name
    //   USER NAME, PASSWORD, HOST, PORT, DATABASE NAME, SSLMODE, CONNECT TIMEOUT,
    //   APPLICATION NAME
    // The values are handed to libpq one by one, never pasted into a connection string.
    void connect();
    // Closes the datasets of this database and the own connection (a foreign one is only
    // let go).
    void close();
    bool connected() const { return conn_ != nullptr; }
    bool ownsConnection() const { return owned_; }
    PGconn* handle() const { return conn_; }

    // Opens a transaction. With `withFirstStatement`, BEGIN is not sent on its own: it goes
    // ahead of the transaction's first statement, in the same round trip (for a unit of work
    // that sends its statements through this component only; libpq calls made straight on
    // handle() meanwhile would run outside it). A transaction that sent nothing has nothing
    // to commit or roll back.
    void startTransaction(bool withFirstStatement = false);
    // Fails (and leaves no transaction open) when the server could not commit.
    void commit();
    // Does nothing when no transaction is open.
    void rollback();
    bool inTransaction() const;

    // Runs one statement; returns its result (rows or command status). Connects first when
    // there is no connection. Throws DatabaseError.
    PgResult execute(const BoundStatement& st);
    // Runs several independent statements (reads) in one round trip, through pipeline mode,
    // and returns their results in order. Outside a transaction they run in one implicit
    // transaction; inside one, under a savepoint that undoes them all when one fails. The
    // first failure is thrown.
    std::vector<PgResult> executeTogether(const std::vector<BoundStatement>& sts);
    // Looks at the result of statement `index` of a batch; throws DatabaseError to refuse it.
    using BatchCheck = std::function<void(int index, const PGresult* result)>;
    // Runs several statements as one unit: all of them or none, each waiting at most
    // lockTimeout() for a row another session holds (a failure undoes the ones
    // before it, and an open transaction stays open and usable). Without a check the batch
    // is one round trip; with one, the results are checked before the unit is finished (a
    // second round trip). A single statement is sent alone (one round trip) and checked
    // afterwards. Throws DatabaseError; failedIndex tells which statement
    // failed.
    std::vector<PgResult> executeBatch(const std::vector<BoundStatement>& sts, int* failedIndex = nullptr,
                                       const BatchCheck& check = {});
    // How long a batch waits for a row another session holds before it fails with SQLSTATE
    // 55P03: the parameter LOCK TIMEOUT in milliseconds, 5000 when missing or not a number,
    // 0 for no bound (wait as long as it takes).
    int lockTimeout() const;

    // Runs SQL text with :NAME parameters taken from `params` (may be null).
    PgResult execSQL(std::string_view sql, const Params* params = nullptr);
    // Runs SQL text as is (several statements allowed, no parameters).
    void execScript(std::string_view sql);

    // Statements sent to the server since creation (for tests and benchmarks).
    long long statementCount() const { return statements_; }
    long long roundTrips() const { return roundTrips_; }
    // Sees the text of every statement as it is sent, and whether it opens a new round trip
    // (for tests and benchmarks that want to know what an action sent).
    std::function<void(std::string_view sql, bool newRoundTrip)> traceStatement;

    // Datasets register while open, so that closing the database closes them.
    void registerDataSet(Query* q);
    void unregisterDataSet(Query* q);

private:
    void ensureConnected();
    void closeDataSets();
    PgResult runSimple(const char* sql);
    enum class Wrap { None, Savepoint, Explicit };
    // The steps of a batch sent as one unit (see Pipeline.h).
    std::vector<PgResult> runPipeline(const std::vector<const BoundStatement*>& sts, bool typed, Wrap wrap,
                                      int* failedIndex, const BatchCheck& check, const std::string& setting = {});
    void openUnit(detail::PipelineBatch& batch, Wrap wrap, const std::string& setting);
    void sendStatements(detail::PipelineBatch& batch, const std::vector<const BoundStatement*>& sts, bool typed,
                        bool checked);
    void finishUnit(detail::PipelineBatch& batch, Wrap wrap);
    void undoFailedUnit(Wrap wrap);
    PgResult runOneBounded(const BoundStatement& st, Wrap wrap, const std::string& setting);
    [[noreturn]] void throwResultError(const PGresult* r);

    std::string name_;
    std::vector<std::string> params_;
    PGconn* conn_ = nullptr;
    bool owned_ = false;
    std::vector<Query*> datasets_;
    std::unique_ptr<detail::PreparedStatements> prepared_; // of the current connection
    long long statements_ = 0;
    long long roundTrips_ = 0;
    // BEGIN waits for the transaction's first statement (startTransaction(true)).
    bool beginPending_ = false;
    // Sends nothing: the BEGIN that waits is then part of what goes next (see runPipeline).
    std::string pendingBeginPrefix();
};

// Builds a DatabaseError from a failed result (server message, SQLSTATE, detail, hint).
DatabaseError errorFromResult(const PGresult* r, PGconn* conn);

} // namespace db
