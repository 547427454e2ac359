// The parser of the named indicator models (TOLEDO, LIDER): frames, repetition count,
// stability character, the receive buffer and its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "weighing/Rotinas.h"
#include "weighing/U_RotinaBalanca.h"

namespace LeituraModeloTest {

namespace {

// The control characters are kept apart from the digits because a hex escape in a literal takes in
// all the hex digits after it: "\x02001250" would be one oversized escape, not STX and a weight.
const std::string STX = "\x02";
const std::string ETX = "\x03";
const std::string CR = "\r";

// TOLEDO on STX ... CR, six weight digits right after the start character.
TParametrizacaoPeriferico toledo() {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.Balanca = "TOLEDO";
    p.TipoRotinaBalanca = "T";
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    // The start character is position 0, so in STX 001250 CR the digits fill positions 1 to 6.
    p.PosicoesInicioPeso = 1;
    p.TamanhoString = 6;
    p.NumeroDecimais = 0;
    // This counts repeats after the first reading: 1250 three times gives counts 0, 1 and 2, and
    // only the third is stable.
    p.QuantidadeVerificacaoPeso = 2;
    p.VariacaoVerificacaoPeso = 0;
    p.MascaraStringPeso = "#,##0";
    return p;
}

// LIDER on STX ... ETX: status character after the start, then the weight.
TParametrizacaoPeriferico lider() {
    TParametrizacaoPeriferico p = toledo();
    p.Balanca = "LIDER";
    p.CaracterFim = 3;
    // In STX "E 001250" ETX the status "E" is at position 1.
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = "E";
    p.PosicoesInicioPeso = 2;
    // Seven, not six: the field from position 2 holds the blank ahead of the six digits as well,
    // positions 2 to 8.
    p.TamanhoString = 7;
    return p;
}

// One string handed to the parser and the state expected right after it. When leu is false, peso
// still matters: a string with no frame leaves the previous weight in place, while a frame without
// digits sets it to 0.
struct Passo {
    std::string recebido;
    bool leu;
    double peso;
    // Repeats of the previous weight, so the first reading of a weight has 0 here.
    int identicas;
    bool sistema;
};

// The steps run in order on one TPesagem, so each expectation depends on the steps before it;
// inserting or moving a step changes the counts that follow.
struct Cenario {
    const char* nome;
    TParametrizacaoPeriferico params;
    std::vector<Passo> passos;
};

// Takes the settings by value, so a row adjusts its own copy. The plain function pointer accepts
// only lambdas that capture nothing.
TParametrizacaoPeriferico com(TParametrizacaoPeriferico p, void (*ajuste)(TParametrizacaoPeriferico&)) {
    ajuste(p);
    return p;
}

// A reading is stable by count when it repeats the weight before it often enough. Zero is left out
// of the count, since a new TPesagem starts at weight 0 and an unloaded scale would otherwise
// match it at once.
TEST(ProcessarLeituraBalanca, RepetitionCountAndSystemStability) {
    const std::string f1250 = STX + "001250" + CR;
    const std::string f0 = STX + "000000" + CR;
    // In the tolerance row the limit is 10 and included, measured from the reading just before:
    // 1250 to 1258 differs by 8 and counts, 1270 is 12 away and starts again at 0, 1262 is 8 away,
    // and 1252 is exactly 10 away and reaches the second repeat.
    const Cenario cenarios[] = {
        {"the first reading is compared with the initial weight 0",
         toledo(),
         {{f1250, true, 1250, 0, false}, {f1250, true, 1250, 1, false}, {f1250, true, 1250, 2, true}}},
        {"zero never counts as a repeated reading",
         com(toledo(), [](auto& p) { p.QuantidadeVerificacaoPeso = 1; }),
         {{f0, true, 0, 0, false},
          {f0, true, 0, 0, false},
          {f1250, true, 1250, 0, false},
          {f1250, true, 1250, 1, true},
          {f0, true, 0, 0, false}}},
        {"QUANTIDADE_VERIFICACAO_PESO 0: every accepted frame, zero included",
         com(toledo(), [](auto& p) { p.QuantidadeVerificacaoPeso = 0; }),
         {{f1250, true, 1250, 0, true}, {"no frame here", false, 1250, 0, false}, {f0, true, 0, 0, true}}},
        {"readings within the tolerance of the previous one",
         com(toledo(), [](auto& p) { p.VariacaoVerificacaoPeso = 10; }),
         {{STX + "001250" + CR, true, 1250, 0, false},
          {STX + "001258" + CR, true, 1258, 1, false},
          {STX + "001270" + CR, true, 1270, 0, false},
          {STX + "001262" + CR, true, 1262, 1, false},
          {STX + "001252" + CR, true, 1252, 2, true}}},
        {"an unknown model never yields a weight",
         com(toledo(), [](auto& p) { p.Balanca = "SATURNO"; }),
         {{f1250, false, 0, 0, false}, {f1250, false, 0, 0, false}}},
        {"the tail of a cut frame is not a weight",
         toledo(),
         {{"250" + CR, false, 0, 0, false}, {f1250, true, 1250, 0, false}}},
        {"an end character before the start does not hide the frame",
         toledo(),
         {{"50" + CR + f1250, true, 1250, 0, false}}},
        {"without a start character positions count from the first character",
         com(toledo(), [](auto& p) { p.CaracterInicio = 0; }),
         {{"001250" + CR, true, 1250, 0, false}}},
        {"implied decimals", com(toledo(), [](auto& p) { p.NumeroDecimais = 2; }), {{f1250, true, 12.5, 0, false}}},
        {"a minus sign before the digits is a weight below zero",
         toledo(),
         {{f1250, true, 1250, 0, false}, {STX + "-01250" + CR, true, -1250, 0, false}}},
        {"a frame without digits reads nothing and clears the count",
         toledo(),
         {{f1250, true, 1250, 0, false},
          {f1250, true, 1250, 1, false},
          {STX + "  ..  " + CR, false, 0, 0, false},
          {f1250, true, 1250, 0, false}}},
        {"a weight field longer than the frame stops at the text's end",
         com(toledo(), [](auto& p) { p.TamanhoString = 40; }),
         {{f1250, true, 1250, 0, false}}},
    };
    for (const auto& c : cenarios) {
        SCOPED_TRACE(c.nome);
        // Made anew for each scenario, so that no count or weight leaks from one row to the next,
        // yet shared by the steps of a row.
        TPesagem p;
        int i = 0;
        for (const auto& passo : c.passos) {
            SCOPED_TRACE("string " + std::to_string(++i));
            ProcessarLeituraBalanca(p, c.params, passo.recebido);
            EXPECT_EQ(p.LeuString, passo.leu);
            EXPECT_DOUBLE_EQ(p.Peso, passo.peso);
            EXPECT_EQ(p.LeiturasIdenticas, passo.identicas);
            EXPECT_EQ(p.EstabilizadoSistema, passo.sistema);
        }
    }
}

// The mask is written with a comma for thousands and a point for decimals, but the text comes out
// the Brazilian way round: 123456 with two implied decimals is 1234.56 and shows as "1.234,56".
TEST(ProcessarLeituraBalanca, FormatsTheWeightWithTheMask) {
    auto params = toledo();
    params.NumeroDecimais = 2;
    params.MascaraStringPeso = "#,##0.00";
    TPesagem p;
    ProcessarLeituraBalanca(p, params, STX + "123456" + CR);
    EXPECT_EQ(p.PesoTela, "1.234,56");

    params.NumeroDecimais = 0;
    params.MascaraStringPeso = "#,##0";
    ProcessarLeituraBalanca(p, params, STX + "123456" + CR);
    EXPECT_EQ(p.PesoTela, "123.456");
}

// The 9999 is not taken, and weight and screen text stay those of the 1250 before it. Only
// LeuString tells that the call read nothing, so it has to be looked at before Peso is used.
TEST(ProcessarLeituraBalanca, UnknownModelLeavesTheStateAlone) {
    auto params = toledo();
    TPesagem p;
    ProcessarLeituraBalanca(p, params, STX + "001250" + CR);
    params.Balanca = "";
    ProcessarLeituraBalanca(p, params, STX + "009999" + CR);
    EXPECT_FALSE(p.LeuString);
    EXPECT_EQ(p.Peso, 1250);
    EXPECT_EQ(p.PesoTela, "1.250");
}

// Toledo continuous output: STX, three status bytes, six weight digits, six tare digits, CR.
// The second status byte carries the motion flag (0x08): " " steady, "(" moving.
TEST(ProcessarLeituraBalanca, ToledoContinuousOutputWithMotionFlag) {
    auto params = toledo();
    // STX is 0 and the status bytes are 1 to 3, which puts the weight at 4 to 9 and the tare at 10
    // to 15.
    params.PosicoesInicioPeso = 4;
    params.PosicoesInicioEstab = 2;
    params.CaracterEstab = " ";
    // The last frame carries a tare of 12340 and still gives 45680: the tare is neither read into
    // the weight nor taken off it.
    struct Caso {
        std::string quadro;
        double peso;
        bool estavel;
    } casos[] = {
        {STX + "4 0" + "012340" + "000000" + CR, 12340, true},
        {STX + "4(0" + "012360" + "000000" + CR, 12360, false},
        {STX + "4 0" + "045680" + "012340" + CR, 45680, true},
    };
    // Shared by the three frames on purpose: the stability flag has to drop on the moving frame
    // and come back on the next steady one.
    TPesagem p;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quadro);
        ProcessarLeituraBalanca(p, params, c.quadro);
        EXPECT_TRUE(p.LeuString);
        EXPECT_EQ(p.Peso, c.peso);
        EXPECT_EQ(p.EstabilizadoModulo, c.estavel);
    }
}

