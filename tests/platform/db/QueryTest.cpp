/*
 * Runs db::Query against a real PostgreSQL database and checks what its callers rely on: typed
 * fields, parameters, navigation, editing, events and linked controls. A typical test gives a
 * Query its SQL, sets parameters, opens it and reads Field objects that follow the current record.
 * The editing tests go through cachedItems, so a post keeps the change pending in the query and
 * the table is untouched until applyUpdates. Expected values come from the three t_item rows the
 * fixture inserts: born is null in row 2 and qty is null in row 3, and several checks depend on
 * those gaps. The EventOrder fixture and RecordingLink turn callbacks into lists of words, so that
 * exact sequences can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "tests/platform/db/DbFixture.h"

namespace QueryTest {

namespace {

using db::DatabaseError;
using db::DataSetState;
using db::FieldType;
using db::Query;
using rtl::TDateTime;
using rtl::Variant;

// Adds nothing to DbTest; it only gives these cases a suite name of their own, apart from the
// EventOrder suite built on the same base.
class QueryTest : public DbTest {};

// ---------------------------------------------------------------------------------------
// Types and nulls

TEST_F(QueryTest, FieldTypesFollowTheColumnTypesAndNullsReadAsEmpty) {
    // Row 1 has a value in every column and row 2 has only its key, so the same column list can be
    // checked once for values and once for nulls.
    testdb::exec(conn, R"(INSERT INTO t_types VALUES
        (1, 42, 9000000000, 1234.5, 0.25, 'texto', 'curto', 'ab', '2026-12-15',
         '2026-12-15 06:30:00', '2026-12-15 06:30:00', '06:30:00', true, '\x00ff41'),
        (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL))");
    Query q;
    q.sql().setText("select * from t_types order by k");
    q.open();
    struct Col {
        const char* name;
        FieldType type;
        std::string text; // asString of row 1
    };
    // Texts use a decimal comma and day/month/year order. The char(3) column pads 'ab' to "ab ".
    // The timestamptz literal names no zone, so it is taken in the session's zone and reads back
    // as the same clock time. The blob starts with a zero byte, so its length 3 is given
    // explicitly, and the literal is split because "\xffA" would be read as one hex escape.
    const std::vector<Col> cols = {
        {"I", FieldType::Integer, "42"},
        {"B", FieldType::Integer, "9000000000"},
        {"N", FieldType::Float, "1234,5"},
        {"F", FieldType::Float, "0,25"},
        {"T", FieldType::String, "texto"},
        {"V", FieldType::String, "curto"},
        {"C", FieldType::String, "ab "},
        {"D", FieldType::Date, "15/12/2026"},
        {"TS", FieldType::DateTime, "15/12/2026 06:30:00"},
        {"TZ", FieldType::DateTime, "15/12/2026 06:30:00"},
        {"TM", FieldType::Time, "06:30:00"},
        {"BO", FieldType::Boolean, "True"},
        {"BY", FieldType::Blob,
         std::string("\0\xff"
                     "A",
                     3)},
    };
    for (const auto& c : cols) {
        SCOPED_TRACE(c.name);
        db::Field& f = q.fieldByName(c.name);
        EXPECT_EQ(f.dataType(), c.type);
        EXPECT_FALSE(f.isNull());
        EXPECT_EQ(f.asString(), c.text);
    }
    // The size is the declared length of the column, not the length of the value: "curto" has 5
    // characters in a varchar(10).
    EXPECT_EQ(q.fieldByName("V").size(), 10);
    EXPECT_EQ(q.fieldByName("C").size(), 3);
    EXPECT_DOUBLE_EQ(q.fieldByName("N").asFloat(), 1234.5);
    // 9000000000 does not fit in 32 bits, so this fails if the value is narrowed anywhere on the
    // way.
    EXPECT_EQ(q.fieldByName("B").asInteger(), 9000000000LL);
    EXPECT_EQ(q.fieldByName("TS").asDateTime(), TDateTime::fromDateTime(2026, 12, 15, 6, 30, 0));
    EXPECT_TRUE(q.fieldByName("BO").asBoolean());

    // Moves to the all-null row. Every typed getter must then give its empty value instead of
    // throwing, while isNull still tells a null from a real 0 or "".
    q.next();
    for (const auto& c : cols) {
        SCOPED_TRACE(c.name);
        db::Field& f = q.fieldByName(c.name);
        EXPECT_TRUE(f.isNull());
        EXPECT_TRUE(f.value().isNull());
        EXPECT_EQ(f.asString(), "");
        EXPECT_EQ(f.displayText(), "");
        EXPECT_EQ(f.asFloat(), 0.0);
        EXPECT_EQ(f.asInteger(), 0);
        EXPECT_TRUE(f.asDateTime().isZero()); // a null date reads as 0
        EXPECT_FALSE(f.asBoolean());
    }
}

// Nulls and values of every type go through parameters and update statements and come back.
TEST_F(QueryTest, EveryTypeRoundTripsThroughCachedUpdatesIncludingNull) {
    Query q;
    db::UpdateSQL u;
    q.sql().setText("select * from t_types order by k");
    q.setCachedUpdates(true);
    q.setUpdateObject(&u);
    // The parameters carry the names of the fields, and that is how each value of the posted
    // record finds its place in the statement.
    u.insertSQL().setText("insert into t_types values (:K, :I, :B, :N, :F, :T, :V, :C, :D, :TS, :TZ, :TM, :BO, :BY)");
    q.open();
    const TDateTime when = TDateTime::fromDateTime(2026, 12, 15, 6, 30, 15);
    q.append();
    q.fieldByName("K").setAsInteger(1);
    q.fieldByName("I").setAsInteger(-7);
    q.fieldByName("B").setAsInteger(123456789012LL);
    // 0.125 fits the three decimals of numeric(14,3), and both it and -2.5 are exact in binary, so
    // the text comparison below needs no tolerance.
    q.fieldByName("N").setAsFloat(0.125);
    q.fieldByName("F").setAsFloat(-2.5);
    // Holds a quote, a semicolon, a comment marker and something that looks like a parameter; all
    // of it has to arrive as plain data.
    q.fieldByName("T").setAsString("it's \"quoted\" ; -- :NAME");
    q.fieldByName("V").setAsString("Ação");
    q.fieldByName("C").setAsString("xyz");
    q.fieldByName("D").setAsDateTime(when); // a date field keeps the day only
    q.fieldByName("TS").setAsDateTime(when);
    q.fieldByName("TZ").setAsDateTime(when);
    q.fieldByName("TM").setAsString("07:45:30");
    q.fieldByName("BO").setAsBoolean(false);
    q.fieldByName("BY").setValue(Variant(rtl::Bytes{0, 1, 2, 255}));
    q.post();
    q.append();
    q.fieldByName("K").setAsInteger(2); // everything else null
    q.post();
    // The two posts only queued the records. This call sends the inserts, and the scalar queries
    // below then read the table itself, not the query's copy.
    q.applyUpdates();
    q.commitUpdates();

    // concat_ws leaves nulls out, so a value lost on the way would shorten the list and break the
    // match. The cast of tz to timestamp drops the zone offset from the text.
    EXPECT_EQ(scalar("select concat_ws('|', i, b, n, f, t, v, c, d, ts, tz::timestamp, tm, bo, encode(by, 'hex')) from "
                     "t_types where k = 1"),
              "-7|123456789012|0.125|-2.5|it's \"quoted\" ; -- :NAME|Ação|xyz|2026-12-15|2026-12-15 "
              "06:30:15|2026-12-15 06:30:15|07:45:30|f|000102ff");
    // num_nonnulls counts the non-null columns on the server, so 0 proves that the untouched
    // fields went in as real nulls and not as zeros or empty strings.
    EXPECT_EQ(scalar("select count(*) from t_types where k = 2 and num_nonnulls(i, b, n, f, t, v, c, d, ts, tz, tm, "
                     "bo, by) = 0"),
              "1");
}

// ---------------------------------------------------------------------------------------
// Parameters

TEST_F(QueryTest, ParametersBindTypedValuesRepeatedAndQuoted) {
    Query q;
    q.sql().setText("select count(*) as n from t_item\n"
                    " where (id = :ID or id = :id + 100)          -- the same parameter twice\n"
                    "   and name <> ':ID' and name like :\"Nome Parcial\"\n"
                    "   and (born >= :DESDE or :DESDE is null)");
    // Three names: :ID and :id are one parameter whatever the case, ':ID' inside quotes is text,
    // :"Nome Parcial" is one name with a space in it, and :DESDE counts once although it is used
    // twice.
    ASSERT_EQ(q.params().count(), 3);
    // A float is given for a parameter compared with an integer column; 1 must still match id 1.
    // Only item 1 also starts with "Boi" and was born after 1 December, so the count is 1.
    q.paramByName("id").setAsFloat(1);
    q.paramByName("NOME PARCIAL").setAsString("Boi%");
    q.paramByName("Desde").setAsDateTime(TDateTime::fromDate(2026, 12, 1));
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 1);
    q.close();
    q.paramByName("DESDE").clear(); // null: the untyped "is null" test still works
    q.paramByName("NOME PARCIAL").setAsString("%");
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 1);
    // An unknown name throws instead of quietly adding a parameter the SQL does not use.
    EXPECT_THROW(q.paramByName("NOPE"), DatabaseError);
}

// A parameter the server gives two types from the statement alone (":V IN (an integer, a
// numeric)": 42P08) runs with its declared type, as one whose type cannot be inferred does,
// on every way a statement goes: alone, prepared, with others, inside a transaction, written.
TEST_F(QueryTest, ParameterWithTwoDeducedTypesRunsWithItsDeclaredType) {
    // The ways a statement can be sent: opened directly, prepared first, opened in one call with
    // another query, or executed as a write.
    enum class Via { Open, Prepared, Together, Write };
    const struct {
        const char* name;
        Via via;
        bool inTransaction;
    } cases[] = {
        {"open", Via::Open, false},
        {"open inside a transaction", Via::Open, true},
        {"prepared", Via::Prepared, false},
        {"prepared inside a transaction", Via::Prepared, true},
        {"opened together", Via::Together, false},
        {"opened together inside a transaction", Via::Together, true},
        {"written", Via::Write, false},
        {"written inside a transaction", Via::Write, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PostgreSQL refuses further statements in a transaction once one of them has failed.
        // These cases therefore check that the first, rejected attempt does not spoil the
        // transaction for the retry.
        if (c.inTransaction) database.startTransaction();
        // Declared inside the loop so that each case starts with new queries and no type or
        // prepared statement carries over from the case before.
        Query q, outra;
        if (c.via == Via::Write) {
            // With V = 20.5 only item 2 matches, through its qty. For item 3 the test is 20.5 in
            // (3, NULL), which is null rather than true, so exactly one row is written.
            q.sql().setText("update t_item set name = name || '*' where :V in (id, qty)");
        } else {
            // The aggregates give exactly one row whatever matches, so the count and the matched
            // name can be read without moving.
            q.sql().setText("select count(*) as n, min(name) as nome from t_item where :V in (id, qty)");
            q.setPrepared(c.via == Via::Prepared);
        }
        q.paramByName("V").setAsFloat(20.5); // the quantity of item 2
        try {
            if (c.via == Via::Write) {
                q.execSQL();
                EXPECT_EQ(q.rowsAffected(), 1);
            } else {
                if (c.via == Via::Together) {
                    outra.sql().setText("select name from t_item where id = :ID");
                    outra.paramByName("ID").setAsInteger(3);
                    // The second query has its own parameter and an ordinary type, so this also
                    // shows that the retry of one statement does not disturb the result of its
                    // neighbour.
                    Query::openTogether({&q, &outra});
                    EXPECT_EQ(outra.fieldByName("name").asString(), "Novilha");
                } else {
                    q.open();
                }
                EXPECT_EQ(q.fieldByName("n").asInteger(), 1);
                EXPECT_EQ(q.fieldByName("nome").asString(), "Vaca Angus");
                // the same statement again, now matching an id
                q.close();
                // Now 3 matches the id of item 3 and no quantity. Reopening the same Query with a
                // new value shows that the solution found for the first run holds for later ones.
                q.paramByName("V").setAsFloat(3);
                q.open();
                EXPECT_EQ(q.fieldByName("nome").asString(), "Novilha");
            }
        } catch (const DatabaseError& e) {
            // Records the SQLSTATE and lets the loop go on, so one failing way of sending does not
            // hide the results of the others.
            ADD_FAILURE() << e.sqlState() << " " << e.what();
        }
        if (c.inTransaction) {
            // the transaction is still usable after the retry
            EXPECT_EQ(database.inTransaction(), true);
            EXPECT_NO_THROW(database.commit());
        }
        if (c.via == Via::Write) {
            // Read from the table after the commit: had the transaction been left in a failed
            // state, the commit would have rolled the update back and the star would be absent.
            EXPECT_EQ(scalar("select name from t_item where id = 2"), "Vaca Angus*");
            // Takes the star off again; without this the second write case would find "Vaca
            // Angus**".
            testdb::exec(conn, "update t_item set name = 'Vaca Angus' where id = 2");
        }
    }
}

TEST_F(QueryTest, OpeningIsOneRoundTripInsideOrOutsideATransaction) {
    Query q;
    q.sql().setText("select id, name from t_item where id > :ID");
    q.paramByName("ID").setAsInteger(0);
    for (bool inTransaction : {false, true}) {
        if (inTransaction) database.startTransaction();
        // Read after startTransaction, so the cost of beginning the transaction is not counted. A
        // difference of 1 leaves no room for a separate trip to prepare the statement or to ask
        // for its columns.
        long long rt = database.roundTrips();
        q.open();
        EXPECT_EQ(database.roundTrips() - rt, 1);
        EXPECT_EQ(q.recordCount(), 3);
        q.close();
    }
    // Ends the transaction started in the second pass of the loop.
    database.rollback();
}

TEST_F(QueryTest, NullParameterOpensWithNoRows) {
    // A list opened before anything is chosen: its parameters are empty.
    Query q;
    q.sql().setText("select * from t_item where id = :ID and born >= :DATA_ABATE");
    // Neither parameter was set, so both go as null. A comparison with null is never true in SQL,
    // so the open succeeds with no rows and both eof and bof are set.
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recordCount(), 0);
    // With no current record the field still exists, because the columns are known, and it reads
    // as null instead of throwing.
    EXPECT_TRUE(q.fieldByName("NAME").value().isNull());
}

TEST_F(QueryTest, ChangingSqlClosesAndKeepsValuesOfRemainingNames) {
    Query q;
    q.sql().setText("select id from t_item where id >= :A and id <= :B");
    q.paramByName("A").setAsInteger(2);
    q.paramByName("B").setAsInteger(3);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // Any change to the SQL text closes the query and reads the parameter names again. A and B are
    // still there and keep 2 and 3; C is new and starts as null.
    q.sql().add("  and name <> :C");
    EXPECT_FALSE(q.active());
    ASSERT_EQ(q.params().count(), 3);
    EXPECT_EQ(q.paramByName("A").asInteger(), 2);
    EXPECT_TRUE(q.paramByName("C").isNull());
    q.paramByName("C").setAsString("Novilha");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
    // Ordering appended after the markers, as the title click does.
    q.sql().setText("select id, name from t_item where id >= :A\n/* Clausula WHERE */\n/* Clausula ORDER BY */");
    // add puts its text on a new line after the marker comments, so the ORDER BY is live SQL and
    // not part of a comment.
    q.sql().add("ORDER BY \"name\"");
    q.open();
    EXPECT_EQ(q.fieldByName("NAME").asString(), "Novilha"); // ids 2 and 3 by name
    // setText replaced the whole statement, yet A is matched by name and keeps its 2.
    EXPECT_EQ(q.paramByName("A").asInteger(), 2);
}

