// The record's "Notas Fiscais" page: the producer invoices of the order, opened for
// including, changing and deleting in the producer invoice form.
#include <QtCore/QScopeGuard>

#include "data/U_TALVO.h"
#include "invoices/U_OrdemCompraDetalheNFP.h"
#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"
#include "reception/SqlRecebimentoGadoDetalheNotasFiscais.h"
#include "reception/U_RecebimentoGadoDetalhe.h"

using namespace sql::RecebimentoGadoDetalheNotasFiscais;

namespace {

// Compared in FormatosNotasFiscais with the CODIGO_PAIS_EMPRESA setting cut to an integer.
constexpr int kPaisParaguai = 5860;

} // namespace

// Every way into the invoice page ends in SpeedButton11Click, which picks the operation by
// comparing the sender with the buttons. A new entry point must therefore pass the button it
// stands for.
void TF_RecebimentoGadoDetalhe::LigaNotasFiscais() {
    for (ui::SpeedButton* b : {SpeedButton11, SpeedButton1, SpeedButton13})
        b->onClick = [this](QObject* s) { SpeedButton11Click(s); };
    // The menu items pass the matching button instead of themselves, because a menu item as sender
    // would match no button and be taken as a change. The order is fixed: include, change, delete;
    // at() throws if the menu has fewer than three items.
    const auto& itens = PopupMenu5->items();
    itens.at(0)->onClick = [this](QObject*) { SpeedButton11Click(SpeedButton11); };
    itens.at(1)->onClick = [this](QObject*) { SpeedButton11Click(SpeedButton1); };
    itens.at(2)->onClick = [this](QObject*) { SpeedButton11Click(SpeedButton13); };
    // The grid passes itself: it is neither the include nor the delete button, so a double click
    // falls through to the change branch.
    DBGrid2->onDblClick = [this](QObject* s) { SpeedButton11Click(s); };
}

void TF_RecebimentoGadoDetalhe::FormatosNotasFiscais(db::Query& DataSet) {
    DataSet.fieldByName("Data Emissão").setDisplayFormat("dd/mm/yyyy");
    const rtl::Variant pais = LeConfiguracao("CODIGO_PAIS_EMPRESA");
    // A missing setting counts as another country, and the invoice number then keeps its plain
    // format.
    if (pais.isNull() || static_cast<int>(pais.toDouble()) != kPaisParaguai) return;
    Q_NotaEntradaParametro.close();
    Q_NotaEntradaParametro.paramByName("CODIGO_EMPRESA").setAsFloat(CodigoEmpresa());
    Q_NotaEntradaParametro.open();
    // Without a parameter row for the company there is no mask to apply.
    if (Q_NotaEntradaParametro.isEmpty()) return;
    const std::string mascara = Q_NotaEntradaParametro.fieldByName("mascara_numero_documento").asString();
    DataSet.fieldByName("Número Nota Fiscal").setDisplayFormat(mascara);
    DataSet.fieldByName("Número Nota Fiscal").setEditMask(mascara);
}

