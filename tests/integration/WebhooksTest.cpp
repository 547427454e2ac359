// The webhook connection and the reception webhook against the stub endpoint on 127.0.0.1,
// over HTTP and HTTPS: every kind of answer and failure with its log row, the resolution of
// earlier failed attempts, the documents of an order's producer invoices, an order where one
// invoice is refused, answers that are not JSON or that run past the limits, certificates
// that must be refused, the log surviving the rollback of the screen's transaction, and no
// secret in any log row.
#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "integration/Webhooks_API_Conn.h"
#include "integration/Webhooks_API_RecebimentoAnimais.h"
#include "platform/json/JsonText.h"
#include "tests/integration/Apoio.h"

namespace WebhooksTest {

using namespace std::chrono_literals;

namespace {

// The whole text the connection raises for an answer without the expected shape. The tests compare
// it exactly, alone or after "Nota fiscal 1001/1: ", so a change of wording in the connection must
// be repeated here.
const char* const kForaDoPadrao =
    "Atenção Json fora do padrão esperado pelo Morvanta ERP! Campos esperados: status e message, por favor verifique!";
// The purchase order that both invoices of kNotas belong to. It is text because the connection
// takes keys as text, yet the document carries it as a JSON number.
const std::string kChave = "810001";

// Two invoices of order 810001, chosen for contrast. 89001 has each field filled and two items,
// one of them with quantity 0; 89002 has no property, series, entry date, access key or items. The
// species points to material 7001, which comes out as "codigo_produto". The rows lean on the order
// 810001 and the species 8001 already being in the database.
const char* const kNotas = R"sql(
INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES
  (2901, 'Entrada de gado (produtor)'), (5101, 'Venda de produção') ON CONFLICT DO NOTHING;
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj) VALUES
  (8901, 8901, 'Pecuarista Integrado', '123.456.789-09');
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao, cnpj_propriedade) VALUES
  (8951, 8901, 'Fazenda Boa Vista', '11222333000181');
UPDATE talvo_pec.especie_gado SET codigo_material_recebimento = 7001 WHERE id_especie_gado = 8001;
INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_entidade,
    id_propriedade_rural, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, data_entrada,
    modelo_documento_fiscal, especie, chave_acesso, valor_total) VALUES
  (89001, 810001, 8901, 8951, 2901, 1001, '1', '2025-03-14 10:20:00', '2025-03-15 06:00:00', 5, 'NFe',
   '35250311222333000181550010000010011000010010', 15000.5),
  (89002, 810001, 8901, NULL, 5101, 1002, NULL, '2025-03-14 11:00:00', NULL, 3, 'NFP', NULL, 9000);
INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_item_nota_fiscal_produtor, id_nota_fiscal_produtor,
    id_especie_gado, quantidade, valor) VALUES (89101, 89001, 8001, 12, 15000.5), (89102, 89001, 8001, 0, 0);
)sql";

// Each test starts from the stub answering "OK" and the webhook configured to point at it. A test
// then queues other answers with enqueue, changes the configuration, and reads the outcome from
// the log table.
class Webhooks : public apoio::Integracao {
protected:
    // GoogleTest calls this once for Webhooks and again for WebhooksBalconista, which inherits it.
    // The static flag lets kNotas run once per process, because its invoices have fixed ids and
    // most of its inserts have no ON CONFLICT.
    static void SetUpTestSuite() {
        apoio::Integracao::SetUpTestSuite();
        static bool carregado = false;
        if (carregado) return;
        carregado = true;
        testdb::exec(testdb::conn(), kNotas);
    }

    // The base SetUp comes first because the URL needs the stub's port. The URL ends in a slash
    // while the resource path starts without one, and a later test expects exactly one slash
    // between them.
    void SetUp() override {
        apoio::Integracao::SetUp();
        unsetenv("TALVO_CA_FILE");
        stub_.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
        configuraWebhook("http://127.0.0.1:" + std::to_string(stub_.port()) + "/webhooks/");
    }
    // The environment belongs to the whole process, so a CA file set by a test that stopped
    // halfway would otherwise still be there for the next one.
    void TearDown() override {
        unsetenv("TALVO_CA_FILE");
        apoio::Integracao::TearDown();
    }

    // The API "MorvantaWebhooks" at `url` (NULL: not configured) with the resource
    // "RecebimentoAnimais" at the path "recebimento/animais".
    void configuraWebhook(const std::string& url) {
        // Rows go in the order log, resource, API, so that none is left holding the id of a
        // deleted one. The fixed ids 21 and 2 let a test call this as often as it likes. Each call
        // also empties the resource's log, which tests use when they expect a single row after a
        // new configuration.
        comitado("DELETE FROM talvo_mat.integracao_log WHERE id_integracao_recurso = 21");
        comitado("DELETE FROM talvo_mat.integracao_recurso WHERE id_integracao_api = 2");
        comitado("DELETE FROM talvo_mat.integracao_api WHERE id_integracao_api = 2");
        // The text "NULL" goes into the statement without quotes and becomes an SQL null; any
        // other value is quoted as a string. The user is stored with a space on either side, while
        // the expected header is the one credenciais() builds.
        comitado("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES (2, "
                 "'MorvantaWebhooks', " +
                 (url == "NULL" ? url : "'" + url + "'") + ", ' " + apoio::kUsuarioApi + " ', '" + apoio::kSenhaApi +
                 "')");
        // The path of the resource is kept in stored_procedure. The connection finds the resource
        // that logs a request through this path, so a request to another path is sent without a
        // log row.
        comitado("INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,"
                 " stored_procedure) VALUES (21, 2, 'RecebimentoAnimais', 'recebimento/animais')");
    }

