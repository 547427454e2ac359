// Weighing a truck on the weighbridge into the reception's weighing dataset: the weight file,
// the scale's weight and its time text, the missing dates, and the general weighings offered
// for import, on the test database.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"
#include "tests/support/BancoCompartilhado.h"
#include "weighing/PesagemCaminhao.h"

namespace PesagemCaminhaoTest {

namespace {

// Binary mode keeps \r\n as written on every platform. The stream is a temporary, so the file is
// flushed and closed when the statement ends and can be read at once. An existing file is
// replaced.
void escreve(const std::string& caminho, const std::string& conteudo) {
    std::ofstream(caminho, std::ios::binary) << conteudo;
}

// ---- the weight file alone ----------------------------------------------------------------------

struct CasoArquivo {
    const char* nome;
    const char* conteudo;
    TSituacaoArquivoBalanca situacao;
    // Expected weight, which is 0 in every case whose situation is not Lido.
    double peso;
};

// Positions count from 1, so "PB:032000 kg" gives "032000" and 32000. A line that ends early gives
// what there is: "PB:14500" yields 14500. Blanks around the digits are dropped, but blanks alone
// are NaoNumerico. An empty first line is Vazio even when the second line holds a weight, while
// "PB:" is not empty and so counts as NaoNumerico.
TEST(LeArquivoBalanca, ReadsCharactersFourToNineOfTheFirstLine) {
    QTemporaryDir pasta;
    const CasoArquivo casos[] = {
        {"indicador", "PB:032000 kg", TSituacaoArquivoBalanca::Lido, 32000},
        {"duas linhas", "PB:012345 kg\r\nPB:099999 kg\r\n", TSituacaoArquivoBalanca::Lido, 12345},
        {"brancos em volta", "PB:  1450 kg\n", TSituacaoArquivoBalanca::Lido, 1450},
        {"linha curta", "PB:14500", TSituacaoArquivoBalanca::Lido, 14500},
        {"sem nada", "", TSituacaoArquivoBalanca::Vazio, 0},
        {"linha vazia", "\r\nPB:032000 kg", TSituacaoArquivoBalanca::Vazio, 0},
        {"letras", "PB:ERRO01 kg", TSituacaoArquivoBalanca::NaoNumerico, 0},
        {"so o prefixo", "PB:", TSituacaoArquivoBalanca::NaoNumerico, 0},
        {"brancos", "PB:       kg", TSituacaoArquivoBalanca::NaoNumerico, 0},
    };
    for (const CasoArquivo& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same path serves every case; each one overwrites the file of the case before.
        const std::string caminho = (pasta.path() + "/peso.txt").toStdString();
        escreve(caminho, c.conteudo);
        const TLeituraArquivoBalanca l = LeArquivoBalanca(caminho);
        EXPECT_EQ(l.situacao, c.situacao);
        EXPECT_EQ(l.peso, c.peso);
        EXPECT_TRUE(std::filesystem::exists(caminho)); // reading never removes it
    }
    EXPECT_EQ(LeArquivoBalanca((pasta.path() + "/nenhum.txt").toStdString()).situacao,
              TSituacaoArquivoBalanca::Ausente);
    // A directory exists but has no content to read, so it must be told apart from a missing file.
    EXPECT_EQ(LeArquivoBalanca(pasta.path().toStdString()).situacao, TSituacaoArquivoBalanca::Ilegivel);
}

// ---- on the weighing dataset ---------------------------------------------------------------------

class PesagemCaminhao : public testsupport::BancoCompartilhado {
protected:
    // The base class comes first because the dataset needs its connection. Cached updates are
    // switched on before the row is inserted, and no test applies them. The row starts with a tare
    // of 14500 and a gross weight of 0, so a gross weight of 32000 gives a net weight of 17500 in
    // the tests below.
    void SetUp() override {
        BancoCompartilhado::SetUp();
        ASSERT_TRUE(pasta.isValid());
        arquivo = (pasta.path() + "/balancao.txt").toStdString();
        janela = std::make_unique<QWidget>();
        editData = new ui::DateTimeEdit(janela.get(), ui::DateTimeEdit::Kind::DateTime);
        pesagem.sql().setLines(sql::RecebimentoGadoDetalhe::SqlPesagens());
        pesagem.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(-1);
        pesagem.paramByName("ID_PESAGEM_GADO").setAsFloat(0);
        pesagem.setCachedUpdates(true);
        pesagem.open();
        pesagem.insert();
        pesagem.fieldByName("Tara").setAsFloat(14500);
        pesagem.fieldByName("Peso Bruto").setAsFloat(0);
    }
    // The dataset is closed before the base class tears down the connection it works on. The date
    // edit is a child of the window, so Qt deletes it with janela and it needs no delete of its
    // own.
    void TearDown() override {
        pesagem.close();
        janela.reset();
        BancoCompartilhado::TearDown();
    }
    // Types the digits of a date into the empty mask.
    void digitaData(const std::string& digitos) {
        // The old value is cleared and the cursor put at the start, because typed keys land at the
        // cursor. The digits follow the mask as day, month, year and optionally the time:
        // "15122026063000" is 15/12/2026 06:30:00, and "15122026" is enough for a date.
        editData->setDateTime(std::nullopt);
        editData->setCursorPosition(0);
        QTest::keyClicks(editData, QString::fromStdString(digitos));
        // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(editData->dateTime()) << editData->text();
    }
    std::string texto(const char* campo) { return pesagem.fieldByName(campo).asString(); }
    double numero(const char* campo) { return pesagem.fieldByName(campo).asFloat(); }
    std::string dataHora(const char* campo) {
        // The format settings are passed explicitly so that the compared text does not depend on
        // the machine's locale.
        return rtl::FormatDateTime("dd/mm/yyyy hh:nn", pesagem.fieldByName(campo).asDateTime(),
                                   rtl::FormatSettings::ptBR());
    }
    // The server's clock as the time text, for the minute before and the one after a step.
    static std::string agora() { return rtl::FormatDateTime("hh:nn", DataHoraServidor()); }

