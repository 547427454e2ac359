// The integration service client against the stub service on 127.0.0.1: the documents sent
// (byte for byte the logged jsonEnvio), the request line through the service's host and
// port, a service over https, online and contingency, the answers of every kind (those past
// the limits too), the log rows, re-sending a logged request, and the log surviving the
// rollback of the screen's transaction.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

#include "integration/U_MorvantaAPI.h"
#include "platform/db/Query.h"
#include "platform/json/JsonText.h"
#include "tests/integration/Apoio.h"

namespace MorvantaAPITest {

using namespace std::chrono_literals;

namespace {

// Fixture for the client tests. Its helpers read the log with `valor`, which does not see what
// `banco_` has not yet committed: the contingency test counts 0 rows before the commit and finds
// the row after it. A test can therefore tell a row written outside the screen's transaction from
// one still pending inside it.
class MorvantaAPI : public apoio::Integracao {
protected:
    // The last log row, as "situacao|chave|identificador|mensagem_retorno|contingencia".
    std::string ultimoLog() {
        // In SQL, `||` with a null operand gives null, so one empty column would wipe out the
        // whole line; the nullable parts go through coalesce. The text key comes before the
        // numeric one: a schedule shows `15/03/2025`, an order shows `810001`. A row without
        // contingency ends in `-`.
        return valor("SELECT situacao || '|' || coalesce(chave_caracter, chave::text) || '|' || identificador || '|'"
                     " || coalesce(mensagem_retorno, '') || '|' || coalesce(id_morvantaapi_contingencia::text, '-')"
                     " FROM talvo_mat.integracao_log ORDER BY id_integracao_log DESC LIMIT 1");
    }
    // The count comes back as text, so callers compare it with "0" or "1", not with a number.
    std::string contaLogs() { return valor("SELECT count(*) FROM talvo_mat.integracao_log"); }
    // Every text of every log row, to look for secrets.
    std::string textosDoLog() {
        // Each column needs its own coalesce: a null in any of them would make the row's text
        // null, string_agg would skip that row, and `semSegredo` would pass without having looked
        // at it.
        return valor(
            "SELECT string_agg(coalesce(json_envio, '') || coalesce(json_retorno, '') ||"
            " coalesce(mensagem_retorno, '') || coalesce(identificador, ''), '|') FROM talvo_mat.integracao_log");
    }
};

// The same, in a clerk's session as the host opens it.
class MorvantaAPIBalconista : public MorvantaAPI {
protected:
    // The base fixture goes first, since the session is opened on what it prepares.
    void SetUp() override {
        MorvantaAPI::SetUp();
        sessaoDeBalconista();
    }
    // Environment variables belong to the whole process, so a limit or CA left behind would change
    // the tests that run afterwards. They are cleared here and not at the end of each test because
    // TearDown also runs when an ASSERT has left the test body early.
    void TearDown() override {
        for (const char* v : {"TALVO_CA_FILE", "TALVO_HTTP_DEADLINE_SECONDS", "TALVO_HTTP_MAX_ANSWER_BYTES"})
            unsetenv(v);
        MorvantaAPI::TearDown();
    }
};

// The slaughter day used by the schedule and weighing calls. It shows up in two forms:
// `15/03/2025` as a log key and `2025-03-15 00:00:00` inside the documents.
rtl::TDateTime dia15() { return rtl::TDateTime::fromDate(2025, 3, 15); }

} // namespace

// Follows one accepted reception from the call to the log row. Three numbers identify the order
// and must not be mixed up: 810001 is the local order passed in and the log key, 990001 is the
// service's id for it, and 8401 is the reception found for it and sent in the document.
TEST_F(MorvantaAPI, SendingAReceptionPutsTheDocumentAndLogsIt) {
    tMorvantaApi api(*banco_);
    const TResultado r = api.integrarRecebimentoGado(810001, tInsere);

    EXPECT_TRUE(r.result);
    // Accepted with a "status": the status text is kept.
    EXPECT_EQ(r.mensagemRetorno, "Recebido");
    EXPECT_EQ(r.situacaoIntegracao, "Executada");
    EXPECT_EQ(r.jsonRetorno, "{\"result\":1,\"status\":\"Recebido\"}");

    const auto got = stub_.received();
    // Fatal on purpose: the lines below index `got[0]`, which is undefined on an empty list.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "PUT");
    // Through the service's host and port, with the full URL in the request line.
    EXPECT_EQ(got[0].target, "http://127.0.0.1/api/recebimento");
    EXPECT_EQ(got[0].header("Content-Type"), "application/json");
    EXPECT_EQ(got[0].header("Authorization"), "Basic " + credenciais());
    EXPECT_EQ(got[0].body, r.jsonEnvio);
    // Pins the layout of the text, CRLF line ends and two-space indentation, which the parsed
    // checks below cannot see because parsing drops whitespace.
    EXPECT_NE(r.jsonEnvio.find("{\r\n  \"cnpj\":[\r\n    {\r\n      \"cnpj\":\"12345678000190\"\r\n"),
              std::string::npos)
        << r.jsonEnvio;

    const auto doc = json::parse(got[0].body);
    ASSERT_TRUE(doc.has_value());
    std::vector<std::string> membros;
    // The member order counts as well. The expected list is not alphabetical (`recebimento_item`
    // comes before `recebimento_curral`), so this holds only while the writer and the parsed
    // object both keep insertion order.
    for (auto it = doc->begin(); it != doc->end(); ++it) membros.push_back(it.key());
    EXPECT_EQ(membros, (std::vector<std::string>{"cnpj", "recebimento", "recebimento_item", "recebimento_curral",
                                                 "recebimento_pesagens", "recebimento_npr", "recebimento_npr_item"}));
    // No invoices, no truck weighing: empty arrays, the members still there.
    EXPECT_EQ((*doc)["recebimento_npr"], json::Json::array());
    EXPECT_EQ((*doc)["recebimento_pesagens"], json::Json::array());
    const json::Json& rec = (*doc)["recebimento"].at(0);
    EXPECT_EQ(rec["id_recebimento_gado"], 8401);
    EXPECT_EQ(rec["conferente"], "ANA");
    EXPECT_EQ(rec["data_emissao"], "2025-03-15 06:30:00");
    EXPECT_EQ(rec["km_recebimento"], 120.5);
    EXPECT_EQ(rec["id_ordem_compra_integracao"], 990001);
    EXPECT_EQ(rec["data_abate"], "2025-03-15 00:00:00");
    // A null column is absent, not null.
    EXPECT_FALSE(rec.contains("observacao"));
    EXPECT_FALSE(rec.contains("data_fechamento"));
    EXPECT_EQ((*doc)["recebimento_curral"].at(0)["numero_curral"], 7);

    EXPECT_EQ(ultimoLog(), "Executada|810001|enviarRecebimento (Ordem Compra Gado)|Recebido|-");
    // No WHERE is needed because the test makes a single call and so leaves a single row; a second
    // call added above would make this query ambiguous.
    EXPECT_EQ(valor("SELECT json_envio FROM talvo_mat.integracao_log"), r.jsonEnvio);
    EXPECT_EQ(valor("SELECT json_retorno FROM talvo_mat.integracao_log"), r.jsonRetorno);
    // The request carried the credentials in its Authorization header; this checks that they did
    // not reach the log along with the document or the answer.
    semSegredo(textosDoLog());
}

TEST_F(MorvantaAPI, EachOperationSendsItsDocumentWithItsMethodAndLogKey) {
    // One row per operation: the call, then what the stub must have received and what the log must
    // show. The calls are lambdas because the operations take different arguments.
    struct Caso {
        const char* nome;
        std::function<TResultado(tMorvantaApi&)> chama;
        const char* metodo;
        const char* alvo;
        const char* corpo; // compact text of the document; empty: only checked below
        const char* log;
    };
    // The log key depends on the operation: the order number for receptions, the date as
    // dd/mm/yyyy for schedules, and the lot id for weighings even though these also receive the
    // date. In these cases tInsere goes out as PUT and tDelete as POST to the same address.
    const Caso casos[] = {
        // Withdrawing sends the service's own order id; the log key is the local one.
        {"excluirRecebimento", [](tMorvantaApi& a) { return a.integrarRecebimentoGado(810001, tDelete); }, "POST",
         "http://127.0.0.1/api/recebimento", "{\"id_ordem_compra_gado\":990001}",
         "Executada|810001|excluirRecebimento (Ordem Compra Gado)|Recebido|-"},
        {"excluirEscalaAbate", [](tMorvantaApi& a) { return a.integrarEscalaAbate(dia15(), tDelete); }, "POST",
         "http://127.0.0.1/api/escala", "{\"data_abate\":\"2025-03-15 00:00:00\"}",
         "Executada|15/03/2025|excluirEscalaAbate (Data Abate)|Recebido|-"},
        {"excluirPesagensAbate", [](tMorvantaApi& a) { return a.integrarPesagensAbate(8601, dia15(), tDelete); },
         "POST", "http://127.0.0.1/api/pesagem", "{\"id_lote_abate\":8601}",
         "Executada|8601|excluirPesagensAbate (id_lote_abate)|Recebido|-"},
        {"enviarEscalaAbate", [](tMorvantaApi& a) { return a.integrarEscalaAbate(dia15(), tInsere); }, "PUT",
         "http://127.0.0.1/api/escala", "", "Executada|15/03/2025|enviarEscalaAbate (Data Abate)|Recebido|-"},
        {"enviarPesagensAbate", [](tMorvantaApi& a) { return a.integrarPesagensAbate(8601, dia15(), tInsere); }, "PUT",
         "http://127.0.0.1/api/pesagem", "", "Executada|8601|enviarPesagensAbate (id_lote_abate)|Recebido|-"},
    };
    // One client serves all five cases, so the loop also shows that nothing from one operation
    // leaks into the document or log key of the next.
    tMorvantaApi api(*banco_);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Cleared at the start of a round, so the count of 1 below covers this operation alone,
        // and the last request is still there after the loop.
        stub_.clearReceived();
        const TResultado r = c.chama(api);
        EXPECT_TRUE(r.result);
        const auto got = stub_.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, c.metodo);
        EXPECT_EQ(got[0].target, c.alvo);
        EXPECT_EQ(got[0].body, r.jsonEnvio);
        if (*c.corpo) {
            // The body is sent indented; parsing it and writing it compactly lets the table hold
            // the expected document on one line.
            EXPECT_EQ(json::compactText(*json::parse(got[0].body)), c.corpo);
        }
        EXPECT_EQ(ultimoLog(), c.log);
    }
    // Still the request of the last case, `enviarPesagensAbate`. A case appended to the table
    // would change what is checked here. The lot has no carcass weighings, so `carcaca_pesagem` is
    // expected as an empty array, not left out.
    const auto ultimo = json::parse(stub_.received().at(0).body);
    EXPECT_EQ(json::compactText(*ultimo),
              "{\"cnpj\":[{\"cnpj\":\"12345678000190\"}],\"lote_abate\":[{\"id_ordem_compra_integracao\":990001,"
              "\"id_lote_abate\":8601}],\"carcaca_pesagem\":[]}");
}

