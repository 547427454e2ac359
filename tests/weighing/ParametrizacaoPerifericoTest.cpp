// Loading a workstation's scale parameters from the station, item and scale-model tables of the
// real database: item over station column by column, the default item, the defaults of an
// unparametrized station, parity and flow-control texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "tests/support/TestDb.h"
#include "weighing/Rotinas.h"

namespace ParametrizacaoPerifericoTest {

namespace {

// Company that owns both stations of the fixture. Company 8 is inserted too but gets no station,
// so a lookup with 8 shows that the company is part of the key.
constexpr int EMPRESA = 7;

// The parameter tables come from the suite's schema. Every test runs inside a transaction of the shared database that is rolled back at the end.
class ParametrizacaoPeriferico : public ::testing::Test {
protected:
    // The transaction starts before the script so that the fixed ids (501, 601, 901 and so on)
    // vanish with the rollback. The rows are never committed, and the loader gets no connection as
    // an argument, so it can see them only by running on this same connection. Station 501 has no
    // items; station 502 has item 601, marked as default, and item 602, which is not.
    void SetUp() override {
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(testdb::clerkConn());
        banco_->startTransaction();
        banco_->execScript(R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (7, 'Frigorífico Sete'),
  (8, 'Frigorífico Oito') ON CONFLICT DO NOTHING;
INSERT INTO talvo_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso,
                               posicao_inicio_seq_pesagem, tamanho_seq_pesagem)
VALUES (901, 'Lider', 'm', 1, 3, 4), (902, 'Toledo', NULL, NULL, NULL, NULL);
INSERT INTO talvo_pcp.parametro_balanca (
  id_parametro_balanca, codigo_empresa, estacao, balanca, armazena_buffer, porta, sleep,
  caracter_estab, caracter_zerada, mascara_string_peso, utiliza_estabilizacao_balanca,
  utiliza_estabilizacao_balancao, tamanho_string, numero_decimais, inicio_string, fim_string,
  posicoes_peso, posicoes_estab, quantidade_verificacao_peso, variacao_verificacao_peso,
  bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, intervalo_peso,
  porta_leitor, equip_clas_porta, equip_clas_bits_parada, usa_spool_impressao_etiqueta,
  terminal_sem_porta_serial, porta_impressora_1)
VALUES
  (501, 7, 'BALANCAO01', 'toledo', 1, 'com3', 100, 'Estab', 'Z', '#,##0', 0, 0, 6, 0, 2, 13,
   1, 7, 2, 3, 9600, 8, 1.5, 'Par', 'Hardware', 250, 'com5', 'com6', 1.6, 1, 0, 'LPT1'),
  (502, 7, 'PORTARIA', 'lider', 0, 'COM1', 0, NULL, NULL, NULL, 1, 1, 7, 0, 2, 3,
   2, 1, 3, 0, 4800, 7, 1, 'ímpar', NULL, 0, NULL, NULL, NULL, 0, 1, NULL);
INSERT INTO talvo_pcp.parametro_balanca_item (
  id_parametro_balanca_item, id_parametro_balanca, id_balanca, padrao, porta, sleep,
  tamanho_string, paridade, controle_fluxo, tamanho_buffer, comunicacao, ip, ip_porta,
  detectar_porta_serial, protocolo_captura_peso, comando_leitura_balanca,
  variacao_verificacao_peso, forma_envio_peso)
VALUES
  (601, 502, 901, 1, NULL, 40, NULL, NULL, 'software', 24, 'I', '127.0.0.1', 40001, 0, 2, 5,
   NULL, NULL),
  (602, 502, 902, 0, 'com4', NULL, 9, 'Marca', NULL, NULL, 'S', NULL, NULL, 1, NULL, NULL,
   10, 0);
)sql");
    }
    // The rollback has to come before detach, while the connection is still attached. The check
    // skips it when no transaction is open.
    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
    }
    // Runs inside the fixture's transaction, so a test may change or blank parameter rows without
    // leaving a trace for the next one.
    void sql(const std::string& texto) { banco_->execScript(texto); }

    std::unique_ptr<db::Database> banco_;
};