    // One request through the connection; the exception's message, or the result.
    struct Saida {
        // At most one of the two texts is filled: resultado when the request returned, erro when
        // it threw. Both can be empty, as with a 301 that has no body.
        std::string resultado, erro;
        // Passed by reference to the request, so a status set before an exception is still seen
        // here. A value of -1 means that the request set none.
        int status = -1;
    };
    // Makes a new connection for each call, so nothing read by an earlier request is reused. The
    // document says "insert" whatever the operation letter is, which is why the body expected for
    // a DELETE also says "insert".
    Saida envia(const std::string& modo = "N", const std::string& operacao = "I", const std::string& chave = kChave) {
        TConexao c(*banco_);
        // Short enough to keep the slow-answer test quick: the stub waits 10 s there, far past
        // this limit.
        c.DefineTempoLimiteLeitura(1500ms);
        Saida s;
        json::Json doc = TConexao::RetornaHeadJson("RecebimentoAnimais", "insert", chave);
        try {
            s.resultado = c.RequestJson("MorvantaWebhooks", operacao, "recebimento/animais", chave, doc, s.status,
                                        operacao, modo);
        } catch (const std::exception& e) {
            // Kept instead of passed on, so that the caller can go on to check the status and the
            // log rows of a failed request.
            s.erro = e.what();
        }
        return s;
    }

    // The log rows in order: "status situacao|resolve|resolvido por (ordem)|mensagem".
    std::vector<std::string> logs() {
        // The resolving row's id is turned into its position by counting the rows up to it, so
        // expectations don't depend on where the sequence stands: if rows 57 and 58 are the only
        // ones and 58 resolved 57, the first line shows 2. The identifier comes fourth, before the
        // message. The coalesce matters because a null message would make the whole line null and
        // string_agg would drop it.
        const std::string texto =
            valor("SELECT string_agg(situacao || '|' || resolve_integracao || '|' || CASE WHEN l.id_resolve_integracao "
                  "IS NULL THEN '-' "
                  "ELSE (SELECT count(*) FROM talvo_mat.integracao_log x WHERE x.id_integracao_log <= "
                  "l.id_resolve_integracao)::text END || '|' || "
                  "identificador || '|' || coalesce(mensagem_retorno, ''), E'\\n' ORDER BY id_integracao_log) "
                  "FROM talvo_mat.integracao_log l");
        std::vector<std::string> r;
        size_t i = 0;
        // Splits at line breaks, so it relies on messages that contain none. An empty log gives an
        // empty list instead of one empty line; "a\nb" gives "a" from position 0, then "b" from
        // position 2, where no further break is found and the loop ends.
        while (!texto.empty() && i <= texto.size()) {
            const size_t f = texto.find('\n', i);
            r.push_back(texto.substr(i, f == std::string::npos ? std::string::npos : f - i));
            if (f == std::string::npos) break;
            i = f + 1;
        }
        return r;
    }
    // A null message reads as "-", which keeps it apart from an empty one.
    std::string ultimaMensagemRecurso() {
        return valor("SELECT coalesce(ultima_mensagem, '-') FROM talvo_mat.integracao_recurso WHERE "
                     "id_integracao_recurso = 21");
    }
    // Casting the whole row to text covers every column of the table, so the search for secrets
    // needs no change when a column is added.
    std::string textosDoLog() {
        return valor("SELECT coalesce(string_agg(l::text, '|'), '') FROM talvo_mat.integracao_log l");
    }
};

// The same, in a clerk's session as the host opens it; the HTTP limits of the settings set
// per case.
class WebhooksBalconista : public Webhooks {
protected:
    void SetUp() override {
        Webhooks::SetUp();
        sessaoDeBalconista();
    }
    // These limits are environment variables of the process; left set, they would cut short the
    // answers of whichever test runs next.
    void TearDown() override {
        unsetenv("TALVO_HTTP_DEADLINE_SECONDS");
        unsetenv("TALVO_HTTP_MAX_ANSWER_BYTES");
        Webhooks::TearDown();
    }
};

// The JSON the connection makes up itself when it has no answer body to give. The errorCode is
// "404" whatever happened: the 403 case and the refused connection expect it as well.
std::string erroJson(const std::string& m) {
    return json::compactText(json::Json{{"errorCode", "404"}, {"status", "Erro"}, {"message", m}});
}

} // namespace

// ---- the connection ---------------------------------------------------------------------------

