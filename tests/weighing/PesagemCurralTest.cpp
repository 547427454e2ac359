// The pen weighing of an arrival item as the operator at the livestock scale lives it: groups
// of animals weighed from the indicator on a pseudo-terminal into pens, the weighing rows and
// the allocations the database keeps, the item's head count, reversing the last weighing and
// its refusals, weights typed by hand, and two scales weighing into the same pen; every frame
// format on a pseudo-terminal and on TCP: only the settled weight, once per group.
#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <cstdlib>
#include <string>

#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "platform/ui/Render.h"
#include "reception/U_RecebimentoGado.h"
#include "tests/support/ItemRecebimento.h"
#include "tests/weighing/FormatosIndicador.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimentoPesagem.h"

namespace PesagemCurralTest {

namespace {

using namespace itemrecebimento;
using Form = TF_RecebimentoGadoDetalheRecebimentoPesagem;

// The workstation: its own temporary folder, COM1..COM20 on devices that do not exist but
// COM3, which is the indicator's pseudo-terminal, and the station's parameters in the
// reception list (the model parser on STX, status, weight, tare, CR).
class PesagemCurral : public Planta {
protected:
    // The order of the steps matters: the cache folder is redirected before a port is mapped, so
    // that the station's files land in the test's own folder, and the list holds the scale's
    // parameters before a test opens the weighing form.
    void SetUp() override {
        Planta::SetUp();
        ASSERT_TRUE(pasta_.isValid());
        // The value is copied because the pointer from getenv may not survive the setenv below.
        // tinhaTmp_ tells a variable that was unset from one that was set but empty, so that
        // TearDown can restore either.
        if (const char* t = std::getenv("XDG_CACHE_HOME")) tmpAntes_ = t, tinhaTmp_ = true;
        setenv("XDG_CACHE_HOME", pasta_.path().toUtf8().constData(), 1);
        // The pseudo-terminal has to exist before the loop, which needs its path for COM3.
        ASSERT_TRUE(indicador.listenPty());
        // The other ports get paths inside the temporary folder, COM7 for example ending in
        // "/nenhum-7", so a serial device of the machine that runs the tests is not opened by
        // mistake.
        for (int i = 1; i <= 20; ++i) {
            const std::string dispositivo =
                i == 3 ? indicador.ptyPath() : (pasta_.path() + "/nenhum-" + QString::number(i)).toStdString();
            ASSERT_TRUE(devices::mapPort("COM" + std::to_string(i), dispositivo, ArquivoEstacao()));
        }
        lista_ = ui::create<TF_RecebimentoGado>();
        F_RecebimentoGado = lista_;
        // A reference into the list, not a copy: the assignments below change the parameters the
        // list itself holds. A test that needs another station changes the same member before it
        // calls mostra.
        TParametrizacaoPeriferico& p = lista_->parametroPeriferico;
        p.Parametrizado = true;
        p.Balanca = "TOLEDO";
        p.TipoRotinaBalanca = "T";
        p.balancaComunicacao = "S";
        p.PortaComunicacao = "COM3";
        // Codes 2 and 13 are the STX and CR around a frame; between them the status is looked for
        // at position 1 and the weight from position 2.
        p.CaracterInicio = 2;
        p.CaracterFim = 13;
        p.PosicoesInicioEstab = 1;
        p.PosicoesInicioPeso = 2;
        p.TamanhoString = 6;
        p.CaracterEstab = "E";
        p.MascaraStringPeso = "#,##0";
        p.UtilizaEstabilizacaoBalancao = 1;
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
    }
    // Googletest runs this even when an ASSERT stopped SetUp halfway, so the list may still be
    // null here.
    void TearDown() override {
        if (lista_) lista_->release();
        lista_ = nullptr;
        // An unset variable is removed again instead of being set to "", because the two are not
        // the same to code that reads it.
        if (tinhaTmp_)
            setenv("XDG_CACHE_HOME", tmpAntes_.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        Planta::TearDown();
    }

    // The indicator shows the weight, and goes on sending it; the form has read it when this
    // returns.
    void pesa(Form& f, double bruto, bool estavel) {
        // The wait below compares the weight with ==, so the indicator must send exactly the
        // weight asked for, without drift.
        indicador.setDrift(0);
        indicador.reading().weight = bruto;
        indicador.reading().stable = estavel;
        indicador.sendFrame();
        // The first call starts the repeated sending. Later calls find the simulator running and
        // just change the reading it goes on sending.
        if (!indicador.running()) {
            indicador.setRate(20);
            indicador.start();
        }
        // Weight and status are both compared: after pesa(f, 5020, false), a call of pesa(f, 5020,
        // true) would return on the old reading if the weight alone counted. The wait lets events
        // run for up to 5 seconds. A failed ASSERT leaves this helper but not the test that called
        // it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const TLeituraBalanca& l = f.Leitor->UltimaLeitura();
                return l.existe && l.peso == bruto && l.estavel == estavel;
            },
            5000));
    }
    // A key of the form's own (F5..F9), as pressed in the control that has the focus.
    static void tecla(Form& f, Qt::Key k) {
        // The operator presses these keys while an edit has the focus, so the key is sent there
        // and must still act for the form. The form itself gets it when no control has the focus.
        QWidget* foco = f.focusWidget();
        QTest::keyClick(foco ? foco : &f, k);
    }
    // F9/F8/F7/F6 and the value typed in the edit the key selects.
    static void digita(Form& f, Qt::Key k, const std::string& texto) {
        tecla(f, k);
        // The focused control is looked up after the key, since it is the key that moves the focus
        // to the edit to be filled.
        QTest::keyClicks(f.focusWidget(), QString::fromStdString(texto));
    }
    // One entry per weighing, in the order they were stored: pen, head, net weight, tare, typed by
    // hand or not, and kind. "1:12:5000:20:0:V" is 12 live head in pen 1, 5000 kg net on a tare of
    // 20, read from the scale. An item without weighings gives "". A null tare shows as "-"; a
    // null in another column would drop the row from the text, as string_agg skips nulls.
    std::string pesagens(double item) {
        return valor("SELECT coalesce(string_agg(numero_curral || ':' || quantidade || ':' || peso::float8 || ':' ||"
                     " coalesce(tara::float8::text, '-') || ':' || manual || ':' || tipo_pesagem, ' '"
                     " ORDER BY id_lote_abate_pesagem), '') FROM talvo_pec.lote_abate_pesagem"
                     " WHERE id_item_recebimento_gado = " +
                     std::to_string(static_cast<long long>(item)));
    }
    // One entry per pen, as live/dead/rejected/emergency head: "2:0/3/1/0" is pen 2 with no live
    // animals, 3 dead and 1 rejected. The id goes through long long because to_string of a double
    // would add decimals.
    std::string alocacoes(double item) {
        return valor(
            "SELECT coalesce(string_agg(numero_curral || ':' || quantidade || '/' || quantidade_morto || '/' ||"
            " quantidade_rejeitado || '/' || quantidade_emergencia, ' ' ORDER BY numero_curral), '')"
            " FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado = " +
            std::to_string(static_cast<long long>(item)));
    }
    // Shows the form for an item of the open reception (a new one when item is 0).
    void mostra(double item, const std::function<void(Form&)>& script, const std::function<void(Form&)>& antes = {}) {
        abreItens(RECEBIMENTO);
        auto form = ui::make<Form>();
        // Runs while the form exists but is not yet on screen, for what has to be handed to it
        // before it opens.
        if (antes) antes(*form);
        bool mostrou = false;
        // The script is registered first because the call that shows the form returns after the
        // form has closed. For the same reason the scripts end by clicking B_Sair.
        dialogos->modal<Form>([&](Form& f) {
            mostrou = true;
            script(f);
        });
        if (item == 0) {
            form->NovoRegistro(Q_Item);
        } else {
            // AlteraRegistro works on the dataset's current record, so the item has to be located
            // before the call.
            ASSERT_TRUE(Q_Item.locate("ID_ITEM_RECEBIMENTO_GADO", {rtl::Variant(item)}));
            form->AlteraRegistro(Q_Item);
        }
        // Had the form not opened, none of the script's checks would have run and the test would
        // pass without testing anything.
        EXPECT_TRUE(mostrou);
    }

