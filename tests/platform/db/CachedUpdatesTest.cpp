/*
 * Exercises a query whose edits stay in memory until they are sent to PostgreSQL through the
 * insert, modify and delete statements of a db::UpdateSQL. A change is posted into the cache,
 * applyUpdates runs the statements, and commitUpdates makes the applied values the new base;
 * cancelUpdates goes back to the rows as loaded. The tests compare two views of the data: the
 * query's own records, and the table t_item read back with separate selects. The failure cases
 * check that a refused change stays pending, so that the save can be corrected and repeated.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "tests/platform/db/DbFixture.h"

namespace CachedUpdatesTest {

namespace {

using db::DatabaseError;
using db::DataSetState;
using db::Query;
using db::UpdateStatus;
using rtl::Variant;

// Query q is open over t_item and writes through u. gtest builds a new fixture for each test, so
// cached changes and statements replaced in u do not carry over.
class CachedUpdates : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        cachedItems(q, u);
        // The name appears in error details: a later test looks for "Q_Item: Update failed".
        q.setName("Q_Item");
        q.open();
    }
    // The whole table as id:name:qty, sorted by id. The coalesce matters: a null quantity would
    // make the whole concatenation null, and string_agg would then drop the row from the result.
    std::string items() {
        return scalar(
            "select string_agg(id || ':' || name || ':' || coalesce(qty::text, '-'), ' ' order by id) from t_item");
    }

    // The framework's save: post, apply, commit, forget the cache; on failure roll back and
    // go back to edit with the typed values.
    void grava() {
        // A transaction already open is joined, but the commit or rollback below ends it all the
        // same.
        if (!database.inTransaction()) database.startTransaction();
        try {
            q.post();
            q.applyUpdates();
            if (database.inTransaction()) database.commit();
        } catch (...) {
            // The rollback touches only the database. The posted values are still in the cache, so
            // edit() reopens the record with what was typed.
            if (database.inTransaction()) database.rollback();
            q.edit();
            throw;
        }
        // Runs only once the commit has succeeded. Inside the try, before the commit, a refused
        // commit would find the cache already emptied and nothing left to retry.
        q.commitUpdates();
    }

    Query q;
    db::UpdateSQL u;
    const std::string loaded = "1:Boi Nelore:10.00 2:Vaca Angus:20.50 3:Novilha:-";
};

TEST_F(CachedUpdates, ChangesStayInTheQueryUntilApplied) {
    // Record numbers start at 1, so this is id 2, Vaca Angus.
    q.setRecNo(2);
    q.edit();
    q.fieldByName("id").setAsInteger(20); // the key itself changes: OLD_ID finds the row
    q.fieldByName("qty").clear();
    q.post();
    q.first();
    q.remove();
    q.append();
    q.fieldByName("id").setAsInteger(4);
    q.fieldByName("name").setAsString("Bezerro");
    q.fieldByName("qty").setAsFloat(1.5);
    q.post();
    EXPECT_TRUE(q.updatesPending());
    // Three loaded, one removed, one appended: the query already shows the result while the table
    // still holds the loaded rows.
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(items(), loaded);

    q.applyUpdates();
    EXPECT_EQ(items(), "3:Novilha:- 4:Bezerro:1.50 20:Vaca Angus:-");
    EXPECT_TRUE(q.updatesPending()); // until the cache is committed
    q.commitUpdates();
    EXPECT_FALSE(q.updatesPending());
    // The record keeps its loaded position although its key is now 20; with id 1 gone it comes
    // first.
    q.first();
    EXPECT_EQ(q.fieldByName("id").asInteger(), 20);
    EXPECT_EQ(q.fieldByName("id").oldValue().toInt(), 20); // the applied values are the new base
}

TEST_F(CachedUpdates, CancelUpdatesRestoresTheRowsAsLoaded) {
    q.edit();
    q.fieldByName("name").setAsString("mudado");
    q.post();
    q.next();
    q.remove();
    q.append();
    q.fieldByName("id").setAsInteger(9);
    q.fieldByName("name").setAsString("novo");
    q.post();
    q.edit();
    q.fieldByName("name").setAsString("em edição");
    // Called with an edit still open on the new record 9: the open edit, the posted changes, the
    // removal and the new record itself are all dropped.
    q.cancelUpdates();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_FALSE(q.updatesPending());
    std::string seen;
    for (q.first(); !q.eof(); q.next())
        seen += q.fieldByName("id").asString() + ":" + q.fieldByName("name").asString() + " ";
    EXPECT_EQ(seen, "1:Boi Nelore 2:Vaca Angus 3:Novilha ");
    // The loop ended on the last record, which is id 3 again and no longer the discarded new one.
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Unmodified);
}

// A constraint violation in the middle of several changes: nothing reaches the database,
// the rows and the cache are as they were, no transaction is left open, and the save can be
// retried after the value is corrected.
TEST_F(CachedUpdates, FailedApplyLeavesRowsCacheAndDatabaseAsTheyWere) {
    q.edit();
    q.fieldByName("name").setAsString("primeiro");
    q.post();
    q.next();
    q.edit();
    q.fieldByName("qty").setAsFloat(-1); // violates qty_positive
    q.post();
    q.append();
    q.fieldByName("id").setAsInteger(5);
    q.fieldByName("name").setAsString("quinto");
    q.post();
    long long before = database.statementCount();
    try {
        q.applyUpdates();
        FAIL() << "a negative quantity was accepted";
    } catch (const DatabaseError& e) {
        // 23514 is PostgreSQL's check_violation.
        EXPECT_EQ(e.sqlState(), "23514");
    }
    // Shows that the refusal came after statements had been sent, not from a check made
    // beforehand.
    EXPECT_GT(database.statementCount(), before);
    EXPECT_EQ(items(), loaded);
    EXPECT_FALSE(database.inTransaction());
    // Asks libpq directly, so the answer does not depend on the database object's own bookkeeping.
    EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 4);
    ASSERT_TRUE(q.locate("id", Variant(2)));
    EXPECT_DOUBLE_EQ(q.fieldByName("qty").asFloat(), -1);
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);

    q.edit();
    q.fieldByName("qty").setAsFloat(3);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    // The retry sends the three changes again, not just the corrected one.
    EXPECT_EQ(items(), "1:primeiro:10.00 2:Vaca Angus:3.00 3:Novilha:- 5:quinto:-");
}

TEST_F(CachedUpdates, FailedSaveInsideTransactionRollsBackAndKeepsTheTypedRecord) {
    q.append();
    q.fieldByName("id").setAsInteger(1); // duplicate key
    q.fieldByName("name").setAsString("repetido");
    // The post inside grava only fills the cache; the duplicate key shows up when applyUpdates
    // reaches the server.
    EXPECT_THROW(grava(), DatabaseError);
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(q.state(), DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("name").asString(), "repetido");
    EXPECT_EQ(items(), loaded);
    // The reopened record still counts as new, so the second save inserts it as id 7 instead of
    // updating a row that never existed.
    q.fieldByName("id").setAsInteger(7);
    grava();
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(scalar("select name from t_item where id = 7"), "repetido");
}

// A failed apply inside a transaction the caller keeps going: the transaction is still
// usable and the earlier work in it commits.
TEST_F(CachedUpdates, FailedApplyInsideOpenTransactionUndoesOnlyItself) {
    database.startTransaction();
    database.execSQL("insert into t_item (id, name) values (8, 'antes')");
    q.edit();
    q.fieldByName("name").setAsString("mudado");
    q.post();
    q.append();
    q.fieldByName("id").setAsInteger(2);
    q.fieldByName("name").setAsString("duplicado");
    q.post();
    // After an error PostgreSQL refuses further statements in a transaction until it is rolled
    // back, at least to a savepoint. The insert of id 9 below therefore works only if the failed
    // apply has undone its own part, while id 8 survives.
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    EXPECT_TRUE(database.inTransaction());
    database.execSQL("insert into t_item (id, name) values (9, 'depois')");
    database.commit();
    EXPECT_EQ(items(), loaded + " 8:antes:- 9:depois:-");
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(CachedUpdates, UpdateStatementsSeeOldValuesAsLoaded) {
    // The modify statement logs old and new values, nulls included.
    testdb::exec(conn, "CREATE TEMP TABLE audit (old_name text, new_name text, old_qty numeric, new_qty numeric)");
    // RETURNING 1 yields one row per updated row, so the insert writes one audit line for a match
    // and none when OLD_ID finds nothing.
    u.modifySQL().setText("WITH upd AS (UPDATE t_item SET name = :NAME, qty = :QTY WHERE id = :OLD_ID RETURNING 1)\n"
                          "INSERT INTO audit SELECT :OLD_NAME, :NAME, :OLD_QTY, :QTY FROM upd");
    q.edit();
    q.fieldByName("name").setAsString("primeira vez");
    q.fieldByName("qty").clear();
    q.post();
    q.edit();
    q.fieldByName("name").setAsString("segunda vez"); // old stays the loaded value
    q.post();
    q.last();
    q.edit();
    q.fieldByName("qty").setAsFloat(4);
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    // concat_ws skips nulls, hence the coalesce on both quantities. The old quantity reads 10, not
    // 10.00, because the audit column has no fixed scale and keeps the value as it was bound.
    EXPECT_EQ(scalar("select string_agg(concat_ws(',', old_name, new_name, coalesce(old_qty::text, '-'), "
                     "coalesce(new_qty::text, '-')), ' | ' order by old_name) from audit"),
              "Boi Nelore,segunda vez,10,- | Novilha,Novilha,-,4");
}

TEST_F(CachedUpdates, QuotedAliasesBindAsFieldNames) {
    Query r;
    db::UpdateSQL ru;
    r.sql().setText("select id as \"Número Recebimento\", name as \"Pecuarista\" from t_item order by id");
    r.setCachedUpdates(true);
    r.setUpdateObject(&ru);
    // Quotes let a parameter name hold spaces and accents, and the OLD_ prefix goes inside them.
    // Case does not matter: PECUARISTA binds the field Pecuarista. The key goes from 1 to 100, so
    // the where clause needs the old value.
    ru.modifySQL().setText("update t_item set id = :\"Número Recebimento\", name = :\"PECUARISTA\"\n"
                           " where id = :\"OLD_Número Recebimento\"");
    r.open();
    r.edit();
    r.fieldByName("número recebimento").setAsInteger(100);
    r.fieldByName("Pecuarista").setAsString("Fulano");
    r.post();
    r.applyUpdates();
    r.commitUpdates();
    EXPECT_EQ(scalar("select name from t_item where id = 100"), "Fulano");
}

TEST_F(CachedUpdates, CommentOnlyStatementsKeepChangesOutOfTheDatabase) {
    Query c;
    db::UpdateSQL cu;
    // The false condition gives the columns without any row; the records come only from append.
    c.sql().setText("select  rpad(' ',2) conector, \nrpad(' ',30) campo,\nrpad(' ',15) operador,\n"
                    "rpad(' ',40) valor1,\nrpad(' ',40) valor2\n\nwhere 1 = 0");
    c.setCachedUpdates(true);
    c.setUpdateObject(&cu);
    // A statement holding only a comment counts as present but sends nothing, whereas an empty one
    // makes applyUpdates fail.
    cu.insertSQL().setText("/* inserido para permitir inserir */");
    cu.modifySQL().setText("/* inserido para permitir alterar */");
    cu.deleteSQL().setText("/* inserido para permitir excluir */");
    c.open();
    EXPECT_TRUE(c.isEmpty());
    c.append();
    c.fieldByName("CONECTOR").setAsString("E");
    c.fieldByName("CAMPO").setAsString("Pecuarista");
    c.post();
    c.append();
    c.fieldByName("CONECTOR").setAsString("OU");
    c.post();
    c.first();
    c.edit();
    c.fieldByName("OPERADOR").setAsString("CONTENDO");
    c.post();
    // The last record is the one with OU; the edited first one remains.
    c.last();
    c.remove();
    long long before = database.statementCount();
    c.applyUpdates();
    c.commitUpdates();
    EXPECT_EQ(database.statementCount(), before);
    EXPECT_EQ(c.recordCount(), 1);
    c.first();
    EXPECT_EQ(c.fieldByName("CAMPO").asString(), "Pecuarista");
    EXPECT_EQ(c.fieldByName("OPERADOR").asString(), "CONTENDO");
}

