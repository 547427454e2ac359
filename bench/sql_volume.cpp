// The suite database under a busy plant's volume (data/sql/volume):
//  - the reception list's query for one line and slaughter date after a few weeks of orders,
//    and again after two years (TALVO_BENCH_DIAS, default 730): the ratio shows whether
//    the day's list stays as fast as the history grows;
//  - a pen weighing written with the allocation the database derives from it, against the
//    same row written into a copy of the table without that work;
//  - closing and reopening the reception of an order against the two plain updates of the
//    order row they amount to at least.
// Prints the ratios at the end (same process, same data).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bench/Volume.h"
#include "tests/support/TestDb.h"

namespace {

constexpr int kOrdensDia = 300;
constexpr int kDiasPoucos = 20;

int diasMuitos() {
    const char* e = std::getenv("TALVO_BENCH_DIAS");
    int n = e ? std::atoi(e) : 730;
    return n > kDiasPoucos ? n : kDiasPoucos + 1;
}

using bench::exec;
using bench::scalar;

PGconn* conexao() {
    static PGconn* c = [] {
        PGconn* conn = bench::conexaoVolume();
        exec(conn, "CALL talvo.set_nls_parameters()");
        return conn;
    }();
    return c;
}

// Days of orders in the database so far, ending in a week's time.
int diasGerados = 0;
void garantirDias(int dias) {
    PGconn* c = conexao();
    if (diasGerados >= dias) return;
    // older days, so that the day listed below (a week ago) keeps the same orders
    exec(c, "CALL talvo.gerar_volume(" + std::to_string(dias - diasGerados) + ", " + std::to_string(kOrdensDia) +
                ", CURRENT_DATE + 7 - " + std::to_string(diasGerados) + ")");
    exec(c, "ANALYZE");
    diasGerados = dias;
}

// The reception list of one line and day, as the screen reads it, with its parameters bound.
const char* kLista = R"SQL(
SELECT V.*, V."Distância Terra" + V."Distância Asfalto" AS "Distância Total" FROM (
 SELECT C.ID_ORDEM_COMPRA_GADO "Número Ordem Compra", C.ID_ORDEM_COMPRA_GADO, C.DATA_COMPRA "Data", A.NOME "Assessor Pecuário",
        P.CODIGO_ENTIDADE "Codigo Pecuarista", P.NOME "Pecuarista", C.USUARIO "Comprador",
        C.ID_PROPRIEDADE_RURAL, PR.DESCRICAO "Propriedade Rural",
        TALVO_PEC.PKG_PROPRIEDADE_RURAL_DISTANC__DISTANCIA_PROPRIEDADE_RURAL(PR.ID_PROPRIEDADE_RURAL, C.CODIGO_EMPRESA, 'T') "Distância Terra",
        TALVO_PEC.PKG_PROPRIEDADE_RURAL_DISTANC__DISTANCIA_PROPRIEDADE_RURAL(PR.ID_PROPRIEDADE_RURAL, C.CODIGO_EMPRESA, 'A') "Distância Asfalto",
        C.VALOR_TOTAL "Valor Total", C.SITUACAO "Situação",
        SUBSTR(TALVO_PEC.PKG_ORDEM_COMPRA_GADO__DESCRICAO_SITUACAO(C.SITUACAO), 1, 20) "Descrição Situação",
        CI.DESCRICAO "Cidade", CI.UF "UF", C.DATA_ABATE "Data Abate",
        COUNT(C.ID_ORDEM_COMPRA_GADO) OVER () "Total Ordem Compra", SUM(C.VALOR_TOTAL) OVER () "Valor Total Geral",
        (SELECT SUM(I.QUANTIDADE) FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I
          WHERE I.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO) "Quantidade a Receber",
        (SELECT SUM(IR.QUANTIDADE) FROM TALVO_PEC.RECEBIMENTO_GADO R
           JOIN TALVO_PEC.ITEM_RECEBIMENTO_GADO IR ON IR.ID_RECEBIMENTO_GADO = R.ID_RECEBIMENTO_GADO
          WHERE R.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO) "Quantidade Recebida",
        SUBSTR(TALVO_PEC.PKG_ORDEM_COMPRA_GADO__LOTES(C.ID_ORDEM_COMPRA_GADO), 1, 20) "Sequencia",
        CASE PA.EXIBICAO_ASSESSOR_RECEBIMENTO WHEN 'R' THEN A.NOME ELSE A.FANTASIA END "Assessor"
   FROM TALVO_PEC.ORDEM_COMPRA_GADO C
   LEFT JOIN TALVO_VEN.ENTIDADE A ON C.ID_ENTIDADE_ACESSOR = A.ID_ENTIDADE
   LEFT JOIN TALVO_VEN.ENTIDADE P ON C.ID_ENTIDADE_PROPRIETARIO = P.ID_ENTIDADE
   LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON C.ID_PROPRIEDADE_RURAL = PR.ID_PROPRIEDADE_RURAL
   LEFT JOIN TALVO_FIN.CEP CEP ON PR.CEP = CEP.CEP
   LEFT JOIN TALVO_FIN.CIDADE CI ON CEP.CODIGO_CIDADE = CI.ID_CIDADE
   JOIN TALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA
   JOIN TALVO_PEC.PARAMETROS R ON R.CODIGO_EMPRESA = C.CODIGO_EMPRESA
  WHERE C.ID_LINHA_PRODUCAO = $1 AND C.DATA_ABATE = $2
    AND (((R.APROVACAO_ORDEM_COMPRA = 1) AND (C.SITUACAO IN ('AP','RE')))
      OR ((R.APROVACAO_ORDEM_COMPRA = 0) AND (C.SITUACAO IN ('FE','RE'))))) V
/* Clausula WHERE */
/* Clausula ORDER BY */)SQL";