    devices::IndicatorSimulator indicador;
    TF_RecebimentoGado* lista_ = nullptr;

private:
    QTemporaryDir pasta_;
    std::string tmpAntes_;
    bool tinhaTmp_ = false;
};

// Follows one new item through its head count: 1 by default, 12 after the first group, 16 after
// the third, 15 after the reversal, and still 15 when the second reversal is refused.
TEST_F(PesagemCurral, ThreeGroupsIntoTwoPensThenReversingTheLastWeighing) {
    // Declared outside the script because the id is known once the form has made the record, while
    // the last check needs it after the form has closed.
    double item = 0;
    mostra(0, [&](Form& f) {
        ASSERT_TRUE(f.Leitor->ComPortBalanca->connected());
        EXPECT_EQ(f.Label_Local->caption(), "Baia(F9)");
        EXPECT_EQ(f.cxGridAlocacao->column(0).title, "Baia");
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 1) << "a new item starts with one head";
        ui::setFocus(f.DBEdit1);
        QTest::keyClicks(f.DBEdit1, "8101");
        ui::setFocus(f.NumEditLocal);
        item = f.MainTable->fieldByName("ID_ITEM_RECEBIMENTO_GADO").asFloat();

        // 12 live into pen 1, on a tare of 20 kg
        digita(f, Qt::Key_F8, "20");
        digita(f, Qt::Key_F9, "1");
        EXPECT_TRUE(f.NumEditTara->isReadOnly()) << "the tare is typed only after F8";
        digita(f, Qt::Key_F7, "12");
        pesa(f, 5020, false);
        EXPECT_EQ(f.NumEditPeso->value(), 0) << "no weight while the scale moves";
        EXPECT_FALSE(f.LedConfirma->on());
        pesa(f, 5020, true);
        // The edit shows the net weight: 5020 on the scale less the tare of 20. The same 5020 gave
        // 0 just before, while it was unstable.
        EXPECT_EQ(f.NumEditPeso->value(), 5000);
        EXPECT_EQ(f.LblPesoLiquido->caption(), "5.000");
        EXPECT_EQ(f.LblTara->caption(), "20");
        EXPECT_TRUE(f.LedConfirma->on());
        tecla(f, Qt::Key_F5);
        // The 12 animals take the place of the default one head instead of adding to it, which
        // would give 13.
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 12);
        EXPECT_FALSE(f.DBEdit1->isEnabled()) << "the species is locked while the item has weighings";
        EXPECT_EQ(f.focusWidget(), f.NumEditQuantidade);

        // 3 dead and 1 rejected into pen 2
        digita(f, Qt::Key_F9, "2");
        digita(f, Qt::Key_F7, "3");
        f.RadioButtonMortos->click();
        // The tare typed for the first group still applies: 1520 - 20 = 1500 here, and 500 - 20 =
        // 480 for the next group.
        pesa(f, 1520, true);
        tecla(f, Qt::Key_F5);
        // F9 is not pressed again, so the rejected animal goes into pen 2 as well, the pen chosen
        // last.
        digita(f, Qt::Key_F7, "1");
        f.RadioButtonRejeitados->click();
        pesa(f, 500, true);
        tecla(f, Qt::Key_F5);

        EXPECT_TRUE(dialogos->messageTexts().empty());
        EXPECT_EQ(pesagens(item), "1:12:5000:20:0:V 2:3:1500:20:0:M 2:1:480:20:0:R");
        EXPECT_EQ(valor("SELECT count(*) FROM talvo_pec.lote_abate_pesagem WHERE id_item_recebimento_gado = " +
                        std::to_string(static_cast<long long>(item)) +
                        " AND data_criacao = current_date AND usuario_criacao = '" + testdb::clerkLogin() + "'"),
                  "3");
        // Two weighings went into pen 2 but it has a single allocation, with the dead and the
        // rejected counted apart and no live animals.
        EXPECT_EQ(alocacoes(item), "1:12/0/0/0 2:0/3/1/0");
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 16);
        EXPECT_EQ(f.Q_Pesagem.recordCount(), 3);
        EXPECT_EQ(f.Q_LoteAbateCurral.recordCount(), 2);
        EXPECT_EQ(f.cxGridPesagens->footerText(1), "16");
        // The three net weights add up to 5000 + 1500 + 480 = 6980; the footer leaves out the dead
        // and the rejected. The head footer above it counts them: 12 + 3 + 1 = 16.
        EXPECT_EQ(f.cxGridPesagens->footerText(3), "5.000,00") << "only the live animals' weight";
        if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR"))
            ui::renderToPng(&f, std::string(d) + "/pesagem_curral.png");

        // the last weighing goes back, with its head
        f.SpeedButtonEstornaUltimaPesagem->click();
        EXPECT_TRUE(dialogos->messageTexts().empty()) << "no question is asked";
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 15);
        // The rejected animal is taken off pen 2, whose allocation stays because the 3 dead are
        // still in it.
        EXPECT_EQ(alocacoes(item), "1:12/0/0/0 2:0/3/0/0");

        // once pen 2 is on the slaughter schedule its weighing stays
        comitado("UPDATE talvo_pec.lote_abate_curral SET id_lote_abate = 8501 WHERE numero_curral = 2"
                 " AND id_item_recebimento_gado = " +
                 std::to_string(static_cast<long long>(item)));
        // The refusal is a message that waits for an answer, so the answer is queued before the
        // click.
        dialogos->answer(ui::mrOk);
        f.SpeedButtonEstornaUltimaPesagem->click();
        EXPECT_EQ(
            dialogos->messageTexts(),
            std::vector<std::string>{"A pesagem não pode ser estornada! Este lote já foi alocado na escala de abate"});
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 15);
        EXPECT_EQ(pesagens(item), "1:12:5000:20:0:V 2:3:1500:20:0:M");
        f.B_Sair->click();
    });
    EXPECT_FALSE(indicador.ptyPath().empty());
    // Read after the form has closed, to show that the count on screen is also the one the item
    // keeps in the database.
    EXPECT_EQ(valor("SELECT quantidade FROM talvo_pec.item_recebimento_gado WHERE id_item_recebimento_gado = " +
                    std::to_string(static_cast<long long>(item))),
              "15");
}

