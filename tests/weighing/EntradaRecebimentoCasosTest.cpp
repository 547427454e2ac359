// The arrival entry's rules one by one: the pages of each weighing mode, the supplier box, the
// lookups and their refusals, the plate masks, the vehicle stamp, the weighing link, a closed
// arrival, the general weighing import, and the items page with its species check, automatic
// items, choice of item form and layout B of the ticket with the pen weighings.
#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

#include <fstream>
#include <string>
#include <vector>

#include "errors/U_Erro.h"
#include "platform/db/Errors.h"
#include "platform/ui/Action.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Render.h"
#include "reception/U_RecebimentoGadoDetalheRecebimentoDetalhe.h"
#include "tests/support/EscpDecoder.h"
#include "tests/weighing/ApoioChegada.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimentoPesagem.h"

namespace EntradaRecebimentoCasosTest {

namespace {

using namespace chegada;

// Replaces what the edit holds by `texto`, typed.
void substitui(QWidget* w, const std::string& texto) {
    // The text goes in as keystrokes, so the edit's mask and checks see it as they would a clerk's
    // typing. The focus change here is not guarded as it is in sai: an EAbort from the control
    // being left escapes, so that control must hold something its check accepts.
    ui::setFocus(w);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Backspace);
    QTest::keyClicks(w, QString::fromStdString(texto));
}

// Leaves the focused control for `w`; a check that refused ends here (its message was shown).
void sai(QWidget* w) {
    // Moving the focus runs the exit check of the control being left. Only db::EAbort is
    // swallowed, so any other exception still reaches the test. After a refusal the caller can go
    // on and retype the same control, which is how the case tables below run refused codes before
    // accepted ones.
    try {
        ui::setFocus(w);
    } catch (const db::EAbort&) {
    }
}

// A saved arrival of the order (with its truck weighing 22301 unless `pesagem` is 0).
const char* const kChegadaGravada = R"sql(
INSERT INTO talvo_pec.pesagem_gado (id_pesagem_gado, id_ordem_compra_gado, peso_bruto, tara, peso_liquido,
    data_peso_bruto, data_tara, placa_caminhao, uf_placa, km_rodado, data_embarque, data_chegada, motorista)
VALUES (22301, 220001, 32000, 14500, 17500, current_date + TIME '07:10', current_date + TIME '09:45',
        'ABC 1D23', 'MS', 150, TIMESTAMP '2024-03-10 06:00:00', TIMESTAMP '2024-03-10 14:30:00', 'Zé Motorista');
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_entidade_proprietario,
    id_propriedade_rural, pecuarista_principal, km_recebimento, id_pesagem_gado, placa_caminhao, uf_placa,
    data_emissao, observacao, equipamento_codigo, codigo_tipo_frota)
VALUES (22401, 220001, 22010, 22030, 0, 120, 22301, 'ABC 1D23', 'MS', current_date + 1, 'Chegou bem', 22060, 22050);
)sql";

// Wraps the shared arrival support so that a test is written as one script with two forms at hand:
// the order's record form, whose Q_Recebimento and Q_Pesagem hold the rows, and the arrival entry
// opened on top of it. A script queues the answers to dialogs before the action that raises them,
// and ends by leaving the entry.
class EntradaRecebimentoCasos : public Chegada {
protected:
    // The station has its scale (the simulator on COM3), so no arrival opens with a warning.
    void SetUp() override {
        Chegada::SetUp();
        balanca('S');
    }
    // A new arrival of `ordem`; `script` runs on the arrival entry.
    void nova(int ordem,
              const std::function<void(TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento&)>& script,
              int avisos = 0) {
        // The order's form is opened first and the entry from inside it, so both are alive while
        // the script runs. The script is captured by reference and must therefore run before this
        // method returns.
        abreOrdem(ordem, [&](TF_RecebimentoGadoDetalhe& d) {
            novaChegada(
                d, [&](TF_RecebimentoGadoDetalheRecebimento& e) { script(d, e); }, avisos);
        });
    }
    // The saved arrival 22401 opened for a change.
    void altera(const std::function<void(TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento&)>& script) {
        // Needs kChegadaGravada committed beforehand, since it looks for arrival 22401 in order
        // OC. If the row is not found, ASSERT_TRUE returns from this lambda alone: the script is
        // skipped and the test goes on, already marked as failed.
        abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            ASSERT_TRUE(d.Q_Recebimento.locate("Número Recebimento", rtl::Variant(22401)));
            alteraChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) { script(d, e); });
        });
    }
    // Reads the record form's current row, so the same call gives another arrival's value once the
    // entry has moved on to a new one. A value needed later has to be copied first.
    db::Field& campo(TF_RecebimentoGadoDetalhe& d, const char* nome) { return d.Q_Recebimento.fieldByName(nome); }
    // Pictures are written only when TALVO_SCREENSHOT_DIR is set; otherwise the call does nothing.
    // No test depends on the result.
    void foto(QWidget* w, const std::string& nome) {
        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) ui::renderToPng(w, std::string(dir) + "/" + nome);
    }
};