    // Created anew for each test and removed with its contents by the destructor, so files that a
    // test leaves behind need no clean-up.
    QTemporaryDir pasta;
    std::string arquivo;
    std::unique_ptr<QWidget> janela;
    // Owned by janela and valid only as long as that window lives.
    ui::DateTimeEdit* editData = nullptr;
    db::Query pesagem{kNomeBanco};
    ui::ScriptedDialogs dialogos;
};

TEST_F(PesagemCaminhao, GrossWeightFromTheFileThenTheFileIsGone) {
    escreve(arquivo, "PB:032000 kg\r\n");
    digitaData("15122026063000");
    const std::string antes = agora();
    // Both a file and a scale weight of 999 are handed over. The file has to win, which the 32000
    // below shows.
    LerPesoCaminhao(pesagem, TPesoCaminhao::Bruto, editData, "Preencha a data do Peso Bruto!",
                    {rtl::Variant(arquivo), 999, "TOLEDO", rtl::TDateTime::fromTime(10, 31, 0)});
    const std::string depois = agora();
    EXPECT_EQ(numero("Peso Bruto"), 32000);
    // a weight from the file takes the server's time even for a TOLEDO scale
    EXPECT_TRUE(texto("Horário Peso Bruto") == antes || texto("Horário Peso Bruto") == depois)
        << texto("Horário Peso Bruto");
    // the edit's day, the reading's time (not the edit's 06:30)
    EXPECT_EQ(dataHora("Data Peso Bruto"), "15/12/2026 " + texto("Horário Peso Bruto"));
    // Worked out by the same call from the tare already in the row: 32000 - 14500.
    EXPECT_EQ(numero("Peso Líquido"), 17500);
    EXPECT_EQ(texto("Balanceiro"), RetornaUsuario());
    // The removal belongs to LerPesoCaminhao after it has used the weight, since LeArquivoBalanca
    // alone leaves the file in place.
    EXPECT_FALSE(std::filesystem::exists(arquivo));
    EXPECT_TRUE(dialogos.log().empty());
}

// Covers each way in which the file reading can end without a weight. Each must show exactly one
// warning, end in EAbort and leave the weight, the date and the Balanceiro field as they were, so
// that the operator can try again.
TEST_F(PesagemCaminhao, AFileWithoutAWeightIsAWarningAndChangesNothing) {
    struct Caso {
        const char* nome;
        // Brings the path into the state under test: nothing there, an empty file, a file with
        // letters, or a directory.
        std::function<void(const std::string&)> prepara;
        const char* inicioMensagem;
    };
    const Caso casos[] = {
        {"ausente", [](const std::string&) {}, "Problemas com a balança! Verifique ou tente novamente!"},
        {"vazio", [](const std::string& c) { escreve(c, ""); }, "O arquivo de peso da balança está vazio"},
        {"letras", [](const std::string& c) { escreve(c, "PB:ERRO01 kg"); },
         "O arquivo de peso da balança não traz um peso nas posições 4 a 9 (\"ERRO01\""},
        {"pasta", [](const std::string& c) { std::filesystem::create_directory(c); },
         "Não foi possível ler o arquivo de peso da balança"},
    };
    digitaData("15122026");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string caminho = (pasta.path() + "/" + c.nome).toStdString();
        c.prepara(caminho);
        // A new script for each case, so the count of one message below cannot include the warning
        // of the case before.
        ui::ScriptedDialogs d;
        d.answer(ui::mrOk);
        EXPECT_THROW(LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "Preencha a data da Tara!",
                                     {rtl::Variant(caminho), 0, "", {}}),
                     db::EAbort);
        ASSERT_EQ(d.messages().size(), 1u);
        EXPECT_EQ(d.messages()[0].icon, ui::Icon::Warning);
        // rfind with position 0 looks for the text only at the start, so this is a prefix test.
        // The rest of the message is left open and is printed on failure.
        EXPECT_EQ(d.messages()[0].text.rfind(c.inicioMensagem, 0), 0u) << d.messages()[0].text;
        EXPECT_EQ(numero("Tara"), 14500);
        EXPECT_TRUE(pesagem.fieldByName("Data Tara").isNull());
        EXPECT_TRUE(pesagem.fieldByName("Balanceiro").isNull());
        // In the "ausente" case nothing was created, so there is nothing that could have been
        // kept.
        if (std::string(c.nome) != "ausente") {
            EXPECT_TRUE(std::filesystem::exists(caminho));
        }
    }
}

