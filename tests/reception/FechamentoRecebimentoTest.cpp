// Closing and reopening an order's reception from the record form, as clerks live it: each
// workstation a clerk's session on a connection of its own, committed data, the integration
// service and the webhook as real servers on 127.0.0.1. The stored routine's rows, the order's
// situation, what each peer was told, the log rows, the message and the buttons; every failure
// at every step leaving the database and the peers in agreement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>

#include "integration/U_MorvantaAPI.h"
#include "platform/db/Database.h"
#include "platform/json/JsonText.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/SqlRecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/reception/ApoioFechamento.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/TestDb.h"
#include "tools/stubs/HttpStub.h"

namespace FechamentoRecebimentoTest {

namespace {

// The role password of the test database (see testdb::rolePassword).
const char* const kSenhaPapel = "TALVO0USER0TESTE0SENHA0PAPEL1";

// The installation's settings of this program: a short deadline for every request to a peer
// ([http] section), so that a peer that does not answer is given up quickly.
const bool kAmbiente = [] {
    // A folder of the user's own: a settings file others could change is not used.
    char pasta[] = "/tmp/recebimento_gado_fechamento_XXXXXX";
    // mkdtemp writes the unique part over the X's, which is why the path is a writable array and
    // not a string literal. The folder it makes is open to its owner alone.
    const std::string arquivo = std::string(mkdtemp(pasta)) + "/recebimento_gado.ini";
    // Two seconds lies between the two slow answers used below: the one of 1200 ms must still be
    // accepted, the one of 4000 ms must be given up. Changing the deadline means checking both.
    std::ofstream(arquivo) << "[http]\ndeadline_seconds=2\n";
    // Runs while the program's globals are being set up, so the variables are there before the
    // first form or connection is made. The last argument replaces a value inherited from the
    // shell.
    setenv("TALVO_SETTINGS", arquivo.c_str(), 1);
    setenv("TALVO_ROLE_PASSWORD", kSenhaPapel, 1);
    return true;
}();

// kDados, kLimpeza and several queries further down write these two numbers out in full, so a new
// value here has to be carried there as well.
constexpr int OC = 750001;           // approved, one open reception, two invoices
constexpr int OC_INTEGRADA = 750002; // its closed reception came from the integration service

// Faults the tests put into a step inside the database: a row 'rotina', 'erp' or 'commit' with
// ':recusa' makes the step fail with an error, with ':morta' ends the session right there
// (as an administrator's pg_terminate_backend would).
const char* const kFalhas = R"sql(
SET client_min_messages = warning;
CREATE TABLE IF NOT EXISTS talvo_pec.teste_falha (passo text PRIMARY KEY);
CREATE OR REPLACE FUNCTION talvo_pec.teste_falha_em(p_passo text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM talvo_pec.teste_falha WHERE passo = p_passo || ':recusa') THEN
    RAISE EXCEPTION 'Recusado no passo %', p_passo;
  END IF;
  IF EXISTS (SELECT 1 FROM talvo_pec.teste_falha WHERE passo = p_passo || ':morta') THEN
    PERFORM pg_terminate_backend(pg_backend_pid());
    PERFORM pg_sleep(10);
  END IF;
END $$;
CREATE OR REPLACE FUNCTION talvo_pec.teste_falha_rotina() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN PERFORM talvo_pec.teste_falha_em('rotina'); RETURN NEW; END $$;
CREATE OR REPLACE FUNCTION talvo_pec.teste_falha_commit() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN PERFORM talvo_pec.teste_falha_em('commit'); RETURN NULL; END $$;
DROP TRIGGER IF EXISTS teste_falha_rotina ON talvo_pec.ordem_compra_gado;
CREATE TRIGGER teste_falha_rotina BEFORE UPDATE ON talvo_pec.ordem_compra_gado
  FOR EACH ROW EXECUTE FUNCTION talvo_pec.teste_falha_rotina();
DROP TRIGGER IF EXISTS teste_falha_commit ON talvo_pec.ordem_compra_gado;
CREATE CONSTRAINT TRIGGER teste_falha_commit AFTER UPDATE ON talvo_pec.ordem_compra_gado
  DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION talvo_pec.teste_falha_commit();
)sql";

// Committed anew for each test, which relies on kLimpeza having removed the rows of the one
// before. Order 750001 is approved and its reception 7541 has no closing date; order 750002 is
// received and its reception 7542 carries an integration id. The procedure at the end plays the
// ERP: it records operation and key, such as 'I:7541', as a history row of property 7530. That row
// belongs to the caller's transaction, so it disappears if the close is rolled back.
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
  PERFORM talvo_pec.teste_falha_em('erp');
  INSERT INTO talvo_pec.historico_bloqueio_propriedade (id_propriedade_rural, tipo, motivo)
  VALUES (7530, 'P', p_operacao || ':' || p_chave);
END $$;
)sql";

// Everything the tests commit, in the order it can be removed.
const char* const kLimpeza = R"sql(
DELETE FROM talvo_pec.teste_falha;
DELETE FROM talvo_mat.integracao_log;
DELETE FROM talvo_pcp.morvantaapi_contingencia WHERE id_linha_producao = 7501;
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

// One workstation, the two peers it talks to and the scripted answers of its clerk. The tests
// queue the answers, click in the form, and then compare three things: the committed rows, the
// requests the servers received and the messages shown. The data is really committed because the
// workstation's session, the suite's connection and, in one test, a second process must all see
// it; that is why TearDown has to delete it.
class FechamentoRecebimento : public ::testing::Test {
protected:
    // How long a workstation waits for the order another one holds.
    static constexpr int kEsperaTravaMs = 400;

