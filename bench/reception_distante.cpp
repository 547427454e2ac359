// The gate's road with the database far away. The cluster is put behind a relay on 127.0.0.1
// that holds every chunk 10 or 20 ms in each direction (20 or 40 ms a round trip, a plant a few
// hundred or a thousand kilometres from its headquarters), and the road is driven through the
// real forms (tests/weighing/ApoioEstrada.h): the list opened and searched again, the record,
// "Inclui" of an arrival, each F3 search, the weighing, "Grava", the closes. Prints per action
// the round trips (the screens' connection's count and the answers seen on the wire) and the
// median wall time on the loopback and behind each delay, on the same database.
// The database holds a busy plant's two years of history first (data/sql/volume;
// TALVO_BENCH_DIAS days, default 730, 0 for none); TALVO_BENCH_RODADAS runs of each (default 3).
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Relay.h"
#include "bench/Volume.h"
#include "tests/weighing/ApoioEstrada.h"

namespace {

int envInt(const char* nome, int padrao) {
    const char* e = std::getenv(nome);
    return e && *e ? std::atoi(e) : padrao;
}

// The cluster's TCP port, from the administrator's connection string.
int portaDoCluster() {
    const std::string info = testdb::clusterConninfo();
    auto p = info.find("port=");
    return p == std::string::npos ? 5432 : std::atoi(info.c_str() + p + 5);
}

// Results: per delay (0 = loopback), per action, every run.
std::map<int, std::map<std::string, std::vector<estrada::Passo>>> resultados;
std::vector<std::string> ordemAcoes;

class Distante : public estrada::Estrada, public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() {
        static bool carregado = false;
        if (carregado) return;
        carregado = true;
        const int dias = envInt("TALVO_BENCH_DIAS", 730);
        if (dias <= 0) return;
        PGconn* c = bench::conexaoVolume();
        bench::exec(c, "CALL talvo.gerar_volume(" + std::to_string(dias) + ", 300, CURRENT_DATE + 7)");
        bench::exec(c, "ANALYZE");
        PQfinish(c);
    }
    void SetUp() override {
        if (GetParam() > 0 && !relay_)
            relay_ = std::make_unique<bench::Relay>(portaDoCluster(), std::chrono::milliseconds(GetParam()));
        estrada::Estrada::SetUp();
    }
    PGconn* conectaEstacao() override {
        if (!relay_) return testdb::connectClerk();
        const std::string info =
            testdb::clerkConninfo() + " host=127.0.0.1 port=" + std::to_string(relay_->port());
        PGconn* c = PQconnectdb(info.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::fprintf(stderr, "relay: %s\n", PQerrorMessage(c));
            std::abort();
        }
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        if (!testdb::takeRole(c)) std::abort();
        return c;
    }
    std::unique_ptr<bench::Relay> relay_;
};

TEST_P(Distante, Road) {
    const int rodadas = std::max(1, envInt("TALVO_BENCH_RODADAS", 3));
    for (int i = 0; i < rodadas; ++i) {
        if (i > 0) {
            TearDown();
            SetUp();
        }
        estrada::Medidor m;
        if (relay_) m.contaRede = [this] { return relay_->voltas(); };
        std::string numero;
        const auto passos = percorre(m, numero);
        ASSERT_FALSE(numero.empty());
        for (const auto& p : passos) {
            auto& v = resultados[GetParam()][p.acao];
            if (v.empty() && GetParam() == 0) ordemAcoes.push_back(p.acao);
            v.push_back(p);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Atrasos, Distante, ::testing::Values(0, 10, 20),
                         [](const auto& i) { return "atraso" + std::to_string(i.param) + "ms"; });

double mediana(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void imprime() {
    std::printf("\n%-36s %5s %5s %5s | %9s | %9s %5s | %9s %5s\n", "action", "rt", "stmts", "", "loopback",
                "10ms/way", "wire", "20ms/way", "wire");
    double total[3] = {0, 0, 0};
    for (const std::string& a : ordemAcoes) {
        const auto& base = resultados[0][a];
        auto ms = [&](int atraso) {
            std::vector<double> v;
            for (const auto& p : resultados[atraso][a]) v.push_back(p.ms);
            return mediana(v);
        };
        auto rede = [&](int atraso) {
            const auto& v = resultados[atraso][a];
            return v.empty() ? 0LL : v.front().rede;
        };
        const double t0 = ms(0), t10 = ms(10), t20 = ms(20);
        total[0] += t0, total[1] += t10, total[2] += t20;
        std::printf("%-36s %5lld %5lld %5s | %7.1fms | %7.1fms %5lld | %7.1fms %5lld%s\n", a.c_str(),
                    base.empty() ? 0 : base.front().idas, base.empty() ? 0 : base.front().comandos, "", t0, t10,
                    rede(10), t20, rede(20), t20 > 500 ? "  over 0.5 s" : "");
    }
    std::printf("%-36s %17s | %7.1fms | %7.1fms %5s | %7.1fms\n", "the whole road", "", total[0], total[1], "",
                total[2]);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int r = RUN_ALL_TESTS();
    imprime();
    return r;
}
