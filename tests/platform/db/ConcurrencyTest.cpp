// Two workstations on one record: a second real connection holds or changes the row this
// one is saving.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <memory>
#include <string>

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/db/SqlParams.h"
#include "platform/db/UpdateSQL.h"
#include "tests/platform/db/DbFixture.h"

namespace ConcurrencyTest {

namespace {

// Deleter for the second connection. PQfinish ends its session, so the server drops whatever
// transaction and row locks it still held.
struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};

// Pairs two real sessions. The query `q` caches its edits on the fixture's own database, while
// `other` is a separate connection whose locks and commits reach `q` only through the server, as
// those of a second machine would.
class OtherWorkstation : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        other.reset(testdb::connect());
        // Should the bound not work, the test fails here instead of hanging.
        testdb::exec(conn, "SET statement_timeout = '20s'");
        // Has to run out well before the 20s statement timeout, which raises 57014 instead of the
        // 55P03 the held row test expects.
        database.setParamValue("LOCK TIMEOUT", "300");
        cachedItems(q, u);
        q.setName("Q_Item");
        q.open();
    }
    void TearDown() override {
        // A failed assertion can leave a test while `other` still holds a row lock, and the member
        // is destroyed only after TearDown, so an open or broken transaction is ended here first.
        if (other && PQtransactionStatus(other.get()) != PQTRANS_IDLE) testdb::exec(other.get(), "ROLLBACK");
        testdb::exec(conn, "RESET statement_timeout");
        DbTest::TearDown();
    }
    // Puts the whole table in one string, such as "3:Novilha:-" for a row with a null qty, so one
    // comparison covers every row. `born` is not part of it, so a change of that column alone does
    // not show.
    std::string items() {
        return scalar(
            "select string_agg(id || ':' || name || ':' || coalesce(qty::text, '-'), ' ' order by id) from t_item");
    }
    // This workstation's change of record 1, kept in the cache until applied.
    void changeFirst(const char* name) {
        // Editing works on the current record, and a test may have left the cursor elsewhere.
        q.first();
        q.edit();
        q.fieldByName("name").setAsString(name);
        q.post();
    }

    std::unique_ptr<PGconn, ConnCloser> other;
    db::Query q;
    db::UpdateSQL u;
    const std::string loaded = "1:Boi Nelore:10.00 2:Vaca Angus:20.50 3:Novilha:-";
};

// The save has to give up waiting for the row lock, report it as a record in use, and leave the
// edit in the cache for another try. It is tried with each statement on its own and inside a
// transaction the caller opened.
TEST_F(OtherWorkstation, ARowHeldElsewhereEndsInUseWithinTheLockTimeoutAndKeepsTheCache) {
    // BEGIN without COMMIT keeps the row locked through both passes of the loop, until the
    // ROLLBACK further down.
    testdb::exec(other.get(), "BEGIN; UPDATE t_item SET qty = 11 WHERE id = 1");
    changeFirst("Boi Gordo");
    // Both passes save the same cached edit, so the second one also depends on the first failure
    // having kept it.
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "by itself");
        if (inTransaction) database.startTransaction();
        try {
            q.applyUpdates();
            FAIL() << "applied over a held row";
        } catch (const db::RecordInUseError& e) {
            EXPECT_EQ(std::string(e.what()), "Registro em uso por outra estação. Tente novamente.");
            // 55P03 is PostgreSQL's lock_not_available.
            EXPECT_EQ(e.sqlState(), "55P03");
        }
        EXPECT_TRUE(q.updatesPending());
        EXPECT_EQ(q.fieldByName("name").asString(), "Boi Gordo");
        if (inTransaction) {
            EXPECT_TRUE(database.inTransaction()); // the caller's transaction stays usable
            database.rollback();
        }
    }
    // Once the other workstation lets go (without changing it), the same save goes through.
    testdb::exec(other.get(), "ROLLBACK");
    // The other side's qty of 11 was never committed, so the row still equals what was read and
    // the save is no conflict. That is why qty ends as 10.00.
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(items(), "1:Boi Gordo:10.00 2:Vaca Angus:20.50 3:Novilha:-");
}