    void SetUp() override {
        ASSERT_TRUE(kAmbiente);
        // A dialog failure reported by the script becomes a test failure, where it could otherwise
        // go unnoticed inside the form's own code.
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        // The role's password and the fault triggers outlive a test, so they are set once per run.
        // The data and the servers are set up again for each test.
        static bool preparado = false;
        if (!preparado) {
            preparado = true;
            testdb::exec(testdb::conn(),
                         std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
            testdb::exec(testdb::conn(), kFalhas);
        }
        testdb::exec(testdb::conn(), kDados);
        ASSERT_TRUE(servico_.start());
        servico_.setDefaultAnswer(stubs::Answer::json(200, "{\"result\":1,\"status\":\"Recebido\"}"));
        ASSERT_TRUE(webhook_.start());
        webhook_.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
        // A port is known only once its server has started, so the addresses are built here and
        // stored before the workstation exists. The webhook's address ends in a slash and its
        // resource has none in front; for the service it is the other way round.
        const std::string servico = "http://127.0.0.1:" + std::to_string(servico_.port());
        const std::string webhook = "http://127.0.0.1:" + std::to_string(webhook_.port()) + "/webhooks/";
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES"
                 " (1, 'MORVANTAAPI', '" +
                 servico +
                 "', 'api', 'segredo'),"
                 " (2, 'MorvantaWebhooks', '" +
                 webhook + "', 'api', 'segredo')");
        // The tests count log rows by resource 11 for the service and 21 for the webhook, so these
        // ids must not change on their own. For both peers the stored_procedure column holds a
        // path; for the ERP in configuraProtheus() it holds a procedure's name.
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (11, 1, 'Recebimento', '/api/recebimento'),"
                 " (12, 1, 'EscalaAbate', '/api/escala'), (13, 1, 'PesagemAbate', '/api/pesagem'),"
                 " (21, 2, 'RecebimentoAnimais', 'recebimento/animais')");

        // The dialogs are made before the workstation and destroyed after it, so the form has its
        // scripted clerk for as long as it lives.
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();
        estacao_ = std::make_unique<apoiofechamento::Estacao>("Data_Base_1", 75, 7501, kEsperaTravaMs);
        banco_ = estacao_->banco.get();
        form_ = estacao_->form;
    }

    // The workstations go first: a session left in a transaction could hold locks on the very rows
    // that kLimpeza deletes, and the cleaning would wait for it. A fault case may already have
    // stopped one of the servers, so stop() can be reached a second time here.
    void TearDown() override {
        outra_.reset();
        estacao_.reset();
        dialogos_.reset();
        servico_.stop();
        webhook_.stop();
        testdb::exec(testdb::conn(), kLimpeza);
    }

    // Shows the order's record on workstation `e` and runs `script` while it is on screen.
    void abreEm(apoiofechamento::Estacao& e, int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        // The form works on the row where the order list stands, so the list is placed on the
        // order before the form gets it as MainTable.
        ASSERT_TRUE(e.ordens->locate("Número Ordem Compra", rtl::Variant(ordem)));
        e.form->MainTable = e.ordens.get();
        // The checks of a test sit inside `script`. If the form never came up they would not run
        // and the test would pass, so the flag is asserted once ShowModal() returns.
        bool mostrou = false;
        dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            script(d);
        });
        e.form->ShowModal();
        ASSERT_TRUE(mostrou);
    }
    void abre(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        abreEm(*estacao_, ordem, script);
    }
    // The Protheus ERP configured with its reception resource running `procedimento`.
    void configuraProtheus(const std::string& procedimento) {
        // Without this call no ERP resource is configured and a close goes straight on to the
        // peers. The name is put into the SQL as it stands; one with no procedure behind it makes
        // the ERP step fail.
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url) VALUES"
                 " (3, 'PROTHEUS', 'http://127.0.0.1:9')");
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (31, 3, 'RECEBIMENTOANIMAIS', '" +
                 procedimento + "')");
    }
    // Ends a workstation's database session from outside, as an administrator does, and
    // waits until it is gone. Safe on a server's thread (a connection of its own).
    static void encerraSessao(int pid) {
        // This can run on a server's thread while the main thread waits in the form, and a libpq
        // connection must not be used by two threads at once.
        PGconn* adm = PQconnectdb(testdb::conninfo().c_str());
        PQclear(PQexec(adm, ("select pg_terminate_backend(" + std::to_string(pid) + ")").c_str()));
        // pg_terminate_backend only sends the signal, so the session may live on for a moment. The
        // loop asks up to 200 times at 10 ms, about two seconds. Returning earlier could let the
        // workstation commit before its session ended.
        for (int i = 0; i < 200; ++i) {
            PGresult* r =
                PQexec(adm, ("select count(*) from pg_stat_activity where pid = " + std::to_string(pid)).c_str());
            const bool foi = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) == "0";
            PQclear(r);
            if (foi) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        PQfinish(adm);
    }

    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    // Reads on the suite's connection and not on the workstation's, so it sees committed data
    // only. That also lets the tests query the database after the workstation's session has died.
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }
    // Gives receptions and closed receptions as one text. count(data_fechamento) skips nulls, so a
    // single reception reads "1/0" while open and "1/1" once closed.
    static std::string fechamento(int ordem) {
        return valor("select count(*) || '/' || count(data_fechamento) from talvo_pec.recebimento_gado"
                     " where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    static std::string situacao(int ordem) {
        return valor("select situacao from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }
    // The ERP calls that were committed, in the order they were made: a close and a reopening read
    // "I:7541,D:7541". No call, or one that was rolled back, gives an empty text and not a null.
    static std::string recursoProtheus() {
        return valor("select coalesce(string_agg(motivo, ',' order by id_historico_bloqueio_propriedade), '')"
                     " from talvo_pec.historico_bloqueio_propriedade where id_propriedade_rural = 7530");
    }
    int documentosWebhook(const std::string& operacao) {
        int n = 0;
        // The word is searched for with its quotation marks, so that it counts only as a whole
        // JSON string and not as part of a longer one.
        for (const stubs::Received& r : webhook_.received())
            if (r.body.find("\"" + operacao + "\"") != std::string::npos) ++n;
        return n;
    }
    // What the webhook was told, in order: "insert 75001", "delete 75002"...
    std::vector<std::string> palavrasWebhook() const {
        std::vector<std::string> out;
        for (const stubs::Received& r : webhook_.received()) {
            const auto doc = json::parse(r.body);
            if (!doc || !doc->is_object()) {
                // A body that cannot be read keeps its place in the list as "?". Leaving it out
                // would shift the words after it and could hide a bad document.
                out.push_back("?");
                continue;
            }
            out.push_back((*doc)["operacao"].get<std::string>() + " " + json::compactText((*doc)["id_integracao"]));
        }
        return out;
    }
    // What the service was told, in order: its methods (PUT sends the reception, POST withdraws it).
    std::vector<std::string> palavrasServico() const {
        std::vector<std::string> out;
        for (const stubs::Received& r : servico_.received()) out.push_back(r.method);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so servers and dialogs are declared
    // before the workstations that use them.
    stubs::HttpStub servico_, webhook_;
    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    std::unique_ptr<apoiofechamento::Estacao> estacao_, outra_;
    // Borrowed from estacao_, as is the form below; neither may be used once estacao_ has been
    // reset.
    db::Database* banco_ = nullptr;
    TF_RecebimentoGadoDetalhe* form_ = nullptr;
};

TEST_F(FechamentoRecebimento, ClosingAndReopeningReachTheRoutineTheServiceTheWebhookAndTheErp) {
    configuraProtheus("talvo_pec.teste_recurso_recebimento");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
        // The answer is queued before the click because click() runs the whole operation, dialogs
        // included, and returns only when it is over.
        dialogos_->answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(dialogos_->messages().at(0).text, "Confirma o Fechamento do Recebimento Gado?");
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/1");
        EXPECT_EQ(situacao(OC), "RE");
        EXPECT_EQ(recursoProtheus(), "I:7541");
        // The service gets one request for the reception, the webhook one document for each of the
        // order's two invoices.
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
        // The earlier entry remains, since it was committed with the close; the reopening adds its
        // own. The servers' lists grow in the same way, so the service stands at 2 and the webhook
        // at 4. Together they give the 6 log rows counted at the end.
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
    // No such procedure exists, so the call fails in the database after the routine has already
    // changed the order. The rollback has to undo that change too.
    configuraProtheus("talvo_pec.nao_existe_recurso");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        // The first answer confirms the question, the second closes the message that reports the
        // failure. The same pair appears wherever a click is expected to fail.
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).icon, ui::Icon::Information);
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_EQ(situacao(OC), "AP");
        // The ERP step comes before the peers, so when it fails there is nothing to take back from
        // them.
        EXPECT_TRUE(servico_.received().empty());
        EXPECT_TRUE(webhook_.received().empty());
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
    });
}