// Opens the entry under two settings of pesagem_recebimento. The first part runs on the fixture's
// own setting, so the UPDATE to 1 has to stay after it.
TEST_F(EntradaRecebimentoCasos, PagesOfEachWeighingMode) {
    // Weighed per arrival, but this order is not weighed on the truck scale: no weighing page,
    // and "&Novo" leaves the next arrival on the transport page.
    nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_FALSE(e.TabSheet_Pesagem->tabVisible());
        EXPECT_EQ(e.PageControl1->activePage(), e.TabSheet_Transporte);
        EXPECT_FALSE(e.Panel_Pesagem->isVisible());
        EXPECT_TRUE(e.Panel_Veiculo->isVisible());
        EXPECT_FALSE(e.cxDBMaskEdit2->isVisible());
        EXPECT_EQ(d.Q_Pesagem.state(), db::DataSetState::Insert); // its own weighing goes along
        // The number is copied before "&Novo" is clicked, because the click replaces the current
        // row. It then serves twice: the new row must have a different number, and the old number
        // must be found in the table, which shows that the click saved the first arrival.
        const std::string primeira = campo(d, "Número Recebimento").asString();
        e.B_Novo->click();
        EXPECT_EQ(e.PageControl1->activePage(), e.TabSheet_Transporte);
        EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Insert);
        EXPECT_NE(campo(d, "Número Recebimento").asString(), primeira);
        EXPECT_EQ(valor("select count(*) from talvo_pec.recebimento_gado where id_recebimento_gado = " + primeira),
                  "1");
        e.B_SairClick(e.B_Sair); // the next one untouched: nothing to ask
        EXPECT_TRUE(e.modalDone());
    });
    // Arrivals point at the order's truck weighings: items first, the link panel, the footer's
    // travel time; the link copies the weighing's transport and its travel time.
    commit(kChegadaGravada);
    commit("UPDATE talvo_pec.parametros SET pesagem_recebimento = 1 WHERE codigo_empresa = 22");
    nova(OC, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_FALSE(e.TabSheet_Pesagem->tabVisible());
        EXPECT_EQ(e.PageControl1->activePage(), e.TabSheet_Itens);
        EXPECT_TRUE(e.Panel_Pesagem->isVisible());
        EXPECT_TRUE(e.cxDBMaskEdit2->isVisible());
        e.PageControl1->selectPage(e.TabSheet_Transporte);
        EXPECT_TRUE(e.Panel_Transportadora->isVisible());
        EXPECT_FALSE(e.Panel_Veiculo->isVisible());
        // The search is modal, so its script is queued before F3 opens it. Typing 301 and Enter
        // picks weighing 22301, as the code read back afterwards confirms.
        dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
            EXPECT_EQ(f.ComboBox2->currentText().toStdString(), "Finalizado");
            QTest::keyClicks(f.Word_Search, "301");
            QTest::keyClick(f.Word_Search, Qt::Key_Return);
        });
        ui::setFocus(e.DBEdit3);
        QTest::keyClick(e.DBEdit3, Qt::Key_F3);
        EXPECT_EQ(campo(d, "Código Pesagem Gado").asInteger(), 22301);
        // These values come from the weighing's row, not from the saved arrival 22401, whose
        // distance is 120. The weighing has 150 km, and its shipment at 06:00 and arrival at 14:30
        // give the travel time of 08:30.
        EXPECT_EQ(campo(d, "KM Recebimento").asFloat(), 150);
        EXPECT_EQ(campo(d, "Motorista").asString(), "Zé Motorista");
        EXPECT_EQ(campo(d, "Placa").asString(), "ABC 1D23");
        EXPECT_EQ(campo(d, "UF Placa").asString(), "MS");
        EXPECT_EQ(e.cxDBMaskEdit2->text(), "08:30");
        EXPECT_EQ(campo(d, "TEMPO_VIAGEM").asString(), "08:30");
        foto(&e, "F_RecebimentoGadoDetalheRecebimento_vinculo.png");
        // The link has changed the new arrival, so leaving it asks whether to save. The answer
        // must be waiting before the click, and No drops the arrival.
        dialogos->answer(ui::mrNo);
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, SavingTakesTheLinkedWeighingsTravelTimeInHoursAndMinutes) {
    // the gate corrected the truck's arrival after the arrival was linked: 06:00 to 16:45 is ten
    // hours and three quarters, which the row keeps as "10:45"
    commit(kChegadaGravada);
    // Both updates are committed before the entry opens. The weighing's arrival moves from 14:30
    // to 16:45 while arrival 22401 keeps its link to it.
    commit("UPDATE talvo_pec.parametros SET pesagem_recebimento = 1 WHERE codigo_empresa = 22;"
           "UPDATE talvo_pec.pesagem_gado SET data_chegada = TIMESTAMP '2024-03-10 16:45:00'"
           " WHERE id_pesagem_gado = 22301");
    altera([&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        ASSERT_TRUE(e.cxDBMaskEdit2->isVisible());
        // The saved row was inserted without a travel time, so the 10:45 found after saving can
        // only have been put there by the save.
        EXPECT_TRUE(campo(d, "TEMPO_VIAGEM").isNull());
        e.B_GravaClick(e.B_Grava);
        EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Browse) << ultimaMensagem();
        // The footer's edit and the transport page's edit must both show the new time, so a save
        // that refreshed just one of them fails here.
        EXPECT_EQ(e.cxDBMaskEdit2->text(), "10:45");
        EXPECT_EQ(e.cxDBMaskEdit1->text(), "10:45");
        e.B_SairClick(e.B_Sair);
    });
    // Read through a separate query after the entry is closed, to prove the value reached the
    // table and not just the two edits.
    EXPECT_EQ(valor("select tempo_viagem from talvo_pec.recebimento_gado where id_recebimento_gado = 22401"), "10:45");
}