// Starts from a stored item of one head and no weighings, and checks after the refusals that the
// database has gained or lost nothing.
TEST_F(PesagemCurral, RefusedWeighingsAndReversalsStoreAndDeleteNothing) {
    const double item = itemGravado(RECEBIMENTO, 1);
    mostra(item, [&](Form& f) {
        // Each case breaks a single condition: 5 head on an unstable weight, then 0 head on a
        // stable one.
        const struct {
            const char* cabecas;
            bool estavel;
            const char* mensagem;
        } casos[] = {{"5", false, kPesoInstavel}, {"0", true, "Quantidade não informada!"}};
        digita(f, Qt::Key_F9, "7");
        // The log is emptied in each round, so that the count of one message below belongs to that
        // round alone.
        for (const auto& c : casos) {
            dialogos->clearLog();
            digita(f, Qt::Key_F7, c.cabecas);
            pesa(f, 900, c.estavel);
            dialogos->answer(ui::mrOk);
            tecla(f, Qt::Key_F5);
            ASSERT_EQ(dialogos->messages().size(), 1u);
            EXPECT_EQ(dialogos->messages()[0].text, c.mensagem);
            EXPECT_EQ(dialogos->messages()[0].caption, "Atenção");
            EXPECT_EQ(f.focusWidget(), f.NumEditQuantidade);
        }
        dialogos->clearLog();
        dialogos->answer(ui::mrOk);
        f.SpeedButtonEstornaUltimaPesagem->click();
        EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{"Não existe pesagem a estornar!"});
        EXPECT_EQ(pesagens(item), "");

        // the only weighing reversed: one head again, and the species free
        digita(f, Qt::Key_F7, "2");
        // The last case left 900 kg stable on the scale and pen 7 chosen, so typing the head count
        // is enough for a valid weighing.
        tecla(f, Qt::Key_F5);
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 2);
        EXPECT_FALSE(f.DBEdit1->isEnabled());
        f.SpeedButtonEstornaUltimaPesagem->click();
        // With no weighing left the item returns to its default of one head, not to zero, and the
        // pen's allocation disappears altogether.
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 1);
        EXPECT_TRUE(f.DBEdit1->isEnabled());
        EXPECT_TRUE(f.SpeedButton12->isEnabled());
        EXPECT_EQ(alocacoes(item), "");

        // a lot of the order released for invoicing keeps every weighing of it
        tecla(f, Qt::Key_F5);
        // F5 alone has just stored the reversed group again, with neither a new count nor a new
        // reading. This test never puts pen 7 on lot 8501, yet releasing that lot blocks the
        // reversal.
        comitado("UPDATE talvo_pec.lote_abate SET data_liberacao_fat = LOCALTIMESTAMP(0),"
                 " usuario_liberacao_fat = 'FATURISTA' WHERE id_lote_abate = 8501");
        dialogos->clearLog();
        dialogos->answer(ui::mrOk);
        f.SpeedButtonEstornaUltimaPesagem->click();
        EXPECT_EQ(dialogos->messageTexts(),
                  std::vector<std::string>{"A pesagem não pode ser estornada. Lotes já liberados para o faturamento"});
        EXPECT_EQ(pesagens(item), "7:2:900:0:0:V");
        f.B_Sair->click();
    });
}

