#pragma once
// Test support of the integration folder: a committed set of orders, receptions and lots on
// this program's database, the integration tables pointed at a stub service on 127.0.0.1,
// and the shared database "Data_Base" on a connection of its own with an open transaction
// (the screen's), rolled back after each test.
//
// The log rows are written by the client's own connection, so the fixture data they refer to
// (resources, contingencies) is committed, not kept inside the screen's transaction.
#include <gtest/gtest.h>

#include <QByteArray>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "tests/support/TestDb.h"
#include "tools/stubs/HttpStub.h"

namespace apoio {

// The role password of the test database (see testdb::rolePassword).
inline const char* const kSenhaPapel = "TALVO0USER0TESTE0SENHA0PAPEL1";
inline const char* const kUsuarioApi = "usuario.api";
inline const char* const kSenhaApi = "Api-Senha-Secreta-77";

// The installation's settings of this test program, in place before anything reads them.
inline const bool kAmbiente = [] {
    setenv("TALVO_SETTINGS", "/nonexistent/recebimento_gado.ini", 1);
    setenv("TALVO_ROLE_PASSWORD", kSenhaPapel, 1);
    return true;
}();

// A clerk's login of the suite: a member of talvo_user that does not inherit its rights, made
// once for the program and dropped at its end (logins are the cluster's, not the database's).
struct Balconista {
    std::string usuario, senha;
};
class AmbienteBalconista : public ::testing::Environment {
public:
    static Balconista& balconista() {
        static Balconista b;
        return b;
    }
    // Made at first use: only programs that open a clerk's session make the login.
    static const Balconista& cria() {
        Balconista& b = balconista();
        if (!b.usuario.empty()) return b;
        static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device rd;
        std::uniform_int_distribution<int> d(0, sizeof letras - 2);
        std::string senha;
        for (int i = 0; i < 24; ++i) senha += letras[d(rd)];
        b.usuario = "test_integ_balconista_" + std::to_string(getpid());
        b.senha = senha;
        // Letters, digits and underscores: nothing to quote.
        testdb::exec(testdb::conn(),
                     "CREATE ROLE " + b.usuario + " LOGIN NOINHERIT PASSWORD '" + b.senha + "' IN ROLE talvo_user");
        return b;
    }
    void TearDown() override {
        const Balconista& b = balconista();
        if (b.usuario.empty()) return;
        PGconn* c = PQconnectdb((testdb::clusterConninfo() + " dbname=postgres").c_str());
        testdb::exec(c, "DROP ROLE IF EXISTS " + b.usuario);
        PQfinish(c);
    }
};
inline ::testing::Environment* const kAmbienteBalconista = ::testing::AddGlobalTestEnvironment(new AmbienteBalconista);

inline const char* const kDados = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (81, 'Frigorífico Integrado', '12.345.678/0001-90');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      utiliza_integ_api_morvanta, modo_operacao_integracao) VALUES
  (8101, 81, 'Abate Integrado', 1, 'M', 1, 0),
  (8102, 81, 'Abate Sem Integração', 1, 'M', 0, 0);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo) VALUES (8001, 'Boi', 'M');
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_abate,
                                         id_ordem_compra_integracao) VALUES
  (810001, 81, 8101, '2025-03-15', 990001),
  (810002, 81, 8101, '2025-03-15', NULL),
  (810003, 81, 8102, '2025-03-15', 990003);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao,
                                        observacao, km_recebimento, tempo_viagem, meio_transporte) VALUES
  (8401, 810001, 'ANA', '2025-03-15 06:30:00', NULL, 120.5, '02:30', 'CA');
INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado,
                                             quantidade) VALUES (8501, 8401, 8001, 12);
INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, sequencia, numero_lote) VALUES
  (8601, 810001, '2025-03-15', 1, 101);