TEST_F(EntradaRecebimentoCasos, TheOtherSupplierBoxAndTheRancherLookup) {
    commit("UPDATE talvo.config_talvo SET permite_pecuarista_nulo_oc = 1");
    nova(OC, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_TRUE(e.DBCheckBox1->isVisible());
        EXPECT_TRUE(e.DBEditPecuarista->isReadOnly()); // the order's rancher until the box is checked
        // Checking the box is what turns the rancher's edit from read-only to writable. The cases
        // below type into that edit and so depend on this click.
        QTest::mouseClick(e.DBCheckBox1, Qt::LeftButton);
        EXPECT_FALSE(e.DBEditPecuarista->isReadOnly());
        struct Caso {
            const char* codigo;
            const char* mensagem; // nullptr: accepted
            const char* nome;
        };
        // The codes typed are not entity ids: entity 22011 has the rancher code 922011. The two
        // refusals also leave different things behind. A code that is no rancher clears the name,
        // while an inactive rancher's name stays on show. The accepted code comes last, so the
        // focus can leave the edit for the next step.
        const std::vector<Caso> casos = {
            {"922012", "O Código selecionado não é um pecuarista válido! ", ""},
            {"922015", "Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
             "Pedro Pecuarista Inativo"},
            {"922011", nullptr, "Maria Aparecida Souza"},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.codigo);
            // With the log emptied, an accepted code must leave ultimaMensagem empty. A message
            // left over from the previous case would otherwise be taken for this one's.
            dialogos->clearLog();
            // An answer is queued only where a message is expected. Queued for an accepted code,
            // it would stay behind and answer some later dialog.
            if (c.mensagem) dialogos->answer(ui::mrOk);
            substitui(e.DBEditPecuarista, c.codigo);
            sai(e.DBEditPropriedade);
            EXPECT_EQ(ultimaMensagem(), c.mensagem ? c.mensagem : "");
            EXPECT_EQ(campo(d, "Pecuarista").asString(), c.nome);
        }
        // unchecked again: the order's own rancher and property come back
        substitui(e.DBEditPropriedade, "22032");
        // Leaving the property edit makes 22032 the arrival's property, so there is a changed
        // rancher and a changed property for the unchecking to undo.
        sai(e.DBEditPecuarista);
        QTest::mouseClick(e.DBCheckBox1, Qt::LeftButton);
        EXPECT_EQ(campo(d, "Código Pecuarista").asInteger(), 922010);
        EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 22030);
        EXPECT_EQ(campo(d, "Pecuarista").asString(), "João Ribeiro da Silva");
        EXPECT_EQ(campo(d, "Propriedade Rural").asString(), "Fazenda Santa Fé");
        e.B_SairClick(e.B_Sair); // all back as the arrival opened: nothing to ask
        EXPECT_TRUE(e.modalDone());
    });
    // An order that already receives from another property: its arrival takes that supplier,
    // and the box cannot change it.
    commit(kChegadaGravada);
    // Only the order is changed here. Arrival 22401 still has owner 22010 and property 22030 in
    // its row, so the values checked next, 922011 and 22031, must have been taken from the order
    // when the entry opened.
    commit("UPDATE talvo_pec.ordem_compra_gado SET id_propriedade_rural_receb = 22031,"
           " id_entidade_proprietario_receb = 22011 WHERE id_ordem_compra_gado = 220001");
    altera([&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_EQ(campo(d, "Código Pecuarista").asInteger(), 922011);
        EXPECT_EQ(campo(d, "Código Propriedade Rural").asInteger(), 22031);
        EXPECT_EQ(campo(d, "Propriedade Rural").asString(), "Sítio Boa Esperança");
        EXPECT_FALSE(e.DBCheckBox1->isEnabled());
        // Taking over the order's supplier has altered the arrival even though nothing was typed,
        // so leaving asks. No leaves the saved row as it was.
        dialogos->answer(ui::mrNo);
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, CarrierAndDriverLookups) {
    nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The edit is part of the case because two lookups share the loop, and campo names the
        // field where the found name appears. nomeSomenteLeitura is compared just for the driver's
        // rows; on the carrier's rows its value has no effect.
        struct Caso {
            QWidget* edit;
            const char* codigo;
            const char* mensagem; // nullptr: accepted
            const char* campo;
            const char* nome;
            bool nomeSomenteLeitura;
        };
        // The order of the rows matters for the driver. Code 22070 fills in the registered name
        // and locks it; code 0 then unlocks the name but keeps the text, so its expected "Zé
        // Motorista" is what the row before it left. An unknown code clears the name, and an
        // inactive driver's or carrier's name remains.
        const std::vector<Caso> casos = {
            {e.DBEdit8, "22041",
             "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
             "Razão Social", "Transportes Parados Ltda", false},
            {e.DBEdit8, "22040", nullptr, "Razão Social", "Transportes Rápidos Ltda", false},
            {e.edtMotorista, "99999", "Motorista não cadastrado no Sistema, verifique o cadastro de Funcionário!",
             "Motorista", "", false},
            {e.edtMotorista, "22071",
             "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
             "Motorista", "Carlos Ex-Motorista", false},
            {e.edtMotorista, "22070", nullptr, "Motorista", "Zé Motorista", true},
            {e.edtMotorista, "0", nullptr, "Motorista", "Zé Motorista", false}, // typed by hand from now on
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.codigo);
            dialogos->clearLog();
            if (c.mensagem) dialogos->answer(ui::mrOk);
            substitui(c.edit, c.codigo);
            // DBEdit_Minuta is just somewhere else to put the focus. It is the departure from the
            // code edit that runs the lookup and shows the refusal.
            sai(e.DBEdit_Minuta);
            EXPECT_EQ(ultimaMensagem(), c.mensagem ? c.mensagem : "");
            EXPECT_EQ(campo(d, c.campo).asString(), c.nome);
            if (c.edit == e.edtMotorista) {
                EXPECT_EQ(e.DBEdit_Motorista->isReadOnly(), c.nomeSomenteLeitura);
            }
        }
        // The accepted carrier and driver are typed changes, so leaving asks, and No discards the
        // new arrival.
        dialogos->answer(ui::mrNo);
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, PlateMaskByCountryAndTheVehicleStamp) {
    // encontrado and carimbo are separate because a vehicle can be registered and still have no
    // stamp. An empty carimbo means that an empty field and a red panel are expected.
    struct Caso {
        int pais;
        const char* digitado;
        const char* placa;
        bool encontrado;
        const char* carimbo;
    };
    // The same keys give different plates by country. Under 55, "abc1d23" fits whole as "ABC
    // 1D23". Under 595 the mask takes three letters and three digits, so the d is dropped and "ABC
    // 123" remains, which matches no registered vehicle.
    const std::vector<Caso> casos = {
        {55, "abc1d23", "ABC 1D23", true, "CARIMBO-22"},
        {55, "def4g56", "DEF 4G56", true, ""}, // registered without a reception stamp
        {55, "zzz9z99", "ZZZ 9Z99", false, ""},
        {595, "abc1d23", "ABC 123", false, ""},
    };
    commit("UPDATE talvo_pec.parametros SET informar_veiculo_ponto1 = 1 WHERE codigo_empresa = 22");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        // The country is committed before the entry is opened, so each case gets a form opened
        // under its own setting.
        commit("UPDATE talvo.config_talvo SET codigo_pais_empresa = " + std::to_string(c.pais));
        nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
            // The stamp panel stays hidden until a plate has been entered, even with
            // informar_veiculo_ponto1 on. It is checked again after the plate and state are typed,
            // when it must be visible for found and unknown vehicles alike.
            EXPECT_FALSE(e.Panel_Carimbo->isVisible());
            digita(e.AdrockDBMaskEdit1, c.digitado);
            digita(e.DBEdit9, "ms");
            sai(e.DBEdit_Minuta);
            EXPECT_EQ(campo(d, "Placa").asString(), c.placa);
            EXPECT_TRUE(e.Panel_Carimbo->isVisible());
            EXPECT_EQ(campo(d, "CARIMBO_RECEPCAO").asString(), c.carimbo);
            // The equipment code tells whether the vehicle was found, and the colour tells whether
            // it has a stamp. DEF 4G56 shows the difference: its equipment code is filled, yet the
            // panel is red because the stamp is empty.
            EXPECT_EQ(campo(d, "EQUIPAMENTO_CODIGO").isNull(), !c.encontrado);
            EXPECT_EQ(e.Panel_Carimbo->color(), *c.carimbo ? ui::TColor(47360) : ui::clRed);
            if (c.encontrado) {
                EXPECT_EQ(campo(d, "Codigo Frota").asInteger(), 22050);
            }
            // Just one case has a stamp, so this one file name is written once and not overwritten
            // by later cases.
            if (*c.carimbo) foto(&e, "F_RecebimentoGadoDetalheRecebimento_carimbo.png");
            dialogos->answer(ui::mrNo);
            e.B_SairClick(e.B_Sair);
        });
    }
}