TEST_F(Webhooks, EveryKindOfAnswerWithItsResultAndLogRows) {
    // Each entry of linhas is the start of one expected log row, and their number is the exact
    // number of rows. The status is checked even where the request throws.
    struct Caso {
        const char* nome;
        stubs::Answer resposta;
        const char* modo;
        std::string resultado, erro;
        int status;
        std::vector<std::string> linhas; // situacao|pendente|..., the message checked apart
    };
    // The right shape with a status other than "OK". Mode "S" hands it back whole, while mode "N"
    // raises its message as the error.
    const std::string rejeitado = R"({"status":"Erro","message":"Nota já recebida"})";
    // Valid JSON that has neither word, so it fails on its shape and not on its syntax.
    const std::string semForma = R"({"resultado":"gravado"})";
    // Valid JSON where both words occur only inside a value. It passes as having the expected
    // shape, and mode "N", finding no status to judge, returns the whole text.
    const std::string mencionaPalavras = R"({"texto":"status recebido, message gravada"})";
    // The HTTP status picks the log text: 301 and 403 are pending on the client side, 500 on the
    // server side, and 418 is unknown. An HTTP error is returned as a result and not thrown, even
    // in mode "N". The refused status has two rows because the request is first logged as
    // concluded, being a 200 with the right shape, and the refusal then adds a pending row with
    // its message.
    const Caso casos[] = {
        {"accepted",
         stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"),
         "N",
         "OK",
         "",
         200,
         {"Integração Concluida|0"}},
        {"accepted with mensagem",
         stubs::Answer::json(201, R"({"status":"OK","mensagem":"Recebido"})"),
         "N",
         "OK",
         "",
         201,
         {"Integração Concluida|0"}},
        {"whole answer outside mode N",
         stubs::Answer::json(200, rejeitado),
         "S",
         rejeitado,
         "",
         200,
         {"Integração Concluida|0"}},
        {"words inside other text outside mode N",
         stubs::Answer::json(200, mencionaPalavras),
         "S",
         mencionaPalavras,
         "",
         200,
         {"Integração Concluida|0"}},
        {"words inside other text in mode N",
         stubs::Answer::json(200, mencionaPalavras),
         "N",
         mencionaPalavras,
         "",
         200,
         {"Integração Concluida|0"}},
        {"refused status in mode N: logged twice",
         stubs::Answer::json(200, rejeitado),
         "N",
         "",
         "Nota já recebida",
         200,
         {"Integração Concluida|0", "Integração Pendente (Cliente)|1"}},
        {"no shape",
         stubs::Answer::json(200, semForma),
         "N",
         "",
         kForaDoPadrao,
         200,
         {"Integração Pendente (Cliente)|1"}},
        {"403 with an empty body",
         stubs::Answer::json(403, " "),
         "N",
         erroJson("403 : Permissão negada"),
         "",
         403,
         {"Integração Pendente (Cliente)|1"}},
        {"500", stubs::Answer::json(500, rejeitado), "N", rejeitado, "", 500, {"Integração Pendente (Servidor)|1"}},
        {"418", stubs::Answer::json(418, "teapot"), "N", "teapot", "", 418, {"ERRO DESCONHECIDO|1"}},
        {"301 not followed", stubs::Answer::json(301, ""), "N", "", "", 301, {"Integração Pendente (Cliente)|1"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows of the previous case would upset the count, and a pending one could be resolved by
        // this case's request.
        comitado("DELETE FROM talvo_mat.integracao_log");
        stub_.enqueue(c.resposta);
        const Saida s = envia(c.modo);
        EXPECT_EQ(s.resultado, c.resultado);
        EXPECT_EQ(s.erro, c.erro);
        EXPECT_EQ(s.status, c.status);
        auto linhas = logs();
        // Stops the test on a mismatch, because the loop below indexes both lists by the same
        // number.
        ASSERT_EQ(linhas.size(), c.linhas.size());
        // rfind with position 0 matches only at the start of the row. The added "|" makes the
        // pending flag match as a whole field.
        for (size_t i = 0; i < linhas.size(); ++i) EXPECT_EQ(linhas[i].rfind(c.linhas[i] + "|", 0), 0u) << linhas[i];
    }
    // The answer without shape is logged with the explanation as its message and the answer.
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), "1");
    // Drops the row left by the last case, so that the query below reads just the one from the
    // answer without shape.
    comitado("DELETE FROM talvo_mat.integracao_log");
    stub_.enqueue(stubs::Answer::json(200, semForma));
    envia();
    EXPECT_EQ(valor("SELECT mensagem_retorno || '|' || json_retorno FROM talvo_mat.integracao_log"),
              std::string(kForaDoPadrao) + "|" + semForma);
}

TEST_F(Webhooks, FailuresToGetAnAnswerAreLoggedAndRaised) {
    // Nobody listening.
    stubs::HttpStub fechado;
    // Starting and stopping a stub yields a port that was free a moment ago and has no listener
    // now, so the connection is refused at once instead of timing out.
    ASSERT_TRUE(fechado.start());
    const int porta = fechado.port();
    fechado.stop();
    configuraWebhook("http://127.0.0.1:" + std::to_string(porta));
    Saida s = envia();
    EXPECT_EQ(s.erro.rfind("Não foi possível conectar ao servidor; nada foi enviado. Could not connect", 0), 0u)
        << s.erro;
    // With no HTTP answer there is no HTTP status; the refused connection reports this number in
    // its place.
    EXPECT_EQ(s.status, 10061);
    // The raised text and the logged one agree: json_retorno holds the exception's message wrapped
    // in the made-up error JSON.
    EXPECT_EQ(
        valor("SELECT situacao || '|' || resolve_integracao || '|' || json_retorno FROM talvo_mat.integracao_log"),
        "Conexão Recusada (Servidor não está online)|1|" + erroJson(s.erro));
    EXPECT_EQ(ultimaMensagemRecurso(), "Não Houve Integração");

    // An answer slower than the read timeout.
    configuraWebhook("http://127.0.0.1:" + std::to_string(stub_.port()));
    stubs::Answer lenta = stubs::Answer::json(200, R"({"status":"OK","message":"x"})");
    // Well beyond the 1500 ms that envia allows for reading.
    lenta.delay = 10s;
    stub_.enqueue(lenta);
    s = envia();
    // The wording differs from the refused connection on purpose of meaning: there nothing was
    // sent, here the request went out and the server may have taken the invoice.
    EXPECT_EQ(s.erro.rfind("O servidor não respondeu a tempo; não se sabe se recebeu a nota. Timed out", 0), 0u)
        << s.erro;
    EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Integração Pendente (Cliente)");
}

