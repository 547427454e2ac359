// Truck weighings of a purchase order as the gate lives them: the reception list open on an
// order of a company that weighs per order, the record's weighing page, the truck weighing form
// with the indicator simulator on a TCP socket, the weight file, a general weighing imported,
// typed weights, negative weights asked about, the weights of each indicator format on a
// pseudo-terminal and on TCP (never a moving or an old one), and the weighing ticket printed to
// a file and decoded. Saving commits, so the order is committed data of its own, removed after
// each test.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/devices/ClientSocket.h"
#include "platform/devices/IndicatorSimulator.h"
#include "platform/print/TicketPrinter.h"
#include "platform/rtl/Format.h"
#include "platform/ui/PageViewer.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/support/EscpDecoder.h"
#include "tests/support/TestDb.h"
#include "tests/weighing/FormatosIndicador.h"
#include "platform/devices/SerialPort.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"
#include "weighing/U_RecebimentoGadoDetalhePesagem.h"

namespace PesagemRecebimentoTest {

namespace {

constexpr int OC = 960001;           // weighs per order, two trucks expected
constexpr int OC_VAZIA = 960002;     // no weighing yet
constexpr int PESAGEM_GERAL = 96101; // general weighing, two days before the slaughter

// Rows are inserted before those that refer to them. Dates are relative to today: slaughter
// tomorrow and the general weighing yesterday keep two days between them whenever the test runs.
// The distances of 20 and 100 give the 120 km a new weighing shows, and 32000 - 14500 gives the
// net of 17500.
const char* const kDados = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (96, 'Frigorífico Balança');
INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, aprovacao_ordem_compra, pesagem_recebimento)
  VALUES (96, 'FILIZOLA', 1, 1);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES (96, 'R');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo)
  VALUES (9601, 96, 'Abate Balança', 1, 'M');
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo) VALUES (9601, 'Boi', 'M');
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome) VALUES (9610, 99610, 'Pecuarista da Balança');
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao)
  VALUES (9630, 9610, 'Fazenda da Balança');
INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra,
  distancia_asfalto) VALUES (9630, 96, 20, 100);
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_compra,
    data_abate, usuario, id_entidade_proprietario, id_propriedade_rural, valor_total, situacao) VALUES
  (960001, 96, 9601, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 9610, 9630, 1000, 'AP'),
  (960002, 96, 9601, DATE '2031-01-10', current_date + 1, 'COMPRADOR', 9610, 9630, 1000, 'AP');
INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade) VALUES
  (960001, 9601, 40), (960002, 9601, 10);
INSERT INTO talvo_pec.categoria_pesagem (id_categoria_pesagem, descricao, visualiza_recebimento)
  VALUES (9601, 'Gado recebido', 1);
INSERT INTO talvo_pec.pesagem (id_pesagem, placa, uf_placa, data_criacao, peso_bruto, data_peso_bruto, tara,
  data_tara, peso_liquido, observacao, id_categoria_pesagem, cancelado) VALUES
  (96101, 'GER1A23', 'MS', current_date - 1 + TIME '07:15', 32000, current_date - 1 + TIME '07:15', 14500,
   current_date - 1 + TIME '08:05', 17500, 'pesagem da portaria', 9601, 0);
)sql";

// Deletes in the opposite order of kDados, children first. The settings that some tests change are
// put back to null before that. Weighings are removed by order, so one a test adds must belong to
// one of the two orders, or it would stay behind and stop the order from being deleted.
const char* const kLimpeza = R"sql(
UPDATE talvo.config_talvo SET arquivo_balancao = NULL, calculo_faturamento = NULL;
DELETE FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado IN (960001, 960002);
DELETE FROM talvo_pec.pesagem WHERE id_pesagem = 96101;
DELETE FROM talvo_pec.categoria_pesagem WHERE id_categoria_pesagem = 9601;
DELETE FROM talvo_pec.item_ordem_compra_gado WHERE id_ordem_compra_gado IN (960001, 960002);
DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado IN (960001, 960002);
DELETE FROM talvo_pec.propriedade_rural_distancia WHERE id_propriedade_rural = 9630;
DELETE FROM talvo_pec.propriedade_rural WHERE id_propriedade_rural = 9630;
DELETE FROM talvo_ven.entidade WHERE id_entidade = 9610;
DELETE FROM talvo_pec.especie_gado WHERE id_especie_gado = 9601;
DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 9601;
DELETE FROM talvo_pec.parametro_ordem_compra_gado WHERE codigo_empresa = 96;
DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 96;
DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 96;
)sql";