// ---------------------------------------------------------------------------------------
// Errors leave the query usable

TEST_F(QueryTest, DatabaseErrorOnOpenLeavesTheQueryClosedAndUsable) {
    Query q;
    q.setName("Q_Teste");
    q.sql().setText("select * from no_such_table");
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        // 42P01 is PostgreSQL's code for an undefined table; callers can tell errors apart by
        // sqlState without reading the message.
        EXPECT_EQ(e.sqlState(), "42P01");
    }
    EXPECT_FALSE(q.active());
    q.sql().setText("select id from t_item");
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    try {
        q.fieldByName("NO_FIELD");
        FAIL();
    } catch (const DatabaseError& e) {
        // The message starts with the name given by setName, which tells a user or a log which
        // query failed.
        EXPECT_STREQ(e.what(), "Q_Teste: Field 'NO_FIELD' not found");
    }
}

TEST_F(QueryTest, MissingDatabaseNameIsAnError) {
    // The constructor takes the name of a database. The name is looked up only on open, so
    // building the query and setting its SQL must not throw.
    Query q("No_Such_Base");
    q.sql().setText("select 1");
    EXPECT_THROW(q.open(), DatabaseError);
}

TEST_F(QueryTest, FieldsFoundInAnyCaseAndDuplicateNamesNumbered) {
    Query q;
    q.sql().setText("select a.id, b.id, a.name as \"Número Recebimento\" from t_item a join t_item b on b.id = a.id");
    q.open();
    // A repeated column name gets a number, so the second id becomes id_1 and both stay reachable
    // by name.
    EXPECT_EQ(q.fieldNames(), (std::vector<std::string>{"id", "id_1", "Número Recebimento"}));
    // Compares addresses: the lookup folds case for accented letters too and returns the very same
    // Field object, not a copy.
    EXPECT_EQ(&q.fieldByName("NÚMERO RECEBIMENTO"), &q.field(2));
    EXPECT_EQ(q.fieldByName("ID_1").asInteger(), 1);
}

