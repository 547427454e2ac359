// The arrival entry as the gate lives it: an order opened from the reception list, a new
// arrival with another rancher and property picked by search, the transport page typed, the
// truck weighed live on the indicator simulator (serial line, TCP socket, a scale that never
// settles, and every frame format on both lines), the save, and the arrival's ticket printed to
// a file and read back.
#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <string>

#include "platform/devices/ClientSocket.h"
#include "platform/devices/SerialPort.h"
#include "platform/ui/Render.h"
#include "tests/support/EscpDecoder.h"
#include "tests/weighing/ApoioChegada.h"
#include "tests/weighing/FormatosIndicador.h"
#include "weighing/LeitorBalanca.h"

namespace EntradaRecebimentoTest {

namespace {

using namespace chegada;

// F3 in an edit, the focus in it.
void f3(QWidget* w) {
    ui::setFocus(w);
    QTest::keyClick(w, Qt::Key_F3);
}

// `n` characters of a ticket line from `coluna`.
std::string trecho(const print::TicketPage& p, int linha, int coluna, int n) {
    // Columns count from 1, as on the printed ticket. The check above the substr keeps a short
    // line from throwing and gives an empty text instead. A line that ends inside the range gives
    // what is left: 20 characters read from column 12 for 10 give 9. `coluna` must be at least 1.
    const std::string l = p.lineText(linha);
    if (static_cast<int>(l.size()) < coluna) return {};
    return l.substr(static_cast<size_t>(coluna - 1), static_cast<size_t>(n));
}

// Runs an arrival in the order chegadaPesada, verificaGravado, ticket. The first leaves the
// arrival's number and the two time texts in the members, and the later checks compare the
// database and the ticket with them.
class EntradaRecebimento : public Chegada {
protected:
    // Today in the digits a date edit takes.
    std::string hoje() { return valor("select to_char(current_date, 'DDMMYYYY')"); }

    // The scale sends `peso` continuously, stable or in motion.
    void pesa(double peso, bool estavel) {
        // The reading is set before the start, so the simulator does not begin on an older weight.
        // On a simulator already running, only the reading changes and the line stays up, as when
        // the truck comes back empty.
        indicador.reading().weight = peso;
        indicador.reading().stable = estavel;
        if (!indicador.running()) {
            indicador.setRate(25);
            indicador.start();
        }
    }