// The record was removed by someone else after it was loaded: the change must not vanish
// silently.
TEST_F(CachedUpdates, ChangeThatFindsNoRowFailsAndStaysPending) {
    q.edit();
    q.fieldByName("name").setAsString("mudado");
    q.post();
    testdb::exec(conn, "delete from t_item where id = 1");
    try {
        q.applyUpdates();
        FAIL();
    } catch (const DatabaseError& e) {
        // An update matching no row is no error to the server, so this failure comes from the
        // query's own check.
        EXPECT_NE(e.detail().find("Q_Item: Update failed"), std::string::npos) << e.detail();
    }
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(q.fieldByName("name").asString(), "mudado");
    // Several changes: the failing check undoes the others too.
    q.last();
    q.edit();
    q.fieldByName("name").setAsString("outro");
    q.post();
    // The change to id 1 is still pending and fails again, taking the valid change to id 3 with
    // it.
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    EXPECT_EQ(scalar("select name from t_item where id = 3"), "Novilha");
    EXPECT_FALSE(database.inTransaction());
}

TEST_F(CachedUpdates, OneChangeIsOneStatementInOneRoundTrip) {
    q.edit();
    q.fieldByName("qty").setAsFloat(11);
    q.post();
    long long st = database.statementCount(), rt = database.roundTrips();
    q.applyUpdates();
    // A single statement is atomic by itself, so no begin and commit are sent around it.
    EXPECT_EQ(database.statementCount() - st, 1);
    EXPECT_EQ(database.roundTrips() - rt, 1);
    q.commitUpdates();

    database.startTransaction();
    q.edit();
    q.fieldByName("qty").setAsFloat(12);
    q.post();
    st = database.statementCount();
    rt = database.roundTrips();
    q.applyUpdates();
    // Inside a transaction the count is the same: no separate savepoint statement is added for a
    // single change.
    EXPECT_EQ(database.statementCount() - st, 1);
    EXPECT_EQ(database.roundTrips() - rt, 1);
    database.commit();
    q.commitUpdates();
    EXPECT_EQ(scalar("select qty from t_item where id = 1"), "12.00");
}

