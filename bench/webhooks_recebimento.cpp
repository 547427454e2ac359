// Posting an order's 20 producer invoices to the webhook endpoint over HTTPS on 127.0.0.1,
// the way a reception close does it (Post_RecebimentoAnimais: the invoice and item queries,
// the documents, 20 posts over one kept-alive TLS connection, the log rows through the
// connection's own database session), against 20 bare libcurl posts of the same documents
// over one kept-alive connection. Both sides open their connection (and TLS session) once
// per order; the webhook side also opens its logging session. The same 20 posts through the
// module's own HTTP client tell the client's share apart. Prints the ratios at the end:
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "integration/Webhooks_API_RecebimentoAnimais.h"
#include "bench/RatioReporter.h"
#include "platform/db/Database.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestDb.h"
#include "tools/stubs/HttpStub.h"

using bench::RatioReporter;

namespace {

constexpr int kNotas = 20;
const char* const kOrdem = "820001";
const char* const kSenhaPapel = "BENCH0WEBHOOK0SENHA0PAPEL0001";

struct Ambiente {
    QTemporaryDir dir;
    stubs::TestCertificates certs;
    stubs::HttpStub stub;
    db::Database banco{"Data_Base"};
    std::vector<std::string> documentos; // as the webhook posted them, for the bare posts
    std::string url;
};

Ambiente& ambiente() {
    static Ambiente* a = [] {
        auto* e = new Ambiente;
        std::string erro;
        if (!stubs::makeTestCertificates(e->dir.path().toStdString(), e->certs, &erro) ||
            !e->stub.startTls(e->certs.certFile, e->certs.keyFile)) {
            std::fprintf(stderr, "no HTTPS stub: %s\n", erro.c_str());
            std::exit(1);
        }
        e->stub.setDefaultAnswer(stubs::Answer::json(200, R"({"status":"OK","message":"Recebido"})"));
        setenv("TALVO_SETTINGS", "/nonexistent/recebimento_gado.ini", 1);
        setenv("TALVO_ROLE_PASSWORD", kSenhaPapel, 1);
        setenv("TALVO_CA_FILE", e->certs.caFile.c_str(), 1);
        e->url = "https://127.0.0.1:" + std::to_string(e->stub.port()) + "/webhooks";
        PGconn* c = testdb::conn();
        testdb::exec(c, std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
        testdb::exec(c, R"sql(
            INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc) VALUES (82, 'Frigorífico', '1');
            INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo)
              VALUES (8201, 82, 'Abate', 1, 'M');
            INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo, codigo_material_recebimento)
              VALUES (8201, 'Boi', 'M', 7001), (8202, 'Vaca', 'F', 7002);
            INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_abate)
              VALUES (820001, 82, 8201, '2025-03-15');
            INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES (1901, 'Entrada')
              ON CONFLICT DO NOTHING;
            INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome, cpf_cnpj)
              VALUES (8201, 8201, 'Pecuarista', '123.456.789-09');
            INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_entidade,
                codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, data_entrada,
                modelo_documento_fiscal, especie, valor_total)
              SELECT 82000 + g, 820001, 8201, 1901, 5000 + g, '1', '2025-03-14 10:20:00', '2025-03-15 06:00:00', 4,
                     'NFP', 30000 + g FROM generate_series(1, 20) g;
            INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_nota_fiscal_produtor, id_especie_gado, quantidade, valor)
              SELECT 82000 + g, 8200 + s, 10 + s, 15000 + g FROM generate_series(1, 20) g, generate_series(1, 2) s;
            INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha)
              VALUES (2, 'MorvantaWebhooks', ')sql" +
                            e->url + R"sql(', 'usuario', 'senha');
            INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso,
                stored_procedure) VALUES (21, 2, 'RecebimentoAnimais', 'RecebimentoAnimais');
        )sql");
        e->banco.setParams({"SERVER NAME=" + testdb::conninfo(), "DEFAULT COMPANY=82"});
        e->banco.attach(testdb::connect());
        // One post to take the documents the baseline sends.
        TRecebimentoAnimais dm(e->banco);
        const std::string r = dm.Post_RecebimentoAnimais(kOrdem, "I", "N");
        for (const auto& req : e->stub.received()) e->documentos.push_back(req.body);
        if (r != "OK" || e->documentos.size() != kNotas) {
            std::fprintf(stderr, "webhook post failed: %s\n", r.c_str());
            std::exit(1);
        }
        return e;
    }();
    return *a;
}

