// The integration's own logging connection: opened from the shared database's parameters
// with the role, committed at once, and opened again when it was lost.
#include <gtest/gtest.h>

#include "integration/U_ConexaoLog.h"
#include "platform/db/Query.h"
#include "tests/integration/Apoio.h"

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