// The webhook refused an invoice: the close is undone and reported; the attempts stay logged.
TEST_F(FechamentoRecebimento, AWebhookFailureRollsTheCloseBack) {
    // Replaces the default answer, so each request of this test gets the 500, the second invoice
    // included.
    webhook_.setDefaultAnswer(stubs::Answer::json(500, R"({"status":"Erro","message":"fora do ar"})"));
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        // rfind with position 0 checks that the message begins with this text; the details of the
        // failure follow it.
        EXPECT_EQ(dialogos_->messages().at(1).text.rfind("Erro ao comunicar com o WebHooks \r", 0), 0u)
            << dialogos_->messages().at(1).text;
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_EQ(fechamento(OC), "1/0");
        EXPECT_EQ(situacao(OC), "AP");
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
    });
    // The close was rolled back and its log rows are still there, so they must be written outside
    // the transaction of the close. Moving them into it would lose the record of what was sent.
    EXPECT_NE(valor("select count(*) from talvo_mat.integracao_log"), "0");
}

// The routine refused the reopening (the order was cancelled meanwhile): shown, rolled back,
// nobody told.
TEST_F(FechamentoRecebimento, AFailedRoutineEndsTheReopening) {
    // Only the reception gets a closing date while the order stays 'AP'. The button still offers
    // to reopen, so its caption follows the reception and not the order's situation.
    comitado(
        "UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0) WHERE id_recebimento_gado = 7541");
    configuraProtheus("talvo_pec.teste_recurso_recebimento");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
        // Cancelled while the form is already open, so the screen knows nothing of it and only the
        // stored routine can refuse. The update is committed on the suite's connection, outside
        // the workstation's transaction.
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
    // What sets this reception apart is the integration id given to it in kDados. The refusal
    // comes after the clerk has confirmed, hence two answers and two messages.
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

// ---- every step failing in every way --------------------------------------------------------

enum class Passo { Rotina, Erp, Servico, Nota1, Nota2, Commit };
// SemResposta answers only after the deadline, JsonInvalido is cut short, JsonFundo is well formed
// but nested far too deep, ConexaoMorta ends the database session while the step runs, and
// PeerFora takes the server away. The middle ones leave open whether the peer acted on the
// message.
enum class Falha { Recusa, Erro500, SemResposta, JsonInvalido, JsonFundo, ConexaoMorta, PeerFora };

// The enumerator's value is the index, so the texts must keep the order of the enum. "rotina",
// "erp" and "commit" are also the step names the triggers and the ERP procedure look up in
// teste_falha; another spelling would leave the fault unarmed.
const char* nome(Passo p) {
    const char* n[] = {"rotina", "erp", "servico", "nota1", "nota2", "commit"};
    return n[static_cast<int>(p)];
}
const char* nome(Falha f) {
    const char* n[] = {"recusa", "500", "sem-resposta", "json-invalido", "json-fundo", "conexao-morta", "peer-fora"};
    return n[static_cast<int>(f)];
}

// One failure, valid for the close and for the reopening alike. What the peers were told is
// written with E for the operation's own word (closing: the service's PUT, the webhook's
// "insert"; reopening: the service's withdrawal POST, the webhook's "delete") and R for its
// reverse; invoices 1 and 2 are the order's two invoices.
struct CasoFalha {
    Passo passo;
    Falha falha;
    // Words separated by blanks, in the order the peer received them. An empty text means that no
    // request got through.
    const char* servico;
    const char* webhook;
    const char* motivo;  // a piece of the first part of the message; null: the ERP's own message
    bool pendente;       // a reverse that could not be delivered stays pending in the log
};

// The application's own wording for a lost session; executa() also checks that the English text of
// driver and server does not show through.
const char* const kPerdida = "A conexão com o banco de dados foi perdida";
const char* const kWebhook = "Erro ao comunicar com o WebHooks \r";

// A plain refusal is not reversed, since the peer did not take the message: the service gets just
// "E". An unclear answer is reversed, "E R", because the peer may have acted on it. A 500 for
// invoice 1 does not stop invoice 2, which is accepted and then taken back: "E1 E2 R2". A refusal
// stops at once: "E1". When the webhook goes down after invoice 1, its reverse cannot be delivered
// and is left pending. A failed commit reverses all that was sent.
const CasoFalha kCasos[] = {
    {Passo::Rotina, Falha::Recusa, "", "", "Recusado no passo rotina", false},
    {Passo::Rotina, Falha::ConexaoMorta, "", "", kPerdida, false},
    {Passo::Erp, Falha::Recusa, "", "", nullptr, false},
    {Passo::Erp, Falha::ConexaoMorta, "", "", kPerdida, false},
    {Passo::Servico, Falha::Recusa, "E", "", "Recusado pelo serviço", false},
    {Passo::Servico, Falha::Erro500, "E", "", "Erro na requisição", false},
    {Passo::Servico, Falha::SemResposta, "E R", "", "Erro na requisição", false},
    {Passo::Servico, Falha::JsonInvalido, "E R", "", "{\"result\":1", false},
    {Passo::Servico, Falha::JsonFundo, "E R", "", "{\"result\":1", false},
    {Passo::Servico, Falha::ConexaoMorta, "E R", "", kPerdida, false},
    {Passo::Servico, Falha::PeerFora, "", "", "Erro na requisição", false},
    {Passo::Nota1, Falha::Recusa, "E R", "E1", kWebhook, false},
    {Passo::Nota1, Falha::Erro500, "E R", "E1 E2 R2", kWebhook, false},
    {Passo::Nota1, Falha::SemResposta, "E R", "E1 R1", kWebhook, false},
    {Passo::Nota1, Falha::JsonInvalido, "E R", "E1 R1", kWebhook, false},
    {Passo::Nota1, Falha::JsonFundo, "E R", "E1 R1", kWebhook, false},
    {Passo::Nota1, Falha::ConexaoMorta, "E R", "E1 E2 R1 R2", kPerdida, false},
    {Passo::Nota1, Falha::PeerFora, "E R", "", kWebhook, false},
    {Passo::Nota2, Falha::Recusa, "E R", "E1 E2 R1", kWebhook, false},
    {Passo::Nota2, Falha::Erro500, "E R", "E1 E2 R1", kWebhook, false},
    {Passo::Nota2, Falha::SemResposta, "E R", "E1 E2 R1 R2", kWebhook, false},
    {Passo::Nota2, Falha::JsonInvalido, "E R", "E1 E2 R1 R2", kWebhook, false},
    {Passo::Nota2, Falha::JsonFundo, "E R", "E1 E2 R1 R2", kWebhook, false},
    {Passo::Nota2, Falha::ConexaoMorta, "E R", "E1 E2 R1 R2", kPerdida, false},
    {Passo::Nota2, Falha::PeerFora, "E R", "E1", kWebhook, true},
    {Passo::Commit, Falha::Recusa, "E R", "E1 E2 R1 R2", "Recusado no passo commit", false},
    {Passo::Commit, Falha::ConexaoMorta, "E R", "E1 E2 R1 R2", kPerdida, false},
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of CasoFalha.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoFalha& c, std::ostream* os) { *os << nome(c.passo) << "/" << nome(c.falha); }

std::vector<std::string> palavras(const std::string& texto) {
    std::vector<std::string> out;
    std::string p;
    // The blank added at the end flushes the last word, which would otherwise stay in p. An empty
    // text gives an empty list, as the cases with no requests need.
    for (char ch : texto + " ") {
        if (ch != ' ') {
            p += ch;
        } else if (!p.empty()) {
            out.push_back(p);
            p.clear();
        }
    }
    return out;
}

// Runs one case of the table: preparaFalha() arms a single fault, executa() clicks and checks that
// database, peers, log, message and screen all tell the same story.
class FechamentoComFalha : public FechamentoRecebimento {
protected:
    // Puts the fault of `c` in place; `pid` is the workstation's database session.
    void preparaFalha(const CasoFalha& c, int pid) {
        // Correct JSON by its grammar, 100000 arrays deep. A parser that recurses without a limit
        // could exhaust the stack on it, so the program has to turn it down like any unreadable
        // answer.
        const std::string profundo = std::string(100000, '[') + std::string(100000, ']');
        // Builds the faulty answer in the form of the peer concerned: the service reports success
        // as result 1, the webhook as status "OK".
        auto resposta = [&](bool doServico) {
            const std::string ok = doServico ? "{\"result\":1,\"status\":\"Recebido\"}"
                                             : R"({"status":"OK","message":"Recebido"})";
            switch (c.falha) {
            case Falha::Recusa:
                // Both refusals come with HTTP 200, so only the body tells them from a success.
                return doServico ? stubs::Answer::json(200, R"({"result":0,"status":"Recusado pelo serviço"})")
                                 : stubs::Answer::json(200, R"({"status":"Recusado","message":"Nota recusada"})");
            case Falha::Erro500: return stubs::Answer::json(500, R"({"status":"Erro","message":"Erro interno"})");
            case Falha::SemResposta: {
                stubs::Answer a = stubs::Answer::json(200, ok);
                // Twice the two-second deadline of the settings file. The content would be a
                // success, but it comes too late to be read.
                a.delay = std::chrono::milliseconds(4000);
                return a;
            }
            case Falha::JsonInvalido:
                // The closing brace is missing. Up to there the text looks like a success, which
                // is why the reverse is expected.
                return stubs::Answer::json(200, doServico ? R"({"result":1,"status":"OK")"
                                                          : R"({"status":"OK","message":"Recebido")");
            case Falha::JsonFundo:
                return stubs::Answer::json(200, (doServico ? R"({"result":1,"status":)" : R"({"status":"OK","message":)") +
                                                    profundo + "}");
            case Falha::ConexaoMorta: {
                stubs::Answer a = stubs::Answer::json(200, ok);
                // The session ends when the request arrives, and then the peer accepts it: the
                // peer holds a change that the database can no longer commit. The pid is captured
                // by value because the function runs long after preparaFalha() has returned.
                a.onArrival = [pid] { encerraSessao(pid); };
                return a;
            }
            case Falha::PeerFora: break;
            }
            return stubs::Answer::json(200, ok);
        };
        switch (c.passo) {
        case Passo::Rotina:
        case Passo::Erp:
        case Passo::Commit:
            // The key is step and way of failing, such as 'rotina:recusa'. Whatever is not Recusa
            // is armed as ':morta', so these three steps have just those two kinds of failure in
            // the table.
            comitado(std::string("INSERT INTO talvo_pec.teste_falha VALUES ('") + nome(c.passo) +
                     (c.falha == Falha::Recusa ? ":recusa" : ":morta") + "')");
            break;
        case Passo::Servico:
            // A queued answer serves one request. The reverse that follows gets the default
            // success from SetUp, so it can be delivered.
            if (c.falha == Falha::PeerFora)
                servico_.stop();
            else
                servico_.enqueue(resposta(true));
            break;
        case Passo::Nota1:
            if (c.falha == Falha::PeerFora)
                webhook_.stop();
            else
                webhook_.enqueue(resposta(false));
            break;
        case Passo::Nota2:
            if (c.falha == Falha::PeerFora) {
                // The first invoice is still accepted and the server goes down with that answer,
                // so neither the second invoice nor the reverse of the first can arrive.
                stubs::Answer a = stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})");
                a.goDown = true;
                webhook_.enqueue(a);
            } else {
                webhook_.enqueue(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
                webhook_.enqueue(resposta(false));
            }
            break;
        }
    }

    void executa(const CasoFalha& c, bool fechar) {
        SCOPED_TRACE(std::string(fechar ? "fechar" : "reabrir") + " / " + nome(c.passo) + " / " + nome(c.falha));
        configuraProtheus("talvo_pec.teste_recurso_recebimento");
        // For a reopening the order is first put into its closed state. This must come before the
        // fault is armed: the update of the order fires the same triggers and would fail, or end
        // the suite's own session.
        if (!fechar)
            comitado("UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0), usuario_fechamento = "
                     "'ANA' WHERE id_ordem_compra_gado = 750001;"
                     "UPDATE talvo_pec.ordem_compra_gado SET situacao = 'RE' WHERE id_ordem_compra_gado = 750001");
        // Each case fails, so the state expected afterwards is the one before the click.
        const std::string recebimentos = fechar ? "1/0" : "1/1";
        const std::string situacaoOrdem = fechar ? "AP" : "RE";
        const bool perdida = c.falha == Falha::ConexaoMorta;
        preparaFalha(c, estacao_->pid());

        abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            ASSERT_EQ(d.B_FecharRecebimento->caption(), fechar ? "&Fechar" : "&Reabrir");
            dialogos_->answer(ui::mrYes).answer(ui::mrOk);
            d.B_FecharRecebimento->click();

            // The database keeps what it had.
            EXPECT_FALSE(banco_->inTransaction());
            EXPECT_EQ(fechamento(OC), recebimentos);
            EXPECT_EQ(situacao(OC), situacaoOrdem);
            // Empty even where the ERP step succeeded, as its row must go away with the rollback.
            EXPECT_EQ(recursoProtheus(), "");

            // The peers were last told what the database holds.
            std::vector<std::string> servico;
            // E is the operation's own word and R its reverse, and comparing with `fechar` swaps
            // them for a reopening. On a close E is PUT and R is POST; on a reopening E is POST
            // and R is PUT. For the webhook, "R2" on a reopening becomes "insert 75002".
            for (const std::string& p : palavras(c.servico))
                servico.push_back((p == "E") == fechar ? "PUT" : "POST");
            EXPECT_EQ(palavrasServico(), servico);
            std::vector<std::string> webhook;
            for (const std::string& p : palavras(c.webhook))
                webhook.push_back(std::string((p[0] == 'E') == fechar ? "insert" : "delete") + " " +
                                  (p[1] == '1' ? "75001" : "75002"));
            EXPECT_EQ(palavrasWebhook(), webhook);

            // Every document a peer received has its log row (a refused "status" has two).
            for (const stubs::Received& r : webhook_.received()) {
                // The body contains quotes and accents, so libpq makes the SQL literal; the result
                // is libpq's memory and is returned with PQfreemem. The comparison is for
                // equality, so the log has to keep the document exactly as sent.
                char* literal = PQescapeLiteral(testdb::conn(), r.body.c_str(), r.body.size());
                EXPECT_GE(std::stoi(valor("select count(*) from talvo_mat.integracao_log where id_integracao_recurso = 21"
                                          " and json_envio = " +
                                          std::string(literal))),
                          1)
                    << r.body;
                PQfreemem(literal);
            }
            // The log is checked for at least as many rows as requests received, since what
            // matters is that no delivered message lacks its row.
            int puts = 0, posts = 0;
            for (const std::string& m : palavrasServico()) (m == "PUT" ? puts : posts)++;
            EXPECT_GE(std::stoi(valor("select count(*) from talvo_mat.integracao_log where id_integracao_recurso = 11"
                                      " and identificador like 'enviar%'")),
                      puts);
            EXPECT_GE(std::stoi(valor("select count(*) from talvo_mat.integracao_log where id_integracao_recurso = 11"
                                      " and identificador like 'excluir%'")),
                      posts);
            // The pending row holds the reverse and not the operation itself: a failed close
            // leaves an exclusion to deliver, a failed reopening an inclusion.
            if (c.pendente) {
                EXPECT_EQ(valor("select count(*) from talvo_mat.integracao_log where id_integracao_recurso = 21"
                                " and resolve_integracao = 1 and identificador = '" +
                                std::string(fechar ? "EXCLUSÃO" : "INCLUSÃO") + "'"),
                          "1");
            }

            // What the user reads.
            const auto& m = dialogos_->messages();
            ASSERT_EQ(m.size(), 2u);
            // A null reason marks the ERP's refusal. It is shown as information with the
            // database's text, without the sentences on the state of the reception and the service
            // that the other failures carry.
            if (!c.motivo) {
                EXPECT_EQ(m.at(1).icon, ui::Icon::Information);
                EXPECT_NE(m.at(1).text.find("Recusado no passo erp"), std::string::npos) << m.at(1).text;
            } else {
                const std::string& t = m.at(1).text;
                EXPECT_EQ(m.at(1).icon, ui::Icon::Error);
                EXPECT_NE(t.find(c.motivo), std::string::npos) << t;
                EXPECT_NE(t.find(fechar ? "O recebimento não foi fechado: o banco de dados continua com ele aberto."
                                        : "O recebimento não foi reaberto: o banco de dados continua com ele fechado."),
                          std::string::npos)
                    << t;
                EXPECT_NE(t.find("Serviço de integração: "), std::string::npos) << t;
                // Words from the messages of the driver and the server. The clerk should read the
                // program's own explanation and not the raw error.
                for (const char* ingles : {"terminating", "server closed", "administrator", "connection"})
                    EXPECT_EQ(t.find(ingles), std::string::npos) << t;
                if (c.pendente) {
                    EXPECT_NE(t.find("pendente no log de integração"), std::string::npos) << t;
                }
            }

            // The screen shows what the database holds.
            EXPECT_EQ(d.B_FecharRecebimento->caption(), fechar ? "&Fechar" : "&Reabrir");
            // These three buttons change the reception's content, so they work only while it is
            // open.
            for (ui::SpeedButton* b : {d.SpeedButton11, d.SpeedButton13, d.b_IncluiPesagem})
                EXPECT_EQ(b->isEnabled(), fechar) << b->name();
            // After a lost session the button stays disabled, because another click would have no
            // database to work on. The situation text is compared only while the session lives.
            EXPECT_EQ(d.B_FecharRecebimento->isEnabled(), !perdida);
            if (!perdida) {
                EXPECT_EQ(d.DBText_Situacao->text().toStdString(),
                          valor("select substr(talvo_pec.pkg_ordem_compra_gado__descricao_situacao(situacao), 1, 20)"
                                " from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = 750001"));
            }
        });
    }
};

