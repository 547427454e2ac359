// The reception record on screen: the order's header, the three pages and which one opens,
// the receptions with their totals, the four states of an order and what each leaves usable,
// and the refusal of reception changes once the slaughter schedule is closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QtTest/QTest>

#include "platform/ui/Render.h"
#include "tests/reception/ApoioDetalhe.h"

namespace RegistroRecebimentoTest {

namespace {

using namespace apoio;

std::string texto(const QLabel* l) { return l->text().toStdString(); }

class RegistroRecebimento : public Registro {};

TEST_F(RegistroRecebimento, AnOpenOrderShowsItsHeaderReceptionsAndTotals) {
    sql("INSERT INTO talvo_pec.pesagem_gado (id_ordem_compra_gado, placa_caminhao, peso_liquido)"
        " VALUES (710001, 'ABC1D23', 5400)");
    abreOrdem(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_EQ(d.caption(), "Detalhes do Recebimento de Gado");
        EXPECT_EQ(texto(d.DBText_Numero), std::to_string(OC_APROVADA));
        EXPECT_EQ(texto(d.DBText_Pecuarista), "João Ribeiro da Silva");
        EXPECT_EQ(texto(d.DBText_Propriedade), "Fazenda Santa Fé");
        EXPECT_EQ(texto(d.DBText_Cidade), "Campo Grande");
        EXPECT_EQ(texto(d.DBText_Comprador), "COMPRADOR");

        EXPECT_EQ(d.Q_Recebimento.recordCount(), 1);
        EXPECT_EQ(d.Q_Recebimento.fieldByName("Número Recebimento").asInteger(), 7401);
        EXPECT_EQ(d.Q_Recebimento.fieldByName("Cabeças").asInteger(), 12);
        EXPECT_EQ(d.Q_Recebimento.fieldByName("ID_RECEBIMENTO_PRINCIPAL").asInteger(), 7401);
        EXPECT_EQ(texto(d.DBText_TotalBoi), "8");
        EXPECT_EQ(texto(d.DBText_TotalVaca), "4");
        EXPECT_EQ(texto(d.DBText_TotalGeral), "12");
        EXPECT_EQ(texto(d.DBText_PesoTotal), "5.400");
        EXPECT_EQ(texto(d.DBText_Media), "450");

        // Open: the button closes, the weighing and invoice buttons work, nothing is read-only.
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
        EXPECT_EQ(d.B_FecharRecebimento->toolTip().toStdString(), "Fechar Recebimento Gado");
        EXPECT_TRUE(d.B_FecharRecebimento->isEnabled());
        for (ui::SpeedButton* b : {d.b_IncluiPesagem, d.b_AlteraPesagem, d.b_ExcluiPesagem, d.SpeedButton11,
                                   d.SpeedButton1, d.SpeedButton13, d.SpeedButton5, d.SpeedButton6, d.SpeedButton7})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(d.b_ImprimeTicket->isEnabled());
        EXPECT_TRUE(d.Adiciona3->isEnabled());
        EXPECT_FALSE(d.B_Novo->isEnabled());
        EXPECT_FALSE(d.B_Grava->isEnabled());

        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
            d.PageControl1->setActivePage(d.TabSheet2);
            EXPECT_TRUE(ui::renderToPng(&d, std::string(dir) + "/F_RecebimentoGadoDetalhe_test.png"));
        }
    });
}

// Where the company weighs per purchase order the weighing page comes first; where each
// reception has its own weighing the page is hidden and the form opens on the receptions.
TEST_F(RegistroRecebimento, TheWeighingPageFollowsTheCompanyParameter) {
    struct Caso {
        int pesagemRecebimento;
        bool paginaPesagem;
    };
    for (const Caso& c : {Caso{0, false}, Caso{1, true}, Caso{0, false}}) {
        sql("UPDATE talvo_pec.parametros SET pesagem_recebimento = " + std::to_string(c.pesagemRecebimento) +
            " WHERE codigo_empresa = 71");
        abreOrdem(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d) {
            EXPECT_EQ(d.TabSheet1->tabVisible(), c.paginaPesagem);
            EXPECT_EQ(d.PageControl1->activePage(), c.paginaPesagem ? d.TabSheet1 : d.TabSheet2);
            // The keyboard is on that page's grid.
            EXPECT_EQ(d.focusWidget(), c.paginaPesagem ? static_cast<QWidget*>(d.DBGrid1) : d.DBGrid3);
        });
    }
}

