// TBalanca, the generic scale reader: the fixed-position weight field, stability by character
// or by repetition, fixed input length, capture protocol 2, numbered weighings and frame
// assembly from a raw stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weighing/U_RotinaBalanca.h"

namespace RotinaBalancaTest {

namespace {

// "S" or "M" in front, six weight digits from position 2, then CR LF: the layout that the
// reception screens configure.
void configurarComoFormulario(TBalanca& b, int utilizaEstab, int verificacoes) {
    b.setPosicaoCaracterEstabilizacao(1);
    b.setCaracterPesoEstavel("S");
    b.setPosicaoInicioPeso(2);
    b.setTamanhoPeso(6);
    b.setCasasDecimaisPeso(0);
    b.setUtilizaEstabilizacaoBalanca(utilizaEstab);
    b.setQuantidadeVerificacoesPeso(verificacoes);
}

TEST(TBalanca, StartsEmpty) {
    TBalanca b;
    EXPECT_EQ(b.Peso(), 0);
    EXPECT_FALSE(b.PesoEstavel());
    EXPECT_FALSE(b.StringProcessada());
    EXPECT_EQ(b.ProtocoloCapturaPeso(), 0);
    EXPECT_EQ(b.TamanhoBuffer(), 0);
}

TEST(TBalanca, WeightFieldIsReadOrKeepsThePreviousWeight) {
    struct Caso {
        const char* campo;
        int decimais;
        double esperado;
    } casos[] = {
        {"001250", 0, 1250}, {"01.250", 0, 1250}, // the decimal mark is dropped: decimals are implied
        {"01,250", 0, 1250}, {"001250", 2, 12.5}, {" 01250", 0, 1250}, // blanks around the digits
        {"-01250", 0, 1000},                                           // a sign: previous weight
        {"12A50 ", 0, 1000},                                           // a letter: previous weight
        {"1.2.50", 0, 1000},                                           // a second decimal mark
        {"1,2,50", 0, 1000}, {"12 500", 0, 1000},                      // a blank between digits
        {"      ", 0, 1000},                                           // nothing at all
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        TBalanca b;
        configurarComoFormulario(b, 1, 0);
        b.setCasasDecimaisPeso(c.decimais);
        b.processarString(std::string("S") + (c.decimais ? "100000" : "001000") + "\r\n");
        b.processarString(std::string("S") + c.campo + "\r\n");
        EXPECT_DOUBLE_EQ(b.Peso(), c.esperado);
    }
}

TEST(TBalanca, PositionsCountWithoutLineBreaks) {
    TBalanca b;
    configurarComoFormulario(b, 1, 0);
    b.setPosicaoInicioPeso(1);
    b.processarString("\r\n001250\r\n");
    EXPECT_EQ(b.Peso(), 1250);
}

TEST(TBalanca, StabilityByRepetitionNeedsThreeIdenticalReadings) {
    TBalanca b;
    configurarComoFormulario(b, 0, 2);
    const bool esperado[] = {false, false, true, true};
    for (bool e : esperado) {
        b.processarString("M001250\r\n"); // the character is ignored in this mode
        EXPECT_EQ(b.PesoEstavel(), e);
        EXPECT_EQ(b.Peso(), 1250);
    }
    b.processarString("S001260\r\n");
    EXPECT_FALSE(b.PesoEstavel());
}

TEST(TBalanca, StabilityCharacterDecidesAlone) {
    TBalanca b;
    configurarComoFormulario(b, 1, 5);
    b.processarString("S001250\r\n");
    EXPECT_TRUE(b.PesoEstavel()); // first reading, no repetition needed
    b.processarString("M001250\r\n");
    EXPECT_FALSE(b.PesoEstavel());
    b.processarString("S009990\r\n");
    EXPECT_TRUE(b.PesoEstavel());
    EXPECT_EQ(b.Peso(), 9990);
}

TEST(TBalanca, NoStabilityRuleMeansNeverStable) {
    TBalanca b;
    configurarComoFormulario(b, 0, 0);
    for (int i = 0; i < 5; ++i) {
        b.processarString("S001250\r\n");
        EXPECT_FALSE(b.PesoEstavel());
        EXPECT_EQ(b.Peso(), 1250);
    }
    // the Prt1 protocol reports every reading stable
    b.setUtilizaProtocoloPrt1(true);
    b.processarString("S001250\r\n");
    EXPECT_TRUE(b.PesoEstavel());
}

TEST(TBalanca, UnsetStabilityCharacterNeverMatches) {
    TBalanca b;
    configurarComoFormulario(b, 1, 0);
    b.setCaracterPesoEstavel("");
    b.processarString("S001250\r\n");
    EXPECT_FALSE(b.PesoEstavel());
    b.setCaracterPesoEstavel("S");
    b.setPosicaoCaracterEstabilizacao(0); // no position configured
    b.processarString("S001250\r\n");
    EXPECT_FALSE(b.PesoEstavel());
}

TEST(TBalanca, FixedInputLength) {
    TBalanca b;
    configurarComoFormulario(b, 1, 0);
    b.setTamanhoBuffer(7);
    b.processarString("S001250");
    ASSERT_EQ(b.Peso(), 1250);
    ASSERT_TRUE(b.PesoEstavel());

    // shorter: ignored, weight and stability as before
    b.processarString("M0013");
    EXPECT_EQ(b.Peso(), 1250);
    EXPECT_TRUE(b.PesoEstavel());
    EXPECT_FALSE(b.StringProcessada());

    // longer: cut to seven characters before reading (the weight field would run into the
    // trailing text otherwise)
    b.setTamanhoPeso(10);
    b.processarString("M001300XYZ");
    EXPECT_EQ(b.Peso(), 1300);
    EXPECT_FALSE(b.PesoEstavel());
    EXPECT_TRUE(b.StringProcessada());
}

class Protocolo2 : public ::testing::Test {
protected:
    void SetUp() override {
        b.setProtocoloCapturaPeso(2);
        b.setUtilizaEstabilizacaoBalanca(1);
        b.setQuantidadeVerificacoesPeso(0);
    }
    void tres(const std::string& s) {
        for (int i = 0; i < 3; ++i) b.processarString(s);
    }
    TBalanca b;
};

TEST_F(Protocolo2, NewValueCountsAfterItCameThreeTimes) {
    b.processarString("[01250]\r\n");
    EXPECT_EQ(b.Peso(), 0);
    EXPECT_FALSE(b.StringProcessada());
    b.processarString("[01250]\r\n");
    EXPECT_EQ(b.Peso(), 0);
    b.processarString("[01250]\r\n");
    EXPECT_EQ(b.Peso(), 1250);
    EXPECT_TRUE(b.PesoEstavel());
    EXPECT_TRUE(b.StringProcessada());
}

TEST_F(Protocolo2, MovingStableAndDecimalValues) {
    struct Caso {
        const char* quadro;
        double peso;
        bool estavel;
    } casos[] = {
        {"[U01250]", 1250, false}, {"[01260]", 1260, true},  {"[-00010]", -10, true},
        {"[U 1.5]", 1.5, false},   {"[12.75]", 12.75, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quadro);
        tres(c.quadro);
        EXPECT_DOUBLE_EQ(b.Peso(), c.peso);
        EXPECT_EQ(b.PesoEstavel(), c.estavel);
    }
}

TEST_F(Protocolo2, MalformedStringsKeepTheReadingShown) {
    tres("[01250]");
    ASSERT_EQ(b.Peso(), 1250);
    ASSERT_TRUE(b.PesoEstavel());
    const char* ruins[] = {
        "[01250][01250]", // two frames in one string
        "[1.2.5]",        // two decimal points
        "[01U250]",       // U in the middle
        "[UU1250]",
        "[12a5]", // not a number
        "[]",
        "",
    };
    for (const char* r : ruins) {
        SCOPED_TRACE(r);
        b.processarString(r);
        EXPECT_EQ(b.Peso(), 1250);
        EXPECT_TRUE(b.PesoEstavel());
        EXPECT_FALSE(b.StringProcessada());
    }
}

TEST_F(Protocolo2, UnconfirmedValueKeepsTheWeightShownWithItsOwnStability) {
    tres("[U01250]");
    ASSERT_EQ(b.Peso(), 1250);
    ASSERT_FALSE(b.PesoEstavel());
    // a steady value seen once is not confirmed: the moving 1250 must not turn stable
    b.processarString("[01300]");
    EXPECT_EQ(b.Peso(), 1250);
    EXPECT_FALSE(b.PesoEstavel());
    b.processarString("[01300]");
    EXPECT_FALSE(b.PesoEstavel());
    b.processarString("[01300]");
    EXPECT_EQ(b.Peso(), 1300);
    EXPECT_TRUE(b.PesoEstavel());
}

// Indicators that number their weighings: "0001 001250" is weighing 1 with 1250 kg.
TEST(TBalanca, NumberedWeighingsReportZeroOnceWhenTheNumberChanges) {
    TBalanca b;
    b.setFormaEnvioPeso(1);
    b.setPosicaoInicioIndicadorPesagem(1);
    b.setTamanhoPeso(6);
    b.setUtilizaEstabilizacaoBalanca(0);
    b.setQuantidadeVerificacoesPeso(2);

    struct Passo {
        const char* recebido;
        double peso;
        bool estavel;
    } passos[] = {
        {"0001 001250\r\n", 0, true},    // a new weighing: zero, stable, once
        {"0001 001250\r\n", 1250, true}, // then parsed normally, stable in this mode
        {"0001 001260\r\n", 1260, true}, {"0002 001400\r\n", 0, true},
        {"0002 001400\r\n", 1400, true}, {"0002 0014X0\r\n", 1400, true}, // unreadable weight: the one shown before
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.recebido);
        b.processarString(p.recebido);
        EXPECT_EQ(b.Peso(), p.peso);
        EXPECT_EQ(b.PesoEstavel(), p.estavel);
    }
    EXPECT_EQ(b.TamanhoIndicadorPesagem(), 5);
    EXPECT_EQ(b.PosicaoInicioPeso(), 6);
}

TEST(TBalanca, NumberedWeighingsUnreadableNumberIsTheSameWeighing) {
    TBalanca b;
    b.setFormaEnvioPeso(1);
    b.setPosicaoInicioIndicadorPesagem(1);
    b.setTamanhoPeso(6);
    b.setUtilizaEstabilizacaoBalanca(1);
    b.setQuantidadeVerificacoesPeso(1);
    b.processarString("0007 001250");
    b.processarString("0007 001250");
    ASSERT_EQ(b.Peso(), 1250);
    b.processarString("00X7 001300"); // the number cannot be read: weighing 7 goes on
    EXPECT_EQ(b.Peso(), 1300);
}

TEST(TBalanca, NumberedWeighingsWithoutStabilityRuleNeverStable) {
    TBalanca b;
    b.setFormaEnvioPeso(1);
    b.setPosicaoInicioIndicadorPesagem(1);
    b.setTamanhoPeso(6);
    b.setUtilizaEstabilizacaoBalanca(0);
    b.setQuantidadeVerificacoesPeso(0);
    b.processarString("0001 001250");
    EXPECT_TRUE(b.PesoEstavel()); // the zero of a new weighing
    b.processarString("0001 001250");
    EXPECT_EQ(b.Peso(), 1250);
    EXPECT_FALSE(b.PesoEstavel());
}

TEST(TBalanca, NullVariantKeepsTheWeight) {
    TBalanca b;
    configurarComoFormulario(b, 1, 0);
    b.processarString("S001250\r\n");
    b.processarString(rtl::Variant());
    EXPECT_EQ(b.Peso(), 1250);
}

TEST(TBalancaFrames, CutsFramesFromARawStream) {
    TBalanca b;
    b.setCaracterInicioString(2);
    b.setTamanhoBuffer(6);
    EXPECT_EQ(b.geraStringLeitura("xx\x02"
                                  "00"),
              "");
    EXPECT_EQ(b.geraStringLeitura("12"), ""); // four characters after the start
    EXPECT_EQ(b.geraStringLeitura("50\x02"
                                  "0013"),
              "001250");
    EXPECT_EQ(b.geraStringLeitura("00yy"), "001300");
    EXPECT_EQ(b.geraStringLeitura("zzzzzz"), ""); // no start character
}

TEST(TBalancaFrames, DefaultLengthAndBoundedStream) {
    TBalanca b;
    b.setCaracterInicioString('#');
    const std::string quadro = "#" + std::string(25, '5');
    EXPECT_EQ(b.geraStringLeitura(quadro), std::string(25, '5'));
    // a stream without start characters does not pile up
    for (int i = 0; i < 100; ++i) EXPECT_EQ(b.geraStringLeitura(std::string(50, 'x')), "");
    EXPECT_EQ(b.geraStringLeitura(quadro), std::string(25, '5'));
}

} // namespace

} // namespace RotinaBalancaTest