TEST_F(MorvantaAPI, ContingencySendsNothingAndLogsOffline) {
    // Mode 1 puts the order's production line offline. It is committed before the client is built,
    // together with the contingencies below.
    comitado("UPDATE talvo_pcp.linha_producao SET modo_operacao_integracao = 1 WHERE id_linha_producao = 8101");
    // Three contingencies to choose from: 54 has an end date and is out, 53 and 55 are open. The
    // log row must carry 55, the highest open id. As 53 is inserted last, picking the latest
    // inserted row would give a different answer.
    comitado("INSERT INTO talvo_pcp.morvantaapi_contingencia (id_morvantaapi_contingencia, id_linha_producao,"
             " data_fim) VALUES (54, 8101, '2025-03-01'), (55, 8101, NULL), (53, 8101, NULL)");
    tMorvantaApi api(*banco_);
    const TResultado r = api.integrarRecebimentoGado(810001, tInsere);
    EXPECT_TRUE(r.result);
    // The call still counts as a success offline: the document is built and kept for later, while
    // the answer stays empty because nobody was asked.
    EXPECT_EQ(r.situacaoIntegracao, "Offline");
    EXPECT_EQ(r.jsonRetorno, "");
    EXPECT_NE(r.jsonEnvio.find("\"recebimento\":["), std::string::npos);
    EXPECT_TRUE(stub_.received().empty());
    // The queued message is part of the caller's transaction: nobody sees it before the commit,
    // and a rollback takes it away with the change it announced.
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), "0");
    // Until this commit the row is visible to `banco_` alone. Online rows behave differently: they
    // survive a rollback, as TheLogRowSurvivesTheRollbackOfTheScreensTransaction shows.
    banco_->commit();
    EXPECT_EQ(ultimoLog(), "Offline|810001|enviarRecebimento (Ordem Compra Gado)||55");
    EXPECT_EQ(valor("SELECT json_envio FROM talvo_mat.integracao_log"), r.jsonEnvio);

    // The commit ended the previous transaction, so a new one is opened for the message that is to
    // be undone. The count stays at 1: the withdrawal's row goes with the rollback and the
    // committed reception remains.
    banco_->startTransaction();
    api.integrarRecebimentoGado(810001, tDelete);
    banco_->rollback();
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), "1");
}