// The weighing from the scale and the one typed by hand follow different rules when changed later,
// so the test stores one of each and edits both in the grid.
TEST_F(PesagemCurral, WeightsTypedByHandAndChangesToAWeighing) {
    const double item = itemGravado(RECEBIMENTO, 1);
    mostra(item, [&](Form& f) {
        EXPECT_TRUE(f.CheckBoxManual->isEnabled());
        EXPECT_FALSE(f.CheckBoxManual->checked());
        EXPECT_TRUE(f.NumEditPeso->isReadOnly());
        digita(f, Qt::Key_F9, "3");
        digita(f, Qt::Key_F7, "4");
        pesa(f, 2000, true);
        tecla(f, Qt::Key_F5);

        // typed by hand: the scale no longer moves the weight
        f.CheckBoxManual->setCheckedByUser(true);
        EXPECT_FALSE(f.NumEditPeso->isReadOnly());
        digita(f, Qt::Key_F7, "2");
        digita(f, Qt::Key_F6, "730");
        // The spy exists before the indicator's weight changes, so it would catch a reading caused
        // by the change. The simulator is still sending, which makes 300 ms of silence a sign that
        // the form is not reading.
        QSignalSpy leituras(f.Leitor, &TLeitorBalanca::leitura);
        indicador.reading().weight = 9990;
        EXPECT_FALSE(leituras.wait(300)) << "nothing is read from the scale meanwhile";
        EXPECT_EQ(f.NumEditPeso->value(), 730);
        tecla(f, Qt::Key_F5);
        // The typed weight is stored as it stands, with the fifth value at 1 to mark it as manual.
        EXPECT_EQ(pesagens(item), "3:4:2000:0:0:V 3:2:730:0:1:V");

        // newest first: the weight of the weighing from the scale cannot change, its head can
        dialogos->answer(ui::mrOk);
        // Grid row 1 is the older weighing, the one from the scale. The refused edit must leave
        // the dataset browsing and the 2000 kg in place, not an edit half done.
        DigitaCelula(f.cxGridPesagens, 1, "PESO", "2100");
        EXPECT_EQ(dialogos->messageTexts(),
                  std::vector<std::string>{"Não é Possível Alterar o peso de uma Pesagem Automática. "});
        EXPECT_EQ(f.Q_Pesagem.state(), db::DataSetState::Browse);
        EXPECT_EQ(f.Q_Pesagem.fieldByName("PESO").asFloat(), 2000);
        DigitaCelula(f.cxGridPesagens, 1, "QUANTIDADE", "5");
        DigitaCelula(f.cxGridPesagens, 0, "PESO", "750");
        EXPECT_EQ(pesagens(item), "3:5:2000:0:0:V 3:2:750:0:1:V");
        // Correcting 4 head to 5 in the grid carries through to the item, 5 + 2 = 7, and to the
        // pen's allocation.
        EXPECT_EQ(f.MainTable->fieldByName("quantidade").asInteger(), 7);
        EXPECT_EQ(alocacoes(item), "3:7/0/0/0");

        // a note on the pen, and its situation passed on to the slaughter lot it is on
        comitado("UPDATE talvo_pec.lote_abate_curral SET id_lote_abate = 8501 WHERE id_item_recebimento_gado = " +
                 std::to_string(static_cast<long long>(item)));
        // The lot was set directly in the database, so the dataset is opened again for the form to
        // see it.
        f.Q_LoteAbateCurral.close();
        f.Q_LoteAbateCurral.open();
        DigitaCelula(f.cxGridAlocacao, 0, "Observação", "Cocho quebrado");
        QAbstractItemModel* m = f.cxGridAlocacao->model();
        // The situation is a check box in the grid, so it is set through the model's check state
        // role instead of by typing.
        EXPECT_TRUE(m->setData(m->index(0, f.cxGridAlocacao->columnOf("SITUACAO")), Qt::Checked, Qt::CheckStateRole));
        // The joined text needs all three values: a null in one of them would make the whole
        // result null and fail the check.
        EXPECT_EQ(valor("SELECT l.observacao || '/' || l.situacao || '/' || la.situacao_lote"
                        " FROM talvo_pec.lote_abate_curral l JOIN talvo_pec.lote_abate la USING (id_lote_abate)"
                        " WHERE l.id_item_recebimento_gado = " +
                        std::to_string(static_cast<long long>(item))),
                  "Cocho quebrado/R/R");
        f.B_Sair->click();
    });
    EXPECT_EQ(valor("SELECT quantidade FROM talvo_pec.item_recebimento_gado WHERE id_item_recebimento_gado = " +
                    std::to_string(static_cast<long long>(item))),
              "7");

    // a user without the right never types a weight
    comitado("UPDATE talvo_rh.funcionario SET permite_pesomanual_recebimento = 0 WHERE codigo_funcionario = 8101");
    // The item is opened again in a new form after the right has been taken away.
    mostra(item, [&](Form& f) {
        EXPECT_FALSE(f.CheckBoxManual->isEnabled());
        EXPECT_TRUE(f.NumEditPeso->isReadOnly());
        f.B_Sair->click();
    });
}