// Which buttons are enabled decides the mode: with SpeedButton11 enabled the sender chooses
// include, delete or change; with only SpeedButton1 enabled the current invoice is opened; with
// both disabled nothing happens, even from the menu or the grid.
void TF_RecebimentoGadoDetalhe::SpeedButton11Click(QObject* Sender) {
    db::Query& oc = *MainTable;
    // Reads the record's own invoice list, not the query of the same name in the invoice form, and
    // takes the row that is current when it is called.
    const auto notaAtual = [this] { return Q_NotaFiscal.fieldByName("ID_NOTA_FISCAL_PRODUTOR").asFloat(); };

    if (SpeedButton11->isEnabled()) {
        auto nfp = ui::make<TF_OrdemCompraDetalheNFP>(this);
        F_OrdemCompraDetalheNFP = nfp.get();
        nfp->Q_NotaFiscal.close();
        nfp->Q_NotaFiscal.open();
        // The page shows what the invoice form left, whatever happened there: the list and
        // the totals of the order's invoices.
        const auto reabre = qScopeGuard([this] {
            // Runs on every way out of this branch, including the early returns and the abort of a
            // refused delete. Being declared after nfp, it runs before the form is destroyed.
            Q_NotaFiscal.close();
            Q_NotaFiscal.open();
            Q_TotalNota.close();
            Q_TotalNota.open();
        });
        nfp->SetCodigo_Empresa(CodigoEmpresa());
        if (Sender == SpeedButton11) {
            nfp->SetId_Ordem_Compra_Gado(oc.fieldByName("Número Ordem Compra").asFloat());
            nfp->SetCodigo_Pecuarista(oc.fieldByName("Codigo Pecuarista").asFloat());
            // An order without receptions has no row to take the date from, so a default date is
            // passed.
            nfp->SetData_Emissao(Q_Recebimento.isEmpty() ? rtl::TDateTime()
                                                         : Q_Recebimento.fieldByName("Data Emissão").asDateTime());
            nfp->SetId_Recebimento_Gado(0);
            nfp->SetUf_Propriedade(oc.fieldByName("UF").asString());
            nfp->SetId_Propriedade_Rural(oc.fieldByName("ID_PROPRIEDADE_RURAL").asFloat());
            nfp->NovoRegistro(nfp->Q_NotaFiscal);
        } else if (Q_NotaFiscal.isEmpty()) {
            return;
        } else if (Sender == SpeedButton13) {
            // Narrows the form's query to the selected invoice, so that the delete below acts on
            // that row. It comes back empty if the invoice is no longer in the database, and then
            // there is nothing to delete.
            nfp->Q_NotaFiscal.close();
            nfp->Q_NotaFiscal.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(notaAtual());
            nfp->Q_NotaFiscal.open();
            if (nfp->Q_NotaFiscal.isEmpty()) return;
            db::Query q(kNomeBanco);
            q.sql().setLines(SqlNotaEntradaDaNotaProdutor());
            q.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(notaAtual());
            q.open();
            // One referencing entry is enough to refuse; the message names the first row found.
            if (!q.isEmpty()) {
                ui::messageDlg("Atenção! Operação não Permitida, esta nota de produtor esta referenciada em uma nota "
                               "de suprimentos. Nota Entrada: " +
                                   q.fieldByName("nota_entrada").asString() +
                                   " | Série: " + q.fieldByName("serie").asString() +
                                   " | Empresa: " + q.fieldByName("codigo_empresa").asString() +
                                   " | Data Entrada: " + q.fieldByName("data_entrada").asString() +
                                   ". Para continuar com a operação, exclua o vinculo pelo programa de Notas de "
                                   "Entrada. ",
                               ui::Icon::Error, ui::mbOK);
                // Leaves the handler before ExcluiRegistro is reached.
                db::Abort();
            }
            nfp->ExcluiRegistro(nfp->Q_NotaFiscal, true);
        } else {
            nfp->SetId_Nota_Fiscal_Produtor(notaAtual());
            nfp->AlteraRegistro(nfp->Q_NotaFiscal);
        }
    } else if (SpeedButton1->isEnabled()) {
        // The order is settled: its invoices can only be looked at.
        if (Q_NotaFiscal.isEmpty()) return;
        // No reload is set up in this branch: the list and totals stay as they were read.
        auto nfp = ui::make<TF_OrdemCompraDetalheNFP>(this);
        F_OrdemCompraDetalheNFP = nfp.get();
        nfp->SetCodigo_Empresa(CodigoEmpresa());
        nfp->SetId_Ordem_Compra_Gado(oc.fieldByName("Número Ordem Compra").asFloat());
        nfp->SetId_Nota_Fiscal_Produtor(notaAtual());
        nfp->AlteraRegistro(nfp->Q_NotaFiscal);
    }
}