// The first value of the tuple chooses between closing (true) and reopening (false), the second is
// the fault. This class only adds the parameter; the work is in its base.
class FechamentoComFalhaCaso : public FechamentoComFalha,
                               public ::testing::WithParamInterface<std::tuple<bool, CasoFalha>> {};

TEST_P(FechamentoComFalhaCaso, BancoEParceirosConcordam) {
    executa(std::get<1>(GetParam()), std::get<0>(GetParam()));
}

// Each of the 27 cases runs for the reopening and for the close, which makes 54 tests.
INSTANTIATE_TEST_SUITE_P(
    Passos, FechamentoComFalhaCaso, ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kCasos)),
    [](const ::testing::TestParamInfo<std::tuple<bool, CasoFalha>>& i) {
        std::string n = std::string(std::get<0>(i.param) ? "Fechar_" : "Reabrir_") + nome(std::get<1>(i.param).passo) +
                        "_" + nome(std::get<1>(i.param).falha);
        // Test names may hold only letters, digits and underscores, so "sem-resposta" becomes
        // "sem_resposta". The cast is needed because isalnum is undefined for negative char
        // values.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// ---- two workstations on one order -------------------------------------------------------------

// A stale screen: the other workstation closed the order after this one opened it. The click
// is refused before anything is sent, and the screen shows the closed reception.
TEST_F(FechamentoRecebimento, UmaTelaDesatualizadaNaoFechaDuasVezes) {
    // Both workstations live in this process, so each change from one to the other goes through
    // frente() before its form is used.
    outra_ = std::make_unique<apoiofechamento::Estacao>("Data_Base_2", 75, 7501, kEsperaTravaMs);
    estacao_->frente(outra_.get());
    abre(OC, [&](TF_RecebimentoGadoDetalhe& a) {
        outra_->frente(estacao_.get());
        // The second form opens on top of the first, before the close. That is what makes its
        // screen out of date when the clerk clicks there.
        abreEm(*outra_, OC, [&](TF_RecebimentoGadoDetalhe& b) {
            ASSERT_EQ(b.B_FecharRecebimento->caption(), "&Fechar");
            // The first workstation closes.
            estacao_->frente(outra_.get());
            dialogos_->answer(ui::mrYes);
            a.B_FecharRecebimento->click();
            EXPECT_EQ(a.B_FecharRecebimento->caption(), "&Reabrir");
            EXPECT_EQ(fechamento(OC), "1/1");
            // The second still shows it open, and clicks.
            outra_->frente(estacao_.get());
            EXPECT_EQ(b.B_FecharRecebimento->caption(), "&Fechar");
            dialogos_->answer(ui::mrYes).answer(ui::mrOk);
            b.B_FecharRecebimento->click();
            // The confirmation of the first workstation, the confirmation of the second and the
            // refusal.
            ASSERT_EQ(dialogos_->messages().size(), 3u);
            EXPECT_EQ(dialogos_->messages().at(2).text,
                      "Atenção! O recebimento da Ordem de Compra 750001 já está fechado (alterado em outra estação); "
                      "nada foi enviado. A tela mostra a situação atual.");
            EXPECT_EQ(b.B_FecharRecebimento->caption(), "&Reabrir");
            EXPECT_FALSE(b.SpeedButton11->isEnabled());
            // The inner form is about to end and control goes back to the first workstation's,
            // which has to be in front again by then.
            estacao_->frente(outra_.get());
        });
    });
    // A single PUT, and one document for each invoice: the second click stopped before reaching a
    // peer, and sent no reverse either.
    EXPECT_EQ(palavrasServico(), std::vector<std::string>{"PUT"});
    EXPECT_EQ(palavrasWebhook(), (std::vector<std::string>{"insert 75001", "insert 75002"}));
    EXPECT_EQ(valor("select usuario_fechamento from talvo_pec.recebimento_gado where id_recebimento_gado = 7541"),
              apoiofechamento::kConferente);
}

// A workstation holding the order (its close waiting on the service) makes the other wait at
// most the lock timeout; the clerk there reads that the record is in use, nothing is sent for
// that click, and the next click, once the order is free, closes it.
TEST_F(FechamentoRecebimento, OutraEstacaoSegurandoAOrdemNaoCongelaATela) {
    db::Database outraEstacao("Data_Base_Outra");
    PGconn* segura = apoiofechamento::AbreSessaoConferente(outraEstacao, 75, kEsperaTravaMs);
    // The row lock lasts until the transaction ends, so BEGIN must come before the SELECT. On its
    // own the statement would release the lock at once and the click below would succeed.
    testdb::exec(segura, "BEGIN");
    testdb::exec(segura, "SELECT 1 FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 750001 FOR UPDATE");
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).text, "Registro em uso por outra estação. Tente novamente.");
        EXPECT_EQ(dialogos_->messages().at(1).icon, ui::Icon::Warning);
        EXPECT_FALSE(banco_->inTransaction());
        EXPECT_TRUE(servico_.received().empty());
        EXPECT_TRUE(webhook_.received().empty());
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");

        // Releases the order. The second click is made in the same open form, to show that a lock
        // timeout leaves it usable and its transaction ended.
        testdb::exec(segura, "COMMIT");
        dialogos_->answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(fechamento(OC), "1/1");
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
    });
    EXPECT_EQ(palavrasServico(), std::vector<std::string>{"PUT"});
    EXPECT_EQ(palavrasWebhook(), (std::vector<std::string>{"insert 75001", "insert 75002"}));
    // The connection is finished by hand, so the Database object lets go of it first and is not
    // left with a freed handle.
    outraEstacao.detach();
    PQfinish(segura);
}