TEST(ProcessarLeituraBalanca, BufferCompletesAFrameSplitInTwo) {
    auto params = toledo();
    params.ArmazenaBuffer = true;
    TPesagem p;
    ProcessarLeituraBalanca(p, params, STX + "001");
    EXPECT_FALSE(p.LeuString);
    // The unfinished piece waits in StringLida for the next call.
    EXPECT_EQ(p.StringLida, STX + "001");
    ProcessarLeituraBalanca(p, params, "250" + CR);
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 1250);
    // A frame that was read leaves the buffer; if it stayed, the next call could find the same
    // weight again.
    EXPECT_EQ(p.StringLida, "");

    // without the buffer each half stands alone and neither is a weight
    params.ArmazenaBuffer = false;
    // A new state, so that nothing buffered above can complete these halves.
    TPesagem q;
    ProcessarLeituraBalanca(q, params, STX + "001");
    ProcessarLeituraBalanca(q, params, "250" + CR);
    EXPECT_FALSE(q.LeuString);
    EXPECT_EQ(q.Peso, 0);
}

TEST(ProcessarLeituraBalanca, StabilityCharacterComesFromTheFrameNotTheLastPiece) {
    auto params = toledo();
    params.ArmazenaBuffer = true;
    params.PosicoesInicioEstab = 1;
    params.PosicoesInicioPeso = 2;
    params.CaracterEstab = "S";
    TPesagem p;
    // the frame STX S 001250 CR arrives in two pieces: "S" is in the first one
    ProcessarLeituraBalanca(p, params, STX + "S0012");
    ProcessarLeituraBalanca(p, params, "50" + CR);
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 1250);
    EXPECT_TRUE(p.EstabilizadoModulo);

    // moving: "M" in the status place, even though the second piece has an "S" there
    ProcessarLeituraBalanca(p, params, STX + "M0012");
    // "S" is at index 1 of this piece, the very position set for the status, while index 1 of the
    // joined frame is "M". The weight is not checked here because the "S" sits where its last
    // digit would be.
    ProcessarLeituraBalanca(p, params, "5S" + CR);
    EXPECT_FALSE(p.EstabilizadoModulo);
}