// Reads a whole file; empty when it cannot.
std::string conteudo(const std::string& caminho) {
    // Opened as binary so that the printer's bytes reach the decoder unchanged.
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Data is set up and checked through testdb::conn(), while the forms work through banco_, attached
// to the clerk's connection. The tests drive nested windows: the reception list opens an order's
// record, and the record's page opens the weighing form.
class PesagemRecebimento : public ::testing::Test {
protected:
    // The folder and the printer settings come before the forms, which use them, and the order's
    // data is committed before the list can look for it.
    void SetUp() override {
        // A window that appears without a scripted answer becomes a test failure carrying the
        // reason.
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        ASSERT_TRUE(pasta_.isValid());
        // the workstation's files (PORT.INI, its port map) in a folder of the test's own
        if (const char* t = std::getenv("XDG_CACHE_HOME")) tmpAntes_ = t, tinhaTmp_ = true;
        setenv("XDG_CACHE_HOME", pasta_.path().toUtf8().constData(), 1);
        // Printer choices are remembered in this file; in the temporary folder they neither come
        // from an earlier test nor reach a later one.
        print::TicketPrinter::setSettingsFile(pasta("PRINTERS.INI"));
        comitado(kDados);
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(testdb::clerkConn());
        // The last argument, false, makes the company last for the whole session and not just for
        // the current transaction, since the forms commit as they save.
        banco_->execScript("select set_config('talvo.empresa', '96', false)");
        dialogos_ = std::make_unique<ui::ScriptedDialogs>();
        pesquisa_ = ui::make<TF_PesquisaGlobal5>();
        // The global points to an object this fixture owns, so TearDown clears it before the
        // object is destroyed.
        F_PesquisaGlobal5 = pesquisa_.get();

        // the weighbridge's indicator on a TCP port, sending stable weights
        ASSERT_TRUE(indicador_.listenTcp());
        indicador_.setRate(25);
        balanca_.Parametrizado = true;
        balanca_.TipoRotinaBalanca = "G";
        balanca_.balancaComunicacao = "I";
        balanca_.balancaIP = "127.0.0.1";
        // The port is read from the simulator, which is why it has to be listening by now.
        balanca_.balancaIpPorta = indicador_.tcpPort();
        balanca_.CaracterInicio = 2;
        balanca_.CaracterFim = 13;
        // In this layout the status stands at position 2 and the weight starts at position 3,
        // between the STX (2) and the CR (13).
        balanca_.PosicoesInicioEstab = 2;
        balanca_.CaracterEstab = "E";
        balanca_.PosicoesInicioPeso = 3;
        balanca_.TamanhoString = 6;
        balanca_.UtilizaEstabilizacaoBalanca = 1;
    }
    // Works from the outside in: the indicator stops sending, the forms go, then the database
    // wrapper, and the committed data is deleted last, when no form uses it any longer.
    void TearDown() override {
        indicador_.stop();
        if (lista_) {
            // The member is cleared before the release, so nothing can reach the list through it
            // while it is going away.
            TF_RecebimentoGado* f = lista_;
            lista_ = nullptr;
            f->release();
        }
        F_PesquisaGlobal5 = nullptr;
        pesquisa_.reset();
        dialogos_.reset();
        // A test that stopped halfway may leave a transaction open. Its locks could hold up the
        // deletes below, which run on another connection.
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
        comitado(kLimpeza);
        if (tinhaTmp_)
            setenv("XDG_CACHE_HOME", tmpAntes_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }

    std::string pasta(const std::string& nome) const { return (pasta_.path() + "/" + nome.c_str()).toStdString(); }
    static void comitado(const std::string& sql) { testdb::exec(testdb::conn(), sql); }
    static std::string valor(const std::string& sql) { return testdb::scalar(testdb::conn(), sql); }
    // The order's weighings: "gross/tare/net" of each, by id.
    static std::string pesagens(int ordem) {
        // The casts to int round away the decimals, so this suits whole weights. An order without
        // weighings gives "", and a row with a null weight would be missing from the text, because
        // string_agg skips nulls.
        return valor("select coalesce(string_agg(peso_bruto::int || '/' || tara::int || '/' || peso_liquido::int, ' '"
                     " order by id_pesagem_gado), '') from talvo_pec.pesagem_gado where id_ordem_compra_gado = " +
                     std::to_string(ordem));
    }

    // Opens the order's record from the reception list; `script` runs while it is on screen.
    void abreOrdem(int ordem, const std::function<void(TF_RecebimentoGadoDetalhe&)>& script) {
        // The list is created once per test and kept, so a second call opens another order, or the
        // same one again, from the same list. The scale's parameters are copied from balanca_ on
        // each call, so a test changes balanca_ before calling.
        if (!lista_) {
            lista_ = ui::create<TF_RecebimentoGado>();
            F_RecebimentoGado = lista_;
            lista_->Show();
        }
        // this workstation's indicator
        lista_->parametroPeriferico = balanca_;
        ASSERT_TRUE(lista_->MainTable.locate("Número Ordem Compra", rtl::Variant(ordem)));
        bool mostrou = false;
        // Registered before the click, which returns after the record has closed; by then the
        // script has run.
        dialogos_->modal<TF_RecebimentoGadoDetalhe>([&](TF_RecebimentoGadoDetalhe& d) {
            mostrou = true;
            script(d);
        });
        lista_->B_Altera->click();
        ASSERT_TRUE(mostrou);
    }
    // Adds a weighing from the page; `script` fills the weighing form and saves.
    void incluiPesagem(TF_RecebimentoGadoDetalhe& d,
                       const std::function<void(TF_RecebimentoGadoDetalhePesagem&)>& script) {
        // Called from within the script of abreOrdem, so this window opens on top of the record.
        // When it returns, the weighing form has closed and the page can be checked. The flag
        // catches a form that never opened.
        bool mostrou = false;
        dialogos_->modal<TF_RecebimentoGadoDetalhePesagem>([&](TF_RecebimentoGadoDetalhePesagem& f) {
            mostrou = true;
            script(f);
        });
        d.b_IncluiPesagem->click();
        EXPECT_TRUE(mostrou);
    }
    // Waits until the indicator's weight is the reader's last stable weight.
    void pesoEstavel(TF_RecebimentoGadoDetalhePesagem& f, double peso) {
        indicador_.reading().weight = peso;
        indicador_.reading().stable = true;
        if (!indicador_.running()) indicador_.start();
        // Waits for the reader's number to become the new weight, up to 10 seconds. After 32000 kg
        // has been read, a call for 14500 cannot return on the old value. A failed ASSERT ends
        // this helper and not the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.Leitor->Numero == peso; }, 10000)) << f.Leitor->Numero;
    }
    static void digita(QWidget* w, const std::string& texto) {
        // Moving the focus first also makes the form handle the exit from the control that had it.
        ui::setFocus(w);
        QTest::keyClicks(w, QString::fromStdString(texto));
    }
    // Prints the current weighing's ticket to a file and decodes it.
    escpread::Decoded imprimeTicket(TF_RecebimentoGadoDetalhe& d, const std::string& nome) {
        const std::string arquivo = pasta(nome);
        // The path is captured by value because the dialogs keep this answer and call it later.
        // Returning true accepts the setup, with a file in place of a printer.
        dialogos_->printerSetupAnswer([arquivo](ui::PrinterSetup& s) {
            s.printer = arquivo;
            return true;
        });
        d.b_ImprimeTicket->click();
        return escpread::decode(conteudo(arquivo));
    }
    // Reads a stretch of a ticket line, counting columns from 1. The line is filled with blanks up
    // to the last column asked for, so a short line gives blanks and substr cannot throw: column
    // 34 with length 10 fills the line to 43 characters and takes them from index 33.
    static std::string trecho(const print::TicketPage& p, int linha, int coluna, int tamanho) {
        std::string t = p.lineText(linha);
        t.resize(std::max<std::size_t>(t.size(), static_cast<std::size_t>(coluna - 1 + tamanho)), ' ');
        return t.substr(static_cast<std::size_t>(coluna - 1), static_cast<std::size_t>(tamanho));
    }

    // Declared first and so destroyed last, when the members that may still use files in the
    // folder are gone.
    QTemporaryDir pasta_;
    std::unique_ptr<db::Database> banco_;
    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    ui::FormPtr<TF_PesquisaGlobal5> pesquisa_;
    devices::IndicatorSimulator indicador_;
    TParametrizacaoPeriferico balanca_;
    TF_RecebimentoGado* lista_ = nullptr;
    std::string tmpAntes_;
    bool tinhaTmp_ = false;
};

TEST_F(PesagemRecebimento, ScaleOverTcpSavedAndItsTicketDecoded) {
    const std::string usuario = RetornaUsuario();
    // Today comes from the database, because the dates it is compared with below are stamped
    // there.
    const std::string hoje = valor("select to_char(current_date, 'DD/MM/YYYY')");
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_TRUE(d.TabSheet1->tabVisible());
        EXPECT_FALSE(d.b_ImprimeTicket->isEnabled()) << "no weighing yet";
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            EXPECT_EQ(f.caption(), "Recebimento Gado Detalhe Pesagem");
            ASSERT_TRUE(f.Leitor->ssClientBalanca->active());
            EXPECT_TRUE(f.Panel_Peso->isVisible());
            EXPECT_FALSE(f.b_Configuracao->isEnabled()) << "a socket has no port settings";
            // the new weighing's defaults
            EXPECT_EQ(f.AdrockDBDateTimeEdit1->text(), hoje + " 00:00:00");
            EXPECT_EQ(f.AdrockDBDateTimeEdit2->text(), hoje + " 00:00:00");
            // The property's distances added together: 20 + 100.
            EXPECT_EQ(f.DBText_KmRodado->caption(), "120");
            EXPECT_EQ(f.DBText_Balanceiro->caption(), usuario);

            pesoEstavel(f, 32000);
            f.b_PesoBruto->click();
            // The tare is read from the same scale after the gross weight, as when the truck
            // returns empty. The call waits for 14500, so the tare button cannot take the 32000
            // still on screen.
            pesoEstavel(f, 14500);
            f.b_Tara->click();
            EXPECT_EQ(f.DBNumEdit1->text(), "32000");
            EXPECT_EQ(f.DBNumEdit2->text(), "14500");
            EXPECT_EQ(f.DBText_Liquido->caption(), "17.500");
            digita(f.DBEdit_Placa, "abc1d23");
            digita(f.DBEdit_Motorista, "JOSÉ DA ESTRADA");
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                EXPECT_TRUE(ui::renderToPng(&f, std::string(dir) + "/F_RecebimentoGadoDetalhePesagem.png"));
            }
            f.B_Grava->click();
        });
        // Checked with the record still open, to show that saving the weighing form commits the
        // weighing by itself.
        EXPECT_EQ(pesagens(OC), "32000/14500/17500");
        // The plate was typed as "abc1d23" and is stored in capitals with a blank after the third
        // letter. The balanceiro is the logged user, which the test did not type.
        EXPECT_EQ(valor("select balanceiro || ' ' || to_char(data_peso_bruto, 'DD/MM/YYYY') || ' ' ||"
                        " to_char(data_tara, 'DD/MM/YYYY') || ' ' || placa_caminhao || ' ' || km_rodado::int"
                        " from talvo_pec.pesagem_gado where id_ordem_compra_gado = 960001"),
                  usuario + " " + hoje + " " + hoje + " ABC 1D23 120");
        EXPECT_TRUE(d.b_ImprimeTicket->isEnabled());
        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(ui::renderToPng(&d, std::string(dir) + "/F_RecebimentoGadoDetalhe_pesagem.png"));
        }

        const escpread::Decoded t = imprimeTicket(d, "ticket.prn");
        EXPECT_TRUE(t.problems.empty()) << t.problems.front();
        ASSERT_EQ(t.pages.size(), 1u);
        EXPECT_EQ(t.pageLength, 36);
        const print::TicketPage& p = t.pages[0];
        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(p.savePicture(std::string(dir) + "/ticket_pesagem.png"));
        }
        // The id and the date differ from run to run, so the expected header is built from the
        // record.
        const std::string id = d.Q_Pesagem.fieldByName("ID_PESAGEM_GADO").asString();
        const std::string data = d.Q_Pesagem.fieldByName("Data").asString();
        EXPECT_EQ(data.substr(0, 10), hoje) << "the weighing's date, as the database stamped it";
        for (int linha = 1; linha <= 11; ++linha) EXPECT_EQ(p.lineText(linha), "") << linha;
        // markedLine shows bold text between asterisks. The id is filled to 14 columns, so that
        // "Data" stays in place whatever its length: an id of 5 digits gets 9 blanks.
        EXPECT_EQ(p.markedLine(12), "*  Pesagem* " + id + std::string(14 - id.size(), ' ') + "*Data*  " + data);
        EXPECT_EQ(p.markedLine(13), "*Categoria*");
        EXPECT_EQ(p.markedLine(14), "*    Placa* ABC 1D23");
        EXPECT_EQ(p.markedLine(15), std::string(54, '_'));
        EXPECT_EQ(p.markedLine(16), std::string(19, ' ') + "*Data*    *Hora*      *Peso*");
        EXPECT_EQ(trecho(p, 18, 13, 10), hoje);
        // Weights end in column 43 whatever their size: " 32.000,00" fills the ten columns from 34
        // with one blank in front.
        EXPECT_EQ(trecho(p, 18, 34, 10), " 32.000,00");
        EXPECT_EQ(trecho(p, 20, 34, 10), " 14.500,00");
        EXPECT_EQ(p.markedLine(22), "*Liquido*" + std::string(26, ' ') + " 17.500,00 *Kg*");
        EXPECT_EQ(trecho(p, 31, 12, static_cast<int>(usuario.size())), usuario);
        EXPECT_EQ(p.cell(18, 1).fonts, print::Bold);
        EXPECT_EQ(p.cell(22, 35).fonts, print::Plain);
    });
}