TEST_F(RegistroRecebimento, AClosedReceptionOffersReopeningAndLocksWeighingsAndInvoices) {
    sql("UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0) WHERE id_recebimento_gado = 7401");
    abreOrdem(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Reabrir");
        EXPECT_EQ(d.B_FecharRecebimento->toolTip().toStdString(), "Reabrir Recebimento Gado");
        EXPECT_TRUE(d.B_FecharRecebimento->isEnabled());
        for (ui::SpeedButton* b : {d.b_IncluiPesagem, d.b_AlteraPesagem, d.b_ExcluiPesagem, d.SpeedButton11,
                                   d.SpeedButton1, d.SpeedButton13})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    });
    // An order without receptions is open.
    abreOrdem(OC_SEM_ITENS, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_TRUE(d.Q_Recebimento.isEmpty());
        EXPECT_EQ(d.B_FecharRecebimento->caption(), "&Fechar");
        EXPECT_TRUE(d.SpeedButton11->isEnabled());
    });
}

// A settled order is read-only but for leaving and, while its reception is open, changing an
// invoice; the next order opened is editable again.
TEST_F(RegistroRecebimento, ASettledOrderIsReadOnlyAndTheNextOrderIsNot) {
    sql("INSERT INTO talvo_pec.acerto (id_ordem_compra_gado, encerrado, cancelado) VALUES (710001, 1, 0),"
        " (710002, 1, 1)");
    abreOrdem(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_FALSE(d.B_FecharRecebimento->isEnabled());
        EXPECT_TRUE(d.B_Sair->isEnabled());
        EXPECT_TRUE(d.SpeedButton1->isEnabled());
        for (ui::SpeedButton* b :
             {d.SpeedButton5, d.SpeedButton6, d.SpeedButton7, d.b_IncluiPesagem, d.SpeedButton11, d.SpeedButton13})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(d.DBGrid3->isEnabled());
        for (ui::PopupMenu* m : {d.PopupMenu3, d.PopupMenu4, d.PopupMenu5})
            for (ui::MenuItem* i : m->items()) EXPECT_FALSE(i->isEnabled());
    });
    // A cancelled settlement does not count.
    abreOrdem(OC_RECEBIDA, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_TRUE(d.B_FecharRecebimento->isEnabled());
        EXPECT_TRUE(d.SpeedButton5->isEnabled());
        EXPECT_TRUE(d.DBGrid3->isEnabled());
        EXPECT_TRUE(d.Adiciona3->isEnabled());
    });
}

TEST_F(RegistroRecebimento, AClosedSlaughterScheduleRefusesReceptionChangesBeforeAnyFormOpens) {
    sql("UPDATE talvo_pec.lote_abate SET data_fechamento = LOCALTIMESTAMP(0)"
        " WHERE id_ordem_compra_gado = 710001 AND sequencia = 2");
    abreOrdem(OC_APROVADA, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_TRUE(d.VerificaExisteEscalaAbate());
        for (ui::SpeedButton* b : {d.SpeedButton5, d.SpeedButton6, d.SpeedButton7}) {
            dialogos_->answer(ui::mrOk);
            b->click();
        }
        // The grid's menu goes the same way, from the keyboard as the record opens too.
        dialogos_->answer(ui::mrOk);
        d.Adiciona3->click();
        dialogos_->answer(ui::mrOk);
        QTest::keyClick(d.focusWidget(), Qt::Key_Insert);
        ASSERT_EQ(dialogos_->messages().size(), 5u);
        for (const ui::Message& m : dialogos_->messages()) {
            EXPECT_EQ(m.text, "Atenção! Operação Não Permitida, Escala de Abate está Fechada!");
            EXPECT_EQ(m.icon, ui::Icon::Error);
        }
        EXPECT_EQ(d.Q_Recebimento.recordCount(), 1);
    });
    abreOrdem(OC_RECEBIDA, [&](TF_RecebimentoGadoDetalhe& d) { EXPECT_FALSE(d.VerificaExisteEscalaAbate()); });
}

} // namespace

} // namespace RegistroRecebimentoTest