// Esc while a pen's note is being typed drops that typing and nothing else: the form stays
// open and nothing is written. Enter writes the note.
TEST_F(PesagemCurral, EscInANoteBeingTypedDropsOnlyThatTyping) {
    const double item = itemGravado(RECEBIMENTO, 1);
    const std::string id = std::to_string(static_cast<long long>(item));
    // Just the weighing is inserted, and the form below still finds one allocation: the database
    // makes the pen's allocation from the weighing.
    comitado("INSERT INTO talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, numero_curral, quantidade, peso,"
             " tipo_pesagem) VALUES (" +
             id + ", 4, 1, 400, 'V')");
    // A null note reads as "-", which keeps a note never written apart from an empty one.
    const std::string nota = "SELECT coalesce(observacao, '-') FROM talvo_pec.lote_abate_curral"
                             " WHERE id_item_recebimento_gado = " +
                             id;
    mostra(item, [&](Form& f) {
        ui::DBGrid* g = f.cxGridAlocacao;
        ASSERT_EQ(f.Q_LoteAbateCurral.recordCount(), 1);
        // Opens the cell's editor with F2 and returns it, or null when none appears. Qt may keep a
        // closed editor for a while as a hidden child of the viewport, hence the search for the
        // visible one.
        const auto abreNota = [&] {
            ui::setFocus(g);
            g->selectCell(0, g->columnOf("Observação"));
            QTest::keyClick(g, Qt::Key_F2);
            QLineEdit* celula = nullptr;
            for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) celula = e;
            return celula;
        };
        QLineEdit* celula = abreNota();
        ASSERT_NE(celula, nullptr);
        QTest::keyClicks(celula, "2 mancando");
        QTest::keyClick(celula, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(f.modalDone()) << "Esc in the cell closed the form";
        EXPECT_EQ(f.Q_LoteAbateCurral.state(), db::DataSetState::Browse);
        EXPECT_EQ(valor(nota), "-");

        // The editor is fetched again because Esc closed the first one, and its pointer must not
        // be used any more.
        celula = abreNota();
        ASSERT_NE(celula, nullptr);
        QTest::keyClicks(celula, "2 mancando");
        QTest::keyClick(celula, Qt::Key_Return);
        EXPECT_EQ(valor(nota), "2 mancando");
        f.B_Sair->click();
    });
    EXPECT_EQ(valor(nota), "2 mancando");
}

