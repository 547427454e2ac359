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

namespace {

struct ConnCloser {
    void operator()(PGconn* c) const { PQfinish(c); }
};

class OtherWorkstation : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        other.reset(testdb::connect());
        // Should the bound not work, the test fails here instead of hanging.
        testdb::exec(conn, "SET statement_timeout = '20s'");
        database.setParamValue("LOCK TIMEOUT", "300");
        cachedItems(q, u);
        q.setName("Q_Item");
        q.open();
    }
    void TearDown() override {
        if (other && PQtransactionStatus(other.get()) != PQTRANS_IDLE) testdb::exec(other.get(), "ROLLBACK");
        testdb::exec(conn, "RESET statement_timeout");
        DbTest::TearDown();
    }
    std::string items() {
        return scalar(
            "select string_agg(id || ':' || name || ':' || coalesce(qty::text, '-'), ' ' order by id) from t_item");
    }
    // This workstation's change of record 1, kept in the cache until applied.
    void changeFirst(const char* name) {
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

TEST_F(OtherWorkstation, ARowHeldElsewhereEndsInUseWithinTheLockTimeoutAndKeepsTheCache) {
    testdb::exec(other.get(), "BEGIN; UPDATE t_item SET qty = 11 WHERE id = 1");
    changeFirst("Boi Gordo");
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "by itself");
        if (inTransaction) database.startTransaction();
        try {
            q.applyUpdates();
            FAIL() << "applied over a held row";
        } catch (const db::RecordInUseError& e) {
            EXPECT_EQ(std::string(e.what()), "Registro em uso por outra estação. Tente novamente.");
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
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(items(), "1:Boi Gordo:10.00 2:Vaca Angus:20.50 3:Novilha:-");
}

TEST_F(OtherWorkstation, AChangeCommittedAfterReadingIsNeverOverwritten) {
    struct Case {
        const char* name;
        const char* otherChange; // committed by the other workstation after this one read
    };
    const Case cases[] = {
        {"the same column", "UPDATE t_item SET name = 'Boi Magro' WHERE id = 1"},
        {"another column this save writes back", "UPDATE t_item SET qty = 12 WHERE id = 1"},
        {"set to null", "UPDATE t_item SET born = NULL WHERE id = 1"},
        {"removed", "DELETE FROM t_item WHERE id = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
        testdb::exec(other.get(), c.otherChange);
        const std::string theirs = items();
        try {
            q.applyUpdates();
            FAIL() << "overwrote the other workstation's change";
        } catch (const db::RecordChangedError& e) {
            EXPECT_EQ(std::string(e.what()), "O registro foi alterado por outra estação depois de lido. Feche e abra "
                                             "novamente para ver a alteração.");
            EXPECT_EQ(e.sqlState(), "40001");
        }
        EXPECT_EQ(items(), theirs);
        EXPECT_TRUE(q.updatesPending());
        q.first();
        EXPECT_EQ(q.fieldByName("name").asString(), "Boi Gordo");
        q.cancelUpdates();
    }
}

// What the row holds is compared exactly: values the client would round (microseconds,
// long numerics, padded text) do not pass for a change, and a row saved twice stays savable.
TEST_F(OtherWorkstation, RowsAsReadAndAsWrittenHereSaveAgain) {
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
    eu.modifySQL().setText("UPDATE t_exact SET ts = :TS, n = :N, c = :C, f = :F, by = :BY, note = :NOTE "
                           "WHERE id = :OLD_ID");
    e.open();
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

TEST(UpdateShape, FindsTheConditionAndTheColumnsSetFromParameters) {
    struct Case {
        const char* sql;
        bool found;
        const char* condition;
        std::vector<std::pair<std::string, int>> columns;
    };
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
        EXPECT_EQ(p.text.substr(shape->conditionBegin, shape->conditionEnd - shape->conditionBegin), c.condition);
        EXPECT_EQ(shape->columns, c.columns);
    }
}

} // namespace
