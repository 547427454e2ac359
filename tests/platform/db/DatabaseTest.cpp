/*
 * Runs db::Database against a real PostgreSQL server, from lookup by name and parameter parsing to
 * connecting, transactions and errors. A Database either borrows a connection through attach,
 * which the test must close itself, or opens its own from its parameters. Transaction results are
 * mostly counted from a second connection, which sees only what was committed. Failures are told
 * apart by SQLSTATE, so a test fails when the right call breaks for the wrong reason.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/platform/db/DbFixture.h"
#include "tests/support/TestDb.h"

namespace DatabaseTest {

namespace {

using db::Database;
using db::DatabaseError;
using db::Params;

// Names may repeat, and the newest holder answers for them. Destroying it must uncover the older
// one of the same name, so an entry has to be removed by object and not by name.
TEST(DatabaseRegistry, FindsByNameInAnyCaseAndForgetsDestroyedOnes) {
    auto a = std::make_unique<Database>("Reg_Base");
    EXPECT_EQ(Database::find("reg_base"), a.get());
    EXPECT_EQ(Database::find("REG_BASE"), a.get());
    {
        Database b("REG_base");
        EXPECT_EQ(Database::find("Reg_Base"), &b); // the newest of that name
    }
    EXPECT_EQ(Database::find("Reg_Base"), a.get());
    a.reset();
    EXPECT_EQ(Database::find("Reg_Base"), nullptr);
}

TEST(DatabaseParams, NameValueLinesReplacedWhole) {
    Database d("P_Base");
    // Only the first '=' separates name from value, so "PASSWORD=a=b" gives the value "a=b". A
    // name that is not set reads as an empty string.
    d.setParams({"SERVER NAME=prod", "user name=talvo", "PASSWORD=a=b", "DEFAULT COMPANY=12"});
    EXPECT_EQ(d.paramValue("USER NAME"), "talvo");
    EXPECT_EQ(d.paramValue("password"), "a=b");
    EXPECT_EQ(d.paramValue("LANGUAGE"), "");
    d.setParamValue("Default Company", "3");
    EXPECT_EQ(d.paramValue("DEFAULT COMPANY"), "3");
    // The new list takes the place of the old one instead of being merged into it, so the company
    // set above is gone and one entry remains.
    d.setParams({"LANGUAGE=2"});
    EXPECT_EQ(d.paramValue("DEFAULT COMPANY"), "");
    EXPECT_EQ(d.params().size(), 1u);
}

// A foreign connection (the host's) is used, never closed, and attaching runs no connect
// handler.
TEST(DatabaseAttach, ForeignConnectionIsLentNotOwned) {
    PGconn* host = testdb::connect();
    int connects = 0;
    {
        Database d("Host_Base");
        d.afterConnect = [&](Database&) { ++connects; };
        d.attach(host);
        EXPECT_TRUE(d.connected());
        EXPECT_FALSE(d.ownsConnection());
        db::Query q(d);
        q.sql().setText("select 42 as answer");
        q.open();
        EXPECT_EQ(q.fieldByName("ANSWER").asInteger(), 42);
        // Hands the very same pointer back, and from here on `d` no longer uses it.
        EXPECT_EQ(d.detach(), host);
        EXPECT_FALSE(q.active()); // letting go of the connection closes the datasets
        EXPECT_FALSE(d.connected());
        // Attached again so that the destructor runs while it holds a connection it does not own.
        d.attach(host);
    } // destroyed while attached
    EXPECT_EQ(connects, 0);
    ASSERT_EQ(PQstatus(host), CONNECTION_OK);
    // PQstatus only repeats what libpq last knew, so a statement is sent to prove the session
    // still works.
    EXPECT_EQ(testdb::scalar(host, "select 1"), "1");
    PQfinish(host);
}

// Everything the datasets send is UTF-8: a host connection that speaks another encoding is
// switched to UTF8 when it is attached, or refused with the reason when it cannot be.
TEST(DatabaseAttach, ForeignConnectionSpeaksUtf8OrIsRefused) {
    // In the last case a failed statement has broken the host's transaction. The server then
    // refuses every command until a rollback, the switch of encoding included, so attach has to
    // fail.
    struct {
        const char* encoding;
        bool brokenTransaction;
        bool attached;
    } cases[] = {{"UTF8", false, true}, {"LATIN1", false, true}, {"SJIS", false, true}, {"LATIN1", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + (c.brokenTransaction ? " in a broken transaction" : ""));
        PGconn* host = testdb::connect();
        // PQsetClientEncoding returns 0 when it succeeds.
        ASSERT_EQ(PQsetClientEncoding(host, c.encoding), 0);
        if (c.brokenTransaction) {
            testdb::exec(host, "begin");
            // The division by zero is meant to fail, so its result is freed unread. It leaves the
            // transaction opened above in the aborted state.
            PQclear(PQexec(host, "select 1/0"));
        }
        Database d("Enc_Base");
        if (c.attached) {
            d.attach(host);
            EXPECT_STREQ(PQparameterStatus(host, "client_encoding"), "UTF8");
            // The server receives the typed text unchanged.
            auto r = d.execSQL("select encode(convert_to('Á\\ç', 'UTF8'), 'hex')");
            EXPECT_STREQ(PQgetvalue(r.get(), 0, 0), "c3815cc3a7");
        } else {
            try {
                d.attach(host);
                ADD_FAILURE() << "attached a connection that could not speak UTF8";
            } catch (const DatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("LATIN1"), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("UTF8"), std::string::npos) << e.what();
            }
            EXPECT_FALSE(d.connected());
        }
        // Must come before PQfinish: `d` lives until the end of the loop body and would otherwise
        // be destroyed holding a freed connection.
        d.detach();
        PQfinish(host);
    }
}

// The connection stays the host's: switched to another encoding after it was handed over, the
// next statement still sends and reads UTF-8 (an accented name is stored as typed, a search
// with an accent in SJIS finds it), and a connection that cannot be switched back says why.
TEST(DatabaseAttach, AnEncodingTheHostSwitchesToLaterIsCheckedAtTheNextStatement) {
    PGconn* host = testdb::connect();
    // A temporary table belongs to its session, so the statements sent through `d` find it only
    // because they use this same connection.
    testdb::exec(host, "create temporary table enc_nome (nome text)");
    Database d("Enc_Base");
    d.attach(host);
    // Holds accents, which LATIN1 encodes in other bytes than UTF-8 and SJIS lacks, and a quote,
    // which must pass through the parameter untouched.
    const std::string nome = "JOÃO D'ÁVILA ç";
    Params p;
    for (const char* encoding : {"LATIN1", "SJIS"}) {
        SCOPED_TRACE(encoding);
        // Set again in each pass, because the statements of the pass before have switched the
        // connection back to UTF8.
        ASSERT_EQ(PQsetClientEncoding(host, encoding), 0); // the host's own business, after the hand-over
        testdb::exec(host, "delete from enc_nome");
        p.clear();
        p.add("NOME").setAsString(nome);
        d.execSQL("insert into enc_nome values (:NOME)", &p);
        p.clear();
        p.add("PADRAO").setAsString("%D'ÁVILA%");
        auto r = d.execSQL("select nome, encode(convert_to(nome, 'UTF8'), 'hex') from enc_nome where nome like :PADRAO",
                           &p);
        ASSERT_EQ(PQntuples(r.get()), 1);
        EXPECT_EQ(PQgetvalue(r.get(), 0, 0), nome);
        // The hex is made on the server and shows what is really stored. Text sent and read back
        // under the same wrong encoding could still compare equal in the check above.
        EXPECT_STREQ(PQgetvalue(r.get(), 0, 1), "4a4fc3834f204427c38156494c4120c3a7");
        EXPECT_STREQ(PQparameterStatus(host, "client_encoding"), "UTF8");
    }
    // Switched inside a transaction that a failure broke: refused with the reason.
    ASSERT_EQ(PQsetClientEncoding(host, "LATIN1"), 0);
    testdb::exec(host, "begin");
    PQclear(PQexec(host, "select 1/0"));
    try {
        // Plain ASCII would survive in LATIN1 as well, so the refusal depends on the connection's
        // encoding and not on the text of the statement.
        d.execSQL("select 1");
        ADD_FAILURE() << "ran a statement on a LATIN1 connection";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("LATIN1"), std::string::npos) << e.what();
    }
    d.detach();
    PQfinish(host);
}

// Gives the connection tests a login role of their own. It is set up once for the suite over the
// shared test connection, and the tests then log in as that role through parameters.
class DatabaseConnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PGconn* c = testdb::conn();
        // Keeps server notices, such as the one for a role that does not exist yet, out of the
        // test output. It stays installed on the shared connection afterwards.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        testdb::exec(c, "DROP ROLE IF EXISTS db_test_user");
        // A password with blanks, quotes and '=' must reach the server as it is.
        testdb::exec(c, "CREATE ROLE db_test_user LOGIN PASSWORD 'p w''d=x'");
        testdb::exec(c, "GRANT ALL ON DATABASE " + testdb::scalar(c, "select current_database()") + " TO db_test_user");
    }
};

TEST_F(DatabaseConnect, OwnConnectionFromParamsRunsAfterConnect) {
    Database d("Own_Base");
    // SERVER NAME takes a whole libpq connection string here, with '=' signs of its own. The
    // password is the one from CREATE ROLE, where the doubled quote of the SQL literal stands for
    // a single one.
    d.setParams(
        {"SERVER NAME=" + testdb::conninfo(), "USER NAME=db_test_user", "PASSWORD=p w'd=x", "LANGDRIVER=BLLT1PT0"});
    std::vector<std::string> seen;
    // The handler runs its own statement, so the connection must already be usable when it is
    // called, and that statement must not start another connect.
    d.afterConnect = [&](Database& db) {
        seen.push_back(db.connected() ? "connected" : "not connected");
        // The last argument, false, makes the setting last for the session, so the query below can
        // read it and prove it runs on the same connection.
        db.execSQL("select set_config('talvo.empresa', '12', false)");
    };
    d.connect();
    EXPECT_TRUE(d.ownsConnection());
    ASSERT_EQ(seen, std::vector<std::string>{"connected"});
    db::Query q(d);
    q.sql().setText("select current_user as who, current_setting('talvo.empresa') as emp");
    q.open();
    EXPECT_EQ(q.fieldByName("who").asString(), "db_test_user");
    EXPECT_EQ(q.fieldByName("EMP").asString(), "12");
    d.connect(); // already connected: nothing happens
    EXPECT_EQ(seen.size(), 1u);
}

// The other spellings of SERVER NAME: host:port/database over TCP on the loopback address, and
// a postgresql:// address.
TEST_F(DatabaseConnect, ServerNameForms) {
    std::string info = testdb::conninfo();
    // Cuts one value out of the connection string, up to the next blank or the end: from
    // "host=/tmp port=5433 dbname=x", the key "port" gives "5433". The key has to be present and
    // its value free of blanks.
    auto value = [&](const std::string& key) {
        size_t at = info.find(key + "=");
        size_t end = info.find(' ', at);
        return info.substr(at + key.size() + 1,
                           end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    };
    const std::string port = value("port"), dbname = value("dbname"), sock = value("host");
    for (const std::string& server :
         {"127.0.0.1:" + port + "/" + dbname, "postgresql://127.0.0.1:" + port + "/" + dbname}) {
        SCOPED_TRACE(server);
        Database d("Tcp_Base");
        d.setParams({"SERVER NAME=" + server, "USER NAME=db_test_user", "PASSWORD=p w'd=x"});
        d.connect();
        db::Query q(d);
        // inet_server_addr() is null over a Unix socket, so getting an address proves that TCP was
        // used. Cast to text, an inet carries its mask, hence the /32.
        q.sql().setText("select inet_server_addr()::text as addr, current_database() as db");
        q.open();
        EXPECT_EQ(q.fieldByName("addr").asString(), "127.0.0.1/32");
        EXPECT_EQ(q.fieldByName("db").asString(), dbname);
    }
    Database s("Sock_Base");
    // The third form spreads the address over separate parameters, with the host value alone as
    // SERVER NAME and no password.
    s.setParams({"SERVER NAME=" + sock, "PORT=" + port, "DATABASE NAME=" + dbname, "USER NAME=postgres"});
    s.connect();
    EXPECT_TRUE(s.connected());
}

TEST_F(DatabaseConnect, WrongPasswordFailsWithoutShowingIt) {
    Database d("Bad_Base");
    d.setParams({"SERVER NAME=" + testdb::conninfo(), "USER NAME=db_test_user", "PASSWORD=secret-guess"});
    try {
        d.connect();
        FAIL() << "connected with a wrong password";
    } catch (const DatabaseError& e) {
        // libpq returns no result, and so no SQLSTATE, for a failed connect. 08001, the standard
        // code for a connection that could not be established, is therefore supplied on the client
        // side.
        EXPECT_EQ(e.sqlState(), "08001");
        EXPECT_EQ(std::string(e.what()).find("secret-guess"), std::string::npos);
    }
    EXPECT_FALSE(d.connected());
}

// The handler runs after the connection is made, so its failure (42883, undefined function) comes
// out of connect() while the connection stays open. A caller that catches the error still has a
// connected Database.
TEST_F(DatabaseConnect, FailingConnectHandlerReachesTheCallerAndKeepsTheConnection) {
    Database d("Handler_Base");
    d.setParams({"SERVER NAME=" + testdb::conninfo()});
    d.afterConnect = [](Database& db) { db.execSQL("select no_such_function()"); };
    try {
        d.connect();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "42883");
    }
    EXPECT_TRUE(d.connected());
}

TEST_F(DatabaseConnect, DatasetOpenedWithoutConnectionConnectsItsDatabase) {
    Database d("Lazy_Base");
    d.setParams({"SERVER NAME=" + testdb::conninfo()});
    int connects = 0;
    d.afterConnect = [&](Database&) { ++connects; };
    // Bound by name only, in another case than the one registered. Nothing connects until the
    // open, which must go through the normal connect and so run the handler once.
    db::Query q("lazy_base");
    q.sql().setText("select 1 as one");
    q.open();
    EXPECT_TRUE(d.connected());
    EXPECT_EQ(connects, 1);
    d.close();
    EXPECT_FALSE(q.active()); // closing the database closes its datasets
}

TEST(DatabaseErrors, CarrySqlStateMessageAndDetail) {
    Database d("Err_Base");
    d.attach(testdb::conn());
    // Created on the shared connection that `d` borrows, because a temporary table is invisible to
    // other sessions. That session outlives this test, so the table is dropped at the end.
    testdb::exec(testdb::conn(), "CREATE TEMP TABLE uq (k int primary key)");
    d.execSQL("insert into uq values (1)");
    try {
        d.execSQL("insert into uq values (1)");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23505");
        EXPECT_NE(std::string(e.what()).find("duplicate key"), std::string::npos);
        // The server sends the offending key in the detail field, apart from the message, so both
        // have to be carried over.
        EXPECT_NE(e.detail().find("(k)=(1)"), std::string::npos);
    }
    // A raised message arrives as written.
    try {
        d.execSQL("do $$ begin raise exception 'Ordem % sem itens', 7 using errcode = 'P0001'; end $$");
        FAIL();
    } catch (const DatabaseError& e) {
        // Only the text of the message, with the % filled in by 7 and no severity word such as
        // ERROR in front.
        EXPECT_STREQ(e.what(), "Ordem 7 sem itens");
        EXPECT_EQ(e.sqlState(), "P0001");
    }
    testdb::exec(testdb::conn(), "DROP TABLE uq");
}

// Starts each test from three rows in t_item, the baseline for the counts expected below.
class Transactions : public DbTest {
protected:
    // A new session sees only committed rows, so its count tells whether the work is really in the
    // database and not just visible inside the open transaction.
    std::string countFromOther() {
        PGconn* other = testdb::connect();
        std::string n = testdb::scalar(other, "select count(*) from t_item");
        PQfinish(other);
        return n;
    }
};

TEST_F(Transactions, WithoutTransactionEveryStatementCommitsByItself) {
    EXPECT_FALSE(database.inTransaction());
    database.execSQL("insert into t_item (id, name) values (10, 'x')");
    EXPECT_EQ(countFromOther(), "4");
}

TEST_F(Transactions, OpenTransactionHoldsChangesUntilCommitOrRollback) {
    database.startTransaction();
    EXPECT_TRUE(database.inTransaction());
    // The refused second start must leave the first transaction alone, since the insert and the
    // commit below still belong to it.
    EXPECT_THROW(database.startTransaction(), DatabaseError);
    database.execSQL("insert into t_item (id, name) values (10, 'x')");
    EXPECT_EQ(countFromOther(), "3");
    database.commit();
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(countFromOther(), "4");

    database.startTransaction();
    database.execSQL("delete from t_item");
    database.rollback();
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(countFromOther(), "4");
    database.rollback(); // nothing open: nothing happens
    // Unlike rollback, a commit with nothing open is an error: the caller believes there is work
    // to save.
    EXPECT_THROW(database.commit(), DatabaseError);
}

// A statement that fails inside a transaction is undone alone; the work before and after it
// commits.
TEST_F(Transactions, FailedStatementDoesNotSpoilTheTransaction) {
    database.startTransaction();
    database.execSQL("insert into t_item (id, name) values (10, 'before')");
    try {
        // Id 1 is already taken. PostgreSQL by itself would now refuse everything until a
        // rollback, so the failure has to be undone back to a point just before this statement.
        database.execSQL("insert into t_item (id, name) values (1, 'duplicate')");
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23505");
    }
    EXPECT_TRUE(database.inTransaction());
    db::Query q(database);
    q.sql().setText("select count(*) as n from t_item where id = :ID");
    q.paramByName("ID").setAsInteger(10);
    q.open(); // reads fine after the failure
    EXPECT_EQ(q.fieldByName("n").asInteger(), 1);
    database.execSQL("insert into t_item (id, name) values (11, 'after')");
    database.commit();
    // Three rows at the start plus ids 10 and 11; the duplicate left nothing behind.
    EXPECT_EQ(countFromOther(), "5");
}

TEST_F(Transactions, CommitRefusedByTheServerIsAnErrorAndClosesTheTransaction) {
    database.startTransaction();
    // Child 1 points to an item 999 that does not exist. Being deferred, the key is checked only
    // at COMMIT, so this insert succeeds and the commit is what fails, with 23503.
    database.execSQL("insert into t_child values (1, 999)"); // deferred foreign key
    try {
        database.commit();
        FAIL() << "commit reported success";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "23503");
    }
    // A refused COMMIT has already ended the transaction on the server, so the Database must not
    // go on believing that one is open.
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(scalar("select count(*) from t_child"), "0");
}

TEST_F(Transactions, CommitOfAnAbortedTransactionIsNotReportedAsSuccess) {
    database.startTransaction();
    database.execSQL("insert into t_item (id, name) values (10, 'lost')");
    // Someone else on the shared connection fails a statement without a savepoint.
    PQclear(PQexec(conn, "select 1/0"));
    ASSERT_EQ(PQtransactionStatus(conn), PQTRANS_INERROR);
    EXPECT_TRUE(database.inTransaction());
    try {
        // The server answers COMMIT of an aborted transaction with a plain ROLLBACK and no error.
        // Without a check of its own, commit() would report success while row 10 was lost.
        database.commit();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "25P02");
    }
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(countFromOther(), "3");
}

TEST_F(Transactions, ScriptRunsSeveralStatements) {
    database.execScript(
        "insert into t_item (id, name) values (10, 'a'); insert into t_item (id, name) values (11, 'b');");
    EXPECT_EQ(countFromOther(), "5");
    database.startTransaction();
    // The delete works before the division fails, and both must be undone together while the
    // transaction stays open. The commit then leaves all five rows, id 10 among them.
    EXPECT_THROW(database.execScript("delete from t_item where id = 10; select 1/0;"), DatabaseError);
    EXPECT_TRUE(database.inTransaction());
    database.commit();
    EXPECT_EQ(countFromOther(), "5"); // the failed script was undone as a whole
}

} // namespace

namespace {

// The query refers to a Database that dies first. Destroying it must close the query and leave it
// knowing that its database is gone, so that a later open raises an error instead of using a freed
// object.
TEST(DatabaseLifetime, QueryOutlivingItsDatabaseFailsCleanly) {
    auto d = std::make_unique<db::Database>("Short_Base");
    d->attach(testdb::conn());
    db::Query q(*d);
    q.sql().setText("select 1 as x");
    q.open();
    d.reset(); // closes its datasets
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.open(), db::DatabaseError);
}

} // namespace

} // namespace DatabaseTest