TEST_F(EntradaRecebimentoCasos, AClosedArrivalOpensReadOnly) {
    commit(kChegadaGravada);
    // The closing date and user are set straight in the table, so the entry meets an arrival that
    // was already closed when it opened.
    commit("UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0), usuario_fechamento = 'ANA'"
           " WHERE id_recebimento_gado = 22401");
    altera([&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The control's name is added to the failure text because the loop would otherwise report
        // the same line for whichever edit was still writable.
        for (ui::DBEdit* w : {e.DBEdit8, e.AdrockDBMaskEdit1, e.DBEdit9, e.edtMotorista, e.DBEdit_Motorista,
                              e.cxDBMaskEdit1, e.DBEdit_Minuta, e.DBEditPecuarista})
            EXPECT_TRUE(w->isReadOnly()) << w->name();
        EXPECT_TRUE(e.DBNumEdit1->isReadOnly());
        EXPECT_TRUE(e.AdrockDBDateTimeEdit5->isReadOnly());
        for (QWidget* w :
             std::initializer_list<QWidget*>{e.b_PesoBruto, e.b_Tara, e.b_Pesagem, e.SpeedButton2, e.b_motorista,
                                             e.DBCheckBox1, e.SpeedButton4, e.SpeedButton21, e.B_Novo, e.B_Grava})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_FALSE(e.Novo1->isEnabled());
        EXPECT_FALSE(e.Grava1->isEnabled());
        // One button must stay enabled, which rules out passing this test by disabling the whole
        // form.
        EXPECT_TRUE(e.SpeedButton17->isEnabled());
        // F3 in a read-only code edit opens no search (an unexpected dialog fails the test)
        const size_t janelas = dialogos->log().size();
        // The focus is set first because F3 acts on the code edit that receives it. Comparing the
        // log's size before and after also catches a search that opened and closed again.
        for (ui::DBEdit* w : {e.DBEdit8, e.edtMotorista, e.DBEditPecuarista}) {
            ui::setFocus(w);
            QTest::keyClick(w, Qt::Key_F3);
        }
        EXPECT_EQ(dialogos->log().size(), janelas);
        foto(&e, "F_RecebimentoGadoDetalheRecebimento_fechado.png");
        // looking at its items writes nothing back (the arrival's note and distance would go onto
        // its weighing)
        e.PageControl1->selectPage(e.TabSheet_Itens);
        // The two rows differ on purpose. The weighing has no note and 150 km, which the query
        // shows as "- 150.00"; the arrival has "Chegou bem" and 120 km. Had the page change copied
        // the arrival over, the result would read "Chegou bem 120.00".
        EXPECT_EQ(valor("select coalesce(observacao, '-') || ' ' || km_rodado from talvo_pec.pesagem_gado"
                        " where id_pesagem_gado = 22301"),
                  "- 150.00");
        // No answer is queued, so this also checks that looking through a closed arrival leaves
        // nothing to save.
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, ImportingAGeneralWeighingLeavesCancelledOnesOut) {
    // Both weighings belong to the same category, which is marked as visible to reception, and
    // both are complete. They differ in the cancelled flag, so that alone accounts for 22812 being
    // absent from the search.
    commit("INSERT INTO talvo_pec.categoria_pesagem (id_categoria_pesagem, descricao, visualiza_recebimento)"
           " VALUES (22801, 'Gado', 1);"
           "INSERT INTO talvo_pec.pesagem (id_pesagem, placa, uf_placa, data_criacao, peso_bruto, data_peso_bruto,"
           " tara, data_tara, peso_liquido, id_categoria_pesagem, cancelado) VALUES"
           " (22811, 'GHI 7J89', 'GO', LOCALTIMESTAMP(0), 30000, LOCALTIMESTAMP(0), 12000, LOCALTIMESTAMP(0), 18000,"
           " 22801, 0),"
           " (22812, 'XXX 0X00', 'SP', LOCALTIMESTAMP(0), 1, LOCALTIMESTAMP(0), 1, LOCALTIMESTAMP(0), 0, 22801, 1)");
    nova(OC, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The count is checked before a row is chosen, as choosing 22811 would succeed even with
        // the cancelled weighing listed beside it. If the row is missing, the ASSERT leaves this
        // lambda before OK is pressed.
        dialogos->modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) {
            EXPECT_EQ(f.Query.recordCount(), 1);
            ASSERT_TRUE(f.Query.locate("Número", rtl::Variant(22811)));
            f.B_OKClick(&f);
        });
        e.b_Pesagem->click();
        // The import feeds two datasets: the weights go to the truck weighing and the plate and
        // state to the arrival. The net weight agrees with the other two, 30000 - 12000 = 18000.
        EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Bruto").asFloat(), 30000);
        EXPECT_EQ(d.Q_Pesagem.fieldByName("Tara").asFloat(), 12000);
        EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Líquido").asFloat(), 18000);
        EXPECT_EQ(campo(d, "Placa").asString(), "GHI 7J89");
        EXPECT_EQ(campo(d, "UF Placa").asString(), "GO");
        dialogos->answer(ui::mrNo);
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, WeightsFromTheWeightFile) {
    const std::string peso = pasta() + "/peso.txt";
    // The path is set before the entry opens. It lies in the test's own folder and nothing is
    // there yet, which the first click below relies on.
    commit("UPDATE talvo.config_talvo SET arquivo_balancao = '" + peso + "'");
    nova(OC, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_TRUE(e.Panel_PesoBalanca->isVisible()); // the station has its scale all the same
        // The date is asked of the database, not the local clock, and formatted without separators
        // so that its eight digits can be typed into the masked edit.
        digita(e.AdrockDBDateTimeEdit2, valor("select to_char(current_date, 'DDMMYYYY')"));
        // no file yet: the weighing stays as it was
        dialogos->answer(ui::mrOk);
        e.b_PesoBruto->click();
        EXPECT_EQ(ultimaMensagem(), "Problemas com a balança! Verifique ou tente novamente!");
        EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Bruto").asFloat(), 0); // as a new weighing starts
        // The stream is a temporary, so it is closed and its text written out by the end of this
        // statement, before the click reads the file. From "PB:032540 kg" the entry must take
        // 32540, without the leading zero or the text around it.
        std::ofstream(peso) << "PB:032540 kg\r\n";
        e.b_PesoBruto->click();
        EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Bruto").asFloat(), 32540);
        // Opening the file again fails because the reading removed it. If it stayed, a second
        // click could take the same truck's weight for the next one.
        EXPECT_FALSE(std::ifstream(peso).good()); // taken: the next weight needs a new file
        dialogos->answer(ui::mrNo);
        e.B_SairClick(e.B_Sair);
    });
}

