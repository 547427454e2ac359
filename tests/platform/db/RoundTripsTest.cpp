// Fewer round trips with the same results: several queries opened together (one round trip,
// every query with its own rows and events, a failure reported as the first one and the
// transaction left usable) and a query prepared once per connection (the same rows, run by
// name afterwards, surviving a connection whose prepared statements were dropped).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "tests/platform/db/DbFixture.h"

namespace RoundTripsTest {

namespace {

using db::Query;

class RoundTrips : public DbTest {
protected:
    // Rewinds with first() before reading, so it can be called on a query whose cursor has already
    // moved. It leaves the cursor at eof, so a test that reads a field afterwards must call
    // first() again.
    static std::vector<std::string> names(Query& q) {
        std::vector<std::string> out;
        for (q.first(); !q.eof(); q.next()) out.push_back(q.fieldByName("NAME").asString());
        return out;
    }
};

TEST_F(RoundTrips, QueriesOpenedTogetherTakeOneRoundTripAndGetTheirOwnRows) {
    // Both passes expect the same rows, events and single round trip. The transaction starts
    // before the counter is read, so its cost is not part of the count.
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) database.startTransaction();
        Query a, b, c;
        a.sql().setText("select id, name from t_item where id <= :ATE order by id");
        a.paramByName("ATE").setAsInteger(2);
        b.sql().setText("select name from t_item where name like :P order by id");
        b.paramByName("P").setAsString("N%");
        c.sql().setText("select count(*) n from t_item where born is null or born >= :DESDE");
        // A cleared parameter is sent as null, and "born >= null" is never true. The count
        // therefore comes from "born is null" alone, which gives 1 here and 3 once a real date is
        // set further down.
        c.paramByName("DESDE").clear();
        std::vector<std::string> events;
        for (Query* q : {&a, &b, &c}) {
            // The handler captures q by value because the loop variable changes on each pass.
            // Comparing it with the addresses of a and b gives the letter, and "<" marks before
            // while ">" marks after.
            q->beforeOpen = [&events, q, &a, &b](Query&) { events.push_back(q == &a ? "a<" : q == &b ? "b<" : "c<"); };
            q->afterOpen = [&events, q, &a, &b](Query&) { events.push_back(q == &a ? "a>" : q == &b ? "b>" : "c>"); };
        }
        // Read after the texts, parameters and handlers are set, so that the difference covers
        // openTogether alone.
        const long long rt = database.roundTrips();
        Query::openTogether({&a, &b, &c});
        EXPECT_EQ(database.roundTrips() - rt, 1);
        EXPECT_EQ(names(a), (std::vector<std::string>{"Boi Nelore", "Vaca Angus"}));
        EXPECT_EQ(names(b), (std::vector<std::string>{"Novilha"}));
        EXPECT_EQ(c.fieldByName("N").asInteger(), 1);
        // The order shows that the queries are opened as a batch: the three beforeOpen events come
        // before the first afterOpen. Opening them one by one would give a<, a>, b<, b> and so on.
        EXPECT_EQ(events, (std::vector<std::string>{"a<", "b<", "c<", "a>", "b>", "c>"}));

        for (Query* q : {&a, &b, &c}) q->close();
        c.paramByName("DESDE").setAsDateTime(rtl::TDateTime::fromDate(2026, 1, 1));
        Query::openTogether({&a, &b, &c});
        EXPECT_EQ(c.fieldByName("N").asInteger(), 3);
        if (inTransaction) database.rollback();
    }
}

TEST_F(RoundTrips, AFailureAmongQueriesOpenedTogetherOpensNoneAndKeepsTheTransaction) {
    database.startTransaction();
    database.execSQL("insert into t_item (id, name) values (9, 'Touro')");
    Query a, b;
    a.sql().setText("select name from t_item order by id");
    // The divisor is zero for each row but depends on a column, so the statement parses and fails
    // while it runs. It needs at least one row in t_item to fail.
    b.sql().setText("select 1 / (id - id) from t_item");
    try {
        // Query a is valid and comes first, yet it must stay closed too. The try block, rather
        // than EXPECT_THROW, gives access to the exception, whose SQLSTATE 22012 is division by
        // zero and so belongs to b.
        Query::openTogether({&a, &b});
        ADD_FAILURE() << "the division by zero was not reported";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "22012");
    }
    EXPECT_FALSE(a.active());
    EXPECT_FALSE(b.active());
    // An assertion that stops the test, since the steps below mean nothing outside the
    // transaction. PostgreSQL normally refuses further statements after an error in a transaction,
    // so the open below works only if the failure was confined to the batch.
    ASSERT_TRUE(database.inTransaction());
    a.open(); // the transaction goes on, with what it had written
    // Item 9 has the highest id, so with "order by id" it is the last name. Finding it shows that
    // the earlier insert outlived the failure.
    EXPECT_EQ(names(a).back(), "Touro");
    database.rollback();
    EXPECT_EQ(scalar("select count(*) from t_item"), "3");
}