TEST_F(Webhooks, ConfigurationGapsAndTheOperations) {
    // No URL: nothing sent, nothing logged.
    configuraWebhook("NULL");
    Saida s = envia();
    // A missing URL comes back as a result holding the error JSON, not as an exception.
    EXPECT_EQ(s.resultado, erroJson("URL API não informado."));
    EXPECT_TRUE(stub_.received().empty());

    // A path with no resource: sent, not logged.
    configuraWebhook("http://127.0.0.1:" + std::to_string(stub_.port()));
    {
        // Calls the connection directly because envia has its path fixed to the configured
        // resource.
        TConexao c(*banco_);
        int status = 0;
        EXPECT_EQ(
            c.RequestJson("MorvantaWebhooks", "I", "outro/caminho", kChave, json::Json::object(), status, "I", "N"),
            "OK");
    }
    ASSERT_EQ(stub_.received().size(), 1u);
    // This URL has no slash at the end, so the connection adds the one between host and path.
    EXPECT_EQ(stub_.received()[0].target, "/outro/caminho");
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), "0");

    // Methods and log words by letter; "G" sends nothing and finds no shape.
    stub_.clearReceived();
    for (const char* op : {"U", "D"}) EXPECT_EQ(envia("N", op).resultado, "OK") << op;
    // With no request there is no answer text, and the empty result fails the shape check like any
    // other. The attempt is still logged, as the third row below shows.
    EXPECT_EQ(envia("N", "G").erro, kForaDoPadrao);
    const auto recebidos = stub_.received();
    ASSERT_EQ(recebidos.size(), 2u);
    EXPECT_EQ(recebidos[0].method, "PUT");
    EXPECT_EQ(recebidos[1].method, "DELETE");
    EXPECT_EQ(recebidos[1].body, R"({"documento":"RecebimentoAnimais","operacao":"insert","id_integracao":810001})");
    EXPECT_EQ(valor("SELECT string_agg(identificador, ',' ORDER BY id_integracao_log) FROM talvo_mat.integracao_log"),
              "ALTERAÇÃO,EXCLUSÃO,CONSULTA");

    // Whole words are understood as well as letters. Whatever is not recognised, the empty text
    // included, counts as an update.
    EXPECT_EQ(TConexao::RetornaOperacao("D"), "delete");
    EXPECT_EQ(TConexao::RetornaOperacao("inserir"), "insert");
    EXPECT_EQ(TConexao::RetornaOperacao("X"), "update");
    EXPECT_EQ(TConexao::RetornaOperacao(""), "update");

    // The log sequence missing.
    comitado("ALTER SEQUENCE talvo_mat.sq_integracao_log RENAME TO sq_integracao_log_fora");
    // envia catches the exception, so the next statement runs and the sequence gets its name back
    // before anything is checked. Without that, later tests could not write log rows.
    s = envia();
    comitado("ALTER SEQUENCE talvo_mat.sq_integracao_log_fora RENAME TO sq_integracao_log");
    EXPECT_EQ(s.erro, "Sequence talvo_mat.sq_integracao_log não existe!");
}

TEST_F(Webhooks, ANewAttemptResolvesTheEarlierFailuresOfItsKey) {
    // Starts from no message at all, so the text found after the first failure must have been
    // written by it.
    comitado("UPDATE talvo_mat.integracao_recurso SET ultima_mensagem = NULL WHERE id_integracao_recurso = 21");
    stub_.enqueue(stubs::Answer::json(500, R"({"status":"Erro","message":"fora"})"));
    stub_.enqueue(stubs::Answer::json(500, R"({"status":"Erro","message":"fora"})"));
    envia();
    EXPECT_EQ(ultimaMensagemRecurso(), "Integração com pendências");
    // A marker value: if the next failure wrote to the resource, "antes" would be gone.
    comitado("UPDATE talvo_mat.integracao_recurso SET ultima_mensagem = 'antes' WHERE id_integracao_recurso = 21");
    envia();
    envia("N", "I", "999"); // another key: its own row, resolves nothing
    // Two failures of one key: one pending row, the first resolved by the second; the
    // second found a pending row, so the resource's message stays.
    auto l = logs();
    ASSERT_EQ(l.size(), 3u);
    // The first row is no longer pending (0) and names the second as the one that resolved it. The
    // second is still pending and unresolved.
    EXPECT_EQ(l[0].rfind("Integração Pendente (Servidor)|0|2|", 0), 0u) << l[0];
    EXPECT_EQ(l[1].rfind("Integração Pendente (Servidor)|1|-|", 0), 0u) << l[1];
    EXPECT_EQ(l[2].rfind("Integração Concluida|0|-|", 0), 0u) << l[2];
    // This comes from key 999, a success that found no pending row of its own. The second failure
    // of the first key did not write it.
    EXPECT_EQ(ultimaMensagemRecurso(), "Integração OK");

    // A success after the failures resolves them and leaves the resource's message alone.
    comitado("UPDATE talvo_mat.integracao_recurso SET ultima_mensagem = 'antes' WHERE id_integracao_recurso = 21");
    EXPECT_EQ(envia().resultado, "OK");
    l = logs();
    ASSERT_EQ(l.size(), 4u);
    // Row 2 was the last one pending, and the success in row 4 resolves it. Row 1 needed nothing,
    // having been resolved by row 2 already.
    EXPECT_EQ(l[1].rfind("Integração Pendente (Servidor)|0|4|", 0), 0u) << l[1];
    EXPECT_EQ(l[3].rfind("Integração Concluida|0|-|", 0), 0u) << l[3];
    EXPECT_EQ(ultimaMensagemRecurso(), "antes");
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log WHERE resolve_integracao = 1"), "0");
}