// Three near misses: an unknown station, a known station under another company, and a known
// station in lower case. The last one fixes that the station name is compared case-sensitively,
// although the loaded texts are turned to upper case.
TEST_F(ParametrizacaoPeriferico, UnknownStationIsNotParametrized) {
    for (const auto& [empresa, estacao] :
         {std::pair{EMPRESA, std::string("OUTRA")}, std::pair{8, std::string("BALANCAO01")},
          std::pair{EMPRESA, std::string("balancao01")}}) {
        SCOPED_TRACE(estacao + " / " + std::to_string(empresa));
        const auto p = CarregarParametrizacaoPeriferico(empresa, estacao);
        EXPECT_FALSE(p.Parametrizado);
        EXPECT_EQ(p.Balanca, "");
        EXPECT_EQ(p.TipoRotinaBalanca, "");
        EXPECT_EQ(p.PortaComunicacao, "");
        EXPECT_EQ(p.CaracterEstab, "");
        EXPECT_EQ(p.MascaraStringPeso, "");
        EXPECT_EQ(p.TempoEspera, 0);
        EXPECT_EQ(p.TamanhoString, 0);
        EXPECT_EQ(p.CaracterInicio, 0);
        EXPECT_EQ(p.QuantidadeVerificacaoPeso, 0);
        EXPECT_EQ(p.VariacaoVerificacaoPeso, 0);
        EXPECT_EQ(p.BitsParada, 0);
        EXPECT_EQ(p.Paridade, ppNenhum);
        EXPECT_EQ(p.ControleFluxo, cfNenhum);
        EXPECT_FALSE(p.ArmazenaBuffer);
        // The two stability options start at 1, not at 0 like the numbers above, so an
        // unparametrized station reports them as switched on.
        EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 1);
        EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 1);
        // The item id is the number 0 here, whereas a parametrized station without items gives
        // null. Code that tests only for null would not notice the unparametrized case.
        EXPECT_EQ(p.id_parametro_balanca_item, rtl::Variant(0));
    }
}

// Station 501 has no item rows, and that alone does not stop the load: the station's own columns
// are used. Model and port names come back in upper case, such as com3 as COM3.
TEST_F(ParametrizacaoPeriferico, StationWithoutItemsReadsTheStationColumns) {
    const auto p = CarregarParametrizacaoPeriferico(EMPRESA, "BALANCAO01");
    EXPECT_TRUE(p.Parametrizado);
    EXPECT_TRUE(p.ArmazenaBuffer);
    EXPECT_EQ(p.Balanca, "TOLEDO");      // the station's model, upper case
    EXPECT_EQ(p.TipoRotinaBalanca, "G"); // no scale model: the generic routine
    EXPECT_EQ(p.PortaComunicacao, "COM3");
    EXPECT_EQ(p.TempoEspera, 100);
    EXPECT_EQ(p.CaracterEstab, "E"); // first character only
    // Filled from the column caracter_zerada, despite the different name.
    EXPECT_EQ(p.CaracterOsc, "Z");
    EXPECT_EQ(p.MascaraStringPeso, "#,##0");
    EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 0);
    // The fixture gives a buffer size only on item 601, so without an item the value is 0.
    EXPECT_EQ(p.TamanhoBuffer, 0);
    EXPECT_EQ(p.TamanhoString, 6);
    EXPECT_EQ(p.CaracterInicio, 2);
    EXPECT_EQ(p.CaracterFim, 13);
    EXPECT_EQ(p.PosicoesInicioPeso, 1);
    EXPECT_EQ(p.PosicoesInicioEstab, 7);
    EXPECT_EQ(p.QuantidadeVerificacaoPeso, 2);
    EXPECT_EQ(p.VariacaoVerificacaoPeso, 3);
    EXPECT_EQ(p.BitsSegundos, 9600);
    EXPECT_EQ(p.BitsDados, 8);
    EXPECT_EQ(p.BitsParada, 1.5);
    EXPECT_EQ(p.Paridade, ppPar);
    EXPECT_EQ(p.ControleFluxo, cfHardware);
    EXPECT_EQ(p.IntervaloPeso, 250);
    EXPECT_EQ(p.PortaComunicacaoLeitor, "COM5");
    EXPECT_EQ(p.EquipClasPortaComunicacao, "COM6");
    // The stored 1.6 becomes 2, so the value is rounded, not cut to 1. BitsParada above keeps its
    // fraction and stays 1.5.
    EXPECT_EQ(p.EquipClasBitsParada, 2); // read as a whole number
    EXPECT_TRUE(p.UsaSpoolImpressaoEtiqueta);
    EXPECT_EQ(p.portaImpressora1, "LPT1");
    EXPECT_EQ(p.balancaComunicacao, ""); // item columns: no item
    EXPECT_EQ(p.balancaIpPorta, 0);
    EXPECT_TRUE(p.id_parametro_balanca_item.isNull());
    EXPECT_EQ(p.id_parametro_balanca.toInt(), 501);
}