// Compares a plain query with a prepared one of the same text. The count in pg_prepared_statements
// covers the session it is asked from, and it must be 1 after three opens: the prepared query
// reuses its statement and the plain one leaves none behind.
TEST_F(RoundTrips, APreparedQueryGivesTheSameRowsAndIsPlannedOnce) {
    Query plain, prepared;
    for (Query* q : {&plain, &prepared}) {
        q->sql().setText("select id, name, qty from t_item where id >= :DESDE order by id");
        q->paramByName("DESDE").setAsInteger(2);
    }
    prepared.setPrepared(true);
    plain.open();
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        const long long rt = database.roundTrips();
        prepared.close();
        // The first two passes use 2 and must match the plain query. The last uses 3, which leaves
        // Novilha alone, so a statement that kept its old parameter value would show up as an
        // extra row.
        prepared.paramByName("DESDE").setAsInteger(vez == 2 ? 3 : 2);
        prepared.open();
        // One trip for each open, the first included. setPrepared ran before the counter was read,
        // so it is not measured here.
        EXPECT_EQ(database.roundTrips() - rt, 1);
        if (vez < 2) {
            EXPECT_EQ(names(prepared), names(plain));
            // names() left the cursor at the end, so the query goes back to its first row, item 2,
            // before QTY is read.
            prepared.first();
            EXPECT_EQ(prepared.fieldByName("QTY").asFloat(), 20.5);
        } else {
            EXPECT_EQ(names(prepared), (std::vector<std::string>{"Novilha"}));
        }
    }
    // prepared once on this connection
    EXPECT_EQ(scalar("select count(*) from pg_prepared_statements where statement like '%t_item where id >= $1%'"),
              "1");

    // Someone dropped the connection's prepared statements: the query prepares itself again.
    database.execScript("DEALLOCATE ALL");
    // The parameter still holds 3 from the last pass, so the reopened query must give Novilha
    // alone, although the server no longer knows the statement it ran before.
    prepared.close();
    prepared.open();
    EXPECT_EQ(names(prepared), (std::vector<std::string>{"Novilha"}));

    // Inside a transaction, and together with other queries.
    database.startTransaction();
    // Item 9 meets "id >= 3" and exists only inside this transaction. The prepared query must list
    // it after Novilha, which shows that it runs in the same transaction.
    database.execSQL("insert into t_item (id, name) values (9, 'Touro')");
    prepared.close();
    plain.close();
    const long long rt = database.roundTrips();
    Query::openTogether({&prepared, &plain});
    EXPECT_EQ(database.roundTrips() - rt, 1);
    EXPECT_EQ(names(prepared), (std::vector<std::string>{"Novilha", "Touro"}));
    database.rollback();
}

// PostgreSQL cannot tell the type of a parameter whose sole use is "is null", so the type set on
// the parameter is the one source for it. With null the condition holds for the 3 rows, and with a
// text it holds for none.
TEST_F(RoundTrips, APreparedQueryWhoseParameterTypeCannotBeInferredStillOpens) {
    Query q;
    q.sql().setText("select count(*) n from t_item where :NOME is null"); // only here: no type to infer
    q.paramByName("NOME").setDataType(db::FieldType::String);
    q.paramByName("NOME").clear();
    q.setPrepared(true);
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 3);
    q.close();
    q.paramByName("NOME").setAsString("Novilha");
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 0);
}