// Each case reads the row, edits it in the cache, lets the other session commit a change and only
// then saves. The save must notice that the row is no longer the one read, write nothing at all
// and keep the edits pending.
TEST_F(OtherWorkstation, AChangeCommittedAfterReadingIsNeverOverwritten) {
    struct Case {
        const char* name;
        const char* otherChange; // committed by the other workstation after this one read
    };
    // Only the name is edited here, yet a change to qty or born must stop the save too. The null
    // case matters because in SQL a plain = against NULL is neither true nor false, and the
    // removed case because no row is left to compare with.
    const Case cases[] = {
        {"the same column", "UPDATE t_item SET name = 'Boi Magro' WHERE id = 1"},
        {"another column this save writes back", "UPDATE t_item SET qty = 12 WHERE id = 1"},
        {"set to null", "UPDATE t_item SET born = NULL WHERE id = 1"},
        {"removed", "DELETE FROM t_item WHERE id = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts row 1 back whatever the previous case did to it, its removal included. It bypasses
        // `q`, which therefore has to be closed and opened to read the fresh row.
        testdb::exec(
            conn,
            "DELETE FROM t_item WHERE id = 1; INSERT INTO t_item VALUES (1, 'Boi Nelore', 10, '2026-12-15 06:30:00')");
        q.close();
        q.open();
        changeFirst("Boi Gordo");
        q.last();
        q.edit();
        q.fieldByName("qty").setAsFloat(3);
        q.post(); // a second, unrelated change: the save is all or nothing
        // Outside a transaction block this commits at once. It must come after the open, so that
        // the values `q` holds are already out of date when it saves.
        testdb::exec(other.get(), c.otherChange);
        // Taken between the other side's commit and this save. If either cached change got
        // through, even just the qty of the last record, the later comparison would differ.
        const std::string theirs = items();
        try {
            q.applyUpdates();
            FAIL() << "overwrote the other workstation's change";
        } catch (const db::RecordChangedError& e) {
            EXPECT_EQ(std::string(e.what()), "O registro foi alterado por outra estação depois de lido. Feche e abra "
                                             "novamente para ver a alteração.");
            // 40001 is PostgreSQL's serialization_failure, the usual sign that the work must be
            // redone from a fresh read.
            EXPECT_EQ(e.sqlState(), "40001");
        }
        EXPECT_EQ(items(), theirs);
        EXPECT_TRUE(q.updatesPending());
        // The cursor was left on the last record. The edit must still be there even in the removed
        // case, where the server no longer has the row.
        q.first();
        EXPECT_EQ(q.fieldByName("name").asString(), "Boi Gordo");
        // Drops both pending edits so the next case starts from a clean cache.
        q.cancelUpdates();
    }
}

// What the row holds is compared exactly: values the client would round (microseconds,
// long numerics, padded text) do not pass for a change, and a row saved twice stays savable.
TEST_F(OtherWorkstation, RowsAsReadAndAsWrittenHereSaveAgain) {
    // Each column holds a value that is easily altered on the way through a client: microseconds,
    // 30 digits where a double keeps about 16, 'ab' padded with four blanks, 0.1 with no exact
    // binary form, and bytes starting with a zero.
    testdb::exec(conn, R"(
        DROP TABLE IF EXISTS t_exact;
        CREATE TABLE t_exact (id integer PRIMARY KEY, ts timestamp, n numeric(30,10), c char(6),
                              f double precision, by bytea, note text);
        INSERT INTO t_exact VALUES (1, '2026-12-15 06:30:00.123456', 12345678901234567890.0123456789,
                                    'ab', 0.1, '\x00ff', 'x'))");
    db::Query e;
    db::UpdateSQL eu;
    e.sql().setText("SELECT id, ts, n, c, f, by, note FROM t_exact");
    e.setCachedUpdates(true);
    e.setUpdateObject(&eu);
    // Writes every column back although only the note is edited, so the untouched values make the
    // round trip through parameters as well.
    eu.modifySQL().setText("UPDATE t_exact SET ts = :TS, n = :N, c = :C, f = :F, by = :BY, note = :NOTE "
                           "WHERE id = :OLD_ID");
    e.open();
    // There is no close and open between the passes, so the second save has to compare with what
    // the first one left in the row.
    for (const char* note : {"primeira", "segunda"}) {
        SCOPED_TRACE(note);
        e.edit();
        e.fieldByName("note").setAsString(note);
        e.post();
        e.applyUpdates();
        e.commitUpdates();
        EXPECT_EQ(scalar("select note from t_exact"), note);
    }
    testdb::exec(conn, "DROP TABLE t_exact");
}

// What the server stores may differ from what was written (a rounded number, a time cut to
// the second, a trigger's change): a workstation's next save of the same row compares with
// what was stored, so it goes through, and the record shows what was stored.
TEST_F(OtherWorkstation, AWorkstationSavesAgainWhatTheDatabaseStoredDifferently) {
    // Three ways for a stored value to differ from the one sent: numeric(10,2) rounds,
    // timestamp(0) drops the fraction and the trigger turns nome into capitals. Nothing alters
    // obs, so the later saves can edit it alone.
    testdb::exec(conn, R"(
        DROP TABLE IF EXISTS t_stored;
        CREATE TABLE t_stored (id integer PRIMARY KEY, n numeric(10,2), ts timestamp(0), nome text, obs text);
        CREATE FUNCTION pg_temp.t_stored_upper() RETURNS trigger LANGUAGE plpgsql AS
          $$BEGIN NEW.nome := upper(NEW.nome); RETURN NEW; END$$;
        CREATE TRIGGER t_stored_upper BEFORE INSERT OR UPDATE ON t_stored
          FOR EACH ROW EXECUTE FUNCTION pg_temp.t_stored_upper();
        INSERT INTO t_stored VALUES (1, 1, '2026-12-15 06:30:00', 'BOI', 'lido');)");
    struct Caso {
        const char* nome;
        bool inserido; // a record added here rather than one read
    } casos[] = {{"a record read", false}, {"a record added here", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Query e;
        db::UpdateSQL eu;
        e.sql().setText("SELECT id, n, ts, nome, obs FROM t_stored ORDER BY id");
        e.setCachedUpdates(true);
        e.setUpdateObject(&eu);
        eu.insertSQL().setText("INSERT INTO t_stored (id, n, ts, nome, obs) VALUES (:ID, :N, :TS, :NOME, :OBS)");
        eu.modifySQL().setText("UPDATE t_stored SET n = :N, ts = :TS, nome = :NOME, obs = :OBS WHERE id = :OLD_ID");
        eu.deleteSQL().setText("DELETE FROM t_stored WHERE id = :OLD_ID");
        e.open();
        // An added record was never read from the server, so what its next save compares with can
        // only come from the insert itself.
        if (c.inserido) {
            e.append();
            e.fieldByName("id").setAsInteger(2);
        } else {
            e.first();
            e.edit();
        }
        // The server stores none of these three as sent: 1.005 becomes 1.01, 06:30:07.600 rounds
        // up to 06:30:08 and "boi gordo" becomes "BOI GORDO".
        e.fieldByName("n").setAsFloat(1.005);
        e.fieldByName("ts").setAsDateTime(rtl::TDateTime::fromSql("2026-12-15 06:30:07.600"));
        e.fieldByName("nome").setAsString("boi gordo");
        e.post();
        e.applyUpdates();
        e.commitUpdates();
        const std::string id = c.inserido ? "2" : "1";
        EXPECT_EQ(scalar("select n || ' ' || ts || ' ' || nome from t_stored where id = " + id),
                  "1.01 2026-12-15 06:30:08 BOI GORDO");
        // Read from the open query without reopening it, so the save itself must have brought the
        // stored values back into the record.
        EXPECT_EQ(e.fieldByName("nome").asString(), "BOI GORDO");
        EXPECT_DOUBLE_EQ(e.fieldByName("n").asFloat(), 1.01);
        // The same workstation saves the record again: nobody else changed it.
        for (const char* obs : {"primeira", "segunda"}) {
            // The first pass follows a save whose values the server altered, the second an
            // ordinary one. Comparing with the values sent, such as 1.005, would take the row for
            // changed by someone else.
            e.edit();
            e.fieldByName("obs").setAsString(obs);
            e.post();
            EXPECT_NO_THROW(e.applyUpdates());
            e.commitUpdates();
            EXPECT_EQ(scalar("select obs from t_stored where id = " + id), obs);
        }
        // Another workstation changing the row is still noticed.
        testdb::exec(other.get(), "UPDATE t_stored SET n = 7 WHERE id = " + id);
        e.edit();
        e.fieldByName("obs").setAsString("terceira");
        e.post();
        EXPECT_THROW(e.applyUpdates(), db::RecordChangedError);
        e.cancelUpdates();
        EXPECT_EQ(scalar("select obs from t_stored where id = " + id), "segunda");
    }
    testdb::exec(conn, "DROP TABLE t_stored");
}

// A record another workstation changed or removed after this one read it is not deleted.
TEST_F(OtherWorkstation, ARowChangedElsewhereIsNotDeleted) {
    // A null `outra` means nobody interferes. That case shows the delete does work, so the
    // refusals in the others come from the other side's change.
    struct Caso {
        const char* nome;
        const char* outra; // committed by the other workstation after this one read
        bool apagou;       // this one's delete goes through
    } casos[] = {
        {"untouched", nullptr, true},
        {"a column this query writes", "UPDATE t_item SET qty = 12 WHERE id = 1", false},
        {"set to null", "UPDATE t_item SET born = NULL WHERE id = 1", false},
        {"removed", "DELETE FROM t_item WHERE id = 1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Needed after the untouched case too, since that one really deletes row 1.
        testdb::exec(
            conn,
            "DELETE FROM t_item WHERE id = 1; INSERT INTO t_item VALUES (1, 'Boi Nelore', 10, '2026-12-15 06:30:00')");
        q.close();
        q.open();
        q.first();
        // Only marks the record in the cache; the row stays on the server until applyUpdates.
        q.remove();
        if (c.outra) testdb::exec(other.get(), c.outra);
        const std::string deles = items();
        if (c.apagou) {
            q.applyUpdates();
            q.commitUpdates();
            EXPECT_EQ(items(), "2:Vaca Angus:20.50 3:Novilha:-");
            continue;
        }
        try {
            q.applyUpdates();
            FAIL() << "deleted a row another workstation changed";
        } catch (const db::RecordChangedError& e) {
            EXPECT_EQ(e.sqlState(), "40001");
        }
        // In the removed case the row is already gone, and the save must still raise the error
        // instead of taking a delete that finds no row for success.
        EXPECT_EQ(items(), deles);
        EXPECT_TRUE(q.updatesPending());
        q.cancelUpdates();
    }
}

// Works on text alone, without a database. parseSqlParams numbers the parameters in order of
// appearance, so :OLD_ID, fifth in the first case, becomes $5. A column is listed with its
// parameter's number only when set straight from it, which leaves out upper(:C) and coalesce(:D,
// 1).
TEST(UpdateShape, FindsTheConditionAndTheColumnsSetFromParameters) {
    struct Case {
        const char* sql;
        bool found;
        const char* condition;
        std::vector<std::pair<std::string, int>> columns;
    };
    // A 'where' inside a literal does not start the condition, and a trailing semicolon or comment
    // is not part of it. A missing WHERE, a FROM, a RETURNING or another kind of statement gives
    // no shape at all.
    const std::vector<Case> cases = {
        {"UPDATE t SET a = :A, \"Nome X\" = :B, c = upper(:C), d = coalesce(:D, 1) WHERE id = :OLD_ID;",
         true,
         " id = $5",
         {{"a", 1}, {"\"Nome X\"", 2}}},
        {"update t set a = :A where (id, k) = (:OLD_ID, :OLD_K) -- fim", true, " (id, k) = ($2, $3)", {{"a", 1}}},
        {"UPDATE t SET a = 'where' || :A WHERE id = :OLD_ID", true, " id = $2", {}},
        {"UPDATE t SET a = :A", false, "", {}},
        {"UPDATE t SET a = :A FROM u WHERE u.id = t.id", false, "", {}},
        {"UPDATE t SET a = :A WHERE id = :OLD_ID RETURNING a", false, "", {}},
        {"DELETE FROM t WHERE id = :OLD_ID", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        db::ParsedSql p = db::parseSqlParams(c.sql);
        auto shape = db::updateShape(p.text);
        ASSERT_EQ(shape.has_value(), c.found);
        if (!shape) continue;
        // The offsets count in the rewritten text, not in the original SQL, and the end is one
        // past the condition. The range begins right after the word WHERE, hence the leading blank
        // in the expected text.
        EXPECT_EQ(p.text.substr(shape->conditionBegin, shape->conditionEnd - shape->conditionBegin), c.condition);
        EXPECT_EQ(shape->columns, c.columns);
    }
}

// For an insert, columns and values are paired by position: with upper(:B) in the middle, c still
// gets parameter 3. Several rows, a SELECT, RETURNING or ON CONFLICT give no shape, and neither
// does a delete with USING or without WHERE.
TEST(UpdateShape, FindsTheInsertsColumnsAndTheDeletesCondition) {
    struct Caso {
        const char* sql;
        bool insert; // else a delete
        bool found;
        std::vector<std::pair<std::string, int>> columns;
        const char* condition; // a delete's
    };
    const std::vector<Caso> casos = {
        {"INSERT INTO s.t (a, \"Nome X\", c) VALUES (:A, upper(:B), :C);", true, true, {{"a", 1}, {"c", 3}}, ""},
        {"insert into t (a) values (:A) returning a", true, false, {}, ""},
        {"INSERT INTO t (a) VALUES (:A), (:B)", true, false, {}, ""},
        {"INSERT INTO t (a) SELECT :A", true, false, {}, ""},
        {"INSERT INTO t (a) VALUES (:A) ON CONFLICT DO NOTHING", true, false, {}, ""},
        {"DELETE FROM t WHERE id = :OLD_ID -- fim", false, true, {}, " id = $1"},
        {"DELETE FROM t USING u WHERE u.id = t.id", false, false, {}, ""},
        {"DELETE FROM t", false, false, {}, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        db::ParsedSql p = db::parseSqlParams(c.sql);
        auto shape = c.insert ? db::insertShape(p.text) : db::deleteShape(p.text);
        ASSERT_EQ(shape.has_value(), c.found);
        if (!shape) continue;
        EXPECT_EQ(shape->columns, c.columns);
        // An insert has no condition, so its offsets are not looked at.
        if (!c.insert) {
            EXPECT_EQ(p.text.substr(shape->conditionBegin, shape->conditionEnd - shape->conditionBegin), c.condition);
        }
    }
}

} // namespace

} // namespace ConcurrencyTest
