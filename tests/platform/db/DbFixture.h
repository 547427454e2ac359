#pragma once
// A Database named "Data_Base" attached to this test program's fresh database, and a few
// tables the tests write to. Each test starts from empty tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "tests/support/TestDb.h"

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = testdb::conn();
        testdb::exec(conn, R"(
            DROP TABLE IF EXISTS t_child, t_item, t_types CASCADE;
            CREATE TABLE t_item (
                id      integer PRIMARY KEY,
                name    varchar(40) NOT NULL,
                qty     numeric(12,2),
                born    timestamp,
                CONSTRAINT qty_positive CHECK (qty IS NULL OR qty >= 0));
            CREATE TABLE t_child (
                id      integer PRIMARY KEY,
                item_id integer NOT NULL REFERENCES t_item(id) DEFERRABLE INITIALLY DEFERRED);
            CREATE TABLE t_types (
                k  integer PRIMARY KEY,
                i  integer, b bigint, n numeric(14,3), f double precision,
                t  text, v varchar(10), c char(3), d date, ts timestamp, tz timestamptz,
                tm time, bo boolean, by bytea);
            INSERT INTO t_item VALUES
                (1, 'Boi Nelore', 10, '2026-12-15 06:30:00'),
                (2, 'Vaca Angus', 20.5, NULL),
                (3, 'Novilha', NULL, '2026-01-02 00:00:00');
        )");
    }
    void TearDown() override {
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) testdb::exec(conn, "ROLLBACK");
    }

    std::string scalar(const std::string& sql) { return testdb::scalar(conn, sql); }

    // Opens a query on SQL text.
    static void setSql(db::Query& q, const std::string& text) { q.sql().setText(text); }

    PGconn* conn = nullptr;
    db::Database database{"Data_Base"};

    // attach in the constructor body so every test starts connected
public:
    DbTest() {
        PQsetNoticeProcessor(
            testdb::conn(), [](void*, const char*) {}, nullptr);
        database.attach(testdb::conn());
    }
};

// The item table with cached updates through an UpdateSQL.
inline void cachedItems(db::Query& q, db::UpdateSQL& u) {
    q.sql().setText("SELECT id, name, qty, born FROM t_item ORDER BY id");
    q.setCachedUpdates(true);
    q.setUpdateObject(&u);
    u.insertSQL().setText("INSERT INTO t_item (id, name, qty, born) VALUES (:ID, :NAME, :QTY, :BORN)");
    u.modifySQL().setText("UPDATE t_item SET id = :ID, name = :NAME, qty = :QTY, born = :BORN WHERE id = :OLD_ID");
    u.deleteSQL().setText("DELETE FROM t_item WHERE id = :OLD_ID");
}