// A station with no printer chosen: the ticket's setup offers the screen first, then a file of
// the clerk's own folder, then the queues; the screen shows the ticket as paper and as text. The
// file keeps the printer's bytes, and the same ticket as text next to it, both for the clerk
// alone. All of it from the keyboard: Alt+T on the record, Esc on the ticket.
TEST_F(PesagemRecebimento, WithNoPrinterChosenTheTicketIsShownOrKeptInTheClerksFolder) {
    const std::string pastaPropria = pasta("MORVANTA/");
    // The destination the program offers by itself, in a folder that the test does not create
    // beforehand.
    const std::string arquivo = pastaPropria + "Ticket_Pesagem.prn";
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            digita(f.DBNumEdit1, "32000");
            digita(f.DBNumEdit2, "14500");
            digita(f.DBEdit_Placa, "abc1d23");
            f.B_Grava->click();
        });
        ASSERT_TRUE(d.b_ImprimeTicket->isEnabled());
        // Alt+T, the button's mnemonic: Qt presses the button for a moment before it clicks
        const auto imprime = [&] {
            // (a window manager gives the record the keyboard back when the weighing closes; the
            // offscreen platform of the tests does not)
            QApplication::setActiveWindow(&d);
            // The key goes to the focused control if that belongs to the record, otherwise to the
            // record itself, so the shortcut does not depend on where the focus was left.
            QWidget* foco = QApplication::focusWidget();
            QTest::keyClick(foco && foco->window() == &d ? foco : static_cast<QWidget*>(&d), Qt::Key_T,
                            Qt::AltModifier);
            // The button clicks a moment after the key. Without this wait the checks that follow
            // would run before the ticket is printed.
            QTest::qWait(250);
        };

        // to the screen, chosen as it is offered
        ui::PrinterSetup oferecido;
        // Accepts the setup exactly as offered and keeps a copy, so that the offered choices can
        // be checked after the windows have closed.
        dialogos_->printerSetupAnswer([&](ui::PrinterSetup& s) {
            oferecido = s;
            return true;
        });
        std::string texto;
        QImage naTela;
        // Printing to the screen opens this second window after the setup, so its script has to be
        // ready before imprime. The page and the text are kept for comparison with the file
        // printed later.
        dialogos_->modal<ui::PageViewer>([&](ui::PageViewer& v) {
            EXPECT_EQ(v.caption(), "Ticket Pesagem");
            ASSERT_EQ(v.pages().size(), 1u);
            naTela = v.pages()[0];
            ASSERT_EQ(v.Tabs->count(), 2);
            EXPECT_EQ(v.Tabs->tabText(1).toStdString(), "Texto");
            texto = v.text();
            const double antes = v.zoom();
            // keys go where the clerk's keyboard goes: the window's focused control
            const auto tecla = [&v](Qt::Key k) { QTest::keyClick(v.focusWidget() ? v.focusWidget() : &v, k); };
            tecla(Qt::Key_Plus);
            EXPECT_GT(v.zoom(), antes);
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                EXPECT_TRUE(ui::renderToPng(&v, std::string(dir) + "/ticket_na_tela.png"));
            }
            tecla(Qt::Key_Escape);
            EXPECT_EQ(v.modalResult(), ui::mrCancel);
        });
        imprime();
        EXPECT_EQ(oferecido.printer, "Visualizar na tela");
        ASSERT_GE(oferecido.printers.size(), 2u);
        EXPECT_EQ(oferecido.printers[0], "Visualizar na tela");
        EXPECT_EQ(oferecido.printers[1], arquivo);
        EXPECT_NE(oferecido.hint.find("Visualizar na tela"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(arquivo)) << "nothing written for the screen";
        std::vector<std::string> linhas;
        for (const QString& l : QString::fromStdString(texto).split('\n')) linhas.push_back(l.toStdString());
        ASSERT_GT(linhas.size(), 23u) << texto;
        // The text starts with a page heading at index 0, so index n holds line n of the ticket:
        // 14 is the plate and 22 the net weight.
        EXPECT_EQ(linhas[0], "--- page 1 ---");
        EXPECT_EQ(linhas[14], "*    Placa* ABC 1D23");
        EXPECT_EQ(linhas[22], "*Liquido*" + std::string(26, ' ') + " 17.500,00 *Kg*");

        // to the file of the clerk's folder, the second choice: remembered from now on
        dialogos_->printerSetupAnswer([&](ui::PrinterSetup& s) {
            // The second print offers the destination used by the first, here the screen; the
            // answer then takes the second entry of the list, the file.
            EXPECT_EQ(s.printer, "Visualizar na tela") << "the last choice comes first";
            s.printer = s.printers.at(1);
            return true;
        });
        imprime();
        EXPECT_TRUE(dialogos_->messages().empty());
        const escpread::Decoded t = escpread::decode(conteudo(arquivo));
        EXPECT_TRUE(t.problems.empty());
        ASSERT_EQ(t.pages.size(), 1u);
        // The text file is the decoded ticket plus one line break at the end.
        EXPECT_EQ(print::pagesText(t.pages) + "\n", conteudo(arquivo + ".txt"));
        EXPECT_EQ(print::pagesText(t.pages), texto) << "the file's ticket is the one the screen showed";
        // The page decoded from the printer's bytes is compared as an image with the one shown on
        // screen, so a difference in fonts would count as well as one in the text.
        EXPECT_EQ(t.pages[0].picture(), naTela);
        for (const std::string& f : {pastaPropria, arquivo, arquivo + ".txt"}) {
            struct stat st {};
            ASSERT_EQ(::lstat(f.c_str(), &st), 0) << f;
            // The mask keeps the permission bits: 0700 for the folder and 0600 for the files leave
            // nothing to group or others.
            EXPECT_EQ(st.st_mode & 0777, f == pastaPropria ? 0700u : 0600u) << f;
        }
        // The destination is remembered under the ticket's title.
        EXPECT_EQ(print::TicketPrinter::rememberedDestination("Ticket Pesagem"), arquivo);
    });
}