TEST_F(MorvantaAPI, AnswersThatAreNotAnAcceptance) {
    // Started only to be given a free port and then stopped, which leaves a port where nothing
    // listens, for the refused connection case.
    stubs::HttpStub fechado;
    ASSERT_TRUE(fechado.start());
    const std::string portaFechada = std::to_string(fechado.port());
    fechado.stop();

    // A good answer that comes too late: it waits 5 s while the client below reads for at most 1
    // s. Like the dropped one, its content would be accepted, so only the transport can make the
    // case fail.
    stubs::Answer lento = stubs::Answer::json(200, "{\"result\":1}");
    lento.delay = 5s;
    stubs::Answer cai = stubs::Answer::json(200, "{\"result\":1}");
    cai.drop = true;
    // In this table `levanta` goes with the message: wherever there is text to show the operation
    // raises it, and the two cases with an empty message come back quietly with `result` false. A
    // new case should state both to match.
    struct Caso {
        const char* nome;
        stubs::Answer resposta;
        bool levanta;         // the operation raises
        std::string mensagem; // mensagemRetorno, or the start of the raised message
        bool prefixo = false; // `mensagem` is only the start
        std::string url = {}; // another service address
    };
    // With a readable `result` that is not 1, the message is the status alone ("Lote bloqueado").
    // When `result` is null or missing, or the answer is not JSON, the whole answer becomes the
    // message, even if it has a status. Transport and HTTP failures start with the fixed text and
    // the resource path, followed by the answer's body or the reason.
    const Caso casos[] = {
        {"refused with a status", stubs::Answer::json(200, "{\"result\":0,\"status\":\"Lote bloqueado\"}"), true,
         "Lote bloqueado"},
        {"refused without status", stubs::Answer::json(200, "{\"result\":0}"), false, ""},
        {"null result", stubs::Answer::json(200, "{\"result\":null,\"status\":\"x\"}"), true,
         "{\"result\":null,\"status\":\"x\"}"},
        {"no result member", stubs::Answer::json(200, "{\"status\":\"OK\"}"), true, "{\"status\":\"OK\"}"},
        {"not json", stubs::Answer{200, "<html><body>Gateway</body></html>", "text/html"}, true,
         "<html><body>Gateway</body></html>"},
        {"empty answer", stubs::Answer::json(200, ""), false, ""},
        {"blank answer", stubs::Answer::json(200, " \r\n"), true, " \r\n"},
        {"http error", stubs::Answer::json(500, "{\"erro\":\"interno\"}"), true,
         "Erro na requisição/api/recebimento{\"erro\":\"interno\"}"},
        {"http 401", stubs::Answer::json(401, "Unauthorized"), true, "Erro na requisição/api/recebimentoUnauthorized"},
        {"dropped", cai, true, "Erro na requisição/api/recebimentoConnection dropped", true},
        {"timeout", lento, true, "Erro na requisição/api/recebimentoTimed out", true},
        {"refused connection",
         {},
         true,
         "Erro na requisição/api/recebimentoCould not connect",
         true,
         "http://127.0.0.1:" + portaFechada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The address is set before the client is built, which is why each round makes its own
        // client instead of sharing one.
        configura(c.url.empty() ? "http://127.0.0.1:" + std::to_string(stub_.port()) : c.url);
        // The stub's list keeps growing over the rounds, so the check below compares with this
        // count: one more request where the stub was addressed, none where the closed port was.
        // Dropped and timed out requests count too, since the stub did receive them.
        const size_t antes = stub_.received().size();
        // Queued only if this round reaches the stub; an answer left in the queue would be handed
        // to a later request.
        if (c.url.empty()) stub_.enqueue(c.resposta);
        tMorvantaApi api(*banco_);
        api.DefineTempoLimiteLeitura(1s);
        try {
            const TResultado r = api.integrarRecebimentoGado(810001, tInsere);
            // Reached only when nothing was raised, so a case that should raise fails here; the
            // catch below holds the opposite check.
            EXPECT_FALSE(c.levanta) << "nothing raised";
            EXPECT_FALSE(r.result);
            EXPECT_EQ(r.mensagemRetorno, c.mensagem);
            EXPECT_EQ(r.situacaoIntegracao, "Falha na Execução");
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.levanta) << e.what();
            const std::string m = e.what();
            if (c.prefixo) {
                // Only the start is compared, because what follows is detail of the connection
                // failure that the table does not fix.
                EXPECT_EQ(m.substr(0, c.mensagem.size()), c.mensagem) << m;
            } else {
                EXPECT_EQ(m, c.mensagem);
            }
            semSegredo(m);
        }
        EXPECT_EQ(stub_.received().size(), antes + (c.url.empty() ? 1 : 0));
        // Every attempt is logged as a failure, with the whole answer or the failure's text.
        EXPECT_EQ(contaLogs(), "1");
        EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Falha na Execução");
        const std::string retorno = valor("SELECT json_retorno FROM talvo_mat.integracao_log");
        if (c.prefixo) {
            EXPECT_EQ(retorno.substr(0, c.mensagem.size()), c.mensagem);
        }
        semSegredo(textosDoLog());
    }
}