// Two workstations clicking "&Fechar" at once: the first (a program of its own, this test
// program run again as the other workstation) holds the order while the service takes its
// time; the second waits at most the lock timeout and reads that the record is in use; once
// the first is done, the second's stale screen is refused. The peers hear of one close.
TEST_F(FechamentoRecebimento, DuasEstacoesFechandoAoMesmoTempo) {
    stubs::Answer lento = stubs::Answer::json(200, "{\"result\":1,\"status\":\"Recebido\"}");
    // Longer than the 400 ms the second workstation waits for the lock, so it gives up while the
    // first still holds the order, and shorter than the two-second deadline, so the first still
    // succeeds.
    lento.delay = std::chrono::milliseconds(1200);
    servico_.enqueue(lento);
    QProcess primeira;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Tells the child process which database to use. The child runs without this fixture and so
    // finds the data and the server addresses already committed by this one.
    ambiente.insert("TALVO_ESTACAO_AUXILIAR", QString::fromStdString(testdb::conninfo()));
    primeira.setProcessEnvironment(ambiente);
    primeira.setProcessChannelMode(QProcess::MergedChannels);
    // The helper test carries the DISABLED_ prefix so that a normal run skips it; here the flag
    // and the filter together run that test alone.
    primeira.start(QCoreApplication::applicationFilePath(),
                   {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_EstacaoAuxiliar.*"});
    ASSERT_TRUE(primeira.waitForStarted(10000));
    // The first workstation holds the order and waits on the service.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait ends when the request arrives, when the child exits or after 30 seconds. No event
    // loop runs here, so the zero-length waitForReadyRead() gives QProcess the chance to notice
    // that the child has ended.
    while (!servico_.waitForRequests(1, std::chrono::milliseconds(100)) && primeira.state() == QProcess::Running &&
           std::chrono::steady_clock::now() < limite)
        primeira.waitForReadyRead(0);
    if (servico_.received().empty()) {
        primeira.kill();
        primeira.waitForFinished(5000);
        FAIL() << "the first workstation did not reach the service:\n" << primeira.readAll().toStdString();
    }

    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 2u);
        EXPECT_EQ(dialogos_->messages().at(1).text, "Registro em uso por outra estação. Tente novamente.");

        // The first close has to be finished and committed before the second click, which would
        // otherwise meet the lock again instead of the closed reception.
        ASSERT_TRUE(primeira.waitForFinished(30000));
        const std::string saida = primeira.readAll().toStdString();
        EXPECT_EQ(primeira.exitCode(), 0) << saida;
        // The exit code alone is not enough: GoogleTest also returns 0 when the filter matches no
        // test.
        EXPECT_NE(saida.find("[  PASSED  ] 1 test"), std::string::npos) << saida;
        EXPECT_EQ(fechamento(OC), "1/1");

        // This screen still says "&Fechar": the click is refused, the screen brought up to date.
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        ASSERT_EQ(dialogos_->messages().size(), 4u);
        EXPECT_NE(dialogos_->messages().at(3).text.find("já está fechado"), std::string::npos);
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
    });
    EXPECT_EQ(palavrasServico(), std::vector<std::string>{"PUT"});
    EXPECT_EQ(palavrasWebhook(), (std::vector<std::string>{"insert 75001", "insert 75002"}));
}