// The date edit is never filled here, so it is empty. The date is checked before the file: a
// readable weight of 14000 is waiting, yet the tare stays at 14500.
TEST_F(PesagemCaminhao, AMissingDateShowsTheCallersMessageAndStops) {
    // Two wordings that differ in one letter show that the caller's text is displayed unchanged,
    // not built from the kind of weight.
    for (const char* mensagem : {"Preencha a data da Tara!", "Preencha a data do Tara!"}) {
        escreve(arquivo, "PB:014000 kg");
        ui::ScriptedDialogs d;
        d.answer(ui::mrOk);
        EXPECT_THROW(
            LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, mensagem, {rtl::Variant(arquivo), 0, "", {}}),
            db::EAbort);
        ASSERT_EQ(d.messages().size(), 1u);
        EXPECT_EQ(d.messages()[0].text, mensagem);
        EXPECT_EQ(numero("Tara"), 14500);
        EXPECT_TRUE(std::filesystem::exists(arquivo)); // not even read
    }
}

// The time text follows an order of precedence. A weight file takes the server's clock, whatever
// else is given. Otherwise the moment of the reading counts if it is set. Without one, a scale
// named exactly "TOLEDO" uses the opening time passed in, and any other name the server's clock.
TEST_F(PesagemCaminhao, ScaleWeightTakesTheServerTimeOrTheShowTimeOfAToledoScale) {
    struct Caso {
        const char* balanca;
        bool horaDaAbertura;
    };
    digitaData("15122026");
    // "toledo" in lower case expects the server's time, so the name is compared case-sensitively.
    for (const Caso c : {Caso{"TOLEDO", true}, Caso{"toledo", false}, Caso{"FILIZOLA", false}, Caso{"", false}}) {
        SCOPED_TRACE(c.balanca);
        const std::string antes = agora();
        // The null Variant in place of a path means that there is no file, so the weight 32000
        // handed over next to it is used.
        LerPesoCaminhao(pesagem, TPesoCaminhao::Bruto, editData, "Preencha a data do Peso Bruto!",
                        {rtl::Variant(), 32000, c.balanca, rtl::TDateTime::fromDateTime(2026, 12, 15, 10, 31, 0)});
        const std::string depois = agora();
        const std::string horario = texto("Horário Peso Bruto");
        if (c.horaDaAbertura) {
            EXPECT_EQ(horario, "10:31");
        } else {
            EXPECT_TRUE(horario == antes || horario == depois) << horario;
        }
        EXPECT_EQ(dataHora("Data Peso Bruto"), "15/12/2026 " + horario);
        EXPECT_EQ(numero("Peso Bruto"), 32000);
        EXPECT_EQ(numero("Peso Líquido"), 17500);
    }
    // a weight from a reading of the scale keeps the reading's own time, TOLEDO or not: a tare
    // read at 12:11 on a form opened at 12:09 shows 12:11
    for (const char* balanca : {"TOLEDO", "FILIZOLA"}) {
        SCOPED_TRACE(balanca);
        TOrigemPesoCaminhao lida{rtl::Variant(), 14500, balanca, rtl::TDateTime::fromDateTime(2026, 12, 15, 12, 9, 0)};
        // The 40 seconds are dropped, not rounded: 12:11:40 shows as 12:11. The opening time 12:09
        // set above must not appear.
        lida.momentoLeitura = rtl::TDateTime::fromDateTime(2026, 12, 15, 12, 11, 40);
        LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "x", lida);
        EXPECT_EQ(texto("Horário Tara"), "12:11");
        EXPECT_EQ(dataHora("Data Tara"), "15/12/2026 12:11");
    }
    // a weight file has no reading time: the server's clock
    escreve(arquivo, "PB:014500 kg");
    TOrigemPesoCaminhao arquivoComHora{rtl::Variant(arquivo), 0, "TOLEDO", rtl::TDateTime::fromTime(10, 31, 0)};
    arquivoComHora.momentoLeitura = rtl::TDateTime::fromDateTime(2026, 12, 15, 12, 11, 40);
    const std::string antes = agora();
    LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "x", arquivoComHora);
    EXPECT_TRUE(texto("Horário Tara") == antes || texto("Horário Tara") == agora()) << texto("Horário Tara");

    // a negative weight (a file may carry a sign) is stored only when the operator says so
    for (const int resposta : {ui::mrNo, ui::mrYes}) {
        // The sign takes one of the six positions: characters 4 to 9 are "-01000", which gives
        // -1000.
        escreve(arquivo, "PB:-01000 kg");
        // The answer is queued before the call because the question is asked and answered inside
        // it.
        dialogos.answer(resposta);
        if (resposta == ui::mrNo) {
            EXPECT_THROW(
                LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "x", {rtl::Variant(arquivo), 0, "", {}}),
                db::EAbort);
            // This is the tare read from the weight file in the step before, so refusing the
            // negative weight leaves the earlier value untouched.
            EXPECT_EQ(numero("Tara"), 14500);
            EXPECT_TRUE(std::filesystem::exists(arquivo)) << "the file stays for another try";
        } else {
            LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "x", {rtl::Variant(arquivo), 0, "", {}});
            EXPECT_EQ(numero("Tara"), -1000);
        }
    }
    // The fixture's script has recorded every dialog since the test began, so the count of two
    // also shows that none of the earlier weighings asked anything.
    ASSERT_EQ(dialogos.messages().size(), 2u);
    EXPECT_EQ(dialogos.messages()[0].text, "A Tara é negativa (-1.000 kg). Deseja gravá-la assim mesmo?");

    // before any stable reading the weight is 0; a tare above it gives a negative net weight
    LerPesoCaminhao(pesagem, TPesoCaminhao::Tara, editData, "x", {rtl::Variant(), 14500, "", {}});
    // The row holds the tare of 14500 restored by the call before, in place of the accepted -1000.
    // The net weight is therefore 0 - 14500 = -14500.
    LerPesoCaminhao(pesagem, TPesoCaminhao::Bruto, editData, "x", {rtl::Variant(), 0, "", {}});
    EXPECT_EQ(numero("Peso Bruto"), 0);
    EXPECT_EQ(numero("Peso Líquido"), -14500);
}

