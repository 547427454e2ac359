// The invoice's lines in the item form: the unit price, the ICMS base that follows the line's
// value only when the value changes, the ICMS rules of the invoice (truncation by the
// database, no ICMS where the rule does not tax), the inactive species; and a settled order's
// invoice, which is only shown.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <cstdlib>
#include <string>

#include "platform/ui/Render.h"
#include "tests/invoices/Apoio.h"

namespace ItemNotaFiscalTest {

namespace {

using namespace apoio_nf;

class ItemNotaFiscal : public Notas {
protected:
    // The invoice 84001 opened for change from the record, `script` running on it.
    void abreNota(const std::function<void(TF_OrdemCompraDetalheNFP&)>& script) {
        abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84001)));
            naNota(d.SpeedButton1, script);
        });
    }
};

TEST_F(ItemNotaFiscal, TheDatabaseTruncatesTheIcmsValue) {
    notaComItens(84001, 0, "");
    abreNota([&](TF_OrdemCompraDetalheNFP& f) {
        struct Caso {
            double base, aliquota, icms;
        };
        for (const Caso& c : {Caso{1000.00, 12.3456, 123.45}, Caso{6000.00, 12.3456, 740.73}, Caso{0.01, 99.9999, 0.00},
                              Caso{0, 12, 0}})
            EXPECT_DOUBLE_EQ(f.Valor_ICMS(c.base, c.aliquota), c.icms) << c.base << " at " << c.aliquota;
        f.B_Sair->click();
    });
}

// The unit price follows the value when the value is left; the ICMS base follows the value
// only when the value changed, so a base typed before survives a visit to the value.
TEST_F(ItemNotaFiscal, TheUnitPriceAndTheBaseFollowTheValueWhenItIsLeft) {
    notaComItens(84001, 0, "");
    abreNota([&](TF_OrdemCompraDetalheNFP& f) {
        noItem(f.B_IncluiItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
            EXPECT_EQ(i.caption(), "Itens das Notas Fiscais dos Produtores");
            EXPECT_TRUE(i.DBNumBaseIcms->isEnabled()); // bought from another state: taxed
            digita(i.DBEditCodigo, std::to_string(BOI));
            digita(i.DBNumQuantidade, "35");
            digita(i.DBNumValorTotal, "10000,00");
            EXPECT_EQ(i.DBTextUnitario->text().toStdString(), "");
            digita(i.DBNumBaseIcms, "8000,00");
            EXPECT_EQ(i.DBTextUnitario->text().toStdString(), "285,71");

            digita(i.DBNumQuantidade, "40");
            EXPECT_EQ(i.DBTextUnitario->text().toStdString(), "285,71");
            EXPECT_DOUBLE_EQ(i.MainTable->fieldByName("BASE_CALCULO_ICMS").asFloat(), 8000.00);
            ASSERT_TRUE(i.DBNumValorTotal->SetFocus());
            digita(i.DBNumAliquota, "12,3456");
            EXPECT_EQ(i.DBTextUnitario->text().toStdString(), "250,00");
            EXPECT_DOUBLE_EQ(i.MainTable->fieldByName("BASE_CALCULO_ICMS").asFloat(), 8000.00);
            i.DBNumValorIcms->SetFocus();
            EXPECT_DOUBLE_EQ(i.MainTable->fieldByName("VALOR_ICMS").asFloat(), 987.64); // 987.648
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                EXPECT_TRUE(ui::renderToPng(&i, std::string(dir) + "/F_OrdemCompraDetalheNFPItem.png"));
            }
            i.B_Grava->click();
        });
        EXPECT_DOUBLE_EQ(f.Q_NotaFiscal.fieldByName("Valor Icms").asFloat(), 987.64);
        f.B_Sair->click();
    });
    EXPECT_EQ(valor("select quantidade || ':' || valor || ':' || base_calculo_icms || ':' || valor_icms"
                    " from talvo_pec.item_nota_fiscal_produtor where id_nota_fiscal_produtor = 84001"),
              "40:10000.00:8000.00:987.64");
}