TEST_F(CachedUpdates, RemovingANewRecordNeedsNoStatement) {
    q.append();
    q.fieldByName("id").setAsInteger(6);
    q.fieldByName("name").setAsString("efêmero");
    q.post();
    // The insert was never sent, so removing the record cancels it and leaves nothing to delete.
    q.remove();
    EXPECT_FALSE(q.updatesPending());
    long long before = database.statementCount();
    q.applyUpdates();
    EXPECT_EQ(database.statementCount(), before);
}

TEST_F(CachedUpdates, ChangesApplyInTheOrderTheyWereMade) {
    // Remove id 3 and add a new record with the same key: the delete must go first.
    q.last();
    q.remove();
    q.first();
    // The new record stands before the others. Applying by position would send its insert first
    // and collide with the old id 3.
    q.insert();
    q.fieldByName("id").setAsInteger(3);
    q.fieldByName("name").setAsString("substituto");
    q.post();
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(scalar("select name from t_item where id = 3"), "substituto");
}

// Hundreds of changes go out in bounded chunks; a failure near the end undoes them all, with
// or without a transaction around them.
TEST_F(CachedUpdates, ManyChangesApplyAllOrNothing) {
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "autocommit");
        // Drops the 700 records left pending by the previous pass; the first pass has nothing to
        // drop.
        q.cancelUpdates();
        for (int i = 0; i < 700; ++i) {
            q.append();
            q.fieldByName("id").setAsInteger(1000 + i);
            q.fieldByName("name").setAsString("lote " + std::to_string(i));
            // Record 650, with id 1000 + 650 = 1650, breaks the quantity check after many others
            // have been accepted.
            q.fieldByName("qty").setAsFloat(i == 650 ? -5 : i);
            q.post();
        }
        if (inTransaction) database.startTransaction();
        EXPECT_THROW(q.applyUpdates(), DatabaseError);
        EXPECT_EQ(database.inTransaction(), inTransaction);
        EXPECT_EQ(scalar("select count(*) from t_item"), "3");
        if (inTransaction) database.rollback();
    }
    // The rollback left the second pass's records in the cache, so correcting this one is enough:
    // 3 + 700 = 703 rows.
    ASSERT_TRUE(q.locate("id", Variant(1650)));
    q.edit();
    q.fieldByName("qty").setAsFloat(5);
    q.post();
    database.startTransaction();
    q.applyUpdates();
    database.commit();
    q.commitUpdates();
    EXPECT_EQ(scalar("select count(*) from t_item"), "703");
}