// ---- the reception webhook ----------------------------------------------------------------------

TEST_F(Webhooks, OneDocumentPerInvoiceWithBasicAuthentication) {
    TRecebimentoAnimais dm(*banco_);
    // Takes the order's key and posts one document per invoice. In the document id_integracao is
    // the invoice (89001), but the log rows carry the order's key (810001).
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    const auto r = stub_.received();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].method, "POST");
    EXPECT_EQ(r[0].target, "/webhooks/recebimento/animais");
    EXPECT_EQ(r[0].header("Authorization"), "Basic " + credenciais());
    EXPECT_EQ(r[0].header("Content-Type"), "application/json");
    EXPECT_EQ(r[0].header("Content-Encoding"), "UTF-8");
    // Compared as text, so the order of the members and the form of the numbers count too. The
    // unit price is the item's value over its quantity, rounded to cents: 15000.5 / 12 =
    // 1250.0417, sent as 1250.04. The item with quantity 0 gets a unit price of 0 instead of a
    // division by zero.
    EXPECT_EQ(r[0].body,
              R"({"documento":"RecebimentoAnimais","operacao":"insert","id_integracao":89001,"dados":{)"
              R"("codigo_empresa":81,"tipo":"B","id_ordem_compra":810001,"modelo_documento":"55","especie":"NFe",)"
              R"("documento":1001,"serie":"1","chave_acesso":"35250311222333000181550010000010011000010010",)"
              R"("cnpj":"123.456.789-09","cnpj_propriedade_rural":"11222333000181",)"
              R"("data_emissao":"2025-03-14 10:20:00","data_entrada":"2025-03-15 06:00:00","valor_total":15000.5,)"
              R"("itens":[{"codigo_produto":7001,"quantidade":12,"valor_unitario":1250.04,"valor_total":15000.5},)"
              R"({"codigo_produto":7001,"quantidade":0,"valor_unitario":0,"valor_total":0}]}})");
    // Another nature, an unknown model code, nulls, and no items.
    EXPECT_EQ(r[1].body,
              R"({"documento":"RecebimentoAnimais","operacao":"insert","id_integracao":89002,"dados":{)"
              R"("codigo_empresa":81,"tipo":"N","id_ordem_compra":810001,"modelo_documento":"","especie":"NFP",)"
              R"("documento":1002,"serie":"","chave_acesso":"","cnpj":"123.456.789-09","cnpj_propriedade_rural":"",)"
              R"("data_emissao":"2025-03-14 11:00:00","data_entrada":null,"valor_total":9000}})");
    EXPECT_EQ(valor("SELECT string_agg(identificador || ' ' || chave || ' ' || situacao, ',') FROM "
                    "talvo_mat.integracao_log"),
              "INCLUSÃO 810001 Integração Concluida,INCLUSÃO 810001 Integração Concluida");

    // Reopening posts the same documents as "delete", still by POST.
    stub_.clearReceived();
    // Here "D" changes the operation in the document and the word in the log, but not the HTTP
    // method. Calling the connection directly with "D" sends a DELETE.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "D", "N"), "OK");
    ASSERT_EQ(stub_.received().size(), 2u);
    EXPECT_EQ(stub_.received()[1].method, "POST");
    EXPECT_NE(stub_.received()[1].body.find(R"("operacao":"delete")"), std::string::npos);
    EXPECT_EQ(valor("SELECT identificador FROM talvo_mat.integracao_log ORDER BY id_integracao_log DESC LIMIT 1"),
              "EXCLUSÃO");
}

TEST_F(Webhooks, AnOrderIsDeliveredOnlyWhenEveryInvoiceWasAccepted) {
    TRecebimentoAnimais dm(*banco_);
    // The first invoice refused with an HTTP error, the second accepted.
    stub_.enqueue(stubs::Answer::json(500, R"({"status":"Erro","message":"fila cheia"})"));
    // Only the first invoice uses the queued answer; the second gets the default one. An HTTP
    // error does not stop the order, so both are posted, and the result names just the invoice
    // that failed.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"),
              R"(Nota fiscal 1001/1: {"status":"Erro","message":"fila cheia"})");
    EXPECT_EQ(stub_.received().size(), 2u);
    EXPECT_EQ(valor("SELECT string_agg(situacao, ',' ORDER BY id_integracao_log) FROM talvo_mat.integracao_log"),
              "Integração Pendente (Servidor),Integração Concluida");

    // A refused "status" on the first stops the others, which are named as not sent.
    stub_.clearReceived();
    stub_.enqueue(stubs::Answer::json(200, R"({"status":"Erro","message":"Nota já recebida"})"));
    // A refused status in mode "N" is an exception in the connection, and that ends the order. An
    // invoice is named as number/series, or by its number alone when it has no series, as with
    // 1002.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"),
              "Nota fiscal 1001/1: Nota já recebida\r\nNota fiscal 1002: não enviada");
    EXPECT_EQ(stub_.received().size(), 1u);

    // Not configured: "OK" and nothing sent; an order without invoices.
    stub_.clearReceived();
    EXPECT_EQ(dm.Post_RecebimentoAnimais("810002", "I", "N"),
              "Não foi encontrado nenhuma nota fiscal para o recebimento 810002");
    configuraWebhook("NULL");
    // Without a URL the order counts as delivered, unlike the connection itself, which answers the
    // same gap with an error JSON.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    EXPECT_TRUE(stub_.received().empty());

    // The same data module reads the configuration again at each post.
    stubs::HttpStub outro;
    ASSERT_TRUE(outro.start());
    outro.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
    configuraWebhook("http://127.0.0.1:" + std::to_string(outro.port()));
    // dm has already posted to the first stub, so reaching the second one shows that it kept no
    // address from the earlier posts.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    EXPECT_EQ(outro.received().size(), 2u);
}

