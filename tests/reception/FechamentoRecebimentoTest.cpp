// Closing and reopening an order's reception from the record form, on committed data and a
// connection of the screen's own: the stored routine's rows, the order's situation, the one
// request at the integration service, one document per invoice at the webhook, the log rows;
// and every failure ending the click with its transaction rolled back and nobody told more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/SqlRecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/OrdensDeAmanha.h"
#include "tests/support/TestDb.h"
#include "tools/stubs/HttpStub.h"

namespace {

// The role password of the test database (see testdb::rolePassword).
const char* const kSenhaPapel = "TALVO0USER0TESTE0SENHA0PAPEL1";

const bool kAmbiente = [] {
    setenv("TALVO_SETTINGS", "/nonexistent/recebimento_gado.ini", 1);
    setenv("TALVO_ROLE_PASSWORD", kSenhaPapel, 1);
    return true;
}();

constexpr int OC = 750001;           // approved, one open reception, two invoices
constexpr int OC_INTEGRADA = 750002; // its closed reception came from the integration service

const char* const kDados = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (75, 'Frigorífico Fechamento', '12.345.678/0001-90');
INSERT INTO talvo_pec.parametros (codigo_empresa, aprovacao_ordem_compra, pesagem_recebimento) VALUES (75, 1, 1);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES (75, 'R');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      utiliza_integ_api_morvanta, modo_operacao_integracao) VALUES
  (7501, 75, 'Abate Fechamento', 1, 'M', 1, 0);
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo, codigo_material_recebimento) VALUES
  (7501, 'Boi', 'M', 7001);
INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
  (2901, 'Entrada de gado (produtor)') ON CONFLICT DO NOTHING;
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj) VALUES
  (7510, 97510, 'Pecuarista Fechamento', '123.456.789-09');
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao) VALUES
  (7530, 7510, 'Fazenda Fechamento');
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao,
    id_ordem_compra_integracao) VALUES
  (750001, 75, 7501, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 7510, 7530, 1000, 'AP', 990001),
  (750002, 75, 7501, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 7510, 7530, 1000, 'RE', 990002);
INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade) VALUES
  (750001, 7501, 10), (750002, 7501, 5);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, conferente, data_emissao,
    id_entidade_proprietario, id_propriedade_rural, km_recebimento, meio_transporte, id_recebimento_gado_integra,
    data_fechamento, usuario_fechamento) VALUES
  (7541, 750001, 'ANA', current_date, 7510, 7530, 120, 'CA', NULL, NULL, NULL),
  (7542, 750002, 'ANA', current_date, 7510, 7530, 120, 'CA', 880002, LOCALTIMESTAMP(0), 'ANA');
INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado, id_especie_gado,
    quantidade) VALUES (7551, 7541, 7501, 10), (7552, 7542, 7501, 5);
INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_entidade,
    id_propriedade_rural, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao,
    modelo_documento_fiscal, especie, valor_total) VALUES
  (75001, 750001, 7510, 7530, 2901, 1001, '1', current_date, 4, 'NFP', 600),
  (75002, 750001, 7510, 7530, 2901, 1002, '1', current_date, 4, 'NFP', 400);
INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor,
    id_especie_gado, quantidade, valor) VALUES (75101, 75001, 7501, 6, 600), (75102, 75002, 7501, 4, 400);
CREATE OR REPLACE PROCEDURE talvo_pec.teste_recurso_recebimento(p_chave text, p_operacao text)
LANGUAGE plpgsql AS $$ BEGIN
  INSERT INTO talvo_pec.historico_bloqueio_propriedade (id_propriedade_rural, tipo, motivo)
  VALUES (7530, 'P', p_operacao || ':' || p_chave);
END $$;
)sql";