// A station without parameters gives both a message and a caption, while one marked as having no
// serial port gives the caption alone. In both the form opens with the port closed.
TEST_F(PesagemCurral, AStationThatReadsNoScaleSaysWhy) {
    const struct {
        bool parametrizado;
        int semPortaSerial;
        const char* aviso;
        // Null means that no message may appear; the last check then expects an empty log.
        const char* mensagem;
    } casos[] = {
        {false, 0, "Pesagem desativada. Balança não parametrizada.",
         "Atenção! Balança não parametrizada, verifique as Parametrizações da Estação em Parâmetros da Produção!"},
        {true, 1, "Pesagem desativada. Terminal sem porta serial.", nullptr},
    };
    const double item = itemGravado(RECEBIMENTO, 1);
    for (const auto& c : casos) {
        lista_->parametroPeriferico.Parametrizado = c.parametrizado;
        lista_->parametroPeriferico.TerminalSemPortaSerial = c.semPortaSerial;
        dialogos->clearLog();
        // The message comes up while the form is opening, so its answer has to be queued before
        // mostra.
        if (c.mensagem) dialogos->answer(ui::mrOk);
        mostra(item, [&](Form& f) {
            EXPECT_EQ(f.Label_pesagem_desativada->caption(), c.aviso);
            EXPECT_FALSE(f.Leitor->ComPortBalanca->connected());
            EXPECT_FALSE(f.b_Configuracao->isEnabled());
            f.B_Sair->click();
        });
        EXPECT_EQ(dialogos->messageTexts(),
                  c.mensagem ? std::vector<std::string>{c.mensagem} : std::vector<std::string>{});
    }
}