// ---- general weighings --------------------------------------------------------------------------

class PesagensGerais : public PesagemCaminhao {
protected:
    // The base class has to run first, since the script needs the connection. The rows sit around
    // the edges of the window: one at midnight, one a second earlier, one of a category that
    // reception does not show, one cancelled. SET LOCAL lasts until the transaction ends, and
    // under MDY an unformatted 05/12/2026 would be read as 12 May. The inserted dates are in ISO
    // form and are not affected.
    void SetUp() override {
        PesagemCaminhao::SetUp();
        // slaughter on 05/12/2026: a day and a month that a date style could swap
        sql(R"sql(
INSERT INTO talvo_pec.categoria_pesagem (id_categoria_pesagem, descricao, visualiza_recebimento) VALUES
  (9101, 'Gado recebido', 1), (9102, 'Expedição', 0);
INSERT INTO talvo_pec.pesagem (id_pesagem, placa, uf_placa, data_criacao, peso_bruto, data_peso_bruto, tara,
  data_tara, peso_liquido, observacao, id_categoria_pesagem, cancelado) VALUES
  (91001, 'ABC1D23', 'MS', '2026-12-03 08:00', 32000, '2026-12-03 08:00', 14500, '2026-12-03 09:10', 17500,
   'dois dias antes', 9101, 0),
  (91002, 'DEF4G56', 'GO', '2026-12-01 08:00', 30000, '2026-12-01 08:00', 12000, '2026-12-01 09:00', 18000,
   'quatro dias antes', 9101, 0),
  (91003, 'GHI7J89', 'MT', '2026-12-02 00:00', 31000, NULL, 13000, NULL, 18000, 'três dias antes, à meia-noite',
   9101, NULL),
  (91004, 'JKL0M12', 'MS', '2026-12-01 23:59:59', 31000, NULL, 13000, NULL, 18000, 'um segundo antes', 9101, 0),
  (91005, 'MNO3P45', 'MS', '2026-12-04 08:00', 29000, NULL, 11000, NULL, 18000, 'expedição', 9102, 0),
  (91006, 'PQR6S78', 'MS', '2026-12-06 08:00', 28000, NULL, 10000, NULL, 18000, 'cancelada', 9101, 1);
SET LOCAL DateStyle = 'ISO, MDY';
)sql");
    }
    // Returns the numbers in the query's own order, so the comparisons check the sorting too. The
    // date handed over carries 14:00 on purpose: the window still begins at midnight, because the
    // time of day is ignored.
    std::vector<std::string> lista(bool somenteNaoCanceladas) {
        db::Query q(kNomeBanco);
        q.sql().setText(sql::PesagemCaminhao::SqlListaPesagensGerais(
            rtl::TDateTime::fromDateTime(2026, 12, 5, 14, 0, 0), somenteNaoCanceladas));
        q.open();
        std::vector<std::string> ids;
        for (; !q.eof(); q.next()) ids.push_back(q.fieldByName("Número").asString());
        return ids;
    }
};