// Everything the tests commit, in the order it can be removed.
const char* const kLimpeza = R"sql(
DELETE FROM talvo_mat.integracao_log;
DELETE FROM talvo_mat.integracao_recurso;
DELETE FROM talvo_mat.integracao_api;
DELETE FROM talvo_pec.historico_bloqueio_propriedade WHERE id_propriedade_rural = 7530;
DELETE FROM talvo_pec.acerto WHERE id_ordem_compra_gado IN (750001, 750002);
DELETE FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor IN (75001, 75002);
DELETE FROM talvo_pec.nota_fiscal_produtor WHERE id_ordem_compra_gado IN (750001, 750002);
DELETE FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado IN (7541, 7542);
DELETE FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado IN (750001, 750002);
DELETE FROM talvo_pec.item_ordem_compra_gado WHERE id_ordem_compra_gado IN (750001, 750002);
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado IN (750001, 750002);
DELETE FROM talvo_pec.propriedade_rural WHERE id_propriedade_rural = 7530;
DELETE FROM talvo_ven.entidade WHERE id_entidade = 7510;
DELETE FROM talvo_pec.especie_gado WHERE id_especie_gado = 7501;
DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 7501;
DELETE FROM talvo_pec.parametro_ordem_compra_gado WHERE codigo_empresa = 75;
DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 75;
DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 75;
)sql";

class FechamentoRecebimento : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kAmbiente);
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        static bool senha = false;
        if (!senha) {
            senha = true;
            testdb::exec(testdb::conn(),
                         std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
        }
        testdb::exec(testdb::conn(), kDados);
        ASSERT_TRUE(servico_.start());
        servico_.setDefaultAnswer(stubs::Answer::json(200, "{\"result\":1,\"status\":\"Recebido\"}"));
        ASSERT_TRUE(webhook_.start());
        webhook_.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
        const std::string servico = "http://127.0.0.1:" + std::to_string(servico_.port());
        const std::string webhook = "http://127.0.0.1:" + std::to_string(webhook_.port()) + "/webhooks/";
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES"
                 " (1, 'MORVANTAAPI', '" +
                 servico +
                 "', 'api', 'segredo'),"
                 " (2, 'MorvantaWebhooks', '" +
                 webhook + "', 'api', 'segredo')");
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (11, 1, 'Recebimento', '/api/recebimento'),"
                 " (12, 1, 'EscalaAbate', '/api/escala'), (13, 1, 'PesagemAbate', '/api/pesagem'),"
                 " (21, 2, 'RecebimentoAnimais', 'recebimento/animais')");

        conexao_ = testdb::connectClerk();
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->setParams({"SERVER NAME=" + testdb::clerkConninfo(), "DEFAULT COMPANY=75"});
        banco_->attach(conexao_);
        banco_->execScript("select set_config('talvo.empresa', '75', false)");
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();

        ordens_ = OrdensDeAmanha(7501);
        form_ = ui::create<TF_RecebimentoGadoDetalhe>();
        F_RecebimentoGadoDetalhe = form_;
    }

    void TearDown() override {
        if (form_) form_->release();
        form_ = nullptr;
        ordens_.reset();
        dialogos_.reset();
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
        PQfinish(conexao_);
        servico_.stop();
        webhook_.stop();
        testdb::exec(testdb::conn(), kLimpeza);
    }

    // Shows the order's record and runs `script` while it is on screen.
    void abre(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        ASSERT_TRUE(ordens_->locate("Número Ordem Compra", rtl::Variant(ordem)));
        form_->MainTable = ordens_.get();
        bool mostrou = false;
        dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            script(d);
        });
        form_->ShowModal();
        ASSERT_TRUE(mostrou);
    }
    // The Protheus ERP configured with its reception resource running `procedimento`.
    void configuraProtheus(const std::string& procedimento) {
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url) VALUES"
                 " (3, 'PROTHEUS', 'http://127.0.0.1:9')");
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (31, 3, 'RECEBIMENTOANIMAIS', '" +
                 procedimento + "')");
    }

    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }
    static std::string fechamento(int ordem) {
        return valor("select count(*) || '/' || count(data_fechamento) from talvo_pec.recebimento_gado"
                     " where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    static std::string situacao(int ordem) {
        return valor("select situacao from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    static std::string recursoProtheus() {
        return valor("select coalesce(string_agg(motivo, ',' order by id_historico_bloqueio_propriedade), '')"
                     " from talvo_pec.historico_bloqueio_propriedade where id_propriedade_rural = 7530");
    }
    int documentosWebhook(const std::string& operacao) {
        int n = 0;
        for (const stubs::Received& r : webhook_.received())
            if (r.body.find("\"" + operacao + "\"") != std::string::npos) ++n;
        return n;
    }

    stubs::HttpStub servico_, webhook_;
    PGconn* conexao_ = nullptr;
    std::unique_ptr<db::Database> banco_;
    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    std::unique_ptr<db::Query> ordens_;
    TF_RecebimentoGadoDetalhe* form_ = nullptr;
};

TEST_F(FechamentoRecebimento, ClosingAndReopeningReachTheRoutineTheServiceTheWebhookAndTheErp) {
    configuraProtheus("talvo_pec.teste_recurso_recebimento");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
        dialogos_->answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(dialogos_->messages().at(0).text, "Confirma o Fechamento do Recebimento Gado?");
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/1");
        EXPECT_EQ(situacao(OC), "RE");
        EXPECT_EQ(recursoProtheus(), "I:7541");
        EXPECT_EQ(servico_.received().size(), 1u);
        EXPECT_EQ(webhook_.received().size(), 2u);
        EXPECT_EQ(documentosWebhook("insert"), 2);
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");

        dialogos_->answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(dialogos_->messages().at(1).text, "Confirma a Reabertura do Recebimento Gado?");
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_EQ(situacao(OC), "AP");
        EXPECT_EQ(recursoProtheus(), "I:7541,D:7541");
        EXPECT_EQ(servico_.received().size(), 2u);
        EXPECT_EQ(documentosWebhook("delete"), 2);
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
    });
    // Each operation: one request at the service, one document per invoice at the webhook.
    EXPECT_EQ(valor("select count(*) from talvo_mat.integracao_log"), "6");
}