// The other workstation of the test above, in a process of its own: a clerk's session on the
// database named in TALVO_ESTACAO_AUXILIAR opens order 750001 and closes it.
TEST(DISABLED_EstacaoAuxiliar, FechaAOrdem) {
    const char* info = std::getenv("TALVO_ESTACAO_AUXILIAR");
    ASSERT_TRUE(info && kAmbiente);
    db::Database banco("Data_Base");
    // This session waits up to 5000 ms for a lock, against 400 ms in the other, so a short overlap
    // does not make the first workstation give up.
    PGconn* c = apoiofechamento::AbreSessaoConferente(banco, 75, 5000, info);
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    db::Query amanha(banco);
    // TDateTime counts days from 1899-12-30, so the difference in days is the date's value itself:
    // 1900-01-02 gives 3. The date comes from the database, as the order's slaughter date does.
    amanha.sql().setLines({"select (current_date + 1 - DATE '1899-12-30')::float8 dia"});
    amanha.open();
    db::Query ordens(kNomeBanco);
    ordens.setReadOnly(true);
    ordens.sql().setLines(sql::RecebimentoGado::SqlOrdensCompraRecebimento());
    ordens.paramByName("ID_LINHA_PRODUCAO").setAsFloat(7501);
    ordens.paramByName("DATA_ABATE").setDataType(db::FieldType::Date);
    ordens.paramByName("DATA_ABATE").setAsDate(rtl::TDateTime(amanha.fieldByName("dia").asFloat()));
    ordens.open();
    ASSERT_TRUE(ordens.locate("Número Ordem Compra", rtl::Variant(OC)));
    ui::ScriptedDialogs dialogos;
    auto* form = ui::create<TF_RecebimentoGadoDetalhe>();
    F_RecebimentoGadoDetalhe = form;
    form->MainTable = &ordens;
    dialogos.modal<TF_RecebimentoGadoDetalhe>([&dialogos](TF_RecebimentoGadoDetalhe& d) {
        dialogos.answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
    });
    form->ShowModal();
    // Only the confirmation was shown. A failure message would be a second one, and no answer was
    // queued for it.
    EXPECT_EQ(dialogos.messages().size(), 1u);
    // The form still points to the local query through MainTable, so it is released before the
    // query is closed and the connection let go.
    form->release();
    ordens.close();
    banco.detach();
    PQfinish(c);
}

