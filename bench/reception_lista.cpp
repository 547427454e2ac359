// The reception list's search on a busy plant's volume (data/sql/volume): 300 orders a day
// over four slaughter lines, the day listed a week ago (every order received).
//  - one search (the order list and its two totals) through the list's datasets, against the
//    same three statements with the same values sent through raw libpq and every cell read;
//  - the same search as the screen runs it (B_Localiza: grid, totals, scale parameters);
//  - the datasets' search after a few weeks of history, after one year and after two years
//    (TALVO_BENCH_DIAS, default 730): the ratios show whether the day's list stays as fast
//    as the history grows. (Past a few weeks the planner joins the registers by hash instead
//    of by key, a fixed cost that does not grow with the history.)
// Prints the ratios at the end (same process, same data); on a busy machine run it with
// --benchmark_repetitions=5 and the ratios use the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/rtl/Format.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "bench/Volume.h"
#include "tests/support/TestDb.h"

namespace {

constexpr int kOrdensDia = 300;
constexpr int kDiasPoucos = 20;
constexpr int kLinha = 91;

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
        return conn;
    }();
    return c;
}

db::Database& banco() {
    static db::Database* d = [] {
        auto* b = new db::Database("Data_Base");
        b->attach(conexao());
        return b;
    }();
    return *d;
}

// Days of orders in the database so far, ending in a week's time; more days are added before
// the ones already there, so the day listed keeps the same orders.
int diasGerados = 0;
void garantirDias(int dias) {
    PGconn* c = conexao();
    if (diasGerados >= dias) return;
    exec(c, "CALL talvo.gerar_volume(" + std::to_string(dias - diasGerados) + ", " + std::to_string(kOrdensDia) +
                ", CURRENT_DATE + 7 - " + std::to_string(diasGerados) + ")");
    exec(c, "ANALYZE");
    diasGerados = dias;
}

rtl::TDateTime diaListado() {
    std::string t = scalar(conexao(), "SELECT to_char(CURRENT_DATE - 7, 'YYYY-MM-DD')");
    return rtl::TDateTime::fromSql(t);
}

// The list on screen, searching line 91 on the day listed.
TF_RecebimentoGado& lista() {
    static TF_RecebimentoGado* f = [] {
        garantirDias(kDiasPoucos);
        banco();
        auto* form = ui::create<TF_RecebimentoGado>();
        F_RecebimentoGado = form;
        form->Show();
        form->DBLookupComboBox1->setKeyValue(rtl::Variant(static_cast<long long>(kLinha)));
        form->AdrockDateTimeEdit1->setText(rtl::FormatDateTime("dd/mm/yyyy", diaListado()));
        return form;
    }();
    return *f;
}

// The search of the three datasets, as B_Localiza runs it.
void buscaDatasets(TF_RecebimentoGado& f, rtl::TDateTime dia) {
    f.MainTable.close();
    f.MainTable.paramByName("ID_LINHA_PRODUCAO").setAsFloat(kLinha);
    f.MainTable.paramByName("DATA_ABATE").setAsDate(dia);
    f.MainTable.open();
    for (db::Query* q : {&f.Q_TotalAReceber, &f.Q_TotalRecebidas}) {
        q->close();
        q->paramByName("id_linha_producao").setAsFloat(kLinha);
        q->paramByName("data_abate").setAsDate(dia);
        q->open();
    }
}

// Reaches every cell of every row (the libpq side looks at every cell's length).
size_t leTudo(db::Query& q) {
    size_t n = 0;
    for (int i = 0; i < q.displayCount(); ++i)
        for (int c = 0; c < q.fieldCount(); ++c) n += q.valueAt(i, q.field(c)).isNull() ? 0 : 1;
    return n;
}