INSERT INTO talvo_pec.lote_abate_curral (id_lote_abate_curral, id_lote_abate, id_item_recebimento_gado,
                                         numero_curral, quantidade) VALUES (8701, 8601, 8501, 7, 12);
)sql";

class Integracao : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool carregado = false;
        if (carregado) return;
        carregado = true;
        PGconn* c = testdb::conn();
        testdb::exec(c, std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
        testdb::exec(c, kDados);
    }

    void SetUp() override {
        ASSERT_TRUE(kAmbiente);
        ASSERT_TRUE(stub_.start());
        stub_.setDefaultAnswer(stubs::Answer::json(200, "{\"result\":1,\"status\":\"Recebido\"}"));
        configura("http://127.0.0.1:" + std::to_string(stub_.port()));
        conexao_ = testdb::connectClerk();
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->setParams({"SERVER NAME=" + testdb::clerkConninfo(), "DEFAULT COMPANY=81"});
        banco_->attach(conexao_);
        banco_->startTransaction();
    }

    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
        PQfinish(conexao_);
        stub_.stop();
    }

    // The screen's session becomes a clerk's, opened as the host opens it: the clerk's login,
    // the suite's role enabled with its password and taken on, the session parameters the
    // host leaves (the module's own connections open with them). The superuser only set up
    // the data.
    void sessaoDeBalconista() {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        PQfinish(conexao_);
        const Balconista& b = AmbienteBalconista::cria();
        const std::string servidor = testdb::conninfo() + " user=" + b.usuario;
        conexao_ = PQconnectdb((servidor + " password=" + b.senha).c_str());
        ASSERT_EQ(PQstatus(conexao_), CONNECTION_OK) << PQerrorMessage(conexao_);
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->setParams(
            {"SERVER NAME=" + servidor, "USER NAME=" + b.usuario, "PASSWORD=" + b.senha, "DEFAULT COMPANY=81"});
        banco_->attach(conexao_);
        db::Params p;
        p.add("senha").setAsString(kSenhaPapel);
        banco_->execSQL("CALL talvo.set_role('TALVO_USER', :senha)", &p);
        banco_->execSQL("SET ROLE talvo_user");
        banco_->startTransaction();
    }

    // The service "MORVANTAAPI" at `url` with its three resources; no log, no contingency.
    void configura(const std::string& url) {
        comitado("DELETE FROM talvo_mat.integracao_log");
        comitado("DELETE FROM talvo_mat.integracao_recurso");
        comitado("DELETE FROM talvo_mat.integracao_api");
        comitado("DELETE FROM talvo_pcp.morvantaapi_contingencia");
        comitado("UPDATE talvo_pcp.linha_producao SET modo_operacao_integracao = 0 WHERE id_linha_producao = 8101");
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES (1, "
                 "'MORVANTAAPI', '" +
                 url + "', '" + kUsuarioApi + "', '" + kSenhaApi + "')");
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (11, 1, 'Recebimento', '/api/recebimento'),"
                 " (12, 1, 'EscalaAbate', '/api/escala'), (13, 1, 'PesagemAbate', '/api/pesagem')");
    }
    // A statement committed at once, outside the screen's transaction.
    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }

    // The credentials as they travel in the Authorization header.
    static std::string credenciais() {
        return QByteArray::fromStdString(std::string(kUsuarioApi) + ":" + kSenhaApi).toBase64().toStdString();
    }
    // Fails the test when a text shown or stored carries a secret.
    static void semSegredo(const std::string& texto) {
        EXPECT_EQ(texto.find(kSenhaApi), std::string::npos) << texto;
        EXPECT_EQ(texto.find(credenciais()), std::string::npos) << texto;
        EXPECT_EQ(texto.find("Authorization"), std::string::npos) << texto;
        EXPECT_EQ(texto.find(kSenhaPapel), std::string::npos) << texto;
    }

    stubs::HttpStub stub_;
    PGconn* conexao_ = nullptr;
    std::unique_ptr<db::Database> banco_;
};

} // namespace apoio