// Between iterations: the stub's record and the log rows do not pile up.
void limpa(benchmark::State& state, Ambiente& e) {
    state.PauseTiming();
    e.stub.clearReceived();
    testdb::exec(testdb::conn(), "DELETE FROM talvo_mat.integracao_log");
    state.ResumeTiming();
}

size_t descarta(char*, size_t size, size_t n, void*) { return size * n; }

// 20 bare posts over one connection: `nova` opens a new one (and a TLS session) per order,
// otherwise one stays open across the orders.
void CurlPosts(benchmark::State& state, bool nova) {
    Ambiente& e = ambiente();
    const std::string url = e.url + "/RecebimentoAnimais";
    curl_slist* h = curl_slist_append(nullptr, "Content-Type: application/json");
    h = curl_slist_append(h, "Expect:");
    CURL* c = nullptr;
    for (auto _ : state) {
        if (!c) {
            c = curl_easy_init();
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_CAINFO, e.certs.caFile.c_str());
            curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_USERNAME, "usuario");
            curl_easy_setopt(c, CURLOPT_PASSWORD, "senha");
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &descarta);
        }
        for (const std::string& d : e.documentos) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, d.data());
            long status = 0;
            if (curl_easy_perform(c) != CURLE_OK ||
                (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status), status != 200))
                state.SkipWithError("bare post failed");
        }
        if (nova) {
            curl_easy_cleanup(c);
            c = nullptr;
        }
        limpa(state, e);
    }
    if (c) curl_easy_cleanup(c);
    curl_slist_free_all(h);
}

// 20 posts through the module's own HTTP client, set as the webhook connection sets it.
void BM_HttpClientPosts(benchmark::State& state) {
    Ambiente& e = ambiente();
    net::HttpSettings s;
    s.caFile = e.certs.caFile;
    s.http11 = true;
    s.user = "usuario";
    s.password = "senha";
    net::HttpClient client(s);
    net::HttpRequest req;
    req.method = "POST";
    req.url = e.url + "/RecebimentoAnimais";
    req.headers = {{"Content-Type", "application/json"}};
    for (auto _ : state) {
        for (const std::string& d : e.documentos) {
            req.body = d;
            if (client.send(req).status != 200) state.SkipWithError("post failed");
        }
        limpa(state, e);
    }
}
BENCHMARK(BM_HttpClientPosts)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reception webhook: `nova` creates the data module per order, as a reception close does
// (a new logging session, with the role's password check, and a new TLS session each time);
// otherwise one data module posts order after order over the sessions it keeps.
void PostRecebimentoAnimais(benchmark::State& state, bool nova) {
    Ambiente& e = ambiente();
    auto dm = std::make_unique<TRecebimentoAnimais>(e.banco);
    for (auto _ : state) {
        if (nova) dm = std::make_unique<TRecebimentoAnimais>(e.banco);
        if (dm->Post_RecebimentoAnimais(kOrdem, "I", "N") != "OK") state.SkipWithError("webhook post failed");
        limpa(state, e);
    }
}

void BM_CurlPosts(benchmark::State& state) { CurlPosts(state, false); }
void BM_CurlPostsNovaConexao(benchmark::State& state) { CurlPosts(state, true); }
void BM_PostRecebimentoAnimais(benchmark::State& state) { PostRecebimentoAnimais(state, false); }
void BM_PostRecebimentoAnimaisNovaConexao(benchmark::State& state) { PostRecebimentoAnimais(state, true); }

BENCHMARK(BM_CurlPosts)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostRecebimentoAnimais)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlPostsNovaConexao)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostRecebimentoAnimaisNovaConexao)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ambiente();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        const double ra = RatioReporter::median(reporter.real[a]), rb = RatioReporter::median(reporter.real[b]);
        if (ra > 0 && rb > 0) std::printf("ratio %s / %s: real time %.2f\n", a, b, ra / rb);
    };
    ratio("BM_PostRecebimentoAnimais", "BM_CurlPosts");
    ratio("BM_HttpClientPosts", "BM_CurlPosts");
    ratio("BM_PostRecebimentoAnimaisNovaConexao", "BM_CurlPostsNovaConexao");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