void lista(benchmark::State& state) {
    PGconn* c = conexao();
    std::string dia = scalar(c, "SELECT (CURRENT_DATE - 7)::text");
    const char* valores[2] = {"91", dia.c_str()};
    const Oid tipos[2] = {1700, 1114};
    int linhas = 0;
    for (auto _ : state) {
        PGresult* r = PQexecParams(c, kLista, 2, tipos, valores, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
            break;
        }
        linhas = PQntuples(r);
        PQclear(r);
    }
    state.counters["ordens"] = linhas;
    state.counters["dias"] = diasGerados;
}

void BM_ListaDoDia_PoucosDias(benchmark::State& state) {
    garantirDias(kDiasPoucos);
    lista(state);
}

void BM_ListaDoDia_MuitosDias(benchmark::State& state) {
    garantirDias(diasMuitos());
    lista(state);
}

// One weighing into a pen that already has an allocation, as the scale confirms them.
void BM_PesagemComCurral(benchmark::State& state) {
    PGconn* c = conexao();
    garantirDias(kDiasPoucos);
    std::string item = scalar(c, "SELECT max(id_item_recebimento_gado) FROM talvo_pec.lote_abate_pesagem");
    std::string sql = "INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado,"
                      " numero_curral, quantidade, peso, tara, manual, tipo_pesagem, data_criacao, usuario_criacao)"
                      " VALUES (nextval('talvo_pec.sq_lote_abate_pesagem'), " +
                      item + ", 7, 8, 4080, 0, 0, 'V', CURRENT_DATE, session_user)";
    for (auto _ : state) exec(c, sql);
}

void BM_PesagemSemCurral(benchmark::State& state) {
    PGconn* c = conexao();
    garantirDias(kDiasPoucos);
    exec(c, "DROP TABLE IF EXISTS bench_pesagem; CREATE TABLE bench_pesagem"
            " (LIKE talvo_pec.lote_abate_pesagem INCLUDING DEFAULTS INCLUDING INDEXES)");
    std::string item = scalar(c, "SELECT max(id_item_recebimento_gado) FROM talvo_pec.lote_abate_pesagem");
    std::string sql = "INSERT INTO bench_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado,"
                      " numero_curral, quantidade, peso, tara, manual, tipo_pesagem, data_criacao, usuario_criacao)"
                      " VALUES (nextval('talvo_pec.sq_lote_abate_pesagem'), " +
                      item + ", 7, 8, 4080, 0, 0, 'V', CURRENT_DATE, session_user)";
    for (auto _ : state) exec(c, sql);
}

// Closing and reopening the reception of an order of two trucks.
void BM_FecharReabrir(benchmark::State& state) {
    PGconn* c = conexao();
    garantirDias(kDiasPoucos);
    std::string ordem = scalar(c, "SELECT min(id_ordem_compra_gado) FROM talvo_pec.recebimento_gado"
                                  " GROUP BY id_ordem_compra_gado HAVING count(*) = 2 LIMIT 1");
    for (auto _ : state) {
        exec(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(" + ordem + ", 'R')");
        exec(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(" + ordem + ", 'F')");
    }
}

void BM_AtualizarOrdem(benchmark::State& state) {
    PGconn* c = conexao();
    garantirDias(kDiasPoucos);
    std::string ordem = scalar(c, "SELECT min(id_ordem_compra_gado) FROM talvo_pec.recebimento_gado");
    for (auto _ : state) {
        exec(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = 'AP' WHERE id_ordem_compra_gado = " + ordem);
        exec(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = 'RE' WHERE id_ordem_compra_gado = " + ordem);
    }
}

BENCHMARK(BM_PesagemSemCurral)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PesagemComCurral)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_AtualizarOrdem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_FecharReabrir)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ListaDoDia_PoucosDias)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ListaDoDia_MuitosDias)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> real;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            real[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        auto& rt = reporter.real;
        if (!rt.count(a) || !rt.count(b) || rt[b] <= 0) return;
        std::printf("ratio %s / %s: real time %.2f\n", a, b, rt[a] / rt[b]);
    };
    ratio("BM_PesagemComCurral", "BM_PesagemSemCurral");
    ratio("BM_FecharReabrir", "BM_AtualizarOrdem");
    ratio("BM_ListaDoDia_MuitosDias", "BM_ListaDoDia_PoucosDias");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
