// The producer invoice as the reception clerk lives it, on the record's invoices page: an
// electronic invoice with its access key and two taxed items, saved, closed and opened again,
// and listed with the order's totals; then what the invoice refuses: a key with a wrong check
// digit or another issuer, a stamped form expired before the emission (Paraguay), items that
// do not add up to the total, deleting an invoice that still has items or that a supplies
// entry note took over; and an item whose save fails leaving the invoice's totals as they were.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <cstdlib>
#include <string>

#include "platform/db/Errors.h"
#include "platform/ui/Render.h"
#include "tests/invoices/Apoio.h"

namespace NotaFiscalProdutorTest {

namespace {

using namespace apoio_nf;

std::string texto(const QLabel* l) { return l->text().toStdString(); }

// The invoices of the order as stored: number, kind, key, total, base, ICMS, rate.
std::string notasGravadas(int ordem) {
    return testdb::scalar(testdb::conn(),
                          "select coalesce(string_agg(numero_nota_fiscal_produtor || '|' || especie || '|' ||"
                          " coalesce(chave_acesso, '') || '|' || valor_total || '|' || base_calculo_icms || '|' ||"
                          " valor_icms || '|' || aliquota_icms, ';' order by id_nota_fiscal_produtor), '')"
                          " from talvo_pec.nota_fiscal_produtor where id_ordem_compra_gado = " +
                              std::to_string(ordem));
}

std::string itensGravados(int ordem) {
    return testdb::scalar(
        testdb::conn(),
        "select coalesce(string_agg(i.id_especie_gado || ':' || i.quantidade || ':' || i.valor ||"
        " ':' || i.base_calculo_icms || ':' || i.valor_icms, ',' order by i.id_item_nota_fiscal_produtor), '')"
        " from talvo_pec.item_nota_fiscal_produtor i join talvo_pec.nota_fiscal_produtor n"
        " on n.id_nota_fiscal_produtor = i.id_nota_fiscal_produtor where n.id_ordem_compra_gado = " +
            std::to_string(ordem));
}

class NotaFiscalProdutor : public Notas {};

TEST_F(NotaFiscalProdutor, AnElectronicInvoiceWithTwoTaxedItemsIsSavedReopenedAndListedWithTheTotals) {
    const std::string chave = chaveAcesso("45678901000204", 12345); // the property's CNPJ
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        naNota(d.SpeedButton11, [&](TF_OrdemCompraDetalheNFP& f) {
            db::Query& n = f.Q_NotaFiscal;
            EXPECT_EQ(f.caption(), "Notas Fiscais dos Produtores");
            // A new invoice: a producer invoice of the order's rancher, bought from another state.
            EXPECT_EQ(n.fieldByName("MODELO_DOCUMENTO_FISCAL").asInteger(), 4);
            EXPECT_EQ(n.fieldByName("ESPECIE").asString(), "NFP");
            EXPECT_FALSE(f.DBEditChaveAcesso->isEnabled());
            EXPECT_EQ(n.fieldByName("Código Natureza Operação").asInteger(), NATUREZA_FORA);
            EXPECT_EQ(texto(f.DBTextPecuarista), "Agropecuária Córrego Fundo S.A.");
            EXPECT_EQ(texto(f.DBTextPropriedade), "Fazenda Córrego Fundo");
            EXPECT_FALSE(f.Panel_Paraguai->isVisible());

            digita(f.DBEditNumero, "12345");
            ASSERT_TRUE(f.DBLookupModelo->SetFocus());
            QTest::keyClick(f.DBLookupModelo, Qt::Key_Down); // "55 - Nota Fiscal Eletrônica"
            EXPECT_EQ(n.fieldByName("MODELO_DOCUMENTO_FISCAL").asInteger(), 5);
            EXPECT_EQ(n.fieldByName("ESPECIE").asString(), "NFe");
            EXPECT_TRUE(f.DBEditChaveAcesso->isEnabled());
            digita(f.DBEditChaveAcesso, chave);
            digita(f.DBEditSerie, "1");
            digita(f.DBNumValorTotal, "10000,00");

            // 6000.00 at 12.3456% is 740.736: the database truncates to 740.73.
            itemDigitado(f, BOI, "35", "6000,00", "12,3456");
            itemDigitado(f, VACA, "10", "4000,00", "12,3456");
            EXPECT_EQ(f.Q_ItemNotaFiscal.recordCount(), 2);
            ui::DBGrid& g = *f.DBGridItens;
            const int boi = g.cellText(0, g.columnOf("Código")) == std::to_string(BOI) ? 0 : 1;
            EXPECT_EQ(g.cellText(boi, g.columnOf("VALOR_ICMS")), "740,73");
            EXPECT_EQ(g.cellText(boi, g.columnOf("Unitário")), "171,43");
            EXPECT_DOUBLE_EQ(n.fieldByName("Valor Total").asFloat(), 10000.00);
            EXPECT_DOUBLE_EQ(n.fieldByName("BASE_CALCULO_ICMS").asFloat(), 10000.00);
            EXPECT_DOUBLE_EQ(n.fieldByName("Valor Icms").asFloat(), 1234.55);
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                EXPECT_TRUE(ui::renderToPng(&f, std::string(dir) + "/F_OrdemCompraDetalheNFP.png"));
            }
            f.B_Grava->click();
        });
        EXPECT_EQ(d.Q_NotaFiscal.recordCount(), 1);
        EXPECT_EQ(d.Q_NotaFiscal.fieldByName("Número Nota Fiscal").asInteger(), 12345);
    });
    EXPECT_EQ(notasGravadas(OC), "12345|NFe|" + chave + "|10000.00|10000.00|1234.55|12.3456");
    EXPECT_EQ(itensGravados(OC), "8401:35:6000.00:6000.00:740.73,8402:10:4000.00:4000.00:493.82");

    // Shown again: the page lists it with the order's totals, and the invoice opens as saved.
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_EQ(d.DBGrid2->cellText(0, d.DBGrid2->columnOf("Valor Total")), "10.000,00");
        EXPECT_EQ(d.DBGrid2->cellText(0, d.DBGrid2->columnOf("Valor Icms")), "1.234,55");
        EXPECT_EQ(texto(d.DBText_TotalNota), "1");
        EXPECT_EQ(texto(d.DBText_NotaBoi), "35");
        EXPECT_EQ(texto(d.DBText_NotaVaca), "10");
        EXPECT_EQ(texto(d.DBText_NotaValor), "10.000,00");
        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
            EXPECT_TRUE(ui::renderToPng(&d, std::string(dir) + "/F_RecebimentoGadoDetalhe_NotasFiscais.png"));
        }
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            EXPECT_EQ(f.Q_NotaFiscal.fieldByName("CHAVE_ACESSO").asString(), chave);
            EXPECT_TRUE(f.DBEditChaveAcesso->isEnabled());
            EXPECT_EQ(f.Q_ItemNotaFiscal.recordCount(), 2);
            EXPECT_EQ(f.DBNumValorIcms->text(), "1.234,55");
            f.B_Sair->click();
        });
    });
}

