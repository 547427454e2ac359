// The access key of an NF-e against what was typed for the invoice.
#include <gtest/gtest.h>

#include <string>

#include "data/U_TALVO.h"

namespace ChaveAcessoTest {

namespace {

// A key as the tax authority issues it: state 52, April 2006, issuer 33009911002506, model 55,
// series 12, number 780, check digit 5.
const std::string kChave = "52060433009911002506550120000007800267301615";
// A report of differing fields is built as this heading, one indented line per field and then
// kFecho, which ends without a line break. The two failures of the key itself, its length and its
// check digit, come back as a single line without either.
const std::string kCabecalho = "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \n";
const std::string kFecho = "Por Favor Corrija a Informação e Tente Novamente!";

// As it stands the note agrees with kChave in each part compared, so a case changes just the
// fields it is about and the expected text names those alone. Series 12 stands in the key as 012
// and number 780 as 000000780.
struct Nota {
    std::string chave = kChave;
    int estado = 52;
    std::string cnpj = "33009911002506";
    rtl::TDateTime emissao = rtl::TDateTime::fromDate(2006, 4, 20);
    int modelo = 55;
    int serie = 12;
    int numero = 780;
    std::string alternativo;
};

// The message starts with text in it, so the cases that expect "" also prove that the routine
// clears what the caller passed in.
std::string valida(const Nota& n) {
    std::string mensagem = "left over";
    ValidaChaveAcesso(n.chave, n.estado, n.cnpj, n.emissao, n.modelo, n.serie, n.numero, n.alternativo, mensagem);
    return mensagem;
}

// The weights 2 to 9 repeat from the right. For kChave the weighted sum is 644, which leaves 6
// when divided by 11, and 11 - 6 gives the digit 5.
TEST(ValidaChaveAcesso, CheckDigitIsModulus11OverTheFirst43Digits) {
    EXPECT_EQ(DigitoVerificadorChaveAcesso(kChave.substr(0, 43)), 5);
    // Remainders 0 and 1 give the digit 0.
    EXPECT_EQ(DigitoVerificadorChaveAcesso("5206043300991100250655012000000780026730169"), 0);
    // The last digit has weight 2. Ending in 9 instead of 1 adds 16 to the sum, 660, with
    // remainder 0; ending in 4 adds 6, 650, with remainder 1. A character that is not a digit
    // gives -1.
    EXPECT_EQ(DigitoVerificadorChaveAcesso("5206043300991100250655012000000780026730164"), 0);
    EXPECT_EQ(DigitoVerificadorChaveAcesso("52060433009911002506550120000007800267301x1"), -1);
}

// The name becomes part of the test's name, so it must be unique and hold letters and digits only.
// The change is a plain function pointer, so its lambda may capture nothing; kChave is reachable
// because it lives at namespace scope.
struct Caso {
    const char* nome;
    void (*altera)(Nota&);
    std::string esperado;
};

class ValidaChaveAcessoCasos : public ::testing::TestWithParam<Caso> {};

// Each case gets a fresh note, so no change carries over to the next.
TEST_P(ValidaChaveAcessoCasos, Mensagem) {
    Nota n;
    GetParam().altera(n);
    EXPECT_EQ(valida(n), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ValidaChaveAcessoCasos,
    ::testing::Values(Caso{"TudoConfere", [](Nota&) {}, ""},
                      Caso{"DigitoZeroConfere",
                           [](Nota& n) { n.chave = "52060433009911002506550120000007800267301690"; }, ""},
                      Caso{"QuarentaETresDigitos", [](Nota& n) { n.chave = kChave.substr(0, 43); },
                           "Chave de Acesso deve possuir 44 dígitos\n"},
                      Caso{"QuarentaECincoDigitos", [](Nota& n) { n.chave = kChave + "1"; },
                           "Chave de Acesso deve possuir 44 dígitos\n"},
                      Caso{"Vazia", [](Nota& n) { n.chave.clear(); }, "Chave de Acesso deve possuir 44 dígitos\n"},
                      // Only the check digit is reported, however much else differs.
                      Caso{"DigitoErrado",
                           [](Nota& n) {
                               // The correct digit is 5. State and series differ as well, to show
                               // that the comparison with the note is not reached.
                               n.chave.back() = '6';
                               n.estado = 35;
                               n.serie = 1;
                           },
                           "Chave de Acesso Inválida!\n"},
                      Caso{"LetraNaChave", [](Nota& n) { n.chave[10] = 'A'; }, "Chave de Acesso Inválida!\n"},
                      // Without the issuer's CNPJ nothing but the key itself is checked.
                      Caso{"SemCnpjNadaMaisConfere",
                           [](Nota& n) {
                               // The key stays valid, so the three differences that follow would
                               // be reported if the CNPJ were present.
                               n.cnpj.clear();
                               n.estado = 35;
                               n.serie = 1;
                               n.numero = 1;
                           },
                           ""},
                      Caso{"EstadoMesESerie",
                           [](Nota& n) {
                               n.estado = 35;
                               // May against the key's 0604: the year still agrees, so the month
                               // alone is named. The lines follow the order of the parts in the
                               // key.
                               n.emissao = rtl::TDateTime::fromDate(2006, 5, 2);
                               n.serie = 13;
                           },
                           kCabecalho + "   Estado inválido\n   Mês Inválido\n   Série inválida\n" + kFecho},
                      Caso{"AnoModeloNumero",
                           [](Nota& n) {
                               // April 2016 gives 1604 against 0604: the month agrees and the year
                               // does not, the reverse of the case before.
                               n.emissao = rtl::TDateTime::fromDate(2016, 4, 1);
                               n.modelo = 4;
                               n.numero = 781;
                           },
                           kCabecalho + "   Ano Inválido\n   Modelo inválido\n   Número inválido\n" + kFecho},
                      // The issuer check needs an alternative document that differs too.
                      Caso{"CnpjDiferenteSemAlternativo", [](Nota& n) { n.cnpj = "11111111000111"; }, ""},
                      Caso{"CnpjEAlternativoDiferentes",
                           [](Nota& n) {
                               // Both documents differ from the issuer in the key, the one
                               // combination that is reported.
                               n.cnpj = "11111111000111";
                               n.alternativo = "22222222000122";
                           },
                           kCabecalho + "   CNPJ/CPF inválido\n" + kFecho},
                      Caso{"AlternativoConfere",
                           [](Nota& n) {
                               // The alternative document equals the issuer in the key, which is
                               // enough even though the CNPJ differs.
                               n.cnpj = "11111111000111";
                               n.alternativo = "33009911002506";
                           },
                           ""},
                      // A CNPJ typed without its leading zeros matches the key's.
                      Caso{"CnpjSemZerosAEsquerda",
                           [](Nota& n) {
                               // The issuer's first two digits are 00 here. That takes 33 off the
                               // weighted sum, a multiple of 11, so the check digit remains 5 and
                               // the key is still valid. The alternative differs, so the match
                               // must come from the CNPJ.
                               n.chave = "52060400009911002506550120000007800267301615";
                               n.cnpj = "9911002506";
                               n.alternativo = "22222222000122";
                           },
                           ""},
                      // Series 890 to 899: issued by the tax authority, under its own CNPJ.
                      Caso{"SerieDaSecretaria",
                           [](Nota& n) {
                               // Series 890 in place of 012 raises the weighted sum from 644 to
                               // 724, remainder 9, hence the check digit 2. Both documents differ
                               // from the key, which would be reported for series 12.
                               n.chave = "52060433009911002506558900000007800267301612";
                               n.serie = 890;
                               n.cnpj = "11111111000111";
                               n.alternativo = "22222222000122";
                           },
                           ""}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

} // namespace

} // namespace ChaveAcessoTest