TEST_F(PesagensGerais, ThreeDayWindowNewestFirstOfTheReceptionsCategories) {
    // Three days before 05/12 is 02/12 at 00:00, so 91003 is just inside and 91004, one second
    // earlier, is out. 91005 fails on its category. 91006 is dated after the slaughter and still
    // listed, so the window does not end on that day.
    EXPECT_EQ(lista(false), (std::vector<std::string>{"91006", "91001", "91003"}));
    // Only 91006 is dropped. 91003 has a null in cancelado, which counts as not cancelled.
    EXPECT_EQ(lista(true), (std::vector<std::string>{"91001", "91003"}));
    // This local string hides the fixture's sql() for the rest of the test. The sql:: in the
    // initializer still finds the namespace, because a name before :: is not looked up among
    // variables.
    const std::string sql = sql::PesagemCaminhao::SqlListaPesagensGerais(rtl::TDateTime::fromDate(2026, 12, 5), true);
    // Compares the exact text with its blanks and line breaks, so even a change of spacing in the
    // query makes this fail.
    EXPECT_NE(sql.find("   AND CA.VISUALIZA_RECEBIMENTO = 1    \n   AND COALESCE(P.CANCELADO,0)       = 0\n"),
              std::string::npos)
        << sql;
    // The format is spelled out in the statement, so the session's MDY setting cannot swap day and
    // month.
    EXPECT_NE(sql.find("TO_DATE('05/12/2026', 'DD/MM/YYYY')"), std::string::npos) << sql;
}