// A save refused after the truck weighing was written (and rolled back with the arrival) keeps
// the weighing for the next save: the gate corrects what was refused and saves again.
TEST_F(EntradaRecebimentoCasos, AWeighingSurvivesARefusedSave) {
    nova(OC, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        digita(e.AdrockDBDateTimeEdit2, valor("select to_char(current_date, 'DDMMYYYY')"));
        // The two weights are typed as the gate would type them, in place of the starting 0. The
        // net weight is not typed: the 17500 found at the end is worked out by the entry as 32000
        // - 14500.
        for (auto [edit, peso] : {std::pair{e.DBNumEdit1, "32000"}, std::pair{e.DBNumEdit2, "14500"}}) {
            ui::setFocus(edit);
            QTest::keyClick(edit, Qt::Key_End);
            QTest::keyClick(edit, Qt::Key_Backspace); // the 0 a new weighing starts with
            QTest::keyClicks(edit, peso);
        }
        e.PageControl1->selectPage(e.TabSheet_Transporte);
        digita(e.DBEdit8, "22040");
        // the carrier is put out of business between typing and saving
        commit("UPDATE talvo_ven.entidade SET ativa = 0 WHERE id_entidade = 22012");
        // Two answers are needed because one page change raises the refusal twice, first when the
        // focus leaves the carrier's code and again when the save checks it. Carrier 22040 is
        // entity 22012, the one just made inactive.
        dialogos->answer(ui::mrOk);                   // leaving the carrier's code
        dialogos->answer(ui::mrOk);                   // the save
        e.PageControl1->selectPage(e.TabSheet_Itens); // the items page saves the arrival first
        EXPECT_NE(ultimaMensagem().find("Transportadora encontra-se inativada"), std::string::npos) << ultimaMensagem();
        // No weighing of this order may be left in the table: the refused arrival has to take its
        // weighing back with it, or each new attempt could leave a stray row.
        EXPECT_EQ(
            valor("select count(*) from talvo_pec.pesagem_gado where id_ordem_compra_gado = " + std::to_string(OC)),
            "0");
        commit("UPDATE talvo_ven.entidade SET ativa = 1 WHERE id_entidade = 22012");
        // Going back to the transport page and again to the items page repeats the save that was
        // refused, this time with an active carrier. The weights are not typed again, which is the
        // point of the test.
        e.PageControl1->selectPage(e.TabSheet_Transporte);
        e.PageControl1->selectPage(e.TabSheet_Itens);
        e.B_Grava->click();
        EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Browse) << ultimaMensagem();
        e.B_SairClick(e.B_Sair);
    });
    // The join goes through the arrival's own link, so it also proves that the saved arrival
    // points at the saved weighing. string_agg would show a second linked weighing as another
    // group after a comma, and the comparison would fail.
    EXPECT_EQ(valor("select string_agg(p.peso_bruto || ' ' || p.tara || ' ' || p.peso_liquido, ',')"
                    "  from talvo_pec.recebimento_gado r join talvo_pec.pesagem_gado p"
                    "    on p.id_pesagem_gado = r.id_pesagem_gado where r.id_ordem_compra_gado = " +
                    std::to_string(OC)),
              "32000.000 14500.000 17500.000");
}

// ---- items -----------------------------------------------------------------------------------

TEST_F(EntradaRecebimentoCasos, TheSpeciesMustHaveBeenBoughtUnlessTheUserMayReceiveIt) {
    // resposta is the button given to the dialog, and 0 means that no dialog is expected and no
    // answer is queued. aceita tells whether posting the item goes through.
    struct Caso {
        int ordem;
        int especie;
        int permite; // the user's permite_recepcionar_especie
        int resposta;
        bool aceita;
        const char* final; // the message's last line; nullptr: no message
    };
    // Species 22001 is on the order and 22003 is not. Without the permission the message can only
    // be acknowledged and the item is refused. With it the same message becomes a question, so the
    // last line and the outcome depend on the answer.
    const std::vector<Caso> casos = {
        {OC, 22001, 0, 0, true, nullptr},
        {OC, 22003, 0, ui::mrOk, false,
         "Será necessário incluir esta espécie na Ordem de Compra para que o Recebimento seja efetuado!"},
        {OC, 22003, 1, ui::mrNo, false, "Deseja continuar ?"},
        {OC, 22003, 1, ui::mrYes, true, "Deseja continuar ?"},
        {OC_PESO_MORTO, 22003, 0, 0, true, nullptr}, // bought by carcass weight: any species
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.ordem) + "/" + std::to_string(c.especie) + "/" + std::to_string(c.permite));
        // the employee row of the clerk's login (the session's, not the role it took on)
        const std::string login = "'" + testdb::clerkLogin() + "'";
        // The loop reuses one login and one employee code, so the row of the previous case is
        // deleted before this case's is inserted. login already carries its quotes.
        commit("DELETE FROM talvo_rh.funcionario WHERE username = " + login +
               ";"
               "INSERT INTO talvo_rh.funcionario (codigo_funcionario, nome, username, permite_recepcionar_especie)"
               " VALUES (22079, 'Conferente', " +
               login + ", " + std::to_string(c.permite) + ")");
        nova(c.ordem, [&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
            dialogos->clearLog();
            // The item is put straight into the entry's dataset, without the item form, so what is
            // tested is the check made on posting. The insert alone must already have given the
            // item its number.
            e.Q_Item.insert();
            EXPECT_FALSE(e.Q_Item.fieldByName("ID_ITEM_RECEBIMENTO_GADO").isNull());
            e.Q_Item.fieldByName("Código Espécie").setAsInteger(c.especie);
            e.Q_Item.fieldByName("Quantidade").setAsInteger(3);
            e.Q_Item.fieldByName("CODIGO_RACA").setAsString("NEL");
            if (c.resposta) dialogos->answer(c.resposta);
            bool postou = true;
            try {
                // A refused post raises EAbort after its message, so the exception is how the test
                // sees the refusal. Any other exception still fails the test.
                e.Q_Item.post();
            } catch (const db::EAbort&) {
                postou = false;
            }
            EXPECT_EQ(postou, c.aceita);
            if (c.final) {
                // Exactly one message is required, as a question followed by a second warning
                // would still end in the right text. The ASSERT also guards the index on the next
                // line.
                ASSERT_EQ(dialogos->messages().size(), 1u);
                EXPECT_EQ(dialogos->messages()[0].caption, "Atenção");
                EXPECT_EQ(ultimaMensagem(), "A espécie informada no recebimento não foi negociada na Ordem de "
                                            "Compra.\rOrdem de Compra: " +
                                                std::to_string(c.ordem) + "\r" + c.final);
            } else {
                EXPECT_TRUE(dialogos->messages().empty());
            }
            if (postou) {
                // Only the breed's code "NEL" was set; its id 22090 has to be filled in by the
                // time the item is posted. A refused item is not checked for it.
                EXPECT_EQ(e.Q_Item.fieldByName("ID_RACA").asInteger(), 22090);
            }
            // Drops the item, whether posted or still being inserted, so that nothing of this case
            // is pending when the entry is left.
            e.Q_Item.cancelUpdates();
            e.B_SairClick(e.B_Sair); // the arrival itself untouched: nothing to ask
        });
    }
}