// ---------------------------------------------------------------------------------------
// Navigation

TEST_F(QueryTest, NavigationFlagsAndCounts) {
    Query q;
    q.sql().setText("select id from t_item order by id");
    q.open();
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);
    std::vector<long long> seen;
    // eof is not set on reaching the last record but by the next() that fails to go past it. That
    // is why this loop sees record 3 before it ends.
    while (!q.eof()) {
        seen.push_back(q.fieldByName("id").asInteger());
        q.next();
    }
    EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));
    EXPECT_EQ(q.fieldByName("id").asInteger(), 3); // stays on the last record
    // Steps back from record 3 to record 2 and clears eof; the failed next() did not count as a
    // position after the last record.
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 2);
    q.first();
    EXPECT_TRUE(q.bof());
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 1);
    // Unlike arriving at the last record by next(), last() sets eof at once.
    q.last();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName("id").asInteger(), 3);
    // Returns the signed distance really moved: from record 3 only two steps back are possible, so
    // asking for -5 gives -2 and sets bof.
    EXPECT_EQ(q.moveBy(-5), -2);
    EXPECT_TRUE(q.bof());
    q.setRecNo(2);
    EXPECT_EQ(q.fieldByName("id").asInteger(), 2);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_FALSE(q.isEmpty());
}