// The road of a clerk on the invoices page: a new invoice with a sanitary certificate typed and
// entered into its grid (Enter writes the cell: the grid's "Modifica" on Enter must not throw
// it away), then an invoice of the order given its first item; the page's totals follow each
// invoice as soon as its form is closed.
TEST_F(NotaFiscalProdutor, ACertificateEnteredIsKeptAndTheTotalsFollowEachInvoice) {
    notaComItens(84002, 200, "");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        EXPECT_EQ(texto(d.DBText_TotalNota), "0");
        naNota(d.SpeedButton11, [&](TF_OrdemCompraDetalheNFP& f) {
            digita(f.DBEditNumero, "777");
            digita(f.DBEditSerie, "1");
            digita(f.DBNumValorTotal, "100,00");
            itemDigitado(f, BOI, "3", "100,00", "12,00");

            f.PageControl_Nota->selectPage(f.TabSheet_Atestados);
            f.B_AdicionaAtestado->click();
            ui::DBGrid* g = f.DBGridAtestados;
            ASSERT_TRUE(g->hasFocus());
            QTest::keyClick(g, 'A'); // the first key opens the cell
            QLineEdit* celula = nullptr;
            for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) celula = e;
            ASSERT_NE(celula, nullptr);
            QTest::keyClicks(celula, "BC123");
            QTest::keyClick(celula, Qt::Key_Return);
            EXPECT_EQ(f.Q_AtestadoSanitario.fieldByName("NUMERO_ATESTADO").asString(), "ABC123");
            f.B_GravaAtestado->click();
            EXPECT_EQ(f.Q_AtestadoSanitario.recordCount(), 1);
            f.B_Grava->click();
        });
        EXPECT_EQ(valor("select string_agg(a.numero_atestado, ',') from talvo_pec.atestado_sanitario a"
                        " join talvo_pec.nota_fiscal_produtor n using (id_nota_fiscal_produtor)"
                        " where n.numero_nota_fiscal_produtor = 777 and n.id_ordem_compra_gado = 840001"),
                  "ABC123");
        EXPECT_EQ(texto(d.DBText_TotalNota), "1");
        EXPECT_EQ(texto(d.DBText_NotaBoi), "3");

        ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84002)));
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            itemDigitado(f, VACA, "2", "200,00", "12,00");
            f.B_Grava->click();
        });
        EXPECT_EQ(texto(d.DBText_TotalNota), "2");
        EXPECT_EQ(texto(d.DBText_NotaBoi), "3");
        EXPECT_EQ(texto(d.DBText_NotaVaca), "2");
        EXPECT_EQ(texto(d.DBText_NotaValor), "300,00");
    });
}