TEST_F(PesagemRecebimento, WeightFileImportedWeighingAndTypedWeightsGiveTheSameNet) {
    const std::string arquivo = pasta("balancao.txt");
    // Once the configuration names a weight file, the weighing form takes its weights from that
    // file and opens no connection to the scale.
    comitado("UPDATE talvo.config_talvo SET arquivo_balancao = '" + arquivo + "'");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before a button reads it. Each call replaces the former content.
    auto escreve = [&](const std::string& linha) { std::ofstream(arquivo, std::ios::binary) << linha << "\r\n"; };
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        // the weight file
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            EXPECT_FALSE(f.Leitor->ssClientBalanca->active()) << "the file stands for the scale";
            escreve("PB:032000 kg");
            f.b_PesoBruto->click();
            // The form deletes the file after reading it. A second press therefore cannot take the
            // gross weight again as the tare: it finds no file and gives the message checked
            // below.
            EXPECT_FALSE(std::filesystem::exists(arquivo));
            // the weighbridge's program has not written the tare yet
            dialogos_->answer(ui::mrOk);
            f.b_Tara->click();
            EXPECT_EQ(dialogos_->messages().back().text, "Problemas com a balança! Verifique ou tente novamente!");
            escreve("PB:014500 kg");
            f.b_Tara->click();
            EXPECT_FALSE(std::filesystem::exists(arquivo));
            f.B_Grava->click();
        });
        // a general weighing made two days before the slaughter
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            // The search window opens from inside the b_Pesagem click, so its script is registered
            // first. It picks weighing 96101, made two days before the slaughter, which the search
            // must still offer.
            dialogos_->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& p) {
                ASSERT_TRUE(p.Query.locate("Número", rtl::Variant(PESAGEM_GERAL)));
                p.B_OK->click();
            });
            f.b_Pesagem->click();
            EXPECT_EQ(f.DBEdit_Placa->text(), "GER 1A23");
            f.B_Grava->click();
        });
        // typed
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            digita(f.DBNumEdit1, "32000");
            digita(f.DBNumEdit2, "14500");
            // The net weight is brought up to date by leaving the tare edit, so the focus moves on
            // before the caption is read.
            ui::setFocus(f.DBEdit_Placa);
            EXPECT_EQ(f.DBText_Liquido->caption(), "17.500");
            f.B_Grava->click();
        });
    });
    // The three ways of entering the weights end in the same row: 32000 - 14500 = 17500.
    EXPECT_EQ(pesagens(OC), "32000/14500/17500 32000/14500/17500 32000/14500/17500");
    // The plate tells the rows apart: just the imported weighing brings one. It is stored as
    // "GER1A23", although the edit shows it with a blank.
    EXPECT_EQ(valor("select string_agg(coalesce(placa_caminhao, '-'), ' ' order by id_pesagem_gado)"
                    " from talvo_pec.pesagem_gado where id_ordem_compra_gado = 960001"),
              "- GER1A23 -");
}