TEST_F(QueryTest, LocateAndLookup) {
    Query q;
    q.sql().setText("select id, name, qty from t_item order by id");
    q.open();
    int scrolls = 0;
    // Attached after open, so the scroll event of the open itself is not counted.
    q.afterScroll = [&](Query&) { ++scrolls; };
    EXPECT_TRUE(q.locate("NAME", Variant("Vaca Angus")));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(scrolls, 1);
    // Matching is exact and case-sensitive unless options are given; a miss neither moves nor
    // fires afterScroll.
    EXPECT_FALSE(q.locate("name", Variant("vaca angus")));
    EXPECT_EQ(q.recNo(), 2); // not found: stays
    EXPECT_EQ(scrolls, 1);
    // With both options on, "vaca" finds "Vaca Angus" although case and length differ.
    EXPECT_TRUE(q.locate("name", Variant("vaca"), {true, true}));
    // Field names are separated by semicolons and need one value each, in the same order; the call
    // with two names and one value further down throws.
    EXPECT_TRUE(q.locate("id;qty", {Variant(1), Variant("10")})); // a number and a numeric text
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_TRUE(q.locate("qty", Variant())); // null matches null
    EXPECT_EQ(q.recNo(), 3);
    // lookup compares like locate, so 2.0 finds the integer id 2, but it returns the value of
    // another field and leaves the cursor alone. With no match it returns null.
    EXPECT_EQ(q.lookup("id", {Variant(2.0)}, "name").toString(), "Vaca Angus");
    EXPECT_TRUE(q.lookup("id", {Variant(9)}, "name").isNull());
    EXPECT_EQ(q.recNo(), 3); // lookup does not move
    EXPECT_THROW(q.locate("id;name", Variant(1)), DatabaseError);
}