// No item id is passed, so the item with padrao = 1 is taken, here 601. Each column then falls
// back on its own: a null in the item lets the station's value through without affecting the
// neighbouring columns.
TEST_F(ParametrizacaoPeriferico, DefaultItemOverridesTheStationColumnByColumn) {
    const auto p = CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA");
    ASSERT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.id_parametro_balanca_item.toInt(), 601);
    EXPECT_EQ(p.Balanca, "LIDER"); // the item's scale model wins over the station's
    EXPECT_EQ(p.TipoRotinaBalanca, "M");
    EXPECT_EQ(p.PortaComunicacao, "COM1"); // item column null: the station's
    EXPECT_EQ(p.TempoEspera, 40);          // item column set: the item's
    EXPECT_EQ(p.TamanhoString, 7);
    EXPECT_EQ(p.Paridade, ppImpar);         // "ímpar" from the station
    EXPECT_EQ(p.ControleFluxo, cfSoftware); // "software" from the item
    EXPECT_EQ(p.TamanhoBuffer, 24);
    EXPECT_EQ(p.FormaEnvioPeso, 1); // item null: the scale model's
    // The start position 3 and the length 4 on the next line come from scale model 901, which the
    // item points to.
    EXPECT_EQ(p.PosicaoInicioIndicadorPesagem, 3);
    EXPECT_EQ(p.TamanhoIndicadorPesagem, 4);
    EXPECT_EQ(p.balancaComunicacao, "I");
    EXPECT_EQ(p.balancaIP, "127.0.0.1");
    EXPECT_EQ(p.balancaIpPorta, 40001); // a TCP port above 32767 stays what it is
    EXPECT_EQ(p.protocoloCapturaPeso, 2);
    EXPECT_EQ(p.protocoloBalancaPrix, 2);
    EXPECT_EQ(p.ComandoLeituraPrix, 5);
    EXPECT_EQ(p.TerminalSemPortaSerial, 1);
    // A null text column arrives as an empty string, even though the real value elsewhere is cut
    // to its first character.
    EXPECT_EQ(p.CaracterEstab, "");
}

// An explicit item id selects that item although its padrao is 0. The fallback to the station
// column by column is the same as for the default item.
TEST_F(ParametrizacaoPeriferico, ChosenItem) {
    const auto p = CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA", 602);
    ASSERT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.id_parametro_balanca_item.toInt(), 602);
    // The station's own text is 'lider'; TOLEDO is the name of model 902, which item 602 points
    // to.
    EXPECT_EQ(p.Balanca, "TOLEDO");
    EXPECT_EQ(p.TipoRotinaBalanca, "G"); // the model has no routine
    EXPECT_EQ(p.PortaComunicacao, "COM4");
    EXPECT_EQ(p.TempoEspera, 0); // item null, station 0
    EXPECT_EQ(p.TamanhoString, 9);
    EXPECT_EQ(p.Paridade, ppMarca);
    EXPECT_EQ(p.ControleFluxo, cfNenhum); // both null
    EXPECT_EQ(p.VariacaoVerificacaoPeso, 10);
    EXPECT_EQ(p.FormaEnvioPeso, 0); // the item's 0 is a value, not a gap
    EXPECT_EQ(p.detectar_porta_serial, 1);

    // an item of another station is not found through this one
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(EMPRESA, "BALANCAO01", 602).Parametrizado);
    // An id that does not exist is not replaced by the default item 601 or by the bare station
    // columns: the whole load counts as not parametrized.
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA", 699).Parametrizado);
}

