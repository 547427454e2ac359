#pragma once
// A unit of work on one database, held by a scope:
//
//     db::Transaction t(database);   // joins the open transaction, or starts one
//     ...statements...
//     t.commit();
//
// Leaving the scope without commit() (an exception, an early return) rolls back the
// transaction this object started. A transaction it joined is left to whoever opened it:
// the statements of this scope that failed were undone alone (each runs under a savepoint),
// the rest stays for the opener to commit or roll back. commit() commits the database's
// transaction in either case, so that a save also ends what its caller left open.
#include "platform/db/Database.h"

namespace db {

class Transaction {
public:
    explicit Transaction(Database& db);
    // The same; a transaction it starts sends its BEGIN along with its first statement
    // (Database::startTransaction(true)) when `beginWithFirstStatement`.
    Transaction(Database& db, bool beginWithFirstStatement);
    // Rolls back when this object started the transaction and commit() was not reached.
    // Never throws (a lost connection has ended the transaction already).
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction(Transaction&&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    // Commits the database's open transaction (none open: nothing to do). Throws
    // DatabaseError when the server refuses; the transaction is over either way.
    void commit();
    // Rolls back now what this object started (a joined transaction stays open).
    void rollback();

    // This object started the transaction (rather than joining one already open).
    bool started() const { return started_; }
    bool committed() const { return done_; }
    Database& database() const { return db_; }

private:
    Database& db_;
    bool started_ = false;
    bool done_ = false;
};

} // namespace db