    // The road: a new arrival of the other rancher, transport typed, gross and tare read from
    // the scale, saved. The arrival's number goes to numero_.
    void chegadaPesada(char comunicacao) {
        // Written before abreOrdem, so the forms opened below already work under these settings.
        commit("UPDATE talvo.config_talvo SET permite_pecuarista_nulo_oc = 1, layout_ticket_balancao_receb = "
               "'LAYOUT_A'");
        // The simulator has to be listening before the station is pointed at it and the entry form
        // connects. A failed assertion returns from this method only; numero_ then stays empty,
        // which verificaGravado checks first.
        if (comunicacao == 'I') {
            ASSERT_TRUE(indicador.listenTcp());
        }
        balanca(comunicacao);
        // The arrival form runs inside the order form's callback, so `d` is still open and its
        // queries can be read while `e` is being filled.
        abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            novaChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) {
                if (comunicacao == 'I') {
                    // The reader has opened its line by the time the form is handed over, with no
                    // click on the form: the socket for 'I', the serial port otherwise.
                    EXPECT_TRUE(e.Leitor->ssClientBalanca->active());
                } else {
                    EXPECT_TRUE(e.Leitor->ComPortBalanca->connected());
                }
                EXPECT_EQ(e.PageControl1->activePage(), e.TabSheet_Pesagem);
                EXPECT_TRUE(e.Panel_PesoBalanca->isVisible());
                EXPECT_FALSE(e.Panel_Pesagem->isVisible());

                // another rancher than the order's
                ASSERT_TRUE(e.DBCheckBox1->isVisible() && e.DBCheckBox1->isEnabled());
                QTest::mouseClick(e.DBCheckBox1, Qt::LeftButton);
                ASSERT_TRUE(e.DBEditPecuarista->isEnabled());
                // The handler is set before the click because the search opens during the click.
                // Return alone makes the choice here, with no B_OKClick, unlike the property
                // search below, which locates its row and confirms it.
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    QTest::keyClicks(f.Word_Search, "Aparecida");
                    QTest::keyClick(f.Word_Search, Qt::Key_Return);
                });
                e.b_Pecuarista->click();
                EXPECT_EQ(e.DBText_Pecuarista->caption(), "Maria Aparecida Souza");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    // The count shows that the search is narrowed to the rancher just picked, so
                    // the rancher has to be chosen before the property.
                    EXPECT_EQ(f.Query.recordCount(), 2); // her two properties
                    ASSERT_TRUE(f.Query.locate("Propriedade Rural", rtl::Variant(22032)));
                    f.B_OKClick(&f);
                });
                f3(e.DBEditPropriedade);
                EXPECT_EQ(e.DBText_Propriedade->caption(), "Fazenda Três Irmãos");

                // transport
                e.PageControl1->selectPage(e.TabSheet_Transporte);
                digita(e.DBEdit8, "22040");
                digita(e.DBEdit_Minuta, "MIN-22");
                EXPECT_EQ(e.DBText_RazaoSocial->caption(), "Transportes Rápidos Ltda");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    QTest::keyClicks(f.Word_Search, "22050");
                    QTest::keyClick(f.Word_Search, Qt::Key_Return);
                });
                f3(e.DBNumEdit4);
                EXPECT_EQ(e.DBText_Frota->caption(), "Boiadeiro");
                // Typed in lower case and without a space on purpose: verificaGravado expects "ABC
                // 1D23" and "MS" in the record.
                digita(e.AdrockDBMaskEdit1, "abc1d23");
                digita(e.DBEdit9, "ms");
                // The digits are day, month, year and then the time, so these two edits hold today
                // at 06:00:00 and at 14:30:00.
                digita(e.AdrockDBDateTimeEdit5, hoje() + "060000");
                digita(e.AdrockDBDateTimeEdit6, hoje() + "143000");
                // Takes the focus out of the second time edit before the travel time is read:
                // 14:30 less 06:00 gives 08:30.
                ui::setFocus(e.DBEdit_Minuta);
                EXPECT_EQ(e.cxDBMaskEdit1->text(), "08:30");
                dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
                    ASSERT_TRUE(f.Query.locate("Código", rtl::Variant(22070)));
                    f.B_OKClick(&f);
                });
                f3(e.edtMotorista);
                EXPECT_EQ(e.DBEdit_Motorista->text(), "Zé Motorista");
                // With the driver picked by code, the name comes from the search and can't be
                // typed over.
                EXPECT_TRUE(e.DBEdit_Motorista->isReadOnly());

                // the truck on the scale, loaded and then empty
                e.PageControl1->selectPage(e.TabSheet_Pesagem);
                digita(e.AdrockDBDateTimeEdit2, hoje());
                digita(e.AdrockDBDateTimeEdit3, hoje());
                pesa(32540, true);
                // Frames arrive through the event loop, so the click must wait until the reader
                // holds this weight. Without the second wait, the tare click could still take the
                // gross weight of 32540.
                ASSERT_TRUE(QTest::qWaitFor([&] { return e.Leitor->Numero == 32540; }, 5000));
                e.b_PesoBruto->click();
                pesa(14500, true);
                ASSERT_TRUE(QTest::qWaitFor([&] { return e.Leitor->Numero == 14500; }, 5000));
                e.b_Tara->click();
                // The weighing record belongs to the order form's query, not to the arrival form.
                // The net weight is not typed: 32540 less 14500 gives 18040.
                db::Query& pes = d.Q_Pesagem;
                EXPECT_EQ(pes.fieldByName("Peso Bruto").asFloat(), 32540);
                EXPECT_EQ(pes.fieldByName("Tara").asFloat(), 14500);
                EXPECT_EQ(pes.fieldByName("Peso Líquido").asFloat(), 18040);
                EXPECT_EQ(e.DBText_Balanceiro->caption(), testdb::clerkLogin());
                // Kept as shown, because the minute may turn before the record and the ticket are
                // checked; both are compared with these texts and not with the clock.
                horarioBruto_ = pes.fieldByName("Horário Peso Bruto").asString();
                horarioTara_ = pes.fieldByName("Horário Tara").asString();
                // Images are made only when the variable names a directory. The transport page has
                // to be brought forward before the second one.
                if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                    ui::renderToPng(&e, std::string(dir) + "/F_RecebimentoGadoDetalheRecebimento_pesagem.png");
                    e.PageControl1->setActivePage(e.TabSheet_Transporte);
                    ui::renderToPng(&e, std::string(dir) + "/F_RecebimentoGadoDetalheRecebimento_transporte.png");
                }
                // The number is read after the save and while the order form is still open, since
                // it comes from that form's query.
                e.B_GravaClick(e.B_Grava);
                numero_ = d.Q_Recebimento.fieldByName("Número Recebimento").asString();
            });
        });
    }

    // The order's arrival opened for a change, and its ticket printed to a file and decoded.
    escpread::Decoded ticket() {
        const std::string destino = pasta() + "/ticket.prn";
        abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            alteraChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) {
                // The answer has to be in place before SpeedButton8 asks for a printer. It puts a
                // file path where the printer's name goes, and true accepts the setup.
                dialogos->printerSetupAnswer([destino](ui::PrinterSetup& s) {
                    s.printer = destino;
                    return true;
                });
                e.SpeedButton8->click();
                e.B_SairClick(e.B_Sair);
            });
        });
        // Read only after both forms have closed.
        return escpread::decode(arquivo(destino));
    }

    void verificaGravado(const std::string& numero) {
        // The number is joined into the SQL below, so an empty one would give a broken statement.
        ASSERT_FALSE(numero.empty());
        // One joined text checks the whole row at once. In SQL a null in any column makes the
        // whole text null, so a column left unfilled fails the comparison too. The last value,
        // 22060, is not typed in chegadaPesada.
        EXPECT_EQ(valor("select id_entidade_proprietario || '/' || id_propriedade_rural || '/' || pecuarista_principal"
                        " || '/' || sequencial_transportadora || '/' || codigo_tipo_frota || '/' || placa_caminhao"
                        " || '/' || uf_placa || '/' || tempo_viagem || '/' || codigo_motorista || '/' || motorista"
                        " || '/' || minuta || '/' || equipamento_codigo"
                        " from talvo_pec.recebimento_gado where id_recebimento_gado = " +
                        numero),
                  "22011/22032/1/22040/22050/ABC 1D23/MS/08:30/22070/Zé Motorista/MIN-22/22060");
        // The weighing is reached through the arrival's own id_pesagem_gado, so the link between
        // the two rows is checked as well. The casts to int drop the decimals, and the parentheses
        // are needed because || binds tighter than =.
        EXPECT_EQ(valor("select p.peso_bruto::int || '/' || p.tara::int || '/' || p.peso_liquido::int || '/' ||"
                        " p.placa_caminhao || '/' || (p.data_peso_bruto::date = current_date) || '/' ||"
                        " to_char(p.data_peso_bruto, 'HH24:MI') || '/' || to_char(p.data_tara, 'HH24:MI')"
                        " from talvo_pec.pesagem_gado p join talvo_pec.recebimento_gado r"
                        " on r.id_pesagem_gado = p.id_pesagem_gado where r.id_recebimento_gado = " +
                        numero),
                  "32540/14500/18040/ABC 1D23/true/" + horarioBruto_ + "/" + horarioTara_);
    }

    std::string numero_;
    // the time texts the weighing page showed for the two readings
    std::string horarioBruto_, horarioTara_;
};