TEST_F(CachedUpdates, MissingUpdateStatementOrFieldIsAnErrorNotASilentSkip) {
    u.deleteSQL().clear();
    q.remove();
    EXPECT_THROW(q.applyUpdates(), DatabaseError);
    // Brings the removed record back, so that it can be removed again under the other statement.
    q.cancelUpdates();
    u.deleteSQL().setText("delete from t_item where id = :OLD_NO_SUCH_FIELD");
    q.remove();
    try {
        q.applyUpdates();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("OLD_NO_SUCH_FIELD"), std::string::npos);
    }
    EXPECT_EQ(items(), loaded);
}

// Screens that write each row as soon as it is posted or removed apply and commit the cache
// in their after-post and after-delete handlers.
TEST_F(CachedUpdates, AppliedFromAfterPostAndAfterDelete) {
    // Both calls run from inside the post or remove that triggered them, so the handler must work
    // before that call has returned.
    auto writeNow = [](Query& d) {
        d.applyUpdates();
        d.commitUpdates();
    };
    q.afterPost = writeNow;
    q.afterDelete = writeNow;
    q.append();
    q.fieldByName("id").setAsInteger(4);
    q.fieldByName("name").setAsString("pesado");
    q.post();
    EXPECT_EQ(scalar("select name from t_item where id = 4"), "pesado");
    q.first();
    q.remove();
    EXPECT_EQ(scalar("select count(*) from t_item where id = 1"), "0");
    EXPECT_FALSE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 3);
}