// An answer the endpoint cannot be trusted with: it names "status" and "message" but is no
// JSON, or is nested too deep, or it never ends, or it is too large to take. Each one is a
// failure of the first invoice: logged as pending, never as concluded, and the second invoice
// is not posted.
TEST_F(WebhooksBalconista, AnAnswerThatIsNotJsonOrRunsPastTheLimitsStopsTheOrder) {
    // Properly closed JSON with an accepted status; only its 100,000 levels of nesting make it
    // fail.
    const std::string profunda =
        R"({"status":"OK","message":"Recebido","dados":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Blanks before a JSON value are legal, so the text itself is acceptable. What fails is the
    // time the whole answer takes, although bytes keep arriving.
    stubs::Answer gotejada = stubs::Answer::json(200, std::string(100, ' ') + R"({"status":"OK","message":"x"})");
    gotejada.trickle = 300ms;
    stubs::Answer enorme = stubs::Answer::json(200, R"({"status":"OK","message":")");
    // 400 << 20 is 419,430,400 bytes, against the 65,536 allowed in the cases that use it.
    enorme.length = std::size_t{400} << 20;
    // Copied after the length is set, so it is just as large. A chunked answer does not announce
    // its total size, so the limit has to act while the body is being read.
    stubs::Answer enormeEmPartes = enorme;
    enormeEmPartes.chunked = true;
    // The defaults let the first rows give only a name, an answer and a message. A null limit
    // means that its variable is not set, and an empty detalhe is found in any text, so that check
    // then passes.
    struct Caso {
        const char* nome;
        stubs::Answer resposta;
        std::string mensagem;        // the first invoice's failure, or its start
        const char* detalhe = "";    // further in the failure
        const char* prazo = nullptr; // TALVO_HTTP_DEADLINE_SECONDS
        const char* tamanho = nullptr;
    };
    const Caso casos[] = {
        {"cut short", stubs::Answer::json(200, R"({"status":"OK","message":"Recebido")"), kForaDoPadrao},
        {"not JSON at all", stubs::Answer::json(200, "status=OK&message=Recebido"), kForaDoPadrao},
        {"nested 100,000 deep", stubs::Answer::json(200, profunda), kForaDoPadrao},
        {"trickled past the deadline", gotejada,
         "O servidor não respondeu a tempo; não se sabe se recebeu a nota. Timed out (POST ",
         "no complete answer within 2 s", "2"},
        {"400 MB announced", enorme, "A resposta do servidor passou do tamanho permitido. Answer too large (POST ",
         "more than 65536 bytes", nullptr, "65536"},
        {"400 MB in chunks", enormeEmPartes,
         "A resposta do servidor passou do tamanho permitido. Answer too large (POST ", "more than 65536 bytes",
         nullptr, "65536"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comitado("DELETE FROM talvo_mat.integracao_log");
        stub_.clearReceived();
        // Both variables are set or cleared for each case before the data module exists, so no
        // case runs under the limits of the one before it.
        c.prazo ? setenv("TALVO_HTTP_DEADLINE_SECONDS", c.prazo, 1) : unsetenv("TALVO_HTTP_DEADLINE_SECONDS");
        c.tamanho ? setenv("TALVO_HTTP_MAX_ANSWER_BYTES", c.tamanho, 1) : unsetenv("TALVO_HTTP_MAX_ANSWER_BYTES");
        stub_.enqueue(c.resposta);
        TRecebimentoAnimais dm(*banco_);
        const std::string r = dm.Post_RecebimentoAnimais(kChave, "I", "N");
        const std::string primeira = "Nota fiscal 1001/1: " + c.mensagem;
        EXPECT_EQ(r.substr(0, primeira.size()), primeira) << r.substr(0, 300);
        EXPECT_NE(r.find(c.detalhe), std::string::npos) << r.substr(0, 300);
        const std::string segunda = "\r\nNota fiscal 1002: não enviada";
        // Compares the end of the result. The min keeps the start position from wrapping below
        // zero, which would make substr throw, when the result is shorter than the expected
        // ending.
        EXPECT_EQ(r.substr(r.size() - std::min(r.size(), segunda.size())), segunda);
        EXPECT_EQ(stub_.received().size(), 1u);
        // One row for the order: the first invoice is pending and the second was not attempted. A
        // concluded row before the failure would show up here.
        EXPECT_EQ(valor("SELECT string_agg(situacao || '|' || resolve_integracao, ',') FROM talvo_mat.integracao_log"),
                  "Integração Pendente (Cliente)|1");
    }

    // Outside mode "N" as well: the answer is not returned as if it had the expected shape.
    unsetenv("TALVO_HTTP_DEADLINE_SECONDS");
    unsetenv("TALVO_HTTP_MAX_ANSWER_BYTES");
    comitado("DELETE FROM talvo_mat.integracao_log");
    stub_.enqueue(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido")"));
    // Mode "S" returns a well-formed answer untouched, so this shows that the syntax check comes
    // before the mode is considered.
    const Saida s = envia("S");
    EXPECT_EQ(s.erro, kForaDoPadrao);
    EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Integração Pendente (Cliente)");
}