// Two database connections play the scales. Each round overlaps their transactions on purpose and
// expects 4 + 6 head to be added, with neither overwriting the other.
TEST_F(PesagemCurral, TwoScalesWeighingIntoTheSamePenAtOnceAreBothCounted) {
    const double item = itemGravado(RECEBIMENTO, 1);
    const std::string idItem = std::to_string(static_cast<long long>(item));
    const auto pesagem = [&](int cabecas) {
        return "INSERT INTO talvo_pec.lote_abate_pesagem (id_item_recebimento_gado, numero_curral, quantidade, peso,"
               " tipo_pesagem) VALUES (" +
               idItem + ", 9, " + std::to_string(cabecas) + ", " + std::to_string(cabecas * 400) + ", 'V')";
    };
    // Each transaction must stay open while the other works, which takes two connections.
    PGconn* a = testdb::connectClerk();
    PGconn* b = testdb::connectClerk();
    // the first round makes the pen's allocation, the second adds to it
    for (const char* esperado : {"9:10/0/0/0", "9:20/0/0/0"}) {
        testdb::exec(a, "BEGIN");
        testdb::exec(a, pesagem(4));
        testdb::exec(b, "BEGIN");
        // Sent without waiting for the result: a blocking call would never return, because the
        // COMMIT that lets it go on comes later in this same thread.
        ASSERT_EQ(PQsendQuery(b, pesagem(6).c_str()), 1);
        // the second scale waits for the first one's allocation...
        const std::string pid = std::to_string(PQbackendPID(b));
        // Waiting until the server reports the second session as blocked on a lock proves that the
        // two transactions really overlap.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return valor("SELECT wait_event_type FROM pg_stat_activity WHERE pid = " + pid) == "Lock"; }, 5000));
        testdb::exec(a, "COMMIT");
        // ...and adds its own head to it once that is written
        bool ok = true;
        // libpq accepts no new command on a connection until PQgetResult has returned null, so the
        // results are read to the end before the COMMIT below.
        while (PGresult* r = PQgetResult(b)) {
            ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
        }
        EXPECT_TRUE(ok) << PQerrorMessage(b);
        testdb::exec(b, "COMMIT");
        EXPECT_EQ(alocacoes(item), esperado);
    }
    // The four weighings of the two rounds all point to one allocation, so the race has not made a
    // second one for the pen.
    EXPECT_EQ(valor("SELECT count(DISTINCT id_lote_abate_curral) || '/' || count(*) FROM talvo_pec.lote_abate_pesagem"
                    " WHERE id_item_recebimento_gado = " +
                    idItem),
              "1/4");
    PQfinish(a);
    PQfinish(b);
}

TEST_F(PesagemCurral, TheArrivalsOpenPortIsHandedOverToTheWeighing) {
    // the arrival entry reads the same scale on the same port
    devices::SerialPort entrada;
    ASSERT_TRUE(ConfigurarPortaBalanca(&entrada, lista_->parametroPeriferico));
    ASSERT_TRUE(entrada.connected());
    const double item = itemGravado(RECEBIMENTO, 1);
    mostra(
        item,
        [&](Form& f) {
            EXPECT_FALSE(entrada.connected());
            EXPECT_TRUE(f.Leitor->ComPortBalanca->connected());
            devices::SerialSettings gravadas;
            // The form also leaves the port's settings in PORT.INI, with the COM name and not the
            // path it is mapped to.
            EXPECT_TRUE(devices::loadSettings(gravadas, DiretorioTemporario() + "PORT.INI"));
            EXPECT_EQ(gravadas.port, "COM3");
            f.B_Sair->click();
        },
        [&](Form& f) { f.ComPortEntrada = &entrada; });
}