TEST(ProcessarLeituraBalanca, UnsetStabilityCharacterNeverMatches) {
    auto params = toledo();
    // The frame has 8 characters, so there is no status to compare; the weight must still be read,
    // just not as stable.
    params.PosicoesInicioEstab = 40; // past the end of the frame
    params.CaracterEstab = "";
    TPesagem p;
    ProcessarLeituraBalanca(p, params, STX + "001250" + CR);
    EXPECT_TRUE(p.LeuString);
    EXPECT_FALSE(p.EstabilizadoModulo);
}

// One call gives one weight, that of the newest complete frame: the 1000 is passed over for the
// 2000. Weight and status must come from the same frame, or a moving weight could pass as steady.
TEST(ProcessarLeituraBalanca, LiderUsesTheLastCompleteFrame) {
    auto params = lider();
    TPesagem p;
    // a stray end, the rest of an older frame, then two complete frames
    ProcessarLeituraBalanca(p, params, "I 0009" + ETX + STX + "I 001000" + ETX + STX + "E 002000" + ETX);
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 2000);
    EXPECT_TRUE(p.EstabilizadoModulo);

    // the newest frame is moving even though the first one in the string was steady
    ProcessarLeituraBalanca(p, params, STX + "E 002000" + ETX + STX + "I 002100" + ETX);
    EXPECT_EQ(p.Peso, 2100);
    EXPECT_FALSE(p.EstabilizadoModulo);
}