// A transaction whose BEGIN waits for its first statement: the BEGIN goes in that statement's
// round trip, whatever way the statement is sent, and the work is inside the transaction (a
// rollback undoes it, a commit keeps it); a first statement that fails leaves the transaction
// open and usable; one that sent nothing commits and rolls back without a round trip.
TEST_F(RoundTrips, ATransactionStartedWithItsFirstStatementSendsBeginAlong) {
    enum class Via { Write, Open, Together, Script, Cached, Failing, Nothing };
    // Each case gives the way the first statement is sent, how the transaction ends and the name
    // that item 1 must have at the end. "Boi" is expected just where a write is committed.
    const struct {
        const char* name;
        Via via;
        bool commit;
        const char* after; // name of item 1 afterwards
    } cases[] = {
        {"a write, rolled back", Via::Write, false, "Boi Nelore"},
        {"a write, committed", Via::Write, true, "Boi"},
        {"a query opened, then a write", Via::Open, false, "Boi Nelore"},
        {"queries opened together, then a write", Via::Together, true, "Boi"},
        {"a script", Via::Script, false, "Boi Nelore"},
        {"a cached change applied", Via::Cached, true, "Boi"},
        {"a first statement that fails, then a write", Via::Failing, true, "Boi"},
        {"nothing, committed", Via::Nothing, true, "Boi Nelore"},
        {"nothing, rolled back", Via::Nothing, false, "Boi Nelore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts item 1 back before the transaction starts, because the committed cases change it. A
        // leftover "Boi" would make a later rollback case fail.
        testdb::exec(conn, "update t_item set name = 'Boi Nelore' where id = 1");
        database.startTransaction(true);
        EXPECT_TRUE(database.inTransaction());
        // libpq answers this from its own state without asking the server, so the check adds no
        // round trip. It reads the connection that database works on, which is why it can tell a
        // BEGIN that is still waiting from one that was sent.
        EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE); // nothing sent yet
        const long long rt = database.roundTrips();
        // One trip is the usual cost, as BEGIN travels with the statement. Cases that send a
        // second statement raise it to 2: opening a query costs one trip with BEGIN inside it, and
        // the update that follows costs another.
        long long esperadas = 1;
        switch (c.via) {
        case Via::Write: database.execSQL("update t_item set name = 'Boi' where id = 1"); break;
        case Via::Open: {
            Query q;
            q.sql().setText("select name from t_item where id = 1");
            q.open();
            EXPECT_EQ(q.fieldByName("name").asString(), "Boi Nelore");
            database.execSQL("update t_item set name = 'Boi' where id = 1");
            esperadas = 2;
            break;
        }
        case Via::Together: {
            Query a, b;
            a.sql().setText("select name from t_item where id = 1");
            b.sql().setText("select name from t_item where id = 2");
            Query::openTogether({&a, &b});
            EXPECT_EQ(b.fieldByName("name").asString(), "Vaca Angus");
            database.execSQL("update t_item set name = 'Boi' where id = 1");
            esperadas = 2;
            break;
        }
        case Via::Script: database.execScript("update t_item set name = 'Boi' where id = 1"); break;
        case Via::Cached: {
            Query q;
            db::UpdateSQL u;
            cachedItems(q, u);
            q.open();
            q.edit();
            q.fieldByName("NAME").setAsString("Boi");
            q.post();
            // The open and this call account for the two trips. Editing, posting and commitUpdates
            // must add none, or the count below would be higher.
            q.applyUpdates();
            q.commitUpdates();
            esperadas = 2;
            break;
        }
        case Via::Failing:
            // The server rejects this value, but the BEGIN sent along with it must still take
            // effect. The write after it then runs in the open transaction and is kept by the
            // commit.
            EXPECT_THROW(database.execSQL("update t_item set qty = -1 where id = 1"), db::DatabaseError);
            EXPECT_TRUE(database.inTransaction());
            database.execSQL("update t_item set name = 'Boi' where id = 1");
            esperadas = 2;
            break;
        case Via::Nothing: esperadas = 0; break;
        }
        EXPECT_EQ(database.roundTrips() - rt, esperadas);
        if (c.via != Via::Nothing) {
            // PQTRANS_INTRANS means open and usable. After the failing case, a transaction still
            // in error would report PQTRANS_INERROR instead.
            EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_INTRANS);
        }
        const long long antes = database.roundTrips();
        if (c.commit)
            database.commit();
        else
            database.rollback();
        // Ending the transaction costs one trip, or none when no BEGIN ever left. The number is
        // the same for commit and rollback.
        EXPECT_EQ(database.roundTrips() - antes, c.via == Via::Nothing ? 0 : 1);
        EXPECT_FALSE(database.inTransaction());
        EXPECT_EQ(PQtransactionStatus(conn), PQTRANS_IDLE);
        // Read once the transaction is over, so it shows what was really kept and not what the
        // transaction saw.
        EXPECT_EQ(scalar("select name from t_item where id = 1"), c.after);
    }
}

} // namespace

} // namespace RoundTripsTest