// Answers past the limits: one that never ends, one too large, one nested too deep. Each is a
// failure, logged and raised.
TEST_F(MorvantaAPIBalconista, AnswersPastTheLimitsAreFailures) {
    // The answer is valid and accepting; the 100 leading blanks are legal JSON whitespace that
    // only make it longer. Sent in slow pieces it keeps making progress, so it takes a limit on
    // the whole exchange, here 2 s, to end it.
    stubs::Answer gotejada = stubs::Answer::json(200, std::string(100, ' ') + R"({"result":1,"status":"OK"})");
    gotejada.trickle = 300ms;
    stubs::Answer enorme = stubs::Answer::json(200, R"({"result":1,"status":")");
    // 400 shifted left by 20 is 419,430,400 bytes. Sent in chunks, the answer announces no total
    // length, so the client has to count while it receives and give up past 65536 instead of
    // checking a header beforehand.
    enorme.length = std::size_t{400} << 20;
    enorme.chunked = true;
    // `result` 1 and the status come before the 100,000 nested arrays, so reading only those would
    // accept it. It must be treated like text that is not JSON: the whole answer is the message.
    const std::string profunda =
        R"({"result":1,"status":"OK","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    struct Caso {
        const char* nome;
        stubs::Answer resposta;
        std::string mensagem; // the start of the raised message
        const char* variavel = nullptr;
        const char* valor = nullptr;
    };
    const Caso casos[] = {
        {"trickled past the deadline", gotejada,
         "Erro na requisição/api/recebimentoTimed out (PUT http://127.0.0.1/api/recebimento): no complete answer "
         "within 2 s",
         "TALVO_HTTP_DEADLINE_SECONDS", "2"},
        {"400 MB in chunks", enorme,
         "Erro na requisição/api/recebimentoAnswer too large (PUT http://127.0.0.1/api/recebimento): more than "
         "65536 bytes",
         "TALVO_HTTP_MAX_ANSWER_BYTES", "65536"},
        {"nested 100,000 deep", stubs::Answer::json(200, profunda), profunda},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The check at the end of the round reads `situacao` without a filter and needs this
        // round's row to be the only one.
        comitado("DELETE FROM talvo_mat.integracao_log");
        // Both limits are removed first so that a case runs with its own alone; otherwise the size
        // case would still have the 2 s deadline of the one before. The nested case names no
        // variable and runs with neither set.
        for (const char* v : {"TALVO_HTTP_DEADLINE_SECONDS", "TALVO_HTTP_MAX_ANSWER_BYTES"}) unsetenv(v);
        if (c.variavel) setenv(c.variavel, c.valor, 1);
        stub_.enqueue(c.resposta);
        tMorvantaApi api(*banco_);
        try {
            api.integrarRecebimentoGado(810001, tInsere);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            // The expected text can be some 200,000 characters long, so only the first 300 of the
            // raised message are added to the failure output.
            EXPECT_EQ(m.substr(0, c.mensagem.size()), c.mensagem) << m.substr(0, 300);
        }
        EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Falha na Execução");
    }
}