TEST_F(QueryTest, BookmarksSurviveInsertsBeforeThem) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    q.open();
    q.setRecNo(2);
    Query::Bookmark b = q.bookmark();
    q.first();
    q.insert();
    q.fieldByName("id").setAsInteger(50);
    q.fieldByName("name").setAsString("novo");
    q.post();
    // The bookmark stands for the record, not its position: the new record goes in before the
    // first one, so id 2 moves from position 2 to 3 and is still found.
    q.gotoBookmark(b);
    EXPECT_EQ(q.fieldByName("id").asInteger(), 2);
    EXPECT_EQ(q.recNo(), 3);
}

// ---------------------------------------------------------------------------------------
// Events

class EventOrder : public DbTest {
protected:
    // The base SetUp must come first because it creates the tables that the tests open. Each
    // handler then logs its own name; rec captures the name by copy because the handlers outlive
    // this method.
    void SetUp() override {
        DbTest::SetUp();
        cachedItems(q, u);
        auto rec = [this](const char* name) { return [this, name](Query&) { log.push_back(name); }; };
        q.beforeOpen = rec("beforeOpen");
        q.afterOpen = rec("afterOpen");
        q.beforeClose = rec("beforeClose");
        q.afterClose = rec("afterClose");
        q.beforeInsert = rec("beforeInsert");
        q.onNewRecord = rec("onNewRecord");
        // Logs like the others and also fills in a default, to show that the new record can
        // already be written to in this event.
        q.afterInsert = [this](Query& d) {
            log.push_back("afterInsert");
            d.fieldByName("qty").setAsFloat(1); // a new record's defaults
        };
        q.beforeEdit = rec("beforeEdit");
        q.afterEdit = rec("afterEdit");
        q.beforePost = rec("beforePost");
        q.afterPost = rec("afterPost");
        q.beforeCancel = rec("beforeCancel");
        q.afterCancel = rec("afterCancel");
        q.beforeDelete = rec("beforeDelete");
        q.afterDelete = rec("afterDelete");
        q.beforeScroll = rec("beforeScroll");
        q.afterScroll = rec("afterScroll");
    }
    // Hands over the log and empties it, so each check sees only the events since the last call. A
    // bare take() drops events that a step is not about.
    std::vector<std::string> take() {
        auto out = log;
        log.clear();
        return out;
    }
    using L = std::vector<std::string>;
    Query q;
    db::UpdateSQL u;
    std::vector<std::string> log;
};

