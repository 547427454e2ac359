#include "platform/db/Transaction.h"

namespace db {

Transaction::Transaction(Database& db) : db_(db) {
    if (!db_.inTransaction()) {
        db_.startTransaction();
        started_ = true;
    }
}

Transaction::~Transaction() {
    if (done_ || !started_) return;
    try {
        db_.rollback();
    } catch (...) {
    }
}

void Transaction::commit() {
    done_ = true;
    if (db_.inTransaction()) db_.commit();
}

void Transaction::rollback() {
    if (done_) return;
    done_ = true;
    if (started_) db_.rollback();
}

} // namespace db