TEST_F(PesagensGerais, ImportCopiesWeightsDatesAndPlateOnly) {
    auto pesquisa = ui::make<TF_PesquisaGlobal5>();
    // The search form is reached through this global pointer, so it has to point to a live form
    // before the import is called.
    F_PesquisaGlobal5 = pesquisa.get();
    // This and the time text below are set beforehand to show that the import leaves both alone.
    pesagem.fieldByName("Balanceiro").setAsString("OUTRO");
    pesagem.fieldByName("Horário Tara").setAsString("07:00");
    // Registered before the import because the form runs modally inside that call. The handler
    // plays the operator: it moves to weighing 91001 and presses OK.
    dialogos.modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
        ASSERT_TRUE(f.Query.locate("Número", rtl::Variant(91001)));
        f.B_OK->click();
    });
    ASSERT_TRUE(ImportaPesagemGeral(pesagem, rtl::TDateTime::fromDate(2026, 12, 5)));
    EXPECT_EQ(numero("Peso Bruto"), 32000);
    EXPECT_EQ(numero("Tara"), 14500);
    EXPECT_EQ(numero("Peso Líquido"), 17500);
    // Day and month must survive the MDY setting: 3 December at 09:10, not 12 March.
    EXPECT_EQ(pesagem.fieldByName("Data Tara").asDateTime(), rtl::TDateTime::fromDateTime(2026, 12, 3, 9, 10, 0));
    EXPECT_EQ(texto("Placa"), "ABC1D23");
    EXPECT_EQ(texto("Balanceiro"), "OUTRO");
    EXPECT_EQ(texto("Horário Tara"), "07:00");

    // giving up copies nothing; the arrival page's reading brings the plate's state
    dialogos.modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) { f.B_Cancela->click(); });
    EXPECT_FALSE(ImportaPesagemGeral(pesagem, rtl::TDateTime::fromDate(2026, 12, 5)));
    // 91002 lies outside the three-day window, yet it can be read by its number: the window limits
    // only the list that is offered. The second argument decides whether the plate's state is
    // filled in; with false it stays null.
    const auto comUf = LePesagemGeral(rtl::Variant(91002), true);
    ASSERT_TRUE(comUf);
    EXPECT_EQ(comUf->ufPlaca.toString(), "GO");
    EXPECT_TRUE(LePesagemGeral(rtl::Variant(91002), false)->ufPlaca.isNull());
    // No weighing has this number, so the result is empty and must be tested before it is used.
    EXPECT_FALSE(LePesagemGeral(rtl::Variant(1), true));
    // Cleared while the form still exists, because pesquisa destroys it at the end of the test and
    // the global pointer would otherwise dangle.
    F_PesquisaGlobal5 = nullptr;
}

} // namespace

} // namespace PesagemCaminhaoTest
