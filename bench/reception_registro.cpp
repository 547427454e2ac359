// Opening the reception record of a busy order on the volume data (data/sql/volume): an order
// with 10 receptions, 10 truck weighings and 10 producer invoices among two years of a busy
// plant's orders (TALVO_BENCH_DIAS days).
//  - the record's showing (every query of the form, for the order) through its datasets, and
//    the same statements with the same values sent through raw libpq with every cell read;
//  - the round trips one showing costs (one per query of the form is the goal).
// The record is the one the reception list creates, with the list's company query on the
// order's line, as on the screen. Prints the ratio at the end (same process, same data); on a busy machine run it with
// --benchmark_repetitions=5 and the ratio uses the medians.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/SqlRecebimentoGado.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "bench/Volume.h"
#include "tests/support/TestDb.h"

namespace {

// Two years of a busy plant's history by default (TALVO_BENCH_DIAS): opening the record must
// not grow with it.
int diasHistoria() {
    const char* e = std::getenv("TALVO_BENCH_DIAS");
    const int n = e ? std::atoi(e) : 730;
    return n > 0 ? n : 1;
}
constexpr int kOrdensDia = 300;
constexpr long long kOrdem = 99000001;

using bench::exec;
using bench::scalar;

// The busy order: a copy of one of the volume's orders, with 10 of everything.
const char* const kOrdemCheia = R"sql(
INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES (2901, 'Entrada de gado')
  ON CONFLICT DO NOTHING;
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_acessor, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao)
SELECT 99000001, o.codigo_empresa, o.id_linha_producao, o.data_compra, CURRENT_DATE + 1, o.usuario,
       o.id_entidade_acessor, o.id_entidade_proprietario, o.id_propriedade_rural, o.valor_total,
       talvo_pec.pkg_ordem_compra_gado__situacao_recebivel(o.codigo_empresa)
  FROM talvo_pec.ordem_compra_gado o WHERE o.id_propriedade_rural IS NOT NULL ORDER BY o.id_ordem_compra_gado LIMIT 1;
INSERT INTO talvo_pec.pesagem_gado (id_ordem_compra_gado, placa_caminhao, peso_bruto, tara, peso_liquido, observacao)
SELECT 99000001, 'ABC1D' || lpad(g::text, 2, '0'), 30000, 12000, 18000, repeat('pesagem ', 20)
  FROM generate_series(1, 10) g;
INSERT INTO talvo_pec.recebimento_gado (id_ordem_compra_gado, conferente, data_emissao, id_entidade_proprietario,
    id_propriedade_rural, km_recebimento, observacao)
SELECT 99000001, 'ANA', CURRENT_DATE, o.id_entidade_proprietario, o.id_propriedade_rural, 120, repeat('chegada ', 40)
  FROM talvo_pec.ordem_compra_gado o, generate_series(1, 10) g WHERE o.id_ordem_compra_gado = 99000001;
INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade)
SELECT r.id_recebimento_gado, e.id_especie_gado, 9
  FROM talvo_pec.recebimento_gado r, (SELECT id_especie_gado FROM talvo_pec.especie_gado ORDER BY 1 LIMIT 2) e
 WHERE r.id_ordem_compra_gado = 99000001;
INSERT INTO talvo_pec.nota_fiscal_produtor (id_ordem_compra_gado, id_entidade, id_propriedade_rural,
    codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao, modelo_documento_fiscal, especie,
    valor_total)
SELECT 99000001, o.id_entidade_proprietario, o.id_propriedade_rural, 2901, 5000 + g, '1', CURRENT_DATE, 4, 'NFP', 1000 * g
  FROM talvo_pec.ordem_compra_gado o, generate_series(1, 10) g WHERE o.id_ordem_compra_gado = 99000001;
INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_nota_fiscal_produtor, id_especie_gado, quantidade, valor)
SELECT n.id_nota_fiscal_produtor, (SELECT min(id_especie_gado) FROM talvo_pec.especie_gado), 18, n.valor_total
  FROM talvo_pec.nota_fiscal_produtor n WHERE n.id_ordem_compra_gado = 99000001;
ANALYZE;
)sql";