// Each refusal of the checks before saving, on a new electronic (or, in Paraguay, any)
// invoice typed in full; nothing is saved and the invoice stays open for correction.
TEST_F(NotaFiscalProdutor, TheChecksBeforeSavingRefuseWhatDoesNotMatch) {
    struct Caso {
        const char* nome;
        std::string chave;
        std::string timbrado; // Paraguay when set
        std::string mensagem; // how the refusal starts
    };
    const Caso casos[] = {
        {"wrong check digit", chaveAcesso("45678901000204", 12345, 1), "", "Chave de Acesso Inválida!\n"},
        {"another issuer", chaveAcesso("11222333000181", 12345), "",
         "O CNPJ 11222333000181 informado na chave de acesso diverge do CNPJ/CPF cadastrado na Propriedade rural ou "
         "Entidade 45678901000123 !"},
        {"stamped form expired the day before", "", "845001",
         "A Data de Emissão da Nota (" + valor("select to_char(current_date, 'DD/MM/YYYY')") +
             ") é Maior que a Data de Validade (" + valor("select to_char(current_date - 1, 'DD/MM/YYYY')") +
             ") do Número do Timbrado! Por favor, verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        comitado(std::string("UPDATE talvo.config_talvo SET codigo_pais_empresa = ") +
                 (c.timbrado.empty() ? "55" : "5860"));
        abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            naNota(d.SpeedButton11, [&](TF_OrdemCompraDetalheNFP& f) {
                digita(f.DBEditNumero, c.timbrado.empty() ? "12345" : "0010010012345");
                if (!c.chave.empty()) {
                    ASSERT_TRUE(f.DBLookupModelo->SetFocus());
                    QTest::keyClick(f.DBLookupModelo, Qt::Key_Down);
                    digita(f.DBEditChaveAcesso, c.chave);
                } else {
                    EXPECT_TRUE(f.Panel_Paraguai->isVisible());
                    digita(f.DBEditTimbrado, c.timbrado);
                }
                digita(f.DBEditSerie, "1");
                digita(f.DBNumValorTotal, "100,00");
                dialogos_->answer(ui::mrOk);
                f.B_Grava->click();
                ASSERT_FALSE(dialogos_->messages().empty());
                EXPECT_EQ(dialogos_->messages().back().text.substr(0, c.mensagem.size()), c.mensagem);
                EXPECT_TRUE(f.isVisible());
                EXPECT_EQ(f.Q_NotaFiscal.state(), db::DataSetState::Insert);
                dialogos_->answer(ui::mrNo); // "Dados alterados. Deseja gravar o registro?"
                f.B_Sair->click();
            });
        });
        EXPECT_EQ(notasGravadas(OC), "");
    }
}

