// Text helpers of the weighing routines: digits only, padding for the tickets, the modulo-11
// check digit of access keys and the workstation's temporary folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rtl/Errors.h"
#include "weighing/Rotinas.h"

namespace RotinasTextoTest {

namespace {

TEST(SomenteNumeros, KeepsOnlyTheDigits) {
    EXPECT_EQ(SomenteNumeros("\x02 01.250kg\r"), "01250");
    EXPECT_EQ(SomenteNumeros("-12A50"), "1250");
    EXPECT_EQ(SomenteNumeros("abc"), "");
    EXPECT_EQ(SomenteNumeros("\xC2\xB9\xC2\xB2 7"), "7"); // superscript digits are not digits
}

TEST(ReplicarCaractere, RepeatsOrGivesNothing) {
    EXPECT_EQ(ReplicarCaractere('*', 3), "***");
    EXPECT_EQ(ReplicarCaractere('*', 0), "");
    EXPECT_EQ(ReplicarCaractere('*', -4), "");
}

struct Alinhamento {
    const char* texto;
    int largura;
    const char* direita;
    const char* zeros;
};

TEST(AlinharDireita, PadsFromTheUntrimmedLengthAndTrims) {
    const Alinhamento casos[] = {
        {"1.250,00", 10, "  1.250,00", "001.250,00"},
        {"12.345.678,00", 10, "12.345.678,00", "12.345.678,00"}, // longer: printed whole
        {"", 3, "   ", "000"},
        // blanks count for the padding, then go: 5 - 4 = 1 fill character before "12"
        {" 12 ", 5, " 12", "012"},
        // an accented name is as long as it looks
        {"Ração", 7, "  Ração", "00Ração"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(AlinharDireita(c.texto, c.largura), c.direita);
        EXPECT_EQ(PreencherZerosEsquerda(c.texto, c.largura), c.zeros);
    }
}

struct Modulo11 {
    const char* digitos;
    int pesoMaximo;
    bool restoSimples;
    const char* esperado;
};

TEST(DigitoModulo11, WeightsFromTheRightRestartingAfterTheMaximum) {
    const Modulo11 casos[] = {
        // the 43 digits of an electronic invoice access key; its 44th digit is 5
        {"5206043300991100250655012000000780026730161", 9, false, "5"},
        // 9*2 + 8*3 + ... restarts at 2 after 9: 1 x ten digits, weights 2..9,2,3 -> sum 49
        {"1111111111", 9, true, "5"},
        {"1111111111", 9, false, "6"},
        // the same digits with weights 2..4 restarting: 2+3+4+2+3+4+2+3+4+2 = 29
        {"1111111111", 4, true, "7"},
        // remainder 0 and 1 give check digit 0
        {"0", 9, false, "0"},
        {"6", 9, false, "0"}, // 12 mod 11 = 1 -> 10 -> 0
        {"6", 9, true, "1"},
        {"", 9, false, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitos);
        EXPECT_EQ(DigitoModulo11(c.digitos, c.pesoMaximo, c.restoSimples), c.esperado);
    }
}

TEST(DigitoModulo11, RejectsACharacterThatIsNotADigit) {
    EXPECT_THROW(DigitoModulo11("12-34", 9, false), rtl::ConvertError);
    EXPECT_THROW(DigitoModulo11("12 34", 9, false), rtl::ConvertError);
}

class TmpDir : public ::testing::Test {
protected:
    void SetUp() override {
        const char* antes = std::getenv("XDG_CACHE_HOME");
        if (antes) antigo_ = antes, tinha_ = true;
        raiz_ = std::filesystem::temp_directory_path() / ("rotinas-" + std::to_string(::getpid()));
        std::filesystem::remove_all(raiz_);
    }
    void TearDown() override {
        if (tinha_)
            ::setenv("XDG_CACHE_HOME", antigo_.c_str(), 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(raiz_);
    }
    std::filesystem::path raiz_;
    std::string antigo_;
    bool tinha_ = false;
};

TEST_F(TmpDir, DiretorioTemporarioIsCreatedWithItsParents) {
    const auto base = raiz_ / "a" / "b";
    ::setenv("XDG_CACHE_HOME", base.c_str(), 1);
    const std::string d = DiretorioTemporario();
    EXPECT_EQ(d, (base / "MORVANTA").string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(d));
    // a second call finds it there
    EXPECT_EQ(DiretorioTemporario(), d);
}

} // namespace

namespace {

TEST(ParidadePorTexto, UpperCaseTextsWithTheAccent) {
    struct Caso {
        const char* texto;
        TParidadePeriferico esperada;
    } casos[] = {
        {"Nenhum", ppNenhum}, {"NENHUM", ppNenhum}, {"par", ppPar}, {"Ímpar", ppImpar},  {"ímpar", ppImpar},
        {"Marca", ppMarca},   {"Espaço", ppEspaco}, {"", ppEspaco}, {"IMPAR", ppEspaco}, // without the accent it is not a known text
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ParidadePorTexto(c.texto), c.esperada);
    }
}

TEST(ControleFluxoPorTexto, KnownTextsOtherwiseNone) {
    EXPECT_EQ(ControleFluxoPorTexto("hardware"), cfHardware);
    EXPECT_EQ(ControleFluxoPorTexto("Software"), cfSoftware);
    EXPECT_EQ(ControleFluxoPorTexto("Nenhum"), cfNenhum);
    EXPECT_EQ(ControleFluxoPorTexto(""), cfNenhum);
    EXPECT_EQ(ControleFluxoPorTexto("xon/xoff"), cfNenhum);
}

} // namespace

} // namespace RotinasTextoTest