// The steps build on each other, so their order matters. With both items at 0 the load fails,
// unlike station 501, which has no items at all and loads. Then 602 becomes null and is accepted,
// and finally 601 becomes 1 and wins over the null of 602.
TEST_F(ParametrizacaoPeriferico, NoDefaultItemMeansNotParametrized) {
    sql("UPDATE talvo_pcp.parametro_balanca_item SET padrao = 0");
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA").Parametrizado);
    // an item without the mark counts as the default
    sql("UPDATE talvo_pcp.parametro_balanca_item SET padrao = NULL WHERE id_parametro_balanca_item = 602");
    EXPECT_EQ(CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA").id_parametro_balanca_item.toInt(), 602);
    // an unmarked item and a marked one: the marked one
    sql("UPDATE talvo_pcp.parametro_balanca_item SET padrao = 1 WHERE id_parametro_balanca_item = 601");
    EXPECT_EQ(CarregarParametrizacaoPeriferico(EMPRESA, "PORTARIA").id_parametro_balanca_item.toInt(), 601);
}

// Case is ignored, including that of the accented letter in "Ímpar". An unknown flow control such
// as "Xon", an empty one and a null one all give cfNenhum, whereas a null parity gives ppEspaco,
// not ppNenhum.
TEST_F(ParametrizacaoPeriferico, ParityAndFlowControlTexts) {
    struct Caso {
        const char* paridade; // nullptr: null column
        const char* fluxo;
        TParidadePeriferico paridadeEsperada;
        TControleFluxo fluxoEsperado;
    } casos[] = {
        {"Nenhum", "Nenhum", ppNenhum, cfNenhum},   {"PAR", "HARDWARE", ppPar, cfHardware},
        {"ímpar", "software", ppImpar, cfSoftware}, {"Ímpar", "Xon", ppImpar, cfNenhum},
        {"Marca", nullptr, ppMarca, cfNenhum},      {"Espaço", "", ppEspaco, cfNenhum},
        {nullptr, nullptr, ppEspaco, cfNenhum},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.paridade ? c.paridade : "(null)") + " / " + (c.fluxo ? c.fluxo : "(null)"));
        // A null pointer must become the keyword NULL, because a quoted empty string is a case of
        // its own in the table. The text is not escaped, so the cases must not contain an
        // apostrophe.
        auto literal = [](const char* t) { return t ? "'" + std::string(t) + "'" : std::string("NULL"); };
        // Station 501 is rewritten for every case. It has no items, so no item column can cover
        // the text under test.
        sql("UPDATE talvo_pcp.parametro_balanca SET paridade = " + literal(c.paridade) +
            ", controle_fluxo = " + literal(c.fluxo) + " WHERE id_parametro_balanca = 501");
        const auto p = CarregarParametrizacaoPeriferico(EMPRESA, "BALANCAO01");
        EXPECT_EQ(p.Paridade, c.paridadeEsperada);
        EXPECT_EQ(p.ControleFluxo, c.fluxoEsperado);
    }
}

// Null and 0 differ here: the 0 that the fixture stores for this station is read as 0, while null
// leaves the starting value 1.
TEST_F(ParametrizacaoPeriferico, UnsetStabilityOptionsKeepTheirDefault) {
    sql("UPDATE talvo_pcp.parametro_balanca SET utiliza_estabilizacao_balanca = NULL, "
        "utiliza_estabilizacao_balancao = NULL WHERE id_parametro_balanca = 501");
    const auto p = CarregarParametrizacaoPeriferico(EMPRESA, "BALANCAO01");
    EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 1);
}

// The doubled apostrophe in the UPDATE is SQL's escape, so the stored name is O'BRIEN-PC. The
// second name would turn into a condition that is true for every row if it were pasted into the
// statement; as a value it matches no station.
TEST_F(ParametrizacaoPeriferico, StationNameIsAValueNotSql) {
    sql("UPDATE talvo_pcp.parametro_balanca SET estacao = 'O''BRIEN-PC' WHERE id_parametro_balanca = 501");
    EXPECT_TRUE(CarregarParametrizacaoPeriferico(EMPRESA, "O'BRIEN-PC").Parametrizado);
    EXPECT_FALSE(CarregarParametrizacaoPeriferico(EMPRESA, "x' OR '1'='1").Parametrizado);
}

} // namespace

} // namespace ParametrizacaoPerifericoTest