TEST_F(EventOrder, OpenInsertPostCancelDeleteClose) {
    q.open();
    EXPECT_EQ(take(), (L{"beforeOpen", "afterOpen", "afterScroll"}));

    q.insert();
    // onNewRecord runs before afterInsert, and both run between the two scroll events, so defaults
    // are in place before afterScroll handlers see the record.
    EXPECT_EQ(take(), (L{"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}));
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_DOUBLE_EQ(q.fieldByName("qty").asFloat(), 1.0);
    q.fieldByName("id").setAsInteger(9);
    q.fieldByName("name").setAsString("x");
    q.post();
    // Posting leaves the cursor on the same record, so no scroll events come.
    EXPECT_EQ(take(), (L{"beforePost", "afterPost"}));

    q.append();
    take();
    q.cancel();
    EXPECT_EQ(take(), (L{"beforeCancel", "afterCancel"}));

    q.edit();
    EXPECT_EQ(take(), (L{"beforeEdit", "afterEdit"}));
    q.cancel();
    take();

    q.remove();
    // Another record becomes current after a delete, so scroll events appear as well, with
    // afterDelete between them.
    EXPECT_EQ(take(), (L{"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}));

    q.close();
    EXPECT_EQ(take(), (L{"beforeClose", "afterClose"}));
}

// beforeScroll announces the attempt, before it is known whether there is a record to move to;
// afterScroll confirms that the cursor landed.
TEST_F(EventOrder, MovesFireScrollEventsOnlyWhenTheyLand) {
    q.open();
    take();
    q.next();
    EXPECT_EQ(take(), (L{"beforeScroll", "afterScroll"}));
    q.last();
    EXPECT_EQ(take(), (L{"beforeScroll", "afterScroll"}));
    q.next(); // already on the last record: eof, no after-scroll
    EXPECT_EQ(take(), (L{"beforeScroll"}));
    EXPECT_TRUE(q.eof());
}

TEST_F(EventOrder, MovingWhileEditingPostsAChangedRecordAndCancelsAnUntouchedOne) {
    q.open();
    q.edit();
    take();
    q.next(); // untouched: cancelled
    EXPECT_EQ(take(), (L{"beforeCancel", "afterCancel", "beforeScroll", "afterScroll"}));
    q.edit();
    q.fieldByName("name").setAsString("mudado");
    take();
    q.first(); // changed: posted
    EXPECT_EQ(take(), (L{"beforePost", "afterPost", "beforeScroll", "afterScroll"}));
    // The second edit was made on record 2, where next() had landed, so the posted name is found
    // there. It is still pending because nothing has been applied.
    q.setRecNo(2);
    EXPECT_EQ(q.fieldByName("name").asString(), "mudado");
    EXPECT_TRUE(q.updatesPending());
}

TEST_F(EventOrder, AbortInBeforePostKeepsTheRecordBeingInserted) {
    q.open();
    // Replaces the logging handler. Abort throws EAbort, which passes out of post() and leaves the
    // query in Insert with the typed values intact, so the user can complete the record and post
    // again.
    q.beforePost = [](Query& d) {
        if (d.fieldByName("name").isNull()) db::Abort(); // after its own message
    };
    q.insert();
    q.fieldByName("id").setAsInteger(9);
    EXPECT_THROW(q.post(), db::EAbort);
    EXPECT_EQ(q.state(), DataSetState::Insert);
    EXPECT_EQ(q.fieldByName("id").asInteger(), 9);
    EXPECT_FALSE(q.updatesPending());
    q.fieldByName("name").setAsString("ok");
    q.post();
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(q.recordCount(), 4);
}

TEST_F(EventOrder, AbortInBeforeInsertOrDeleteChangesNothing) {
    q.open();
    // Both handlers run before anything is touched, so an abort leaves the state, the record count
    // and the pending updates as they were.
    q.beforeInsert = [](Query&) { db::Abort(); };
    q.beforeDelete = [](Query&) { db::Abort(); };
    EXPECT_THROW(q.append(), db::EAbort);
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_THROW(q.remove(), db::EAbort);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_FALSE(q.updatesPending());
}

// ---------------------------------------------------------------------------------------
// Editing rules

TEST_F(QueryTest, InsertPositionAndCancelReturnToThePreviousRecord) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    q.open();
    q.setRecNo(2);
    q.insert(); // before the current record
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.recordCount(), 3); // the unposted record is not counted
    EXPECT_FALSE(q.isEmpty());
    // The inserted record had taken position 2 and pushed id 2 to 3; cancelling removes it and
    // makes id 2 current again at position 2.
    q.cancel();
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.fieldByName("id").asInteger(), 2);
    q.append();
    EXPECT_EQ(q.recNo(), 4);
    q.fieldByName("id").setAsInteger(4);
    q.fieldByName("name").setAsString("fim");
    q.post();
    q.last();
    EXPECT_EQ(q.fieldByName("id").asInteger(), 4);
    EXPECT_EQ(q.recordCount(), 4);
}

TEST_F(QueryTest, EditOnAnEmptyQueryInserts) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    // Replaces only the SELECT set by cachedItems; cached updates and the update object stay, so
    // the empty query can still be modified.
    q.sql().setText("select id, name, qty, born from t_item where 1 = 0");
    q.open();
    EXPECT_TRUE(q.isEmpty());
    q.edit();
    EXPECT_EQ(q.state(), DataSetState::Insert);
    // isEmpty already takes the unposted record into account, whereas recordCount does not until
    // it is posted.
    EXPECT_FALSE(q.isEmpty());
}

TEST_F(QueryTest, WritesNeedEditStateAWritableFieldAndRequiredValues) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    q.open();
    EXPECT_THROW(q.fieldByName("name").setAsString("x"), DatabaseError); // browse state
    q.fieldByName("id").setReadOnly(true);
    q.fieldByName("name").setRequired(true);
    q.edit();
    EXPECT_THROW(q.fieldByName("id").setAsInteger(7), DatabaseError);
    q.fieldByName("name").clear();
    EXPECT_THROW(q.post(), DatabaseError);
    // A refused post keeps the query in Edit, so the user can correct the field or, as here,
    // cancel and get the loaded name back.
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();
    EXPECT_EQ(q.fieldByName("name").asString(), "Boi Nelore");
}

TEST_F(QueryTest, ReadOnlyQueryRefusesChanges) {
    Query q; // no cached updates, no update object: a list
    q.sql().setText("select id from t_item");
    q.open();
    // Without a way to write changes back, the query refuses them at the first call instead of
    // failing later when they are applied.
    EXPECT_FALSE(q.canModify());
    EXPECT_THROW(q.edit(), DatabaseError);
    EXPECT_THROW(q.append(), DatabaseError);
    EXPECT_THROW(q.remove(), DatabaseError);
    EXPECT_EQ(q.state(), DataSetState::Browse);
}

TEST_F(QueryTest, TextTypedIntoFieldsIsConvertedOrRefused) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    q.open();
    q.edit();
    db::Field& qty = q.fieldByName("qty");
    db::Field& born = q.fieldByName("born");
    // Typed numbers may use a comma or a point as the decimal mark, and blanks alone mean null.
    // Text that cannot be converted throws instead of becoming 0.
    qty.setText("12,5");
    EXPECT_DOUBLE_EQ(qty.asFloat(), 12.5);
    qty.setText("7.25");
    EXPECT_DOUBLE_EQ(qty.asFloat(), 7.25);
    qty.setText("  ");
    EXPECT_TRUE(qty.isNull());
    EXPECT_THROW(qty.setText("doze"), rtl::ConvertError);
    born.setText("02/01/2026 08:15");
    EXPECT_EQ(born.asDateTime(), TDateTime::fromDateTime(2026, 1, 2, 8, 15, 0));
    born.setText("");
    EXPECT_TRUE(born.isNull());
    // The form of the date is right but February has no 31st; it must be refused, not rolled over
    // into March.
    EXPECT_THROW(born.setText("31/02/2026"), rtl::ConvertError);
    q.fieldByName("id").setText("12");
    // An integer field refuses a fraction instead of rounding it.
    EXPECT_THROW(q.fieldByName("id").setText("1,5"), rtl::ConvertError);
    EXPECT_TRUE(q.modified());
    EXPECT_TRUE(qty.modified());
    EXPECT_FALSE(q.fieldByName("name").modified());
}