// A service at an https address: the request goes straight to its host and port over TLS (no
// proxy, no CONNECT), verified against the CA of the settings; without that CA nothing is
// sent.
TEST_F(MorvantaAPIBalconista, AnHttpsServiceIsReachedDirectlyAndVerified) {
    // Declared before the TLS stub so that it is destroyed after it: the certificate files stay on
    // disk as long as the stub lives.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    stubs::TestCertificates certs;
    std::string erro;
    ASSERT_TRUE(stubs::makeTestCertificates(dir.path().toStdString(), certs, &erro)) << erro;
    stubs::HttpStub tls;
    ASSERT_TRUE(tls.startTls(certs.certFile, certs.keyFile));
    tls.setDefaultAnswer(stubs::Answer::json(200, R"({"result":1,"status":"Recebido"})"));
    configura("https://127.0.0.1:" + std::to_string(tls.port()));

    // Set before the client is built; the second half removes it and builds a new client, so that
    // neither half depends on when the setting is read.
    setenv("TALVO_CA_FILE", certs.caFile.c_str(), 1);
    {
        tMorvantaApi api(*banco_);
        const TResultado r = api.integrarRecebimentoGado(810001, tInsere);
        EXPECT_TRUE(r.result);
        EXPECT_EQ(r.mensagemRetorno, "Recebido");
        const auto got = tls.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].method, "PUT");
        // Only the path, unlike the plain http case, where the request line carries the full URL.
        EXPECT_EQ(got[0].target, "/api/recebimento");
        EXPECT_EQ(got[0].header("Authorization"), "Basic " + credenciais());
        EXPECT_EQ(got[0].body, r.jsonEnvio);
        EXPECT_EQ(ultimoLog(), "Executada|810001|enviarRecebimento (Ordem Compra Gado)|Recebido|-");
    }

    unsetenv("TALVO_CA_FILE");
    tls.clearReceived();
    comitado("DELETE FROM talvo_mat.integracao_log");
    {
        tMorvantaApi api(*banco_);
        try {
            api.integrarRecebimentoGado(810001, tInsere);
            ADD_FAILURE() << "an unknown CA was accepted";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            // `rfind` with position 0 can match only at the start, so this is a "begins with" test
            // that leaves the detail after it open.
            EXPECT_EQ(m.rfind("Erro na requisição/api/recebimentoSecure connection refused", 0), 0u) << m;
        }
        // The server is rejected during the handshake, before a request with document and
        // credentials could go out. The plain stub is checked too: there must be no fallback to
        // http. The attempt is logged all the same.
        EXPECT_TRUE(tls.received().empty());
        EXPECT_TRUE(stub_.received().empty());
        EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Falha na Execução");
    }
}