// The configuration a click reads at once is what each lookup finds on its own: whether the
// resource is enabled, its path, where the document goes and which resource logs it.
TEST_F(WebhooksBalconista, TheConfigurationReadAtOnceIsWhatEachLookupFinds) {
    struct Caso {
        const char* nome;
        const char* sql; // the change to the configuration
    };
    const Caso casos[] = {
        {"as configured", ""},
        {"the resource without a path", "UPDATE talvo_mat.integracao_recurso SET stored_procedure = NULL"
                                        " WHERE id_integracao_recurso = 21"},
        {"the resource named in another case", "UPDATE talvo_mat.integracao_recurso SET nome_recurso ="
                                               " 'RECEBIMENTOANIMAIS' WHERE id_integracao_recurso = 21"},
        {"the API without a URL", "UPDATE talvo_mat.integracao_api SET url = NULL WHERE id_integracao_api = 2"},
        {"the API under another name", "UPDATE talvo_mat.integracao_api SET nome = 'MorvantaWebhooksNovo'"
                                       " WHERE id_integracao_api = 2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts the full configuration back first, so each case differs from it by its own change
        // only.
        configuraWebhook("http://127.0.0.1:" + std::to_string(stub_.port()) + "/webhooks/");
        if (*c.sql) comitado(c.sql);
        std::vector<std::string> vistos[2];
        // The same steps run twice, first with separate lookups and then with the configuration
        // loaded beforehand. A new connection each time keeps the first run from lending anything
        // to the second.
        for (int carregada = 0; carregada < 2; ++carregada) {
            comitado("DELETE FROM talvo_mat.integracao_log");
            stub_.clearReceived();
            TConexao conexao(*banco_);
            if (carregada) conexao.CarregaConfiguracao("MorvantaWebhooks", "RecebimentoAnimais");
            std::vector<std::string>& v = vistos[carregada];
            v.push_back(conexao.RecursoHabilitado("MorvantaWebhooks", "RecebimentoAnimais") ? "enabled" : "disabled");
            // The path found is the one used for the request below, as a real click would do, so a
            // wrong lookup also shows in the result, the target and the log.
            const std::string servico = conexao.RetornaNomeServico("MorvantaWebhooks", "RecebimentoAnimais");
            v.push_back(servico);
            int status = 0;
            v.push_back(
                conexao.RequestJson("MorvantaWebhooks", "I", servico, kChave, json::Json::object(), status, "I", "N"));
            // Adds one entry per request received, so a run that sends and one that doesn't give
            // lists of different length.
            for (const auto& r : stub_.received()) v.push_back(r.target);
            v.push_back(valor("SELECT coalesce(string_agg(id_integracao_recurso::text, ','), '-')"
                              " FROM talvo_mat.integracao_log"));
        }
        // Checks that the two runs agree, not which values are right; the expected values of
        // single lookups belong to the other tests.
        EXPECT_EQ(vistos[1], vistos[0]);
    }
}

// The log rows of one click are not waited for one by one, but the click is "OK" only once
// every one is written: a row the database refuses fails the order, by name.
TEST_F(WebhooksBalconista, AnOrderIsOkOnlyWhenEveryLogRowIsWritten) {
    // Refuses only the log row whose document is for invoice 89001. The pattern includes the
    // member name, so the row of invoice 89002 passes and the order number can't match.
    comitado("CREATE FUNCTION public.test_recusa_log() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
             "NEW.json_envio LIKE '%\"id_integracao\":89001%' THEN RAISE EXCEPTION 'log recusado'; END IF; "
             "RETURN NEW; END $$");
    comitado("CREATE TRIGGER test_recusa_log BEFORE INSERT ON talvo_mat.integracao_log FOR EACH ROW EXECUTE "
             "FUNCTION public.test_recusa_log()");
    // Clears up if the test ends early, since the trigger would make log rows fail in later tests.
    // The trigger goes before the function because PostgreSQL won't drop a function that a trigger
    // still uses.
    auto semRecusa = qScopeGuard([] {
        comitado("DROP TRIGGER IF EXISTS test_recusa_log ON talvo_mat.integracao_log");
        comitado("DROP FUNCTION IF EXISTS public.test_recusa_log()");
    });
    TRecebimentoAnimais dm(*banco_);
    std::string r = dm.Post_RecebimentoAnimais(kChave, "I", "N");
    EXPECT_NE(r.find("Registro de integração não gravado: log recusado"), std::string::npos) << r;
    // The second invoice was posted, or not when the refusal came back before it.
    const size_t postados = stub_.received().size();
    // Both counts are right because the log row is written while the order goes on: the refusal
    // may be noticed before the second post or only after it.
    EXPECT_TRUE(postados == 1 || postados == 2) << postados;
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log WHERE json_envio LIKE '%89001%'"), "0");
    // Only the row of 89001 is refused, so there is one row fewer than posts: 0 after one post, 1
    // after two.
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), std::to_string(postados - 1));

    // Without the refusal the next click of the same data module is "OK" with both rows.
    semRecusa.dismiss();
    comitado("DROP TRIGGER test_recusa_log ON talvo_mat.integracao_log");
    comitado("DROP FUNCTION public.test_recusa_log()");
    comitado("DELETE FROM talvo_mat.integracao_log");
    // The same dm is used on purpose: the refused row of the previous click must not be reported
    // again in this one.
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    EXPECT_EQ(valor("SELECT string_agg(situacao, ',') FROM talvo_mat.integracao_log"),
              "Integração Concluida,Integração Concluida");
}

