/*
 * Ties a transaction to an object's lifetime: it starts one only if none is open, and the
 * destructor rolls back what it started unless commit or rollback was called.
 */
#include "platform/db/Transaction.h"

#include <libpq-fe.h>

#include "platform/db/Errors.h"

namespace db {

Transaction::Transaction(Database& db) : Transaction(db, false) {}

Transaction::Transaction(Database& db, bool beginWithFirstStatement) : db_(db) {
    if (!db_.inTransaction()) {
        db_.startTransaction(beginWithFirstStatement);
        started_ = true;
    }
}

Transaction::~Transaction() {
    if (done_ || !started_) return;
    // An exception leaving a destructor would terminate the program, so a failed rollback is
    // swallowed.
    try {
        db_.rollback();
    } catch (...) {
    }
}

void Transaction::commit() {
    // Set first, so the destructor attempts no rollback after a commit that throws.
    done_ = true;
    if (db_.inTransaction()) {
        db_.commit();
        return;
    }
    // A connection lost meanwhile took the transaction with it: nothing was committed.
    if (db_.connected() && PQstatus(db_.handle()) != CONNECTION_OK)
        throw DatabaseError("connection to the server was lost before the commit", "08006");
}

void Transaction::rollback() {
    if (done_) return;
    done_ = true;
    if (started_) db_.rollback();
}

} // namespace db