TEST_F(MorvantaAPI, TheLogRowSurvivesTheRollbackOfTheScreensTransaction) {
    // Answers are served in the order queued: the first accepts the sending, the second refuses
    // the withdrawal, which therefore raises.
    stub_.enqueue(stubs::Answer::json(200, "{\"result\":1,\"status\":\"OK\"}"));
    stub_.enqueue(stubs::Answer::json(200, "{\"result\":0,\"status\":\"Recusado\"}"));
    tMorvantaApi api(*banco_);
    // Without an open transaction the update below would not be undone by the rollback, and the
    // test would prove nothing about the log.
    ASSERT_TRUE(banco_->inTransaction());
    // Stands in for the screen's own change. After the rollback it must be gone ("-" for null)
    // while both log rows, the accepted and the failed one, remain.
    banco_->execSQL("UPDATE talvo_pec.recebimento_gado SET observacao = 'fechando' WHERE id_recebimento_gado = 8401");
    api.integrarRecebimentoGado(810001, tInsere);
    EXPECT_THROW(api.integrarRecebimentoGado(810001, tDelete), std::runtime_error);
    banco_->rollback();
    EXPECT_EQ(
        valor("SELECT coalesce(observacao, '-') FROM talvo_pec.recebimento_gado WHERE id_recebimento_gado = 8401"),
        "-");
    EXPECT_EQ(
        valor("SELECT string_agg(situacao || ' ' || identificador, ', ' ORDER BY id_integracao_log)"
              " FROM talvo_mat.integracao_log"),
        "Executada enviarRecebimento (Ordem Compra Gado), Falha na Execução excluirRecebimento (Ordem Compra Gado)");
}

TEST_F(MorvantaAPI, ResendingALoggedScheduleTurnsTheKeyBackIntoADate) {
    // An open contingency, but the line is not switched to mode 1 as in the contingency test: the
    // calls do reach the service, and their log rows still carry 55.
    comitado("INSERT INTO talvo_pcp.morvantaapi_contingencia (id_morvantaapi_contingencia, id_linha_producao)"
             " VALUES (55, 8101)");
    // The logged document is just `{}`. The request checked below has lots and pens in it, so
    // re-sending builds the document again from the database and takes only the operation and the
    // key from the log.
    comitado("CALL talvo_mat.pkg_integracao_log__inserir_log(12, 'enviarEscalaAbate (Data Abate)', '15/03/2025',"
             " 'Offline', '{}', '', '', 0, 55)");
    // Log ids are passed as double, which holds whole numbers exactly up to 2^53.
    const double idLog = std::stod(valor("SELECT max(id_integracao_log) FROM talvo_mat.integracao_log"));

    tMorvantaApi api(*banco_);
    const TResultado r = api.resolverIntegracao(idLog);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.situacaoIntegracao, "Resolvido");
    const auto got = stub_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "PUT");
    EXPECT_EQ(got[0].target, "http://127.0.0.1/api/escala");
    const auto doc = json::parse(got[0].body);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ((*doc)["lote_abate"].at(0)["data"], "2025-03-15 00:00:00");
    EXPECT_EQ((*doc)["lote_abate_curral"].at(0)["id_lote_abate_curral"], 8701);
    EXPECT_EQ(ultimoLog(), "Resolvido|15/03/2025|enviarEscalaAbate (Data Abate)|Recebido|55");

    // Afterwards the client sends as usual again (the line's contingency is still open).
    api.integrarEscalaAbate(dia15(), tDelete);
    // "Executada" and not "Resolvido": the re-sending mark lasted for that one call and did not
    // stay on the client.
    EXPECT_EQ(ultimoLog(), "Executada|15/03/2025|excluirEscalaAbate (Data Abate)|Recebido|55");
}