TEST_F(PesagemRecebimento, EveryFormatOnEveryLineGivesTheSettledWeightNeverAMovingOne) {
    // SetUp has already opened the TCP side; with the pseudo-terminal added, the same simulator
    // can serve both kinds of line.
    ASSERT_TRUE(indicador_.listenPty());
    ASSERT_TRUE(devices::mapPort("COM5", indicador_.ptyPath(), ArquivoEstacao()));
    unsigned semente = 1;
    for (const formatos::Caso& c : formatos::casos()) {
        SCOPED_TRACE(c.nome());
        // balanca_ is replaced whole, and abreOrdem copies it to the list, so each round opens the
        // form with the parameters of its own format.
        balanca_ = formatos::liga(indicador_, c, "COM5", semente++);
        // The order is emptied in each round, so the check at the end sees the weighing of that
        // round alone.
        comitado("DELETE FROM talvo_pec.pesagem_gado WHERE id_ordem_compra_gado = 960002");
        abreOrdem(OC_VAZIA, [&](TF_RecebimentoGadoDetalhe& d) {
            incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
                ASSERT_TRUE(f.Leitor->LeBalanca());
                // The moving and the settled weights differ on purpose, 31036 against 32000 and
                // 14810 against 14500, so a weight taken too early could not pass for the right
                // one.
                const struct {
                    ui::SpeedButton* botao;
                    const char* campo;
                    double movendo, assentado;
                } pesos[] = {{f.b_PesoBruto, "Peso Bruto", 31036, 32000}, {f.b_Tara, "Tara", 14810, 14500}};
                for (const auto& p : pesos) {
                    SCOPED_TRACE(p.campo);
                    // the truck drives on: a press while the weight moves stores nothing
                    ASSERT_TRUE(formatos::movimento(indicador_, *f.Leitor, p.movendo));
                    dialogos_->clearLog();
                    dialogos_->answer(ui::mrOk);
                    p.botao->click();
                    EXPECT_EQ(dialogos_->messageTexts(), std::vector<std::string>{kPesoInstavel});
                    // The field still holds the 0 of a new weighing, which shows that the refused
                    // press left no trace.
                    EXPECT_EQ(d.Q_Pesagem.fieldByName(p.campo).asFloat(), 0);
                    // settled: the weight on the scale, with the reading's own time
                    ASSERT_TRUE(formatos::assenta(indicador_, *f.Leitor, p.assentado));
                    p.botao->click();
                    EXPECT_EQ(d.Q_Pesagem.fieldByName(p.campo).asFloat(), p.assentado);
                }
                f.B_Grava->click();
            });
        });
        // The indicator is stopped before liga sets it up for the next case.
        indicador_.stop();
        EXPECT_EQ(pesagens(OC_VAZIA), "32000/14500/17500");
    }
}