TEST_F(QueryTest, OldValueIsTheValueAsLoaded) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    q.open();
    q.edit();
    q.fieldByName("name").setAsString("novo");
    EXPECT_EQ(q.fieldByName("name").oldValue().toString(), "Boi Nelore");
    q.post();
    q.edit();
    q.fieldByName("name").setAsString("de novo");
    q.post();
    EXPECT_EQ(q.fieldByName("name").asString(), "de novo");
    // Still the loaded name after two posts. The table holds the loaded values until the updates
    // are applied, so an update that finds its row by old values needs them and not those of the
    // previous post.
    EXPECT_EQ(q.fieldByName("name").oldValue().toString(), "Boi Nelore");
    q.append();
    EXPECT_TRUE(q.fieldByName("name").oldValue().isNull()); // a new record has no old value
}

// ---------------------------------------------------------------------------------------
// Calculated fields, formats

TEST_F(QueryTest, CalculatedFieldsFollowTheRecordAndItsEdits) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    // Added before open and independent of the columns in the SQL; the same reference is used for
    // every check up to the close.
    db::Field& label = q.addCalculatedField("Rotulo", FieldType::String);
    int calls = 0;
    // While the handler runs the state is CalcFields, in which only calculated fields accept
    // writes. The checks inside it are repeated on every calculation.
    q.onCalcFields = [&](Query& d) {
        ++calls;
        EXPECT_EQ(d.state(), DataSetState::CalcFields);
        d.fieldByName("Rotulo").setAsString(d.fieldByName("id").asString() + "-" + d.fieldByName("name").asString());
        EXPECT_THROW(d.fieldByName("name").setAsString("x"), DatabaseError); // data is read-only here
    };
    q.open();
    EXPECT_EQ(label.asString(), "1-Boi Nelore");
    EXPECT_TRUE(label.calculated());
    // Rows are counted from 0 here, so 2 is the third row, id 3; recNo counts from 1.
    EXPECT_EQ(q.displayTextAt(2, label), "3-Novilha"); // another row, without moving
    EXPECT_EQ(q.recNo(), 1);
    q.edit();
    q.fieldByName("name").setAsString("Touro");
    // The label follows the edit at once, before any post.
    EXPECT_EQ(label.asString(), "1-Touro");
    q.post();
    EXPECT_EQ(label.asString(), "1-Touro");
    q.close();
    q.open(); // the calculated field and its handler stay
    // "Touro" was posted but never applied, so reopening reads the old name from the table and the
    // label is calculated from that.
    EXPECT_EQ(q.fieldByName("ROTULO").asString(), "1-Boi Nelore");
    // Makes sure the handler ran, since its inner checks would otherwise pass unnoticed; how often
    // it runs is left open.
    EXPECT_GT(calls, 0);
}

TEST_F(QueryTest, DisplayFormatsAndMasks) {
    Query q;
    q.sql().setText("select 1234567.891::numeric as valor, 12345::integer as km, 0::numeric as zero,"
                    " timestamp '2026-12-15 06:30:00' as quando, 'ABC1D23'::text as placa, null::numeric as nada");
    // Formats are set in afterOpen because the fields of the result exist by then.
    q.afterOpen = [](Query& d) {
        d.fieldByName("valor").setDisplayFormat("##,###,##0.00");
        d.fieldByName("km").setDisplayFormat("#,0");
        d.fieldByName("zero").setDisplayFormat("###,##0");
        d.fieldByName("quando").setDisplayFormat("dd/mm/yyyy hh:nn");
        d.fieldByName("placa").setEditMask("LLL 0A00;0;_");
        d.fieldByName("nada").setDisplayFormat("#,0.00");
    };
    q.open();
    // The format rounds 1234567.891 to two decimals, with points between thousands and a comma
    // before the decimals. asString ignores the format and keeps all three decimals.
    EXPECT_EQ(q.fieldByName("valor").displayText(), "1.234.567,89");
    EXPECT_EQ(q.fieldByName("valor").asString(), "1234567,891");
    EXPECT_EQ(q.fieldByName("km").displayText(), "12.345");
    EXPECT_EQ(q.fieldByName("zero").displayText(), "0");
    EXPECT_EQ(q.fieldByName("quando").displayText(), "15/12/2026 06:30");
    // The blank between the groups comes from the mask and is only displayed; the stored text has
    // no blank.
    EXPECT_EQ(q.fieldByName("placa").displayText(), "ABC 1D23");
    // A null stays blank even though the format would print a number as 0,00.
    EXPECT_EQ(q.fieldByName("nada").displayText(), "");
    EXPECT_EQ(q.fieldByName("valor").alignment(), db::Alignment::Right);
    EXPECT_EQ(q.fieldByName("placa").alignment(), db::Alignment::Left);
}

TEST_F(QueryTest, FieldSettingsStayAcrossReopen) {
    Query q;
    q.sql().setText("select id, name from t_item order by id");
    q.open();
    db::Field* name = &q.fieldByName("name");
    name->setVisible(false);
    name->setDisplayLabel("Nome");
    q.close();
    q.open();
    // The same address after the reopen: fields are kept and not rebuilt, so pointers held by
    // callers and settings such as the label remain valid.
    EXPECT_EQ(&q.fieldByName("NAME"), name);
    EXPECT_FALSE(name->visible());
    EXPECT_EQ(name->displayLabel(), "Nome");
}