PGconn* conexao() {
    static PGconn* c = [] {
        PGconn* conn = bench::conexaoVolume();
        exec(conn, "CALL talvo.gerar_volume(" + std::to_string(diasHistoria()) + ", " + std::to_string(kOrdensDia) +
                       ", CURRENT_DATE + 7)");
        exec(conn, kOrdemCheia);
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

struct Registro {
    db::Query ordens{"Data_Base"};
    TF_RecebimentoGadoDetalhe* form = nullptr;
    int empresa = 0;
};

// The record form with the list's order query on the busy order.
Registro& registro() {
    static Registro* r = [] {
        banco();
        auto* reg = new Registro;
        PGconn* c = conexao();
        reg->empresa = std::stoi(
            scalar(c, "SELECT codigo_empresa FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 99000001"));
        exec(c, "SELECT set_config('talvo.empresa', '" + std::to_string(reg->empresa) + "', false)");
        reg->ordens.setReadOnly(true);
        reg->ordens.sql().setLines(sql::RecebimentoGado::SqlOrdensCompraRecebimento());
        reg->ordens.paramByName("ID_LINHA_PRODUCAO")
            .setAsFloat(std::stod(scalar(
                c, "SELECT id_linha_producao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 99000001")));
        reg->ordens.paramByName("DATA_ABATE").setDataType(db::FieldType::Date);
        reg->ordens.paramByName("DATA_ABATE")
            .setAsDate(rtl::TDateTime::fromSql(scalar(c, "SELECT to_char(CURRENT_DATE + 1, 'YYYY-MM-DD')")));
        reg->ordens.open();
        if (!reg->ordens.locate("Número Ordem Compra", rtl::Variant(kOrdem))) {
            std::fprintf(stderr, "the busy order is not listed\n");
            std::abort();
        }
        // The reception list owns the record and gives it the company of the chosen line.
        auto* lista = ui::create<TF_RecebimentoGado>();
        F_RecebimentoGado = lista;
        lista->Q_Empresa.open();
        if (!lista->Q_Empresa.locate("CODIGO_EMPRESA", rtl::Variant(static_cast<long long>(reg->empresa)))) {
            std::fprintf(stderr, "the busy order's company has no line\n");
            std::abort();
        }
        reg->form = F_RecebimentoGadoDetalhe;
        reg->form->MainTable = &reg->ordens;
        return reg;
    }();
    return *r;
}

// The queries a showing opens, in the order it opens them.
std::vector<db::Query*> consultas(TF_RecebimentoGadoDetalhe& f) {
    return {&f.Q_Pesagem,           &f.Q_Recebimento,     &f.Q_NotaFiscal, &f.Q_TotalNota,
            &f.Q_Total_Recebimento, &f.Q_Consulta_Acerto, &f.Q_Parametro};
}

size_t leTudo(db::Query& q) {
    size_t n = 0;
    for (int i = 0; i < q.displayCount(); ++i)
        for (int c = 0; c < q.fieldCount(); ++c) n += q.valueAt(i, q.field(c)).isNull() ? 0 : 1;
    return n;
}

void BM_Abertura_Datasets(benchmark::State& state) {
    Registro& r = registro();
    db::Database& d = banco();
    size_t lidos = 0;
    const long long rt0 = d.roundTrips();
    for (auto _ : state) {
        r.form->FormShow();
        for (db::Query* q : consultas(*r.form)) lidos += leTudo(*q);
    }
    benchmark::DoNotOptimize(lidos);
    state.counters["roundtrips/abertura"] =
        static_cast<double>(d.roundTrips() - rt0) / static_cast<double>(state.iterations());
    state.counters["consultas"] = static_cast<double>(consultas(*r.form).size());
    state.counters["recebimentos"] = r.form->Q_Recebimento.recordCount();
    state.counters["pesagens"] = r.form->Q_Pesagem.recordCount();
    state.counters["notas"] = r.form->Q_NotaFiscal.recordCount();
}

void BM_Abertura_Libpq(benchmark::State& state) {
    Registro& r = registro();
    r.form->FormShow();
    PGconn* c = conexao();
    struct Enviada {
        std::string texto;
        std::vector<std::string> valores;
    };
    std::vector<Enviada> enviadas;
    for (db::Query* q : consultas(*r.form)) {
        Enviada e{q->preparedText(), {}};
        for (int i = 0; i < q->params().count(); ++i) {
            const std::string nome = q->params()[i].name();
            e.valores.push_back(nome.find("PESAGEM") != std::string::npos   ? "0"
                                : nome.find("EMPRESA") != std::string::npos ? std::to_string(r.empresa)
                                                                            : std::to_string(kOrdem));
        }
        enviadas.push_back(std::move(e));
    }
    size_t lidos = 0;
    for (auto _ : state) {
        for (const Enviada& e : enviadas) {
            std::vector<const char*> v;
            for (const std::string& s : e.valores) v.push_back(s.c_str());
            PGresult* res =
                PQexecParams(c, e.texto.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
            if (PQresultStatus(res) != PGRES_TUPLES_OK) {
                state.SkipWithError(PQresultErrorMessage(res));
                PQclear(res);
                return;
            }
            for (int i = 0; i < PQntuples(res); ++i)
                for (int j = 0; j < PQnfields(res); ++j) lidos += static_cast<size_t>(PQgetlength(res, i, j));
            PQclear(res);
        }
    }
    benchmark::DoNotOptimize(lidos);
}

BENCHMARK(BM_Abertura_Libpq)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Abertura_Datasets)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ui::ScriptedDialogs dialogos; // no message is expected; none may wait for a person
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double datasets = bench::RatioReporter::median(reporter.real["BM_Abertura_Datasets"]);
    const double libpq = bench::RatioReporter::median(reporter.real["BM_Abertura_Libpq"]);
    if (libpq > 0) std::printf("ratio BM_Abertura_Datasets / BM_Abertura_Libpq: real time %.2f\n", datasets / libpq);
    for (const auto& m : dialogos.messageTexts()) std::printf("message: %s\n", m.c_str());
    std::fflush(stdout);
    if (F_RecebimentoGado) F_RecebimentoGado->release();
    benchmark::Shutdown();
    return 0;
}