TEST_F(FechamentoRecebimento, AnswerNoChangesNothing) {
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrNo);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_TRUE(servico_.received().empty());
    });
}

// The ERP refused: nothing closed, nobody told, the button still closes.
TEST_F(FechamentoRecebimento, AFailedErpResourceEndsTheClose) {
    configuraProtheus("talvo_pec.nao_existe_recurso");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).icon, ui::Icon::Information);
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_EQ(situacao(OC), "AP");
        EXPECT_TRUE(servico_.received().empty());
        EXPECT_TRUE(webhook_.received().empty());
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
    });
}

// The webhook refused an invoice: the close is undone and reported; the attempts stay logged.
TEST_F(FechamentoRecebimento, AWebhookFailureRollsTheCloseBack) {
    webhook_.setDefaultAnswer(stubs::Answer::json(500, R"({"status":"Erro","message":"fora do ar"})"));
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).text.rfind("Erro ao comunicar com o WebHooks \r", 0), 0u)
            << dialogos_->messages().at(1).text;
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_EQ(situacao(OC), "AP");
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
    });
    EXPECT_NE(valor("select count(*) from talvo_mat.integracao_log"), "0");
}

// The routine refused the reopening (the order was cancelled meanwhile): shown, rolled back,
// nobody told.
TEST_F(FechamentoRecebimento, AFailedRoutineEndsTheReopening) {
    comitado(
        "UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0) WHERE id_recebimento_gado = 7541");
    configuraProtheus("talvo_pec.teste_recurso_recebimento");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
        comitado("UPDATE talvo_pec.ordem_compra_gado SET situacao = 'CA' WHERE id_ordem_compra_gado = 750001");
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).icon, ui::Icon::Error);
        EXPECT_NE(dialogos_->messages().at(1).text.find("não pode ter o recebimento reaberto"), std::string::npos);
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/1");
        EXPECT_EQ(recursoProtheus(), "");
        EXPECT_TRUE(servico_.received().empty());
        EXPECT_TRUE(webhook_.received().empty());
    });
}

TEST_F(FechamentoRecebimento, AReceptionFromTheIntegrationServiceIsNotReopened) {
    abre(OC_INTEGRADA, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).text,
                  "Atenção! Não é possível reabrir o Recebimento pois o mesmo foi originado da API de Integração.");
        EXPECT_EQ(dialogos_->messages().at(1).icon, ui::Icon::Error);
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC_INTEGRADA), "1/1");
        EXPECT_TRUE(servico_.received().empty());
    });
}

} // namespace