TEST_F(QueryTest, ExecSqlReportsRowsAffected) {
    Query q;
    q.sql().setText("update t_item set qty = coalesce(qty, 0) + :D where id <= :ATE");
    q.paramByName("D").setAsFloat(1.5);
    q.paramByName("ATE").setAsInteger(2);
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 2);
    // 20.5 + 1.5 gives 22, shown as 22.00 by the column's two decimals. Items 1 and 2 match, hence
    // two rows affected, and execSQL leaves the query closed.
    EXPECT_EQ(scalar("select qty from t_item where id = 2"), "22.00");
    EXPECT_FALSE(q.active());
}

TEST_F(QueryTest, RefreshReReadsAndKeepsThePosition) {
    Query q;
    q.sql().setText("select id, name from t_item order by id");
    q.open();
    q.setRecNo(2);
    // Changes the row behind the query's back; refresh has to run the SELECT again to see the new
    // name.
    testdb::exec(conn, "update t_item set name = 'Vaca Jersey' where id = 2");
    q.refresh();
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.fieldByName("name").asString(), "Vaca Jersey");
}

// ---------------------------------------------------------------------------------------
// Data-aware links

class RecordingLink : public db::DataLink {
public:
    // One word for each notification, in the order received.
    std::vector<std::string> log;
    std::string pendingText; // what the user typed and the control has not written yet
    db::Field* field = nullptr;

protected:
    void activeChanged() override { log.push_back("active"); }
    void dataSetChanged() override { log.push_back("changed"); }
    void dataSetScrolled() override { log.push_back("scrolled"); }
    // A null field means that the record as a whole changed, not a single value.
    void recordChanged(db::Field* f) override { log.push_back(f ? "field " + f->fieldName() : "record"); }
    void editingChanged() override { log.push_back("state"); }
    // Called when the query wants controls to hand over text they still hold. The text is cleared
    // once written so that a later call does not write it again; with no field set, or nothing
    // typed, only the call is logged.
    void updateData() override {
        log.push_back("updateData");
        if (field && !pendingText.empty()) {
            field->setText(pendingText);
            pendingText.clear();
        }
    }
};

TEST_F(QueryTest, LinkedControlsAreToldAndWriteTheirTextBeforePost) {
    Query q;
    db::UpdateSQL u;
    cachedItems(q, u);
    db::DataSource ds(&q);
    RecordingLink link;
    link.setDataSource(&ds);
    // Drops whatever connecting the link has logged, so the next check sees the open alone.
    link.log.clear();
    q.open();
    EXPECT_EQ(link.log, (std::vector<std::string>{"active"}));
    link.log.clear();
    q.next();
    EXPECT_EQ(link.log, (std::vector<std::string>{"scrolled"}));

    // Typing puts the query into edit (auto edit); the text reaches the field on post.
    link.log.clear();
    ASSERT_TRUE(link.edit());
    link.field = &q.fieldByName("name");
    link.pendingText = "Digitado";
    bool beforePostSawIt = false;
    // Checks the order inside post: the controls write their text first, so a beforePost handler
    // validates what the user typed and not the older value.
    q.beforePost = [&](Query& d) { beforePostSawIt = d.fieldByName("name").asString() == "Digitado"; };
    q.post();
    EXPECT_TRUE(beforePostSawIt);
    EXPECT_EQ(q.fieldByName("name").asString(), "Digitado");
    // "field name" is caused by the setText inside updateData, so it follows that entry; the
    // closing "state" and "changed" come once the record is back in browse.
    EXPECT_EQ(link.log, (std::vector<std::string>{"state", "record", "updateData", "field name", "state", "changed"}));

    ds.autoEdit = false;
    // With autoEdit off, typing in a control may not start an edit: the link is told false and the
    // query stays in Browse.
    EXPECT_FALSE(link.edit());
    EXPECT_EQ(q.state(), DataSetState::Browse);

    // Controls disabled: no moves reported, one refresh at the end.
    link.log.clear();
    q.disableControls();
    q.first();
    q.next();
    // The two moves were held back; ending the block sends a single "changed", which is enough for
    // controls to redraw at the final position.
    q.enableControls();
    EXPECT_EQ(link.log, (std::vector<std::string>{"changed"}));
}

TEST_F(QueryTest, LinksAndSourcesOutliveEachOtherSafely) {
    // Held by unique_ptr so that the test can destroy the query and the source one at a time while
    // the link lives on.
    auto q = std::make_unique<Query>();
    q->sql().setText("select 1 as x");
    auto ds = std::make_unique<db::DataSource>(q.get());
    RecordingLink link;
    link.setDataSource(ds.get());
    q->open();
    q.reset(); // the query goes first
    // Destroying the query clears the source's pointer to it, and destroying the source does the
    // same for the link, so neither keeps a dangling pointer.
    EXPECT_EQ(ds->dataSet(), nullptr);
    EXPECT_FALSE(link.active());
    ds.reset(); // then the source
    EXPECT_EQ(link.dataSource(), nullptr);
}

} // namespace

} // namespace QueryTest