TEST_F(MorvantaAPI, ResendingAnOrderUsesTheNumberAndAnUnknownIdentifierDoesNothing) {
    comitado("CALL talvo_mat.pkg_integracao_log__inserir_log(11, 'excluirRecebimento (Ordem Compra Gado)', '810001',"
             " 'Falha na Execução', '{}', '', '', 0, 0)");
    comitado("CALL talvo_mat.pkg_integracao_log__inserir_log(11, 'outraCoisa', '810001', 'Falha na Execução', '{}',"
             " '', '', 0, 0)");
    tMorvantaApi api(*banco_);
    // The ids grow with each insert, so the smallest is the withdrawal and the largest the unknown
    // identifier. Both are read before re-sending, which adds a row with a higher id.
    const double primeiro = std::stod(valor("SELECT min(id_integracao_log) FROM talvo_mat.integracao_log"));
    const double segundo = std::stod(valor("SELECT max(id_integracao_log) FROM talvo_mat.integracao_log"));
    EXPECT_TRUE(api.resolverIntegracao(primeiro).result);
    ASSERT_EQ(stub_.received().size(), 1u);
    // The key logged is 810001 but 990001 is sent: the service's id is looked up again from the
    // local order.
    EXPECT_EQ(stub_.received()[0].body, "{\r\n  \"id_ordem_compra_gado\":990001\r\n}");
    EXPECT_EQ(ultimoLog(), "Resolvido|810001|excluirRecebimento (Ordem Compra Gado)|Recebido|-");

    const TResultado nada = api.resolverIntegracao(segundo);
    EXPECT_FALSE(nada.result);
    // An identifier that matches no operation gives back an untouched result: no error, no request
    // and no new row.
    EXPECT_EQ(nada.situacaoIntegracao, "");
    EXPECT_EQ(stub_.received().size(), 1u);
    // Two rows inserted above plus one for the re-sent withdrawal: re-sending adds a row and does
    // not rewrite the old one.
    EXPECT_EQ(contaLogs(), "3");
}

TEST_F(MorvantaAPI, ConfigurationAndLineChecks) {
    // The port of the configured URL must be a port number.
    for (const char* url : {"http://127.0.0.1:80x", "http://127.0.0.1", "http://127.0.0.1:", "http://127.0.0.1:70000",
                            "http://127.0.0.1:8091/api"}) {
        SCOPED_TRACE(url);
        configura(url);
        try {
            // The constructor is what rejects the address, before any operation is called. The
            // list covers a port with a letter after it, no port, an empty one, one above 65535,
            // and a path after the number.
            tMorvantaApi api(*banco_);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Porta de comunicação não detectada na url MorvantaAPI\" Por favor verifique");
        }
    }
    configura("http://127.0.0.1:" + std::to_string(stub_.port()));
    {
        tMorvantaApi api(*banco_);
        // A line without integration: nothing sent, nothing logged.
        const TResultado r = api.integrarRecebimentoGado(810003, tInsere);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.jsonEnvio, "");
        // An integrated line's order without the service's id.
        try {
            // Raised before anything is sent or logged, as the empty stub and the log count of 0
            // at the end of the test confirm. A failure of the service itself, in contrast, leaves
            // a row.
            api.integrarRecebimentoGado(810002, tInsere);
            ADD_FAILURE() << "no message";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Ordem de Compra Integração não Informada!");
        }
    }
    // A resource missing while the service exists.
    comitado("DELETE FROM talvo_mat.integracao_recurso WHERE nome_recurso = 'Recebimento'");
    {
        // Built outside the try: a missing resource must not stop the constructor, it is reported
        // by the operation that needs it, with the resource's name in the message.
        tMorvantaApi api(*banco_);
        try {
            api.integrarRecebimentoGado(810001, tInsere);
            ADD_FAILURE() << "no message";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Recurso Recebimento não parametrizado na MorvantaAPI! Por forvor verifique");
        }
    }
    // No service at all: nothing is ever sent or logged.
    comitado("DELETE FROM talvo_mat.integracao_recurso");
    comitado("DELETE FROM talvo_mat.integracao_api");
    {
        // With no service registered the client can still be built and its operations do nothing,
        // so an installation without the integration keeps working.
        tMorvantaApi api(*banco_);
        const TResultado r = api.integrarRecebimentoGado(810001, tInsere);
        EXPECT_FALSE(r.result);
        EXPECT_EQ(r.situacaoIntegracao, "");
    }
    EXPECT_TRUE(stub_.received().empty());
    EXPECT_EQ(contaLogs(), "0");
}

