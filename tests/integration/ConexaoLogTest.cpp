// The integration's own logging connection: opened from the shared database's parameters
// with the role, committed at once, and opened again when it was lost; its prepared
// statement, the batch of one click's rows sent without waiting, and a read sent ahead.
#include <gtest/gtest.h>
#include <QtCore/QThread>

#include "integration/U_ConexaoLog.h"
#include "platform/db/Query.h"
#include "tests/integration/Apoio.h"

namespace ConexaoLogTest {

namespace {

class ConexaoLog : public apoio::Integracao {
protected:
    void insereLog(TConexaoLog& log, const std::string& chave) {
        db::Query q(log.Conexao());
        q.sql().setLines({"CALL talvo_mat.pkg_integracao_log__inserir_log(11, 'teste', :chave, 'Executada', '{}',",
                          "     '', '', 0, 0)"});
        q.paramByName("chave").setAsString(chave);
        log.Executa(q);
    }
};

// In a clerk's session as the host opens it, with a statement prepared on the logging
// connection: a log row whose key must be a number.
class ConexaoLogBalconista : public ConexaoLog {
protected:
    void SetUp() override {
        ConexaoLog::SetUp();
        sessaoDeBalconista();
    }
    static db::BoundStatement linha(const std::string& chave) {
        db::BoundStatement st;
        st.sql = "INSERT INTO talvo_mat.integracao_log (id_integracao_log, id_integracao_recurso, identificador, chave,"
                 " situacao) VALUES (nextval('talvo_mat.sq_integracao_log'), 11, 'teste', $1::numeric, 'Executada')";
        st.add(chave, false, db::FieldType::String);
        return st;
    }
    // Ends the session `pid` once it sleeps in pg_sleep (the moment a test holds it at), and waits
    // until its server process is gone; false when it never got there.
    bool encerraDormindo(int pid) {
        const std::string dormindo =
            "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep' AND pid = " + std::to_string(pid);
        for (int i = 0; i < 500 && valor(dormindo) != "1"; ++i) QThread::msleep(10);
        if (valor(dormindo) != "1") return false;
        comitado("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
        const std::string vivo = "SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid);
        for (int i = 0; i < 500 && valor(vivo) != "0"; ++i) QThread::msleep(10);
        return true;
    }
    std::string chaves() {
        return valor("SELECT coalesce(string_agg(chave::text, ',' ORDER BY id_integracao_log), '')"
                     " FROM talvo_mat.integracao_log");
    }
};

} // namespace

TEST_F(ConexaoLog, WritesOutsideTheSharedTransactionUnderTheRole) {
    TConexaoLog log(*banco_);
    EXPECT_EQ(testdb::scalar(log.Conexao().handle(), "select current_user"), "talvo_user");
    EXPECT_EQ(testdb::scalar(log.Conexao().handle(), "select talvo.pkg_talvo__get_empresa()"), "81");
    insereLog(log, "1");
    banco_->rollback();
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log WHERE chave = 1"), "1");
}

TEST_F(ConexaoLog, ALostConnectionIsOpenedAgain) {
    TConexaoLog log(*banco_);
    insereLog(log, "1");
    const int pid = PQbackendPID(log.Conexao().handle());
    comitado("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    // Lost while idle: the next statement finds out, opens again and goes through once.
    insereLog(log, "2");
    EXPECT_NE(PQbackendPID(log.Conexao().handle()), pid);
    EXPECT_EQ(valor("SELECT string_agg(chave::text, ',' ORDER BY chave) FROM talvo_mat.integracao_log"), "1,2");
}

TEST_F(ConexaoLog, AWrongRolePasswordIsReportedAndTriedAgainNextTime) {
    comitado("call talvo.definir_senha_papel('TALVO_USER', 'OUTRA0SENHA')");
    TConexaoLog log(*banco_);
    try {
        log.Conexao();
        ADD_FAILURE() << "connected without the role";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "28P01") << e.what();
        semSegredo(e.what());
    }
    comitado(std::string("call talvo.definir_senha_papel('TALVO_USER', '") + apoio::kSenhaPapel + "')");
    insereLog(log, "3");
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log WHERE chave = 3"), "1");
}

TEST_F(ConexaoLog, AFailedConnectionDoesNotShowThePassword) {
    const std::string senha = "Senha-Do-Banco-Secreta-99";
    banco_->setParams({"SERVER NAME=" + testdb::conninfo(), "USER NAME=usuario_que_nao_existe", "PASSWORD=" + senha,
                       "DEFAULT COMPANY=81"});
    TConexaoLog log(*banco_);
    try {
        log.Conexao();
        ADD_FAILURE() << "connected as a user that does not exist";
    } catch (const std::exception& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("usuario_que_nao_existe"), std::string::npos) << m;
        EXPECT_EQ(m.find(senha), std::string::npos) << m;
    }
}

TEST_F(ConexaoLogBalconista, APreparedStatementIsPreparedOncePerConnection) {
    TConexaoLog log(*banco_);
    log.ExecutaPreparado("grava_teste", linha("1"));
    log.ExecutaPreparado("grava_teste", linha("2"));
    const int pid = PQbackendPID(log.Conexao().handle());
    EXPECT_EQ(testdb::scalar(log.Conexao().handle(), "SELECT string_agg(name, ',') FROM pg_prepared_statements"),
              "grava_teste");
    // Outside a batch a failure is raised at once, and the connection goes on.
    EXPECT_THROW(log.ExecutaPreparado("grava_teste", linha("x")), db::DatabaseError);
    // A connection lost while idle: prepared again on the new one.
    comitado("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    log.ExecutaPreparado("grava_teste", linha("3"));
    EXPECT_NE(PQbackendPID(log.Conexao().handle()), pid);
    banco_->rollback();
    EXPECT_EQ(chaves(), "1,2,3");
}

// A batch: every row written in the order sent, each by itself (a failing one stops no
// other), the failure raised at the end, nothing lost to a connection that goes in the middle.
TEST_F(ConexaoLogBalconista, ABatchWritesEveryRowInOrderAndRaisesTheFirstFailureAtTheEnd) {
    TConexaoLog log(*banco_);
    log.IniciaLote();
    for (const char* chave : {"1", "2", "x", "4", "y", "6"}) log.ExecutaPreparado("grava_teste", linha(chave));
    try {
        log.ConcluiLote();
        ADD_FAILURE() << "no failure";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "22P02") << e.what();
        EXPECT_NE(std::string(e.what()).find("\"x\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(chaves(), "1,2,4,6");

    // The next batch starts clean; a query on the connection in the middle of it waits for
    // the rows sent so far.
    comitado("DELETE FROM talvo_mat.integracao_log");
    log.IniciaLote();
    log.ExecutaPreparado("grava_teste", linha("7"));
    db::Query q(log.Conexao());
    q.sql().setLines({"SELECT count(*) n FROM talvo_mat.integracao_log"});
    log.Consulta(q);
    EXPECT_EQ(q.fieldByName("n").asInteger(), 1);
    log.ExecutaPreparado("grava_teste", linha("8"));
    log.VerificaLote();
    EXPECT_NO_THROW(log.ConcluiLote());
    EXPECT_EQ(chaves(), "7,8");

    // The connection ended by an administrator in the middle of a batch.
    comitado("DELETE FROM talvo_mat.integracao_log");
    log.IniciaLote();
    log.ExecutaPreparado("grava_teste", linha("9"));
    const int pid = PQbackendPID(log.Conexao().handle());
    comitado("SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
    // The signal is only sent: wait until the server process is gone, or the rows below could
    // still reach it and the batch would end on the old connection.
    for (int i = 0; i < 500 && valor("SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(pid)) != "0"; ++i)
        QThread::msleep(10);
    for (const char* chave : {"10", "11"}) log.ExecutaPreparado("grava_teste", linha(chave));
    EXPECT_NO_THROW(log.ConcluiLote());
    EXPECT_NE(PQbackendPID(log.Conexao().handle()), pid);
    // Each row at least once (one in flight when the connection went may be written twice).
    EXPECT_EQ(valor("SELECT string_agg(DISTINCT chave::text, ',' ORDER BY chave::text) FROM talvo_mat.integracao_log"),
              "10,11,9");
    banco_->rollback();
}

// The row's statement ran and the session was ended while its commit (at the sync) was still
// under way: the row was not written and goes again on the next connection.
TEST_F(ConexaoLogBalconista, ARowWhoseCommitWasCutShortIsSentAgain) {
    comitado("CREATE FUNCTION talvo_mat.teste_demora() RETURNS trigger LANGUAGE plpgsql AS"
             " $$BEGIN IF NEW.chave = 99 THEN PERFORM pg_sleep(5); END IF; RETURN NULL; END$$");
    comitado("CREATE CONSTRAINT TRIGGER teste_demora AFTER INSERT ON talvo_mat.integracao_log"
             " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION talvo_mat.teste_demora()");
    TConexaoLog log(*banco_);
    log.Conexao();
    const int pid = PQbackendPID(log.Conexao().handle());
    log.IniciaLote();
    log.ExecutaPreparado("grava_teste", linha("99"));
    ASSERT_TRUE(encerraDormindo(pid));
    comitado("DROP TRIGGER teste_demora ON talvo_mat.integracao_log");
    comitado("DROP FUNCTION talvo_mat.teste_demora()");
    EXPECT_NO_THROW(log.ConcluiLote());
    EXPECT_EQ(chaves(), "99");
    banco_->rollback();
}

// A read sent ahead and taken later: prepared with its first run, its failure raised when it
// is taken (the connection goes on), sent again when the connection went in between, and
// waited for and dropped by a statement that comes first.
TEST_F(ConexaoLogBalconista, AReadSentAheadIsTakenLater) {
    auto leitura = [](const std::string& valor, double espera = 0) {
        db::BoundStatement st;
        st.sql = "SELECT $1::numeric * 2 dobro FROM (SELECT pg_sleep($2::float8)) s";
        st.add(valor, false, db::FieldType::String);
        st.add(std::to_string(espera), false, db::FieldType::String);
        return st;
    };
    auto dobro = [](const db::PgResult& r) { return std::string(PQgetvalue(r.get(), 0, 0)); };
    TConexaoLog log(*banco_);
    log.EnviaConsulta("le_teste", leitura("21"));
    EXPECT_EQ(dobro(log.RecebeConsulta()), "42");
    const int pid = PQbackendPID(log.Conexao().handle());
    EXPECT_EQ(testdb::scalar(log.Conexao().handle(), "SELECT string_agg(name, ',') FROM pg_prepared_statements"),
              "le_teste");

    log.EnviaConsulta("le_teste", leitura("x"));
    try {
        log.RecebeConsulta();
        ADD_FAILURE() << "no failure";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "22P02") << e.what();
    }
    log.EnviaConsulta("le_teste", leitura("5"));
    EXPECT_EQ(dobro(log.RecebeConsulta()), "10");
    EXPECT_EQ(PQbackendPID(log.Conexao().handle()), pid);

    // The session ended by an administrator while the read runs: taken from a new one.
    log.EnviaConsulta("le_teste", leitura("7", 1));
    ASSERT_TRUE(encerraDormindo(pid));
    EXPECT_EQ(dobro(log.RecebeConsulta()), "14");
    EXPECT_NE(PQbackendPID(log.Conexao().handle()), pid);

    // A log row written before the read is taken: the read is waited for and dropped, the
    // row is written, the rows of a batch after it too.
    log.EnviaConsulta("le_teste", leitura("8"));
    log.ExecutaPreparado("grava_teste", linha("1"));
    EXPECT_THROW(log.RecebeConsulta(), db::DatabaseError);
    log.EnviaConsulta("le_teste", leitura("9"));
    log.IniciaLote();
    log.ExecutaPreparado("grava_teste", linha("2"));
    EXPECT_NO_THROW(log.ConcluiLote());
    banco_->rollback();
    EXPECT_EQ(chaves(), "1,2");
}

} // namespace ConexaoLogTest