// On an invoice whose ICMS rule does not tax (bought inside the state), a line opens with its
// ICMS at 0 and the three ICMS edits closed; the invoice saves without ICMS either.
TEST_F(ItemNotaFiscal, AnUntaxedInvoiceTakesNoIcmsOnItsLines) {
    notaComItens(84001, 500, "(84101, 84001, 8401, 2, 500)", NATUREZA_DENTRO);
    comitado("UPDATE talvo_pec.item_nota_fiscal_produtor SET base_calculo_icms = 500, aliquota_icms = 12,"
             " valor_icms = 60 WHERE id_item_nota_fiscal_produtor = 84101");
    abreNota([&](TF_OrdemCompraDetalheNFP& f) {
        EXPECT_FALSE(f.VerificaTributacao());
        noItem(f.B_AlteraItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
            for (ui::DBNumEdit* e : {i.DBNumBaseIcms, i.DBNumAliquota, i.DBNumValorIcms})
                EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
            for (const char* c : {"BASE_CALCULO_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS"})
                EXPECT_DOUBLE_EQ(i.MainTable->fieldByName(c).asFloat(), 0) << c;
            i.B_Grava->click();
        });
        f.B_Grava->click();
    });
    EXPECT_EQ(valor("select base_calculo_icms || ':' || valor_icms from talvo_pec.item_nota_fiscal_produtor"
                    " where id_item_nota_fiscal_produtor = 84101"),
              "0.00:0.00");
    EXPECT_EQ(valor("select valor_total || ':' || base_calculo_icms || ':' || valor_icms"
                    " from talvo_pec.nota_fiscal_produtor where id_nota_fiscal_produtor = 84001"),
              "500.00:0.00:0.00");
}

TEST_F(ItemNotaFiscal, AnInactiveSpeciesIsRefusedByName) {
    notaComItens(84001, 0, "");
    abreNota([&](TF_OrdemCompraDetalheNFP& f) {
        noItem(f.B_IncluiItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
            digita(i.DBEditCodigo, std::to_string(TOURO_INATIVO));
            dialogos_->answer(ui::mrOk);
            i.DBNumQuantidade->SetFocus();
            ASSERT_FALSE(dialogos_->messages().empty());
            EXPECT_EQ(dialogos_->messages().back().text,
                      "Atenção! Esta espécie Touro velho está inativado no sistema!");
            EXPECT_TRUE(i.MainTable->fieldByName("Espécie").isNull());
            digita(i.DBEditCodigo, std::to_string(VACA));
            i.DBNumQuantidade->SetFocus();
            EXPECT_EQ(i.MainTable->fieldByName("Espécie").asString(), "Vaca");
            i.Cancela();
            i.B_Sair->click();
        });
        f.B_Sair->click();
    });
}

// A settled order's invoice opens with nothing to save: only "&Sair" works.
TEST_F(ItemNotaFiscal, ASettledOrdersInvoiceIsOnlyShown) {
    notaComItens(84001, 100, "(84101, 84001, 8401, 1, 100)");
    comitado("INSERT INTO talvo_pec.acerto (id_ordem_compra_gado, data, encerrado, cancelado)"
             " VALUES (840001, current_date, 1, 0)");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_FALSE(d.SpeedButton11->isEnabled());
        EXPECT_TRUE(d.SpeedButton1->isEnabled());
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            EXPECT_TRUE(f.SomenteLeitura());
            for (QWidget* w : std::initializer_list<QWidget*>{f.B_Novo, f.B_Grava, f.DBLookupModelo, f.B_IncluiItem,
                                                              f.B_GerarItens, f.DBNumIcmsFrete})
                EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            EXPECT_TRUE(f.DBEditNumero->isReadOnly());
            EXPECT_TRUE(f.B_Sair->isEnabled());
            f.B_Sair->click();
            EXPECT_TRUE(f.modalDone());
        });
    });
}

} // namespace

