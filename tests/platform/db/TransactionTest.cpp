// The scope object of a save: starts or joins, commits on request, rolls back what it started.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "tests/platform/db/DbFixture.h"

namespace TransactionTest {

namespace {

class TransactionScope : public DbTest {
protected:
    // Joins the names in id order into one string, so a single comparison covers the whole table.
    std::string names() { return scalar("select string_agg(name, ',' order by id) from t_item"); }
    const std::string loaded = "Boi Nelore,Vaca Angus,Novilha";
};

TEST_F(TransactionScope, StartsCommitsAndRollsBackWhatItStarted) {
    struct Case {
        const char* name;
        bool commit;
        bool thrown;
        const char* after;
    };
    const Case cases[] = {
        {"committed", true, false, "Boi,Vaca Angus,Novilha"},
        {"scope left without commit", false, false, "Boi Nelore,Vaca Angus,Novilha"},
        {"exception before commit", false, true, "Boi Nelore,Vaca Angus,Novilha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The committed case changes item 1, so it is put back before each scope begins.
        testdb::exec(conn, "update t_item set name = 'Boi Nelore' where id = 1");
        try {
            // Declared inside the try block, so the scope object is destroyed before the handler
            // runs. When the checks below are reached, its rollback has already happened.
            db::Transaction t(database);
            EXPECT_TRUE(t.started());
            EXPECT_TRUE(database.inTransaction());
            database.execSQL("update t_item set name = 'Boi' where id = 1");
            if (c.thrown) throw std::runtime_error("falhou");
            if (c.commit) t.commit();
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(database.inTransaction());
        EXPECT_EQ(names(), c.after);
    }
}

// A save called inside its caller's transaction: a failure leaves that transaction open with
// the caller's work in it; a commit ends it with both.
TEST_F(TransactionScope, JoinsAnOpenTransactionAndLeavesItsFateToTheOpener) {
    database.startTransaction();
    database.execSQL("update t_item set name = 'Chamador' where id = 3");
    try {
        db::Transaction t(database);
        EXPECT_FALSE(t.started());
        database.execSQL("update t_item set name = 'Boi' where id = 1");
        // A statement that fails inside the joined transaction must not spoil it. The update of
        // item 1 just before it is still there at the final commit.
        EXPECT_THROW(database.execSQL("update t_item set qty = -1 where id = 2"), db::DatabaseError);
        throw std::runtime_error("desiste");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(database.inTransaction());
    EXPECT_EQ(scalar("select name from t_item where id = 3"), "Chamador"); // same connection
    {
        db::Transaction t(database);
        database.execSQL("update t_item set name = 'Vaca' where id = 2");
        // This scope did not start the transaction either, yet its commit ends it. The result
        // holds the caller's "Chamador", the "Vaca" written here and the "Boi" of the scope left
        // by an exception, because leaving a joined scope undoes nothing.
        t.commit();
    }
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(names(), "Boi,Vaca,Chamador");
}

TEST_F(TransactionScope, ACommitTheServerRefusesEndsTheTransaction) {
    // Empties the table outside any transaction, so that the count of 0 further down can only mean
    // that the refused insert was not kept.
    testdb::exec(conn, "delete from t_child");
    {
        db::Transaction t(database);
        database.execSQL("insert into t_child values (1, 999)"); // deferred key: checked at commit
        EXPECT_THROW(t.commit(), db::DatabaseError);
        // The flag must be cleared even though commit threw, as the server has already ended the
        // transaction. The scope then closes with nothing left to roll back.
        EXPECT_FALSE(database.inTransaction());
    }
    EXPECT_EQ(scalar("select count(*) from t_child"), "0");
    // The connection is usable afterwards.
    db::Transaction t(database);
    database.execSQL("update t_item set name = 'Boi' where id = 1");
    t.commit();
    EXPECT_EQ(scalar("select name from t_item where id = 1"), "Boi");
}

// A connection lost inside the transaction (a statement failed on it and the caller went on)
// leaves nothing to commit: the commit says so instead of passing for a success.
TEST_F(TransactionScope, ACommitAfterTheConnectionWasLostFails) {
    // A connection of its own, because its server process is about to be ended. The fixture's
    // connection has to survive to do that and to read the table afterwards.
    db::Database perdida("Lost_Base");
    perdida.setParams({"SERVER NAME=" + testdb::conninfo()});
    perdida.connect();
    for (bool aberta : {true, false}) {
        SCOPED_TRACE(aberta ? "started here" : "joined");
        // Each pass closes the connection at its end, so the second pass has to connect again.
        if (!perdida.connected()) perdida.connect();
        if (!aberta) perdida.startTransaction();
        db::Transaction t(perdida);
        perdida.execSQL("update t_item set name = 'Perdido' where id = 1");
        // The process number has to be read while the connection is still up, for the other
        // connection to end that process.
        const std::string pid = std::to_string(PQbackendPID(perdida.handle()));
        testdb::exec(conn, "select pg_terminate_backend(" + pid + ")");
        EXPECT_THROW(perdida.execSQL("update t_item set name = 'Perdido' where id = 2"), db::DatabaseError);
        try {
            t.commit();
            ADD_FAILURE() << "a commit on a lost connection passed";
        } catch (const db::DatabaseError& e) {
            // SQLSTATE class 08 covers connection errors, so the commit must report the lost
            // connection and not some other failure.
            EXPECT_EQ(e.sqlState().substr(0, 2), "08") << e.what();
        }
        // Runs before t is destroyed at the end of the pass, so the scope object also has to cope
        // with a database that is already closed.
        perdida.close();
    }
    EXPECT_EQ(names(), loaded);
}

TEST_F(TransactionScope, RollbackOnRequestKeepsAJoinedTransactionOpen) {
    {
        db::Transaction t(database);
        database.execSQL("update t_item set name = 'Boi' where id = 1");
        // The scope started this transaction, so the rollback ends it at once, without waiting for
        // the scope to close.
        t.rollback();
        EXPECT_FALSE(database.inTransaction());
    }
    EXPECT_EQ(names(), loaded);
    database.startTransaction();
    {
        db::Transaction t(database);
        t.rollback();
    }
    EXPECT_TRUE(database.inTransaction());
    // The joined scope left the transaction open, so the test that opened it has to end it.
    database.rollback();
}

} // namespace

} // namespace TransactionTest