TEST_F(EntradaRecebimentoCasos, AnArrivalWithItemsIsNotDeletedUntilItsItemsAre) {
    // the arrival's head count, already put in a pen
    commit(kChegadaGravada);
    // The item and its place in pen 5 are both inserted, so a deletion that reached down through
    // the arrival would show as a missing row at either level.
    commit("INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado,"
           " id_especie_gado, quantidade) VALUES (22501, 22401, 22001, 30);"
           "INSERT INTO talvo_pec.lote_abate_curral (id_item_recebimento_gado, numero_curral, quantidade)"
           " VALUES (22501, 5, 30)");
    const std::string chegada = "select count(*) from talvo_pec.recebimento_gado where id_recebimento_gado = 22401";
    const std::string itens = "select count(*) from talvo_pec.item_recebimento_gado where id_recebimento_gado = 22401";
    // The delete button is on the order's record form, so the arrival entry is not opened at all
    // in this test.
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_TRUE(d.Q_Recebimento.locate("Número Recebimento", rtl::Variant(22401)));
        dialogos->answer(ui::mrOk);
        d.SpeedButton7->click();
        // One message means that the refusal comes instead of the usual "Deseja excluir registro?"
        // and not after it. Had the question been asked first, the clerk would have agreed to
        // something that is then refused.
        ASSERT_EQ(dialogos->messages().size(), 1u) << ultimaMensagem();
        EXPECT_EQ(ultimaMensagem(), "Atenção! Este recebimento possui itens lançados. Exclua os itens do "
                                    "recebimento antes de excluí-lo!");
        EXPECT_EQ(d.Q_Recebimento.recordCount(), 1);
        EXPECT_EQ(d.Q_Recebimento.fieldByName("Número Recebimento").asInteger(), 22401);
    });
    // The dataset still showing the arrival is not enough, so the three tables are counted too:
    // arrival, item and pen row must have survived the refused deletion.
    EXPECT_EQ(valor(chegada), "1");
    EXPECT_EQ(valor(itens), "1");
    EXPECT_EQ(valor("select count(*) from talvo_pec.lote_abate_curral where id_item_recebimento_gado = 22501"), "1");

    // its items gone, the arrival goes after the usual question
    commit("DELETE FROM talvo_pec.lote_abate_curral WHERE id_item_recebimento_gado = 22501;"
           "DELETE FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado = 22401");
    // The order is opened again after the items were removed from the tables, and the same click
    // now leads to the question. Yes deletes the arrival, and the count that follows confirms it
    // in the database.
    abreOrdem(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_TRUE(d.Q_Recebimento.locate("Número Recebimento", rtl::Variant(22401)));
        dialogos->answer(ui::mrYes);
        d.SpeedButton7->click();
        EXPECT_EQ(ultimaMensagem(), "Deseja excluir registro?");
        EXPECT_TRUE(d.Q_Recebimento.isEmpty());
    });
    EXPECT_EQ(valor(chegada), "0");
}

TEST_F(EntradaRecebimentoCasos, TheItemsPageSavesFirstAndFillsTheOrdersItemsOnce) {
    commit("UPDATE talvo_pec.parametros SET itens_compra_automatico = 1 WHERE codigo_empresa = 22");
    nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The number is known before the arrival is saved, which lets the next query look for the
        // row that the page change is to write.
        const std::string numero = campo(d, "Número Recebimento").asString();
        e.PageControl1->selectPage(e.TabSheet_Itens);
        EXPECT_EQ(valor("select count(*) from talvo_pec.recebimento_gado where id_recebimento_gado = " + numero), "1");
        // The page change saves the arrival and puts it back in edit, so the clerk can go on
        // changing it without a further step.
        EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Edit);
        ASSERT_EQ(e.Q_Item.recordCount(), 1);
        EXPECT_EQ(e.Q_Item.fieldByName("Espécie").asString(), "Boi");
        EXPECT_EQ(e.Q_Item.fieldByName("Quantidade").displayText(), "5");
        foto(&e, "F_RecebimentoGadoDetalheRecebimento_itens.png");
        // already has items: left alone
        commit("UPDATE talvo_pec.item_ordem_compra_gado SET quantidade = 9 WHERE id_ordem_compra_gado = 220002");
        // Leaving the page and coming back runs its opening steps a second time, now with an item
        // present and the order's quantity changed from 5 to 9.
        e.PageControl1->selectPage(e.TabSheet_Transporte);
        e.PageControl1->selectPage(e.TabSheet_Itens);
        // A single "5" means the first item was kept as it was. Had the page filled the items
        // again, a 9 would appear, either in place of the 5 or beside it.
        EXPECT_EQ(valor("select string_agg(quantidade::text, ',') from talvo_pec.item_recebimento_gado"
                        " where id_recebimento_gado = " +
                        numero),
                  "5");
        e.B_SairClick(e.B_Sair);
    });
}

TEST_F(EntradaRecebimentoCasos, AddAndChangeOpenTheItemFormOfTheLineAndDeleteAsksFirst) {
    commit(kChegadaGravada);
    commit("INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado,"
           " id_especie_gado, quantidade) VALUES (22501, 22401, 22001, 30)");
    // The same steps run under both settings of the production line, 0 for the plain item form and
    // 1 for the lot weighing form. Neither pass adds or removes an item, so the second starts from
    // the same single row.
    for (int porItem : {0, 1}) {
        SCOPED_TRACE(porItem);
        commit("UPDATE talvo_pcp.linha_producao SET pesagem_item_recebimento = " + std::to_string(porItem) +
               " WHERE id_linha_producao = 2201");
        fechaLista();
        altera([&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
            e.PageControl1->selectPage(e.TabSheet_Itens);
            ASSERT_EQ(e.Q_Item.recordCount(), 1);
            std::string aberto;
            // Takes the base type TF_DetailGrid5 so that one script serves both item forms. It
            // notes the caption, checks that the form works on the entry's own Q_Item and not on a
            // copy, and leaves.
            const auto registra = [&](TF_DetailGrid5& f) {
                aberto = f.caption();
                EXPECT_EQ(f.MainTable, &e.Q_Item);
                f.B_Sair->click();
            };
            // The queued script names the form class it expects, so the setting decides here which
            // form must open. It is called again before the double click, as a queued script
            // serves one opening.
            const auto abre = [&] {
                if (porItem)
                    dialogos->modal<TF_RecebimentoGadoDetalheRecebimentoPesagem>(registra);
                else
                    dialogos->modal<TF_RecebimentoGadoDetalheRecebimentoDetalhe>(registra);
            };
            abre();
            // leaving the new item untouched asks nothing; the lot weighing form first tries to save
            // it on "&Sair" and is refused (no species)
            if (porItem) dialogos->answer(ui::mrOk);
            e.SpeedButton4->click();
            EXPECT_EQ(aberto, porItem ? "Itens do Recebimento de Matéria Prima" : "Itens do Recebimento Gado");
            EXPECT_EQ(e.Q_Item.recordCount(), 1);
            // Emptied so that the check after the double click cannot pass on the caption noted
            // for the previous opening.
            aberto.clear();
            abre();
            e.DBGrid3DblClick(e.DBGrid3);
            EXPECT_FALSE(aberto.empty());
            // No is given to the question, so the item must still be counted afterwards, and the
            // next pass of the loop can use it.
            dialogos->answer(ui::mrNo);
            e.SpeedButton21->click();
            EXPECT_EQ(ultimaMensagem(), "Deseja excluir registro?");
            EXPECT_EQ(e.Q_Item.recordCount(), 1);
            e.B_SairClick(e.B_Sair);
        });
    }
}