TEST_F(EntradaRecebimento, AnArrivalWeighedOnTheSerialScaleIsSavedAndItsTicketPrinted) {
    chegadaPesada('S');
    const std::string numero = numero_;
    verificaGravado(numero);
    EXPECT_TRUE(dialogos->messages().empty()) << ultimaMensagem();

    const escpread::Decoded t = ticket();
    ASSERT_EQ(t.pages.size(), 1u) << print::pagesText(t.pages);
    EXPECT_TRUE(t.problems.empty());
    EXPECT_EQ(t.pageLength, 25);
    const print::TicketPage& p = t.pages[0];
    const std::string pesagem = valor("select id_pesagem_gado from talvo_pec.recebimento_gado"
                                      " where id_recebimento_gado = " +
                                      numero);
    EXPECT_EQ(trecho(p, 5, 1, 9), "  Pesagem");
    // The number's width varies from run to run, so only as many columns as it has digits are
    // compared.
    EXPECT_EQ(trecho(p, 5, 12, static_cast<int>(pesagem.size())), pesagem);
    EXPECT_EQ(trecho(p, 5, 32, 10), valor("select to_char(current_date, 'DD/MM/YYYY')"));
    EXPECT_EQ(trecho(p, 7, 12, 8), "ABC 1D23");
    EXPECT_EQ(trecho(p, 11, 15, 10), valor("select to_char(current_date, 'DD/MM/YYYY')"));
    // the readings' times, as the weighing page showed them
    ASSERT_EQ(horarioBruto_.size(), 5u) << horarioBruto_;
    EXPECT_EQ(trecho(p, 11, 26, 5), horarioBruto_);
    EXPECT_EQ(trecho(p, 13, 26, 5), horarioTara_);
    // Ten columns, 35 to 44, with the figure set to the right: nine characters take one leading
    // blank, and the unit follows at column 45.
    EXPECT_EQ(trecho(p, 11, 35, 10), " 32.540,00");
    EXPECT_EQ(trecho(p, 11, 45, 2), "Kg");
    EXPECT_EQ(trecho(p, 13, 35, 10), " 14.500,00");
    EXPECT_EQ(trecho(p, 15, 35, 10), " 18.040,00");
    // The fonts are compared whole, so an extra attribute fails too: the net weight is bold, while
    // the gross weight's figure is condensed only.
    EXPECT_EQ(p.cell(15, 37).fonts, print::Bold | print::Condensed17);
    EXPECT_EQ(p.cell(11, 1).fonts, print::Bold | print::Condensed17);
    EXPECT_EQ(p.cell(11, 37).fonts, print::Condensed17);
}