void BM_Busca_Libpq(benchmark::State& state) {
    TF_RecebimentoGado& f = lista();
    PGconn* c = conexao();
    const std::string dia = rtl::FormatDateTime("yyyy-mm-dd", diaListado());
    const std::string linha = std::to_string(kLinha);
    std::vector<std::string> textos;
    for (db::Query* q : {&f.MainTable, &f.Q_TotalAReceber, &f.Q_TotalRecebidas}) textos.push_back(q->preparedText());
    const char* valores[2] = {linha.c_str(), dia.c_str()};
    size_t lidos = 0;
    int ordens = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < textos.size(); ++k) {
            // untyped, as the datasets send them: the server reads them as the columns' types
            PGresult* r = PQexecParams(c, textos[k].c_str(), 2, nullptr, valores, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(r));
                PQclear(r);
                return;
            }
            const int n = PQntuples(r), m = PQnfields(r);
            if (k == 0) ordens = n;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < m; ++j) lidos += static_cast<size_t>(PQgetlength(r, i, j));
            PQclear(r);
        }
    }
    benchmark::DoNotOptimize(lidos);
    state.counters["ordens"] = ordens;
}

void BM_Busca_Datasets(benchmark::State& state) {
    TF_RecebimentoGado& f = lista();
    const rtl::TDateTime dia = diaListado();
    size_t lidos = 0;
    for (auto _ : state) {
        buscaDatasets(f, dia);
        lidos += leTudo(f.MainTable) + leTudo(f.Q_TotalAReceber) + leTudo(f.Q_TotalRecebidas);
    }
    benchmark::DoNotOptimize(lidos);
    state.counters["ordens"] = f.MainTable.recordCount();
}

void BM_Busca_Tela(benchmark::State& state) {
    TF_RecebimentoGado& f = lista();
    for (auto _ : state) f.B_Localiza->click();
    state.counters["ordens"] = f.MainTable.recordCount();
}

void buscaComHistorico(benchmark::State& state, int dias) {
    TF_RecebimentoGado& f = lista();
    garantirDias(dias);
    const rtl::TDateTime dia = diaListado();
    for (auto _ : state) buscaDatasets(f, dia);
    state.counters["ordens"] = f.MainTable.recordCount();
    state.counters["dias"] = diasGerados;
}

void BM_Busca_PoucosDias(benchmark::State& state) { buscaComHistorico(state, kDiasPoucos); }
void BM_Busca_UmAno(benchmark::State& state) { buscaComHistorico(state, std::max(kDiasPoucos + 1, diasMuitos() / 2)); }
void BM_Busca_DoisAnos(benchmark::State& state) { buscaComHistorico(state, diasMuitos()); }

BENCHMARK(BM_Busca_Libpq)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Busca_Datasets)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Busca_Tela)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Busca_PoucosDias)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Busca_UmAno)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Busca_DoisAnos)->Unit(benchmark::kMillisecond)->MinTime(1.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> real;
    std::set<std::string> medianas;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // with --benchmark_repetitions the median stands for the benchmark
            const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !mediana) continue;
            // "BM_Busca_Libpq/min_time:1.000" is kept as "BM_Busca_Libpq"
            const std::string nome = r.benchmark_name();
            const std::string chave = nome.substr(0, nome.find('/'));
            if (mediana || !medianas.count(chave)) real[chave] = r.GetAdjustedRealTime();
            if (mediana) medianas.insert(chave);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ui::ScriptedDialogs dialogos; // no message is expected; none may wait for a person
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        auto& rt = reporter.real;
        if (!rt.count(a) || !rt.count(b) || rt[b] <= 0) return;
        std::printf("ratio %s / %s: real time %.2f\n", a, b, rt[a] / rt[b]);
    };
    ratio("BM_Busca_Datasets", "BM_Busca_Libpq");
    ratio("BM_Busca_Tela", "BM_Busca_Libpq");
    ratio("BM_Busca_DoisAnos", "BM_Busca_UmAno");
    ratio("BM_Busca_DoisAnos", "BM_Busca_PoucosDias");
    for (const auto& r : dialogos.messageTexts()) std::printf("message: %s\n", r.c_str());
    std::fflush(stdout);
    if (F_RecebimentoGado) {
        F_RecebimentoGado->release();
        F_RecebimentoGado = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