TEST_F(PesagemRecebimento, ANegativeWeightIsKeptOnlyWhenTheOperatorSaysSo) {
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            digita(f.DBNumEdit1, "32000");
            // No: the tare goes back to what it was, and the focus stays for a new one
            ui::setFocus(f.DBNumEdit2);
            // The edit already holds a value, so it is selected for the typed text to replace it.
            f.DBNumEdit2->selectAll();
            QTest::keyClicks(f.DBNumEdit2, "-500");
            // The question comes when the focus leaves the edit, so the answer is queued before
            // the focus is moved.
            dialogos_->answer(ui::mrNo);
            // Answering No can abort the move of the focus with EAbort; the test lets that through
            // and checks what it left behind.
            try {
                ui::setFocus(f.DBEdit_Placa);
            } catch (const db::EAbort&) {
            }
            ASSERT_EQ(dialogos_->messages().size(), 1u);
            EXPECT_EQ(dialogos_->messages()[0].text, "A Tara é negativa (-500 kg). Deseja gravá-la assim mesmo?");
            EXPECT_EQ(dialogos_->messages()[0].icon, ui::Icon::Question);
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Tara").asFloat(), 0);
            // The tare is 0 again, so the net weight is the whole gross weight.
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Líquido").asFloat(), 32000);
            // Yes: kept, and not asked again
            ui::setFocus(f.DBNumEdit2);
            f.DBNumEdit2->selectAll();
            QTest::keyClicks(f.DBNumEdit2, "-500");
            dialogos_->answer(ui::mrYes);
            ui::setFocus(f.DBEdit_Placa);
            // The edit is entered and left once more without a change. The log stays at two
            // messages, one for the No and one for the Yes, so an accepted value is not questioned
            // again.
            ui::setFocus(f.DBNumEdit2);
            ui::setFocus(f.DBEdit_Placa);
            EXPECT_EQ(dialogos_->messages().size(), 2u);
            // Subtracting a negative tare adds to the gross weight: 32000 - (-500) = 32500.
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Líquido").asFloat(), 32500);
            f.B_Grava->click();
        });
    });
    EXPECT_EQ(pesagens(OC), "32000/-500/32500");
}

TEST_F(PesagemRecebimento, TheReadingsTimeIsStoredAndPrintedAfterAReload) {
    // a weight from the scale keeps the time of its reading, whatever the model; either way the
    // weighing keeps that time, not midnight
    struct Caso {
        const char* balanca;
        int ordem;
    };
    const std::string hoje = valor("select to_char(current_date, 'DD/MM/YYYY')");
    // Each scale model weighs into an order of its own, so the query by order below finds exactly
    // one weighing.
    for (const Caso c : {Caso{"FILIZOLA", OC}, Caso{"TOLEDO", OC_VAZIA}}) {
        SCOPED_TRACE(c.balanca);
        // The model belongs to the company's parameters and is changed before the record is
        // opened.
        comitado(std::string("UPDATE talvo_pec.parametros SET balanca = '") + c.balanca +
                 "' WHERE codigo_empresa = 96");
        std::string bruto, tara;
        abreOrdem(c.ordem, [&](TF_RecebimentoGadoDetalhe& d) {
            incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
                // Takes the time of the reading the form's reader holds at the moment of the call,
                // so it is called right after the button that stored the weight. In the mask, "nn"
                // stands for the minutes.
                const auto horaDaLeitura = [&] {
                    return rtl::FormatDateTime("hh:nn", f.Leitor->MomentoLeitura(f.Leitor->UltimaLeitura()));
                };
                pesoEstavel(f, 32000);
                f.b_PesoBruto->click();
                EXPECT_EQ(d.Q_Pesagem.fieldByName("Horário Peso Bruto").asString(), horaDaLeitura());
                pesoEstavel(f, 14500);
                f.b_Tara->click();
                EXPECT_EQ(d.Q_Pesagem.fieldByName("Horário Tara").asString(), horaDaLeitura());
                // Copied out of the dataset because the record is closed when the times are
                // compared with the database and with the reopened record.
                bruto = d.Q_Pesagem.fieldByName("Horário Peso Bruto").asString();
                tara = d.Q_Pesagem.fieldByName("Horário Tara").asString();
                f.B_Grava->click();
            });
        });
        // A time as hh:nn has five characters; an empty one would make the comparisons below
        // meaningless.
        ASSERT_EQ(bruto.size(), 5u) << bruto;
        EXPECT_EQ(valor("select to_char(data_peso_bruto, 'DD/MM/YYYY HH24:MI') || ' ' ||"
                        " to_char(data_tara, 'DD/MM/YYYY HH24:MI') from talvo_pec.pesagem_gado"
                        " where id_ordem_compra_gado = " +
                        std::to_string(c.ordem)),
                  hoje + " " + bruto + " " + hoje + " " + tara);
        // the record opened again reads the weighing from the database
        abreOrdem(c.ordem, [&](TF_RecebimentoGadoDetalhe& d) {
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Horário Peso Bruto").asString(), bruto);
            const escpread::Decoded t = imprimeTicket(d, std::string("hora-") + c.balanca + ".prn");
            ASSERT_EQ(t.pages.size(), 1u);
            // Sixteen columns from 13 on: ten for the date, a blank and five for the time.
            EXPECT_EQ(trecho(t.pages[0], 18, 13, 16), hoje + " " + bruto);
            EXPECT_EQ(trecho(t.pages[0], 20, 13, 16), hoje + " " + tara);
        });
    }
}