// Same road as the serial test over the other line. The ticket's layout is checked there, so the
// net weight is enough here.
TEST_F(EntradaRecebimento, AnArrivalWeighedOnAScaleOverTcp) {
    chegadaPesada('I');
    const std::string numero = numero_;
    verificaGravado(numero);
    EXPECT_TRUE(dialogos->messages().empty()) << ultimaMensagem();
    const escpread::Decoded t = ticket();
    ASSERT_EQ(t.pages.size(), 1u);
    EXPECT_EQ(trecho(t.pages[0], 15, 35, 10), " 18.040,00");
}

TEST_F(EntradaRecebimento, AScaleThatNeverSettlesGivesNoWeight) {
    balanca('S');
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        novaChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) {
            QSignalSpy leituras(e.Leitor, &TLeitorBalanca::leitura);
            digita(e.AdrockDBDateTimeEdit2, hoje());
            pesa(32540, false);
            // Three readings must have reached the reader first; otherwise Numero would be 0
            // merely because nothing had arrived.
            ASSERT_TRUE(QTest::qWaitFor([&] { return leituras.size() >= 3; }, 5000));
            EXPECT_NE(e.LblPeso->caption(), "0"); // the weight moves on the label
            EXPECT_EQ(e.Leitor->Numero, 0);
            // a new weighing starts at 0 with the session's user as its operator
            const std::string balanceiro = d.Q_Pesagem.fieldByName("Balanceiro").asString();
            const rtl::Variant dataBruto = d.Q_Pesagem.fieldByName("Data Peso Bruto").value();
            dialogos->answer(ui::mrOk);
            e.b_PesoBruto->click();
            EXPECT_EQ(ultimaMensagem(), kPesoInstavel);
            EXPECT_EQ(dialogos->messages().back().caption, "Atenção");
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Bruto").asFloat(), 0);
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Balanceiro").asString(), balanceiro);
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Data Peso Bruto").value(), dataBruto);
            dialogos->answer(ui::mrNo); // nothing to keep
            e.B_SairClick(e.B_Sair);
        });
    });
    // Leaving with No must not leave a weighing row behind for the order.
    EXPECT_EQ(valor("select count(*) from talvo_pec.pesagem_gado where id_ordem_compra_gado = " + std::to_string(OC)),
              "0");
}