// ---- contingency ----------------------------------------------------------------------------

// In contingency the message for the service is the log row itself: it follows the change. A
// close the webhook refused queues nothing; a close that goes through queues one.
TEST_F(FechamentoRecebimento, NaContingenciaAMensagemSegueOFechamento) {
    // The tests switch contingency on in two places, the line's operating mode and a row for the
    // line in the contingency table; kLimpeza removes both.
    comitado("UPDATE talvo_pcp.linha_producao SET modo_operacao_integracao = 1 WHERE id_linha_producao = 7501");
    comitado("INSERT INTO talvo_pcp.morvantaapi_contingencia (id_linha_producao) VALUES (7501)");
    const std::string offline = "select count(*) from talvo_mat.integracao_log where situacao = 'Offline'";
    // Queued once, so only the first invoice of the first click fails. The click after it meets
    // the webhook's default success.
    webhook_.enqueue(stubs::Answer::json(500, R"({"status":"Erro","message":"fora do ar"})"));
    abre(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(fechamento(OC), "1/0");
        // Here the log row is itself the message, to be sent later. Unlike the record of a sent
        // request it must vanish with the rolled-back close, or the service would later hear of a
        // close that did not happen.
        EXPECT_EQ(valor(offline), "0");
        EXPECT_TRUE(servico_.received().empty());

        dialogos_->answer(ui::mrYes);
        d.B_FecharRecebimento->click();
        EXPECT_EQ(fechamento(OC), "1/1");
        // Exactly one row after two clicks, so the failed attempt left nothing in the queue.
        EXPECT_EQ(valor(offline), "1");
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
    });
    EXPECT_TRUE(servico_.received().empty());
}

} // namespace

} // namespace FechamentoRecebimentoTest