namespace {

using namespace apoio_nf;

class ItensEAtestados : public Notas {};

// "&Gerar Itens " fills an invoice without items from the head received, at the order's
// prices; an invoice that has items is left alone.
TEST_F(ItensEAtestados, ItemsAreGeneratedFromTheHeadReceivedOnlyForAnInvoiceWithoutItems) {
    notaComItens(84001, 0, "");
    notaComItens(84002, 100, "(84101, 84002, 8401, 1, 100)");
    for (int nota : {84001, 84002}) {
        abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(nota)));
            naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
                f.B_GerarItens->click();
                EXPECT_EQ(f.Q_ItemNotaFiscal.recordCount(), nota == 84001 ? 2 : 1);
                if (nota == 84001) dialogos_->answer(ui::mrOk); // the items do not add up to the total
                f.B_Sair->click();
                if (nota == 84001) {
                    EXPECT_EQ(dialogos_->messages().back().text,
                              "O Total dos Itens (R$ 13000,00) não confere com o Valor Total da Nota (R$ 0,00)! ");
                    digita(f.DBNumValorTotal, "13000,00");
                    f.B_Grava->click();
                }
            });
        });
    }
    EXPECT_EQ(valor("select string_agg(id_nota_fiscal_produtor || ':' || id_especie_gado || ':' || quantidade || ':'"
                    " || valor, ',' order by id_nota_fiscal_produtor, id_especie_gado)"
                    " from talvo_pec.item_nota_fiscal_produtor where id_nota_fiscal_produtor in (84001, 84002)"),
              "84001:8401:35:10500.00,84001:8402:10:2500.00,84002:8401:1:100.00");
}

// From the keyboard: Alt+G is the toolbar's "Grava" on the invoice form as on every form, and
// the items are generated with the button's own letter.
TEST_F(ItensEAtestados, TheKeyboardGeneratesTheItemsAndSavesTheInvoice) {
    notaComItens(84001, 0, "");
    const auto tecla = [](QWidget* w, Qt::Key k, Qt::KeyboardModifiers m) {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, k, m);
        QTest::qWait(250); // a mnemonic presses the button for a moment before it clicks
    };
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84001)));
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            tecla(&f, Qt::Key_I, Qt::AltModifier);
            EXPECT_EQ(f.Q_ItemNotaFiscal.recordCount(), 2);
            digita(f.DBNumValorTotal, "13000,00");
            tecla(&f, Qt::Key_G, Qt::AltModifier);
            EXPECT_TRUE(f.modalDone());
            if (!f.modalDone()) f.B_Sair->click();
        });
    });
    EXPECT_EQ(valor("select valor_total from talvo_pec.nota_fiscal_produtor where id_nota_fiscal_produtor = 84001"),
              "13000.00");
}

// Sanitary certificates: a row typed into the grid is written when "Grava" is pressed, a row
// left without a number is not kept, and "&Exclui" removes the current one at once.
TEST_F(ItensEAtestados, SanitaryCertificatesAreWrittenAsTheyArePostedOrDeleted) {
    notaComItens(84001, 0, "");
    const std::string atestados = "select coalesce(string_agg(numero_atestado, ',' order by id_atestado_sanitario),"
                                  " '') from talvo_pec.atestado_sanitario where id_nota_fiscal_produtor = 84001";
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            f.PageControl_Nota->setActivePage(f.TabSheet_Atestados);
            EXPECT_TRUE(f.DBGridAtestados->readOnly());
            for (const char* numero : {"GTA-MT-102233", "", "GTA-MT-102234"}) {
                f.B_AdicionaAtestado->click();
                EXPECT_FALSE(f.DBGridAtestados->readOnly());
                if (*numero) {
                    QTest::keyClick(f.DBGridAtestados, Qt::Key_F2);
                    QLineEdit* editor = nullptr; // the cell's editor now open
                    for (QLineEdit* e : f.DBGridAtestados->findChildren<QLineEdit*>())
                        if (e->isVisible()) editor = e;
                    ASSERT_TRUE(editor);
                    QTest::keyClicks(editor, numero);
                }
                f.B_GravaAtestado->click();
                EXPECT_TRUE(f.DBGridAtestados->readOnly());
            }
            EXPECT_EQ(valor(atestados), "GTA-MT-102233,GTA-MT-102234");
            ASSERT_TRUE(f.Q_AtestadoSanitario.locate("NUMERO_ATESTADO", rtl::Variant(std::string("GTA-MT-102233"))));
            f.B_ExcluiAtestado->click();
            EXPECT_EQ(valor(atestados), "GTA-MT-102234");
            f.B_Sair->click();
        });
    });
}

} // namespace

} // namespace ItemNotaFiscalTest