TEST_F(EntradaRecebimento, EveryFormatOnEveryLineGivesTheSettledWeightNeverAMovingOne) {
    // Each case gets its own fixed seed, 11 for the first and one more for each next, so a failing
    // case can be run again with the same seed.
    unsigned semente = 11;
    for (const formatos::Caso& c : formatos::casos()) {
        SCOPED_TRACE(c.nome());
        // liga stops the simulator, sets the format and returns the station's parameters, which
        // must be in place before the form opens. COM3 matters only to the pseudo-terminal cases.
        balancaComo(formatos::liga(indicador, c, "COM3", semente++));
        abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            novaChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) {
                ASSERT_TRUE(e.Leitor->LeBalanca());
                e.PageControl1->selectPage(e.TabSheet_Pesagem);
                digita(e.AdrockDBDateTimeEdit2, hoje());
                digita(e.AdrockDBDateTimeEdit3, hoje());
                // The moving weights stand 426 above and 290 below the settled ones, well beyond
                // the drift of 40 that liga sets, so a moving weight stored by mistake can't pass
                // for the settled one.
                const struct {
                    ui::SpeedButton* botao;
                    const char* campo;
                    double movendo, assentado;
                } pesos[] = {{e.b_PesoBruto, "Peso Bruto", 32966, 32540}, {e.b_Tara, "Tara", 14210, 14500}};
                for (const auto& p : pesos) {
                    SCOPED_TRACE(p.campo);
                    // Waits until the reader itself reports motion. On the second pass it still
                    // holds the stable gross weight until then, and a click too early would store
                    // that as the tare.
                    ASSERT_TRUE(formatos::movimento(indicador, *e.Leitor, p.movendo));
                    // Emptied on each pass, so the message checked below comes from this click and
                    // not from the gross weight's refusal.
                    dialogos->clearLog();
                    dialogos->answer(ui::mrOk);
                    p.botao->click();
                    EXPECT_EQ(ultimaMensagem(), kPesoInstavel);
                    EXPECT_EQ(d.Q_Pesagem.fieldByName(p.campo).asFloat(), 0) << "nothing stored";
                    // Waits for a current stable reading of exactly this weight, so the same
                    // button that was refused above now stores it.
                    ASSERT_TRUE(formatos::assenta(indicador, *e.Leitor, p.assentado));
                    p.botao->click();
                    EXPECT_EQ(d.Q_Pesagem.fieldByName(p.campo).asFloat(), p.assentado);
                }
                EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Líquido").asFloat(), 18040);
                dialogos->answer(ui::mrNo); // not kept
                e.B_SairClick(e.B_Sair);
            });
        });
        // Stopped once the forms are closed; movimento starts it again in the next case, after
        // liga has set the new format.
        indicador.stop();
    }
}

} // namespace

} // namespace EntradaRecebimentoTest