// The delete of a record form: remove, apply and commit in a transaction; when the server
// refuses the commit, the record comes back.
TEST_F(CachedUpdates, DeleteRefusedAtCommitBringsTheRecordBack) {
    testdb::exec(conn, "insert into t_child values (1, 1)");
    database.startTransaction();
    try {
        q.remove(); // id 1, still referenced (the check waits for the commit)
        q.applyUpdates();
        // The delete itself passes, because the foreign key is checked only here; 23503 is
        // foreign_key_violation.
        database.commit();
        FAIL() << "a referenced row was deleted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23503");
        // A refused commit may already have ended the transaction, hence the test before rolling
        // back.
        if (database.inTransaction()) database.rollback();
        // commitUpdates was never reached, so the removal is still pending and can be taken back.
        q.cancelUpdates();
    }
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(q.recordCount(), 3);
    q.first();
    EXPECT_EQ(q.fieldByName("id").asInteger(), 1);
    EXPECT_EQ(items(), loaded);
}

TEST_F(CachedUpdates, TurningCacheOffWithPendingChangesIsRefused) {
    q.edit();
    q.fieldByName("name").setAsString("x");
    q.post();
    // The pending edit would have nowhere to stay, so the switch is refused and caching remains
    // on.
    EXPECT_THROW(q.setCachedUpdates(false), DatabaseError);
    EXPECT_TRUE(q.cachedUpdates());
}

// Without cached updates a query with an UpdateSQL writes each post and remove at once.
TEST_F(CachedUpdates, WithoutCacheEachPostAndRemoveIsWrittenAtOnce) {
    Query w;
    db::UpdateSQL wu;
    cachedItems(w, wu);
    // cachedItems turns caching on, so it is switched off here, before opening.
    w.setCachedUpdates(false);
    w.open();
    w.edit();
    w.fieldByName("name").setAsString("direto");
    w.post();
    EXPECT_EQ(scalar("select name from t_item where id = 1"), "direto");
    EXPECT_FALSE(w.updatesPending());
    w.append();
    w.fieldByName("id").setAsInteger(2); // duplicate
    w.fieldByName("name").setAsString("falha");
    // Here the post itself writes, so the duplicate key is raised by post and not by a later
    // apply.
    EXPECT_THROW(w.post(), DatabaseError);
    EXPECT_EQ(w.state(), DataSetState::Insert); // the typed record stays
    w.fieldByName("id").setAsInteger(12);
    w.post();
    // Deletes the row 12 just written, leaving only the change to id 1.
    w.remove();
    EXPECT_EQ(items(), "1:direto:10.00 2:Vaca Angus:20.50 3:Novilha:-");
}

} // namespace

} // namespace CachedUpdatesTest