// Leaving a new arrival the clerk never touched asks nothing and keeps nothing; leaving one
// saved on its items page shows its row in the record as the database has it (the head count
// of its items), though the arrival was left in edit. The form opens at its date.
TEST_F(EntradaRecebimentoCasos, LeavingTheArrivalAsksOnlyAfterTypingAndShowsItsRowAsSaved) {
    nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
        EXPECT_EQ(e.activeControl(), e.AdrockDBDateTimeEdit1);
        // Escape is sent to the child that has the focus, as a real key press would be, so it has
        // to find its way from there to the form.
        QTest::keyClick(e.focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(e.modalDone());
    });
    EXPECT_TRUE(dialogos->messages().empty());
    // Opening a new arrival gives it a number, but leaving it untouched must not leave a row for
    // the order.
    EXPECT_EQ(valor("select count(*) from talvo_pec.recebimento_gado where id_ordem_compra_gado = 220002"), "0");

    commit("UPDATE talvo_pec.parametros SET itens_compra_automatico = 1 WHERE codigo_empresa = 22");
    std::string numero;
    // Written with abreOrdem and novaChegada instead of nova because the checks after the entry
    // closes need the record form still open, which a script passed to nova could not do.
    abreOrdem(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe& d) {
        novaChegada(d, [&](TF_RecebimentoGadoDetalheRecebimento& e) {
            numero = campo(d, "Número Recebimento").asString();
            e.PageControl1->selectPage(e.TabSheet_Itens); // saved, and in edit again
            EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Edit);
            QTest::keyClick(e.focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(e.modalDone());
        });
        EXPECT_EQ(d.Q_Recebimento.state(), db::DataSetState::Browse);
        EXPECT_EQ(campo(d, "Número Recebimento").asString(), numero);
        // The 5 is the head count of the item filled in from the order. It was created after the
        // arrival's row was first written, so it shows here only if the row was read again on
        // leaving.
        EXPECT_EQ(campo(d, "Cabeças").asString(), "5");
    });
    EXPECT_TRUE(dialogos->messages().empty());
}