TEST_F(MorvantaAPI, DataSetParaJsonByColumnType) {
    db::Query q(*banco_);
    // One column for each kind of value. The quoted "ID" must come out as `id`, the whole number
    // in a numeric column without decimals, and the date with a midnight time. The null, the
    // boolean and the bytea are missing from the expected text: such columns are left out, not
    // written as null.
    q.sql().setLines(
        {"SELECT 7::integer AS \"ID\", 2.5::numeric AS valor, 810001::numeric(15) AS ordem, 'São' AS texto,",
         "       NULL::text AS nada, DATE '2025-03-15' AS dia, TIMESTAMP '2025-03-15 06:30:05' AS hora,",
         "       true AS flag, '\\x01'::bytea AS bytes", "  FROM generate_series(1, :n)"});
    q.paramByName("n").setAsInteger(2);
    q.open();
    EXPECT_EQ(json::compactText(DataSetParaJson(q)),
              "[{\"id\":7,\"valor\":2.5,\"ordem\":810001,\"texto\":\"São\",\"dia\":\"2025-03-15 00:00:00\","
              "\"hora\":\"2025-03-15 06:30:05\"},{\"id\":7,\"valor\":2.5,\"ordem\":810001,\"texto\":\"São\","
              "\"dia\":\"2025-03-15 00:00:00\",\"hora\":\"2025-03-15 06:30:05\"}]");
    q.close();
    // generate_series(1, 0) gives no rows; the result must be an empty array, not null or an empty
    // text.
    q.paramByName("n").setAsInteger(0);
    q.open();
    EXPECT_EQ(json::compactText(DataSetParaJson(q)), "[]");
}

TEST(LerRetornoMorvanta, ReadsResultAndStatus) {
    // Only the number 1 or the text "1" accepts; 2 and true are readable refusals, so their
    // message is the status or nothing. "sim" cannot be read as a number, so the whole answer
    // becomes the message. Offline the answer does not decide: even `result` 0 gives true and
    // "Offline". The `resolve` flag only turns "Executada" into "Resolvido".
    struct {
        const char* retorno;
        tModoOperacao modo;
        bool resolve;
        bool result;
        const char* mensagem;
        const char* situacao;
    } const casos[] = {
        {"{\"result\":1,\"status\":\"OK\"}", tonline, false, true, "OK", "Executada"},
        {"{\"result\":1}", tonline, true, true, "", "Resolvido"},
        {"{\"result\":\"1\",\"status\":5}", tonline, false, true, "5", "Executada"},
        {"{\"result\":2,\"status\":\"x\"}", tonline, false, false, "x", "Falha na Execução"},
        {"{\"result\":true}", tonline, false, false, "", "Falha na Execução"},
        {"{\"result\":\"sim\"}", tonline, false, false, "{\"result\":\"sim\"}", "Falha na Execução"},
        {"[1]", tonline, false, false, "[1]", "Falha na Execução"},
        {"Erro na requisição/api", tonline, false, false, "Erro na requisição/api", "Falha na Execução"},
        {"", toffline, false, true, "", "Offline"},
        {"{\"result\":0,\"status\":\"x\"}", toffline, false, true, "x", "Offline"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.retorno);
        // The first argument is carried through untouched, as is the answer; the last two checks
        // make sure that reading it does not reformat what will be logged.
        const TResultado r = LerRetornoMorvanta("{}", c.retorno, c.modo, c.resolve);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.mensagemRetorno, c.mensagem);
        EXPECT_EQ(r.situacaoIntegracao, c.situacao);
        EXPECT_EQ(r.jsonEnvio, "{}");
        EXPECT_EQ(r.jsonRetorno, c.retorno);
    }
}

} // namespace MorvantaAPITest