TEST_F(PesagemRecebimento, TicketOfLargeAndZeroWeightsALongNoteAndTheCondensedFont) {
    // Two hundred letters running from A to Z over and over, longer than the space the ticket has
    // for a note.
    const std::string nota = [] {
        std::string s;
        for (int i = 0; s.size() < 200; ++i) s += static_cast<char>('A' + i % 26);
        return s;
    }();
    // This setting makes the ticket print its values in the condensed font, which the font checks
    // at the end rely on.
    comitado("UPDATE talvo.config_talvo SET calculo_faturamento = 'METODO_C'");
    // Inserted directly and not through the form, to have fixed times, a weight with decimals and
    // a tare of 0.
    comitado(
        "INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, peso_bruto, tara, peso_liquido,"
        " data_peso_bruto, data_tara, balanceiro, observacao) VALUES (96201, 960001, 234567.5, 0, 234567.5,"
        " TIMESTAMP '2031-01-12 06:30:00', TIMESTAMP '2031-01-12 08:00:00', 'BALANCEIRO', '" +
        nota + "')");
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_TRUE(d.b_ImprimeTicket->isEnabled());
        const escpread::Decoded t = imprimeTicket(d, "grande.prn");
        ASSERT_EQ(t.pages.size(), 1u);
        const print::TicketPage& p = t.pages[0];
        EXPECT_EQ(trecho(p, 18, 13, 19), "12/01/2031 06:30:00");
        // the widest weight a field takes, ending a blank before its "Kg" (a wider one is refused)
        EXPECT_EQ(trecho(p, 18, 32, 15), "  234.567,50 Kg");
        // A zero weight is printed as 0,00 and not left blank.
        EXPECT_EQ(trecho(p, 20, 34, 10), "      0,00");
        EXPECT_EQ(trecho(p, 22, 32, 15), "  234.567,50 Kg");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.lineText(26 + i), nota.substr(static_cast<std::size_t>(i * 52), 52));
        EXPECT_EQ(p.lineText(29), "");
        // values condensed, the net weight condensed and bold; captions bold either way
        EXPECT_EQ(p.cell(18, 34).fonts, print::Condensed17);
        EXPECT_EQ(p.cell(26, 1).fonts, print::Condensed17);
        // The fonts are flags that combine, so the net value carries both condensed and bold.
        EXPECT_EQ(p.cell(22, 34).fonts, print::Condensed17 | print::Bold);
        EXPECT_EQ(p.cell(22, 1).fonts, print::Bold);

        // a cancelled setup prints nothing
        const std::string nada = pasta("nada.prn");
        // False stands for a setup window that the clerk cancels.
        dialogos_->printerSetupAnswer(false);
        d.b_ImprimeTicket->click();
        EXPECT_FALSE(std::filesystem::exists(nada));
    });
}

// A weight wider than its field on the ticket would print over its "Kg": the ticket is refused
// before a printer is asked for, saying which value does not fit; one that fits is printed
// ending one blank before its "Kg".
TEST_F(PesagemRecebimento, AWeightTooWideForTheTicketIsRefusedBeforePrinting) {
    // Written out, 1234567.89 becomes "1.234.567,89", which is 12 characters and one more than the
    // field takes.
    comitado(
        "INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, peso_bruto, tara, peso_liquido)"
        " VALUES (96311, 960001, 1234567.89, 12000, 1222567.89)");
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        // The ticket is printed for the dataset's current weighing, so the row has to be located
        // first.
        ASSERT_TRUE(d.Q_Pesagem.locate("ID_PESAGEM_GADO", rtl::Variant(96311)));
        dialogos_->answer(ui::mrOk);
        d.b_ImprimeTicket->click(); // no printer setup: the scripted dialogs would fail on it
        ASSERT_EQ(dialogos_->messages().size(), 1u);
        EXPECT_EQ(dialogos_->messages()[0].text, "Atenção! O valor 1.234.567,89 de \"Peso Bruto\" não cabe no ticket "
                                                 "(até 11 caracteres). O ticket não foi impresso.");

        comitado("UPDATE talvo_pec.pesagem_gado SET peso_bruto = 999999.99, peso_liquido = 987999.99"
                 " WHERE id_pesagem_gado = 96311");
        // The weights were changed outside the form, so the dataset is opened again, and the row
        // located again, before printing.
        d.Q_Pesagem.close();
        d.Q_Pesagem.open();
        ASSERT_TRUE(d.Q_Pesagem.locate("ID_PESAGEM_GADO", rtl::Variant(96311)));
        const escpread::Decoded t = imprimeTicket(d, "largo.prn");
        ASSERT_EQ(t.pages.size(), 1u);
        const print::TicketPage& p = t.pages[0];
        // "999.999,99" has 10 characters and ends in column 43, leaving one blank before "Kg".
        EXPECT_EQ(trecho(p, 18, 34, 13), "999.999,99 Kg");
        EXPECT_EQ(trecho(p, 22, 34, 13), "987.999,99 Kg");
    });
}

