// Indicator strings per second through each scale parser on one core, and each parser's cost
// as a ratio to a baseline measured in the same run: copying the received string and finding
// its end character, the least any reader of the string must do.
//
//   bench_scale_parsers [--benchmark_filter=...]
// The last lines print "ratio <name> = <parser CPU time / baseline CPU time>" (CPU time: the
// machine may be shared while the benchmark runs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/Variant.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RotinaBalanca.h"

namespace {

const std::string STX = "\x02";
const std::string ETX = "\x03";
const std::string CR = "\r";

// A second of a continuous-output indicator: the weight climbs, wobbles and settles.
std::vector<std::string> pesosSequencia() {
    std::vector<std::string> r;
    for (int i = 0; i < 64; ++i) {
        int kg = i < 32 ? 12000 + i * 250 : 20000 + (i % 3) * 10;
        char buf[8];
        std::snprintf(buf, sizeof buf, "%06d", kg);
        r.emplace_back(buf);
    }
    return r;
}

std::vector<std::string> quadrosToledo() {
    std::vector<std::string> r;
    for (const auto& p : pesosSequencia()) r.push_back(STX + "4 0" + p + "000000" + CR);
    return r;
}

TParametrizacaoPeriferico paramsToledo() {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.Balanca = std::string("TOLEDO");
    p.TipoRotinaBalanca = std::string("T");
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.PosicoesInicioPeso = 4;
    p.PosicoesInicioEstab = 2;
    p.CaracterEstab = std::string(" ");
    p.TamanhoString = 6;
    p.QuantidadeVerificacaoPeso = 3;
    p.MascaraStringPeso = std::string("#,##0");
    return p;
}

void BM_Baseline(benchmark::State& st) {
    const auto quadros = quadrosToledo();
    std::size_t i = 0;
    for (auto _ : st) {
        std::string copia = quadros[i++ % quadros.size()];
        benchmark::DoNotOptimize(std::memchr(copia.data(), '\r', copia.size()));
        benchmark::DoNotOptimize(copia);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Baseline);

void BM_ModeloToledo(benchmark::State& st) {
    const auto quadros = quadrosToledo();
    const auto params = paramsToledo();
    TPesagem p;
    std::size_t i = 0;
    for (auto _ : st) {
        ProcessarLeituraBalanca(p, params, quadros[i++ % quadros.size()]);
        benchmark::DoNotOptimize(p.Peso);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ModeloToledo);

// LIDER over a socket: the stream arrives in pieces that cut frames in two.
void BM_ModeloLiderEmPedacos(benchmark::State& st) {
    std::string fluxo;
    for (const auto& p : pesosSequencia()) fluxo += STX + "E " + p + ETX;
    std::vector<std::string> pedacos;
    for (std::size_t a = 0; a < fluxo.size(); a += 7) pedacos.push_back(fluxo.substr(a, 7));
    auto params = paramsToledo();
    params.Balanca = std::string("LIDER");
    params.CaracterFim = 3;
    params.PosicoesInicioEstab = 1;
    params.CaracterEstab = std::string("E");
    params.PosicoesInicioPeso = 2;
    params.TamanhoString = 7;
    params.ArmazenaBuffer = true;
    TPesagem p;
    std::size_t i = 0;
    for (auto _ : st) {
        ProcessarLeituraBalanca(p, params, pedacos[i++ % pedacos.size()]);
        benchmark::DoNotOptimize(p.Peso);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ModeloLiderEmPedacos);

void BM_GenericoPosicaoFixa(benchmark::State& st) {
    std::vector<rtl::Variant> strings;
    for (const auto& p : pesosSequencia()) strings.emplace_back("S" + p + "\r\n");
    TBalanca b;
    b.setPosicaoCaracterEstabilizacao(1);
    b.setCaracterPesoEstavel("S");
    b.setPosicaoInicioPeso(2);
    b.setTamanhoPeso(6);
    b.setUtilizaEstabilizacaoBalanca(0);
    b.setQuantidadeVerificacoesPeso(3);
    std::size_t i = 0;
    for (auto _ : st) {
        b.processarString(strings[i++ % strings.size()]);
        benchmark::DoNotOptimize(b.Peso());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GenericoPosicaoFixa);

void BM_GenericoProtocolo2(benchmark::State& st) {
    std::vector<rtl::Variant> strings;
    int n = 0;
    for (const auto& p : pesosSequencia())
        strings.emplace_back((n++ % 4 ? "[" : "[U") + p.substr(0, 3) + "." + p.substr(3) + "]\r\n");
    TBalanca b;
    b.setProtocoloCapturaPeso(2);
    b.setUtilizaEstabilizacaoBalanca(1);
    std::size_t i = 0;
    for (auto _ : st) {
        b.processarString(strings[i++ % strings.size()]);
        benchmark::DoNotOptimize(b.Peso());
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_GenericoProtocolo2);

void BM_MontagemQuadros(benchmark::State& st) {
    std::string fluxo;
    for (const auto& p : pesosSequencia()) fluxo += "#S" + p + "000000000000000000"; // 25 characters after "#"
    std::vector<std::string> pedacos;
    for (std::size_t a = 0; a < fluxo.size(); a += 9) pedacos.push_back(fluxo.substr(a, 9));
    TBalanca b;
    b.setCaracterInicioString('#');
    std::size_t i = 0;
    for (auto _ : st) benchmark::DoNotOptimize(b.geraStringLeitura(pedacos[i++ % pedacos.size()]));
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_MontagemQuadros);

// A full buffer of the model parser: 4 KiB of frames, the last one wanted.
void BM_ExtrairUltimoPacote4KiB(benchmark::State& st) {
    std::string buffer;
    while (buffer.size() < TamanhoMaximoBufferLeitura - 16) buffer += STX + "E 001250" + ETX;
    for (auto _ : st) benchmark::DoNotOptimize(ExtrairUltimoPacote('\x02', '\x03', buffer));
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ExtrairUltimoPacote4KiB);

// Prints the console report and, at the end, each benchmark's time per string over the
// baseline's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                tempos_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = tempos_.find("BM_Baseline");
        if (base == tempos_.end() || base->second <= 0) return;
        for (const auto& [nome, t] : tempos_)
            if (nome != "BM_Baseline") std::printf("ratio %s = %.2f\n", nome.c_str(), t / base->second);
    }

private:
    std::map<std::string, double> tempos_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