// On a saved arrival the truck's weights are the weighing's row, not the arrival's: a weight
// changed there and the form left with Esc asks before anything is dropped, and each answer
// does what it says (Cancel keeps the form with the typing, No drops it, Yes saves it).
TEST_F(EntradaRecebimentoCasos, LeavingASavedArrivalAsksAboutAChangedTruckWeight) {
    commit(kChegadaGravada);
    struct Caso {
        const char* nome;
        int resposta;
        const char* gravado;
    };
    // The order of the cases matters as both use the same saved weighing. No comes first and must
    // leave 32000 and 17500; Yes then stores 33000, and the net follows as 33000 - 14500 = 18500.
    // The other way round, No would find the weights already changed.
    for (const Caso& c : {Caso{"no", ui::mrNo, "32000.000 17500.000"}, Caso{"yes", ui::mrYes, "33000.000 18500.000"}}) {
        SCOPED_TRACE(c.nome);
        dialogos->clearLog();
        altera([&](TF_RecebimentoGadoDetalhe& d, TF_RecebimentoGadoDetalheRecebimento& e) {
            substitui(e.DBNumEdit1, "33000");
            // Leaving the edit hands the typed weight over to the weighing before Escape is
            // pressed.
            sai(e.DBNumEdit2);
            // Cancel is tried first in both cases, because it must keep the form open and the
            // 33000 in place for the second Escape to ask about again.
            dialogos->answer(ui::mrCancel);
            QTest::keyClick(e.focusWidget(), Qt::Key_Escape);
            ASSERT_EQ(ultimaMensagem(), "Dados alterados. Deseja gravar o registro?");
            EXPECT_FALSE(e.modalDone());
            EXPECT_EQ(d.Q_Pesagem.fieldByName("Peso Bruto").asFloat(), 33000);
            dialogos->answer(c.resposta);
            QTest::keyClick(e.focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(e.modalDone());
        });
        // Two messages are expected, the one cancelled and the one answered. A third would mean
        // that leaving asked twice for the same change.
        EXPECT_EQ(dialogos->messages().size(), 2u) << ultimaMensagem();
        EXPECT_EQ(valor("select peso_bruto || ' ' || peso_liquido from talvo_pec.pesagem_gado where id_pesagem_gado = 22301"),
                  c.gravado);
    }
}

// Each item of an arrival opens at its species, wherever the previous one was left; a species
// code that no species has is said as such.
TEST_F(EntradaRecebimentoCasos, EachItemOpensAtItsSpecies) {
    commit(kChegadaGravada);
    altera([&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
        e.PageControl1->selectPage(e.TabSheet_Itens);
        for (const char* especie : {"22001", "22002"}) {
            SCOPED_TRACE(especie);
            bool abriu = false;
            // The item form's script is queued on each pass, before the button opens it. abriu is
            // set inside, since a form that did not open would otherwise skip these checks
            // unnoticed.
            dialogos->modal<TF_RecebimentoGadoDetalheRecebimentoDetalhe>(
                [&](TF_RecebimentoGadoDetalheRecebimentoDetalhe& i) {
                    abriu = true;
                    EXPECT_EQ(i.activeControl(), i.DBEdit1);
                    // The unknown code is tried on the first item only. After the refusal the
                    // species edit is typed over with a real code, so the item can still be saved.
                    if (std::string(especie) == "22001") {
                        dialogos->answer(ui::mrOk);
                        substitui(i.DBEdit1, "99999");
                        sai(i.DBEdit2);
                        EXPECT_EQ(ultimaMensagem(), "Atenção! Não existe espécie cadastrada com o código 99999!");
                    }
                    substitui(i.DBEdit1, especie);
                    substitui(i.DBEdit2, "4");
                    i.B_Grava->click();
                });
            e.SpeedButton4->click();
            EXPECT_TRUE(abriu);
        }
        // Ordered by the item's number, which shows that both items were saved with their own
        // species and in the order they were entered.
        EXPECT_EQ(valor("select string_agg(id_especie_gado || ':' || quantidade, ',' order by id_item_recebimento_gado)"
                        " from talvo_pec.item_recebimento_gado where id_recebimento_gado = 22401"),
                  "22001:4,22002:4");
        e.B_SairClick(e.B_Sair);
    });
}

// A date typed that is no date is said in Portuguese, naming the field, and the field keeps the
// focus until it holds a date.
TEST_F(EntradaRecebimentoCasos, ADateTypedWrongNamesTheFieldAndKeepsTheFocus) {
    F_Erro = ui::create<TF_Erro>();
    // The message under test is made by F_Erro, which turns an exception into text for the clerk.
    // The handler has to be in place before the wrong date is typed.
    ui::setApplicationExceptionHandler([](QObject* s, const std::exception& ex) { F_Erro->Translate(s, ex); });
    // Runs however the test ends, including an early return or an exception, so the handler and
    // the form behind it do not stay on for the next test. The handler is taken away before the
    // form it uses is released.
    const auto devolve = qScopeGuard([] {
        ui::setApplicationExceptionHandler({});
        if (F_Erro) F_Erro->release();
    });
    nova(OC_SEM_BALANCA, [&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
        ui::DBDateTimeEdit* data = e.AdrockDBDateTimeEdit1;
        // The date shown is kept so that it can be typed back later. Its slashes are removed
        // because the mask supplies them: "10/03/2024" is typed as "10032024".
        std::string antes = data->text();
        std::erase(antes, '/');
        dialogos->answer(ui::mrOk);
        // The digits fit the mask, so typing is not stopped; 31 February is found out only when
        // the edit is left.
        substitui(data, "31022026");
        sai(e.DBEdit_Minuta);
        // Lets the event loop run for a moment before the message and the focus are checked.
        QTest::qWait(20);
        EXPECT_EQ(ultimaMensagem(),
                  "Campo \"Data Emissão\": '31/02/2026' não é uma data válida. Corrija o valor digitado.");
        EXPECT_EQ(e.activeControl(), data);
        // the date as it was: nothing else to say, nothing to ask
        substitui(data, antes);
        sai(e.DBEdit_Minuta);
        // The single message is the one about the wrong date. Typing the original date back must
        // raise no other, and must leave the arrival unchanged, so the exit below has no question
        // to answer.
        EXPECT_EQ(dialogos->messages().size(), 1u);
        e.B_SairClick(e.B_Sair);
        EXPECT_TRUE(e.modalDone());
    });
}

TEST_F(EntradaRecebimentoCasos, LayoutBPrintsThePenWeighingsWithTheirTotals) {
    commit(kChegadaGravada);
    // The pen weighings agree with the truck: 10 + 12 + 8 is the item's 30 head, and 6000 + 7000 +
    // 4500 is 17500, the truck's net weight. The total under the list and the net weight above it
    // must therefore print the same figure.
    commit("INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado,"
           " id_especie_gado, quantidade) VALUES (22501, 22401, 22001, 30);"
           "INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado, numero_curral,"
           " quantidade, peso, tipo_pesagem) VALUES (22601, 22501, 5, 10, 6000, 'V'), (22602, 22501, 7, 12, 7000,"
           " 'V'), (22603, 22501, 9, 8, 4500, 'V');"
           "UPDATE talvo.config_talvo SET layout_ticket_balancao_receb = 'LAYOUT_B'");
    const std::string destino = pasta() + "/ticket_b.prn";
    altera([&](TF_RecebimentoGadoDetalhe&, TF_RecebimentoGadoDetalheRecebimento& e) {
        // The printer setup is answered with a file as its destination, so the ticket's raw bytes
        // can be read back once the entry is closed. Returning true accepts the setup.
        dialogos->printerSetupAnswer([destino](ui::PrinterSetup& s) {
            s.printer = destino;
            return true;
        });
        e.SpeedButton8->click();
        e.B_SairClick(e.B_Sair);
    });
    const escpread::Decoded t = escpread::decode(arquivo(destino), 41);
    ASSERT_EQ(t.pages.size(), 1u) << print::pagesText(t.pages);
    EXPECT_TRUE(t.problems.empty());
    // Checked on its own because the page length is derived from the number of pen weighings, and
    // the line comparison below would not notice a page of the wrong length.
    EXPECT_EQ(t.pageLength, 32); // 23 + 3 pen weighings + 6
    const print::TicketPage& p = t.pages[0];
    const std::string hoje = valor("select to_char(current_date, 'DD/MM/YYYY')");
    // Two things are easy to miss here. The hour is that of the tare, 09:45, not that of the gross
    // weight at 07:10. The pens print as 9, 7, 5, the reverse of the order in which they were
    // inserted.
    const std::vector<std::string> esperado = {
        "",
        "",
        "",
        std::string(40, '-'),
        "   Pesagem: 22301        Data: " + hoje,
        "                         Hora:      09:45",
        std::string(40, '-'),
        "     Placa: ABC 1D23",
        std::string(40, '-'),
        "",
        "Peso Bruto:                    32.000,00",
        "      Tara:                    14.500,00",
        "                            ------------",
        "   Liquido:                    17.500,00",
        std::string(40, '-'),
        "",
        "   Local     Quantidade      Peso Liquido",
        std::string(40, '-'),
        "       9              8         4.500,00",
        "       7             12         7.000,00",
        "       5             10         6.000,00",
        "             ----------     ------------",
        "                     30        17.500,00",
    };
    // Ticket lines count from 1 and the vector from 0, hence the i + 1, which is also the line
    // number shown when a comparison fails.
    for (size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(p.lineText(static_cast<int>(i + 1)), esperado[i]) << i + 1;
    EXPECT_EQ(p.cell(14, 40).fonts, print::Bold);
    EXPECT_EQ(p.cell(23, 40).fonts, print::Bold);
    EXPECT_EQ(p.cell(19, 40).fonts, print::Plain);
}

} // namespace

} // namespace EntradaRecebimentoCasosTest