TEST_F(PesagemRecebimento, TicketButtonFollowsTheNetWeight) {
    // Two weighings are enough to see the button change: the first has a net weight of 0, the
    // second of 18000.
    comitado(
        "INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, peso_bruto, tara, peso_liquido)"
        " VALUES (96301, 960001, 0, 0, 0), (96302, 960001, 30000, 12000, 18000)");
    abreOrdem(OC_VAZIA, [&](TF_RecebimentoGadoDetalhe& d) { EXPECT_FALSE(d.b_ImprimeTicket->isEnabled()); });
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        // on show: the order has weighings
        EXPECT_TRUE(d.b_ImprimeTicket->isEnabled());
        d.Q_Pesagem.first();
        EXPECT_EQ(d.Q_Pesagem.fieldByName("ID_PESAGEM_GADO").asInteger(), 96301);
        d.Q_Pesagem.next();
        EXPECT_TRUE(d.b_ImprimeTicket->isEnabled());
        d.Q_Pesagem.first();
        // Moving the record alone, without a click or a reload, switches the button.
        EXPECT_FALSE(d.b_ImprimeTicket->isEnabled()) << "net weight 0";
        // back from the weighing form on the weighing of net 0: still off
        dialogos_->modal<TF_RecebimentoGadoDetalhePesagem>(
            [](TF_RecebimentoGadoDetalhePesagem& f) { f.B_Sair->click(); });
        // The weighing form opens on the current row and closes without a change. Coming back must
        // work out the button again from that row and not simply switch it on.
        d.b_AlteraPesagem->click();
        EXPECT_FALSE(d.b_ImprimeTicket->isEnabled());
        // deleting asks first
        dialogos_->answer(ui::mrYes);
        // The weighing of net 0 is the current one and is deleted; the remaining one, of 18000,
        // becomes current and brings the button back.
        d.b_ExcluiPesagem->click();
        EXPECT_EQ(pesagens(OC), "30000/12000/18000");
        EXPECT_TRUE(d.b_ImprimeTicket->isEnabled());

        // another workstation weighs a truck of the order: coming back to the page shows it
        comitado("INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, peso_bruto, tara,"
                 " peso_liquido) VALUES (96303, 960001, 31000, 13000, 18000)");
        d.PageControl1->selectPage(d.TabSheet2);
        // While the other page is on show the dataset still has its single row; returning to the
        // weighing page reads the database again and finds the second.
        EXPECT_EQ(d.Q_Pesagem.recordCount(), 1);
        d.PageControl1->selectPage(d.TabSheet1);
        EXPECT_EQ(d.Q_Pesagem.recordCount(), 2);
    });
}

TEST_F(PesagemRecebimento, SerialPortSetupClosingAndAStationWithoutScale) {
    ASSERT_TRUE(indicador_.listenPty());
    ASSERT_TRUE(devices::mapPort("COM5", indicador_.ptyPath(), ArquivoEstacao()));
    // Changes the station from the socket to the serial line. The frame layout set in SetUp stays
    // the same.
    balanca_.balancaComunicacao = "S";
    balanca_.PortaComunicacao = "COM5";
    balanca_.BitsSegundos = 9600;
    balanca_.BitsDados = 8;
    balanca_.BitsParada = 1;
    balanca_.detectar_porta_serial = 0;
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            ASSERT_TRUE(f.Leitor->ComPortBalanca->connected());
            EXPECT_TRUE(f.b_Configuracao->isEnabled());
            bool perguntou = false;
            // The comma notes that the setup was shown and then returns false, which cancels it.
            // The port must still be connected afterwards.
            dialogos_->portSetupAnswer([&](ui::PortSetup&) { return perguntou = true, false; });
            f.b_Configuracao->click();
            EXPECT_TRUE(perguntou);
            EXPECT_TRUE(f.Leitor->ComPortBalanca->connected());
            pesoEstavel(f, 21000);
            f.b_PesoBruto->click();
            EXPECT_EQ(f.DBNumEdit1->text(), "21000");
            // Leaving with a weight taken but not saved raises a question; No discards the
            // weighing, as the empty list further down shows.
            dialogos_->answer(ui::mrNo); // leave without saving
            f.B_Sair->click();
            // Leaving the form closes the port, even when nothing is saved.
            EXPECT_FALSE(f.Leitor->ComPortBalanca->connected());
        });
        EXPECT_EQ(pesagens(OC), "");
    });

    // a workstation without a scale: warned, and the buttons take 0
    balanca_ = TParametrizacaoPeriferico{};
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        // The warning appears while the weighing form is opening, so its answer is queued before
        // incluiPesagem.
        dialogos_->answer(ui::mrOk);
        incluiPesagem(d, [&](TF_RecebimentoGadoDetalhePesagem& f) {
            ASSERT_FALSE(dialogos_->messages().empty());
            EXPECT_EQ(dialogos_->messages().back().text, "Atenção! Balança não parametrizada, verifique as "
                                                         "Parametrizações da Estação em Parâmetros da Produção!");
            EXPECT_FALSE(f.Panel_Peso->isVisible());
            EXPECT_FALSE(f.b_Configuracao->isEnabled());
            // A weight other than 0 is typed first, so the 0 found after the press must come from
            // the button.
            digita(f.DBNumEdit1, "5000");
            ui::setFocus(f.DBNumEdit2);
            f.b_PesoBruto->click();
            EXPECT_EQ(f.DBNumEdit1->text(), "0");
            f.B_Grava->click();
        });
        // The weighing can be saved without a scale, and its weights of 0 are stored as they are.
        EXPECT_EQ(pesagens(OC), "0/0/0");
    });
}

} // namespace

} // namespace PesagemRecebimentoTest