TEST_F(PesagemCurral, EveryFormatOnEveryLineWeighsTheSettledGroupOnce) {
    const double item = itemGravado(RECEBIMENTO, 1);
    // The item is the same for each format, so its list of weighings grows by one entry per round
    // and is compared whole. A second row stored in any round would show.
    std::string esperado;
    unsigned semente = 21;
    for (const formatos::Caso& c : formatos::casos()) {
        SCOPED_TRACE(c.nome());
        // Sets the simulator to the format and line of the case and gives the list the matching
        // parameters. The seed goes up from 21, so rounds differ from each other but repeat from
        // run to run.
        lista_->parametroPeriferico = formatos::liga(indicador, c, "COM3", semente++);
        mostra(item, [&](Form& f) {
            ASSERT_TRUE(f.Leitor->LeBalanca());
            digita(f, Qt::Key_F9, "4");
            digita(f, Qt::Key_F7, "10");
            // the group walks on: F5 while the weight moves stores nothing
            ASSERT_TRUE(formatos::movimento(indicador, *f.Leitor, 5310));
            dialogos->clearLog();
            dialogos->answer(ui::mrOk);
            tecla(f, Qt::Key_F5);
            // The group moves around 5310 and settles at 5280; the different numbers let the final
            // check show which of them was stored.
            EXPECT_EQ(dialogos->messageTexts(), std::vector<std::string>{kPesoInstavel});
            ASSERT_TRUE(formatos::assenta(indicador, *f.Leitor, 5280));
            tecla(f, Qt::Key_F5);
            EXPECT_TRUE(f.PesagemJaConfirmada());
            // F5 again on the same group (a double press): refused, nothing stored twice
            dialogos->clearLog();
            dialogos->answer(ui::mrOk);
            tecla(f, Qt::Key_F5);
            ASSERT_EQ(dialogos->messages().size(), 1u);
            // Only the beginning of the message is compared; rfind with position 0 is a test for a
            // prefix.
            EXPECT_EQ(dialogos->messages()[0].text.rfind("Esta pesagem já foi confirmada!", 0), 0u);
            f.B_Sair->click();
        });
        // The indicator is stopped before the next round sets it to another format or line.
        indicador.stop();
        esperado += (esperado.empty() ? "" : " ") + std::string("4:10:5280:0:0:V");
        EXPECT_EQ(pesagens(item), esperado);
    }
}

TEST_F(PesagemCurral, ANewGroupOrATypedCountIsANewWeighingAndTheFormSearchesNoPort) {
    // the station asks for port detection: the arrival entry searches, this form does not (a
    // silent scale would otherwise be searched on COM1..COM20 and reported missing)
    lista_->parametroPeriferico.detectar_porta_serial = 1;
    const double item = itemGravado(RECEBIMENTO, 1);
    mostra(item, [&](Form& f) {
        EXPECT_TRUE(dialogos->messages().empty());
        ASSERT_TRUE(f.Leitor->ComPortBalanca->connected());
        EXPECT_EQ(f.Leitor->ComPortBalanca->portName(), "COM3");
        digita(f, Qt::Key_F9, "5");
        digita(f, Qt::Key_F7, "3");
        pesa(f, 1200, true);
        tecla(f, Qt::Key_F5);
        // the count typed again: the same reading is a new group
        digita(f, Qt::Key_F7, "3");
        tecla(f, Qt::Key_F5);
        // the animals leave and others of the same weight come on
        pesa(f, 0, false);
        // Without the empty scale in between, this call would find 1200 kg already read and return
        // at once, and the form would see no new group.
        pesa(f, 1200, true);
        tecla(f, Qt::Key_F5);
        EXPECT_TRUE(dialogos->messages().empty()) << dialogos->messageTexts().front();
        f.B_Sair->click();
    });
    // One row for the first F5, one for the count typed again on the same reading, and one for the
    // new group, whose count was not typed again.
    EXPECT_EQ(pesagens(item), "5:3:1200:0:0:V 5:3:1200:0:0:V 5:3:1200:0:0:V");
}

} // namespace

} // namespace PesagemCurralTest