TEST_F(Webhooks, TheLogSurvivesTheRollbackAndHoldsNoSecret) {
    // Without an open transaction the rollback below would undo nothing and the test would prove
    // nothing.
    ASSERT_TRUE(banco_->inTransaction());
    TRecebimentoAnimais dm(*banco_);
    // One answer for each invoice of the first post. The 403 is an HTTP error and doesn't stop the
    // order, so the second invoice is posted and takes the answer without shape.
    stub_.enqueue(stubs::Answer::json(403, ""));
    stub_.enqueue(stubs::Answer::json(200, "sem forma"));
    EXPECT_NE(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    EXPECT_EQ(dm.Post_RecebimentoAnimais(kChave, "I", "N"), "OK");
    banco_->rollback();
    // Two failed rows from the first post and two concluded ones from the second. They are still
    // there after the rollback, so they were not written in the transaction of banco_.
    EXPECT_EQ(valor("SELECT count(*) FROM talvo_mat.integracao_log"), "4");
    // Run after both failures and successes, so the rows searched include those that hold error
    // texts.
    semSegredo(textosDoLog());
}

// ---- HTTPS --------------------------------------------------------------------------------------

TEST_F(Webhooks, HttpsIsVerifiedAndABadCertificateIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string d = dir.path().toStdString();
    stubs::TestCertificates certs;
    std::string erro;
    ASSERT_TRUE(stubs::makeTestCertificates(d, certs, &erro)) << erro;
    // A certificate from the same CA for another host.
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before openssl reads it.
        std::ofstream(d + "/outro.ext") << "subjectAltName=DNS:outro.invalid\nextendedKeyUsage=serverAuth\n";
        // Makes a key and a request, then signs it with the test CA, whose ca.pem and ca.key
        // makeTestCertificates left in the same directory. The steps are joined with &&, so a
        // failure in one gives a non-zero exit code and stops the test.
        const std::string cmd =
            "cd '" + d +
            "' && openssl req -newkey rsa:2048 -nodes -subj '/CN=outro.invalid' -keyout outro.key"
            " -out outro.csr >/dev/null 2>&1 && openssl x509 -req -in outro.csr -CA ca.pem -CAkey ca.key"
            " -CAcreateserial -days 2 -extfile outro.ext -out outro.pem >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    stubs::HttpStub tls, outroHost;
    ASSERT_TRUE(tls.startTls(certs.certFile, certs.keyFile));
    ASSERT_TRUE(outroHost.startTls(d + "/outro.pem", d + "/outro.key"));
    // Only the good server gets an answer to give, as no request is expected to reach the other
    // one.
    tls.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));

    struct Caso {
        const char* nome;
        int porta;
        bool comCA;
        const char* trecho; // of the failure; empty: accepted
    };
    const Caso casos[] = {
        {"trusted CA from the settings", tls.port(), true, ""},
        {"unknown issuer", tls.port(), false, "Certificado do servidor não aceito"},
        {"another host's certificate", outroHost.port(), true, "Certificado do servidor não aceito"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comitado("DELETE FROM talvo_mat.integracao_log");
        tls.clearReceived();
        if (c.comCA)
            setenv("TALVO_CA_FILE", certs.caFile.c_str(), 1);
        else
            unsetenv("TALVO_CA_FILE");
        // Also empties the resource's log, so the rows read below belong to this case.
        configuraWebhook("https://127.0.0.1:" + std::to_string(c.porta));
        TRecebimentoAnimais dm(*banco_);
        const std::string r = dm.Post_RecebimentoAnimais(kChave, "I", "N");
        if (!*c.trecho) {
            EXPECT_EQ(r, "OK");
            EXPECT_EQ(tls.received().size(), 2u);
            EXPECT_EQ(tls.received()[0].header("Authorization"), "Basic " + credenciais());
            continue;
        }
        EXPECT_NE(r.find(c.trecho), std::string::npos) << r;
        EXPECT_EQ(r.find("Nota fiscal 1001/1: "), 0u) << r;
        // Nothing reached the endpoint, over TLS or in the clear.
        EXPECT_TRUE(tls.received().empty());
        // The checks cover both TLS servers and the plain HTTP stub, so a retry without
        // verification or without encryption would be noticed.
        EXPECT_TRUE(outroHost.received().empty());
        EXPECT_TRUE(stub_.received().empty());
        EXPECT_EQ(valor("SELECT situacao FROM talvo_mat.integracao_log"), "Integração Pendente (Cliente)");
        // The reason for the refusal is kept in the log as well, not only in the text returned for
        // the order.
        EXPECT_NE(valor("SELECT json_retorno FROM talvo_mat.integracao_log").find("Certificado do servidor não aceito"),
                  std::string::npos);
    }
}

} // namespace WebhooksTest