// A stamped form valid until the emission day itself is accepted, and kept on the invoice.
TEST_F(NotaFiscalProdutor, AStampedFormValidUntilTheEmissionDayIsAccepted) {
    comitado("UPDATE talvo.config_talvo SET codigo_pais_empresa = 5860");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        naNota(d.SpeedButton11, [&](TF_OrdemCompraDetalheNFP& f) {
            digita(f.DBEditNumero, "0010010000077"); // the company's mask: 000-000-0000000
            digita(f.DBEditTimbrado, "845002");
            digita(f.DBEditSerie, "1");
            EXPECT_EQ(f.Q_NotaFiscal.fieldByName("ID_CONTROLE_TIMBRADO").asInteger(), 8442);
            digita(f.DBNumValorTotal, "100,00");
            if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR")) {
                EXPECT_TRUE(ui::renderToPng(&f, std::string(dir) + "/F_OrdemCompraDetalheNFP_Paraguai.png"));
            }
            f.B_Grava->click();
        });
    });
    EXPECT_EQ(valor("select numero_nota_fiscal_produtor || ':' || id_controle_timbrado"
                    " from talvo_pec.nota_fiscal_produtor where id_ordem_compra_gado = 840001"),
              "10010000077:8442");
}

// Items 0.01 short of the invoice's total keep the invoice open until one is corrected.
TEST_F(NotaFiscalProdutor, AnInvoiceWhoseItemsFallShortCannotBeClosedUntilAnItemIsCorrected) {
    notaComItens(84001, 10000.01, "(84101, 84001, 8401, 35, 6000.00), (84102, 84001, 8402, 10, 4000.00)");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            dialogos_->answer(ui::mrOk);
            f.B_Sair->click();
            ASSERT_FALSE(dialogos_->messages().empty());
            EXPECT_EQ(dialogos_->messages().back().text,
                      "O Total dos Itens (R$ 10000,00) não confere com o Valor Total da Nota (R$ 10000,01)! ");
            EXPECT_TRUE(f.isVisible());

            ASSERT_TRUE(f.Q_ItemNotaFiscal.locate("ID_ITEM_NOTA_FISCAL_PRODUTOR", rtl::Variant(84102)));
            noItem(f.B_AlteraItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
                ASSERT_TRUE(i.DBNumValorTotal->SetFocus());
                i.DBNumValorTotal->selectAll();
                QTest::keyClicks(i.DBNumValorTotal, "4000,01");
                i.DBEditObservacao->SetFocus();
                i.B_Grava->click();
            });
            f.B_Sair->click();
            EXPECT_TRUE(f.modalDone());
        });
    });
    EXPECT_EQ(itensGravados(OC), "8401:35:6000.00:0.00:0.00,8402:10:4000.01:4000.01:0.00");
}

TEST_F(NotaFiscalProdutor, AnInvoiceWithoutItemsCanAlwaysBeClosed) {
    notaComItens(84001, 500, "");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
            f.B_Sair->click();
            EXPECT_TRUE(f.modalDone());
        });
    });
}

// Deleting from the invoices page: refused while the invoice has items, refused (naming the
// note) when a supplies entry note took it over, done after the question otherwise.
TEST_F(NotaFiscalProdutor, DeletingAnInvoiceIsRefusedWhileItHasItemsOrASuppliesNoteTookItOver) {
    notaComItens(84001, 100, "(84101, 84001, 8401, 1, 100)");
    notaComItens(84002, 200, "");
    notaComItens(84003, 300, "");
    comitado("INSERT INTO talvo_mat.nota_entrada (sequencial_nota_entrada, nota_entrada, serie, data_entrada,"
             " codigo_empresa) VALUES (8401, 55012, '1', DATE '2031-03-04', 84);"
             "INSERT INTO talvo_mat.nota_entrada_documentos (sequencial_nota_entrada, id_nota_fiscal_produtor)"
             " VALUES (8401, 84003)");
    abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
        ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84001)));
        dialogos_->answer(ui::mrYes).answer(ui::mrOk);
        d.SpeedButton13->click();
        EXPECT_EQ(dialogos_->messages().back().text,
                  "Não é possível excluir esta nota pois existem itens informados na mesma! Por favor, exclua-os e "
                  "tente novamente!");

        ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84003)));
        dialogos_->answer(ui::mrOk);
        d.SpeedButton13->click();
        EXPECT_EQ(dialogos_->messages().back().text,
                  "Atenção! Operação não Permitida, esta nota de produtor esta referenciada em uma nota de "
                  "suprimentos. Nota Entrada: 55012 | Série: 1 | Empresa: 84 | Data Entrada: 04/03/2031. Para "
                  "continuar com a operação, exclua o vinculo pelo programa de Notas de Entrada. ");

        ASSERT_TRUE(d.Q_NotaFiscal.locate("ID_NOTA_FISCAL_PRODUTOR", rtl::Variant(84002)));
        dialogos_->answer(ui::mrYes);
        d.SpeedButton13->click();
        EXPECT_EQ(dialogos_->messages().back().text, "Deseja excluir registro?");
        EXPECT_EQ(d.Q_NotaFiscal.recordCount(), 2);
    });
    EXPECT_EQ(valor("select string_agg(id_nota_fiscal_produtor::text, ',' order by 1) from"
                    " talvo_pec.nota_fiscal_produtor where id_ordem_compra_gado = 840001"),
              "84001,84003");
}

