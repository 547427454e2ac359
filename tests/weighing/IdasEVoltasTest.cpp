// Round trips to the server per action of the gate's road. A gate whose database is far away
// (a plant a thousand kilometres from its headquarters: 40 ms a round trip) pays every exchange
// with the server, so the count of round trips of each action is held here, not a time: an
// action that grows past its figure fails, with the action named. When a change lowers a
// figure, lower it here (and in docs/CODE.md, "Round trips per action") in the same commit.
// bench/reception_distante shows what the figures cost in time behind a slow link.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/weighing/ApoioEstrada.h"

namespace IdasEVoltasTest {

namespace {

// The most round trips each action may take (docs/CODE.md, "Round trips per action"). A gate
// 40 ms from its database pays 0.5 s for 12 of them: no action goes past 12.
const std::map<std::string, long long> kIdas = {
    {"lista: abre", 5},
    {"lista: busca de novo", 2},
    {"registro: abre", 2},
    {"chegada: Inclui", 3},
    {"chegada: outro pecuarista", 1},
    {"chegada: F3 pecuarista", 3},
    {"chegada: F3 propriedade", 4},
    {"chegada: página transporte", 0},
    {"chegada: transportadora digitada", 3},
    {"chegada: F3 frota", 3},
    {"chegada: placa e horários", 5},
    {"chegada: F3 motorista", 2},
    {"chegada: página pesagem", 0},
    {"chegada: peso bruto", 0},
    {"chegada: tara", 0},
    {"chegada: Grava", 6},
    {"chegada: fecha", 1},
    {"registro: fecha, lista atualizada", 2},
};

class IdasEVoltas : public estrada::Estrada {};

TEST_F(IdasEVoltas, NoActionOfTheRoadTakesMoreRoundTripsThanItsFigure) {
    estrada::Medidor m;
    std::string numero;
    const auto passos = percorre(m, numero);
    ASSERT_FALSE(numero.empty());
    EXPECT_TRUE(dialogos->messages().empty()) << ultimaMensagem();
    // the road went through: the arrival is saved with its weighing
    EXPECT_EQ(valor("select r.id_entidade_proprietario || '/' || p.peso_liquido::int"
                    " from talvo_pec.recebimento_gado r join talvo_pec.pesagem_gado p"
                    " on p.id_pesagem_gado = r.id_pesagem_gado where r.id_recebimento_gado = " +
                    numero),
              "22011/18040");

    ASSERT_EQ(passos.size(), kIdas.size());
    for (const estrada::Passo& p : passos) {
        std::printf("%-36s %3lld round trips %3lld statements\n", p.acao.c_str(), p.idas, p.comandos);
        auto it = kIdas.find(p.acao);
        ASSERT_NE(it, kIdas.end()) << p.acao;
        std::string enviados;
        for (const std::string& l : p.sql) enviados += "\n  " + l;
        EXPECT_LE(p.idas, it->second) << p.acao << ": more round trips than before; it sent" << enviados;
        if (std::getenv("TALVO_MOSTRA_SQL")) std::printf("%s\n", enviados.c_str());
    }
}

} // namespace

} // namespace IdasEVoltasTest