TEST(ProcessarLeituraBalanca, LiderStreamCutInTheMiddleOfAFrame) {
    auto params = lider();
    params.ArmazenaBuffer = true;
    TPesagem p;
    ProcessarLeituraBalanca(p, params, STX + "E 001250" + ETX + STX + "E 0012");
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 1250);
    // Only what follows the last end character is kept; with "60" and ETX it becomes the frame of
    // 1260.
    EXPECT_EQ(p.StringLida, STX + "E 0012");

    ProcessarLeituraBalanca(p, params, "60" + ETX);
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 1260);
    EXPECT_TRUE(p.EstabilizadoModulo);
    EXPECT_EQ(p.StringLida, "");

    // only the start of a frame: nothing yet, the piece waits
    ProcessarLeituraBalanca(p, params, STX + "E 00");
    EXPECT_FALSE(p.LeuString);
    // The last weight stays while the new frame is incomplete.
    EXPECT_EQ(p.Peso, 1260);
    ProcessarLeituraBalanca(p, params, "1270" + ETX);
    EXPECT_EQ(p.Peso, 1270);
}

TEST(ProcessarLeituraBalanca, BufferKeepsOnlyTheNewestBytes) {
    auto params = toledo();
    params.ArmazenaBuffer = true;
    TPesagem p;
    // Digits with neither start nor end character: nothing can be extracted and so nothing is
    // consumed, which makes the buffer grow until its limit cuts it.
    const std::string ruido(1000, '7');
    for (int i = 0; i < 50; ++i) {
        ProcessarLeituraBalanca(p, params, ruido);
        ASSERT_LE(p.StringLida.size(), TamanhoMaximoBufferLeitura);
    }
    EXPECT_FALSE(p.LeuString);
    // The frame arrives behind a buffer full of noise. It is found only if the cut drops the
    // oldest bytes; dropping the newest would lose it.
    ProcessarLeituraBalanca(p, params, STX + "001250" + CR);
    EXPECT_TRUE(p.LeuString);
    EXPECT_EQ(p.Peso, 1250);
}

// The same configured position means different characters in the two parsers: the model
// parser counts from the start character, the generic one from the string's first character.
TEST(ProcessarLeituraBalanca, PositionsCountDifferentlyFromTheGenericParser) {
    const std::string s = STX + "S001250" + CR;
    auto params = toledo();
    // Counted from STX as 0: "S" is 1 and the first digit is 2.
    params.PosicoesInicioPeso = 2;
    TPesagem p;
    ProcessarLeituraBalanca(p, params, s);
    EXPECT_EQ(p.Peso, 1250);

    TBalanca na2;
    na2.setPosicaoInicioPeso(2);
    na2.setTamanhoPeso(6);
    na2.processarString(s); // "S00125": not a weight
    EXPECT_EQ(na2.Peso(), 0);

    TBalanca na3;
    // The generic parser counts the string's first character as 1, so the same digit is at 3, one
    // more than for the model parser.
    na3.setPosicaoInicioPeso(3);
    na3.setTamanhoPeso(6);
    na3.processarString(s);
    EXPECT_EQ(na3.Peso(), 1250);
}

// The result includes both delimiters. A frame runs from the first start after the previous end,
// not from the start nearest its own end, which is why "<<a>" comes back whole.
TEST(ExtrairUltimoPacote, LastCompleteFrame) {
    struct Caso {
        const char* nome;
        std::string buffer;
        std::string esperado;
    } casos[] = {
        {"empty", "", ""},
        {"one frame", "<a>", "<a>"},
        {"two frames: the last", "<a><b>", "<b>"},
        {"text before a stray end is skipped", "x>y<a>", "<a>"},
        {"an incomplete last frame is not a frame", "<a><b", "<a>"},
        {"an end with no start at all", "ab>", ""},
        {"only a start", "<ab", ""},
        {"a second start inside belongs to the frame", "<<a>", "<<a>"},
        {"surrounding noise", "zz<a>zz<b>zz", "<b>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(ExtrairUltimoPacote('<', '>', c.buffer), c.esperado);
    }
}

// When one character plays both parts, the last one found is end and start at once, so the result
// is that character alone, without the "a".
TEST(ExtrairUltimoPacote, SameStartAndEndCharacter) {
    EXPECT_EQ(ExtrairUltimoPacote('|', '|', "|a|"), "|");
    EXPECT_EQ(ExtrairUltimoPacote('|', '|', "abc"), "");
}

} // namespace

} // namespace LeituraModeloTest