// An item whose save fails leaves the invoice's totals as they were, whether the item's own
// statement fails or the invoice's checks refuse the new totals: the item and the totals that
// include it are written together or not at all.
TEST_F(NotaFiscalProdutor, AnItemThatFailsToSaveLeavesTheInvoiceTotalsUntouched) {
    struct Caso {
        const char* nome;
        const char* quantidade;
        bool semRegraIcms; // the invoice's ICMS rule is removed meanwhile: the invoice refuses
    };
    for (const Caso& c : {Caso{"the item's statement fails", "-1", false}, Caso{"the invoice refuses", "1", true}}) {
        SCOPED_TRACE(c.nome);
        comitado("DELETE FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor = 84001;"
                 "DELETE FROM talvo_pec.nota_fiscal_produtor WHERE id_nota_fiscal_produtor = 84001;"
                 "INSERT INTO talvo_ven.item_grupo_icms (sequencial_grupo_icms, destino, codigo_natureza_operacao,"
                 " codigo_situacao_tributaria) VALUES (8401, 'CO', 8201, 'T84') ON CONFLICT DO NOTHING");
        notaComItens(84001, 100, "(84101, 84001, 8401, 1, 100)");
        abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            naNota(d.SpeedButton1, [&](TF_OrdemCompraDetalheNFP& f) {
                noItem(f.B_IncluiItem, [&](TF_OrdemCompraDetalheNFPItem& i) {
                    digita(i.DBEditCodigo, std::to_string(VACA));
                    digita(i.DBNumQuantidade, c.quantidade); // the database refuses a negative head count
                    digita(i.DBNumValorTotal, "50,00");
                    i.DBEditObservacao->SetFocus();
                    if (c.semRegraIcms) {
                        comitado("DELETE FROM talvo_ven.item_grupo_icms WHERE sequencial_grupo_icms = 8401"
                                 " AND codigo_natureza_operacao = 8201");
                        dialogos_->answer(ui::mrOk);
                        EXPECT_THROW(i.Grava(), db::EAbort);
                        EXPECT_EQ(dialogos_->messages().back().text,
                                  "Grupo de ICMS não cadastrado para Natureza Operação 8201 e região da propriedade "
                                  "rural! Verifique o cadastro de Grupo de ICMS. ");
                    } else {
                        EXPECT_THROW(i.Grava(), db::DatabaseError);
                    }
                    EXPECT_DOUBLE_EQ(f.Q_NotaFiscal.fieldByName("Valor Total").asFloat(), 100);
                    EXPECT_FALSE(f.Q_NotaFiscal.updatesPending());
                    i.Cancela();
                    i.B_Sair->click();
                });
                f.B_Sair->click();
            });
        });
        EXPECT_EQ(valor("select valor_total from talvo_pec.nota_fiscal_produtor where id_nota_fiscal_produtor = 84001"),
                  "100.00");
        EXPECT_EQ(itensGravados(OC), "8401:1:100.00:0.00:0.00");
    }
}

} // namespace

namespace {

using namespace apoio_nf;

// The invoices page shows the number with the company's document mask in Paraguay only.
TEST_F(NotaFiscalProdutor, TheInvoiceNumberFollowsTheDocumentMaskOnlyInParaguay) {
    notaComItens(12345, 0, "");
    for (const auto& [pais, numero] : {std::pair{55, "12345"}, std::pair{5860, "000-000-0012345"}}) {
        comitado("UPDATE talvo.config_talvo SET codigo_pais_empresa = " + std::to_string(pais));
        abreRegistro(OC, [&](TF_RecebimentoGadoDetalhe& d) {
            EXPECT_EQ(d.DBGrid2->cellText(0, d.DBGrid2->columnOf("Número Nota Fiscal")), numero) << pais;
        });
    }
}

} // namespace

} // namespace NotaFiscalProdutorTest
