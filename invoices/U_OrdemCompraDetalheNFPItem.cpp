/*
 * Builds the edit form for one invoice item and keeps its derived values in step while the user
 * moves between fields. The base class lays out the controls; the derived class binds them to the
 * invoice form's data source and attaches the handlers. The handlers work on the current record of
 * MainTable, so values pass between them through its fields. Enter handlers note a value and exit
 * handlers compare against it, so a recalculation follows a real change and not a mere visit. The
 * tax decision and the ICMS formula are asked of the invoice form.
 */
#include "invoices/U_OrdemCompraDetalheNFPItem.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "data/BancoDados.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/LayoutFormulario.h"
#include "invoices/SqlOrdemCompraDetalheNFP.h"
#include "invoices/U_OrdemCompraDetalheNFP.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"

QPointer<TF_OrdemCompraDetalheNFPItem> F_OrdemCompraDetalheNFPItem;

namespace {

const TLayoutFormulario kLayoutNFPItem(TLayoutFormulario::Estilo::Ficha, 120);

// The message for a species code that no species has.
std::string EspecieNaoCadastrada(double codigo) {
    // The code arrives as a double: "%.0f" prints 12.0 as "12", and snprintf cuts a number too
    // long for the buffer instead of overrunning it.
    char numero[32];
    std::snprintf(numero, sizeof numero, "%.0f", codigo);
    return std::string("Atenção! Não existe espécie cadastrada com o código ") + numero + "!";
}

// Handlers test this before writing fields, so leaving an edit while the record is only being
// browsed changes nothing.
bool editandoItem(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

// The invoice form that owns the item query.
TF_OrdemCompraDetalheNFP* nota() { return F_OrdemCompraDetalheNFP; }

} // namespace

// Rows are 28 units apart, from 10 down to 206, with labels at 12 and inputs at 136; a further row
// would start at 234. No data source or handler is set here.
TCF_OrdemCompraNFPItem::TCF_OrdemCompraNFPItem(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_OrdemCompraDetalheNFPItem");
    setCaption("Itens das Notas Fiscais dos Produtores");
    resize(520, 320);

    Panel_Item = new ui::Panel(this);
    Panel_Item->setName("Panel_Item");
    Panel_Item->setBevel(ui::Panel::Bevel::None);
    ui::setAlign(Panel_Item, ui::Align::alClient);
    QWidget* p = Panel_Item;
    kLayoutNFPItem.rotulo(p, "Espécie", 12, 10);
    DBEditCodigo = kLayoutNFPItem.edicao(p, "DBEditCodigo", "Código", 136, 10, 70);
    B_PesquisaEspecie = kLayoutNFPItem.pesquisa(p, "B_PesquisaEspecie", "Pesquisa Código dos Produtos", 208, 10);
    DBTextEspecie = kLayoutNFPItem.texto(p, "DBTextEspecie", "Espécie", 240, 10, 260, false);
    kLayoutNFPItem.rotulo(p, "Quantidade", 12, 38);
    DBNumQuantidade = kLayoutNFPItem.numero(p, "DBNumQuantidade", "Quantidade", 136, 38, 90, 0, true);
    kLayoutNFPItem.rotulo(p, "Valor Total", 12, 66);
    DBNumValorTotal = kLayoutNFPItem.numero(p, "DBNumValorTotal", "Valor Total", 136, 66, 120, 2, true);
    kLayoutNFPItem.rotulo(p, "Unitário", 12, 94);
    DBTextUnitario = kLayoutNFPItem.texto(p, "DBTextUnitario", "Unitário", 136, 94, 120, false);
    kLayoutNFPItem.rotulo(p, "Observação", 12, 122);
    DBEditObservacao = kLayoutNFPItem.edicao(p, "DBEditObservacao", "OBSERVACAO", 136, 122, 360);
    kLayoutNFPItem.rotulo(p, "Base Cálculo ICMS", 12, 150);
    DBNumBaseIcms = kLayoutNFPItem.numero(p, "DBNumBaseIcms", "BASE_CALCULO_ICMS", 136, 150, 120, 2, true);
    kLayoutNFPItem.rotulo(p, "ICMS", 12, 178);
    DBNumAliquota = kLayoutNFPItem.numero(p, "DBNumAliquota", "ALIQUOTA_ICMS", 136, 178, 80, 4, false);
    kLayoutNFPItem.rotulo(p, "%", 220, 178, 16);
    kLayoutNFPItem.rotulo(p, "Valor ICMS", 12, 206);
    DBNumValorIcms = kLayoutNFPItem.numero(p, "DBNumValorIcms", "VALOR_ICMS", 136, 206, 120, 2, true);

    FirstTabField = DBEditCodigo;
}

TF_OrdemCompraDetalheNFPItem::TF_OrdemCompraDetalheNFPItem(QWidget* owner) : TCF_OrdemCompraNFPItem(owner) {
    // The invoice form has to exist by now: binding happens once, here, and without it the
    // controls get no data source.
    if (nota()) {
        db::DataSource* ds = &nota()->DS_ItemNotaFiscal;
        for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{DBEditCodigo, DBTextEspecie, DBNumQuantidade,
                                                                      DBNumValorTotal, DBTextUnitario, DBEditObservacao,
                                                                      DBNumBaseIcms, DBNumAliquota, DBNumValorIcms})
            c->setDataSource(ds);
    }
    DBEditCodigo->onExit = [this](QObject* s) { DBEditCodigoExit(s); };
    DBEditCodigo->onKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) {
            // The key is passed by reference, so the caller sees 0 once F3 has been turned into a
            // click on the search button.
            key = 0;
            B_PesquisaEspecie->click();
        }
    };
    B_PesquisaEspecie->onClick = [this](QObject* s) { B_PesquisaEspecieClick(s); };
    DBNumValorTotal->onEnter = [this](QObject* s) { DBNumValorTotalEnter(s); };
    DBNumValorTotal->onExit = [this](QObject* s) { DBNumValorTotalExit(s); };
    DBNumBaseIcms->onEnter = [this](QObject* s) { DBNumBaseIcmsEnter(s); };
    DBNumBaseIcms->onExit = [this](QObject* s) { DBNumBaseIcmsExit(s); };
    DBNumAliquota->onExit = [this](QObject* s) { DBNumAliquotaExit(s); };
}

void TF_OrdemCompraDetalheNFPItem::ZeraIcms() {
    db::Query& i = *MainTable;
    // Only the field writes depend on the edit state; the three edits are disabled and greyed even
    // when the record is being browsed.
    if (editandoItem(i))
        for (const char* f : {"BASE_CALCULO_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS"}) i.fieldByName(f).setAsFloat(0);
    for (ui::DBNumEdit* e : {DBNumBaseIcms, DBNumAliquota, DBNumValorIcms}) {
        e->setEnabled(false);
        e->setColor(ui::clBtnFace);
    }
}

void TF_OrdemCompraDetalheNFPItem::FormShow() {
    TCF_OrdemCompraNFPItem::FormShow();
    db::Query& i = *MainTable;
    // Old and new start equal, so an exit that follows no change finds no difference and leaves
    // the ICMS fields alone.
    v_ValorTotalNew = v_ValorTotalOld = i.fieldByName("Valor Total").asFloat();
    v_BaseICMSNew = v_BaseICMSOld = i.fieldByName("BASE_CALCULO_ICMS").asFloat();
    // A read-only invoice stops here, before ZeraIcms could write zeros into its item.
    if (!nota() || nota()->SomenteLeitura()) return;
    if (nota()->VerificaTributacao()) {
        for (ui::DBNumEdit* e : {DBNumBaseIcms, DBNumAliquota, DBNumValorIcms}) {
            e->setEnabled(true);
            e->setColor(ui::clWindow);
        }
    } else {
        ZeraIcms();
    }
}

void TF_OrdemCompraDetalheNFPItem::DBEditCodigoExit(QObject*) {
    db::Query& i = *MainTable;
    if (!editandoItem(i)) return;
    const double codigo = i.fieldByName("Código").asFloat();
    // Code 0 counts as no species: the name is cleared and the user may leave the field without a
    // lookup.
    if (codigo == 0) {
        i.fieldByName("Espécie").clear();
        return;
    }
    db::Query q(kNomeBanco);
    q.sql().setLines(sql::OrdemCompraDetalheNFP::SqlEspecieGadoNota());
    q.paramByName("ID_ESPECIE_GADO").setAsFloat(codigo);
    q.open();
    // isEmpty is tested first, so ATIVO is read only when a row came back. A missing species and
    // an inactive one are both refused.
    if (q.isEmpty() || q.fieldByName("ATIVO").asInteger() == 0) {
        // A code no species has is said as such: there is no name to show.
        ui::messageDlg(q.isEmpty() ? EspecieNaoCadastrada(codigo)
                                   : "Atenção! Esta espécie " + q.fieldByName("DESCRICAO").asString() +
                                         " está inativado no sistema!",
                       ui::Icon::Warning, ui::mbOK);
        i.fieldByName("Espécie").clear();
        // The return of focus is requested before Abort, which ends the handler so that the
        // refused species' name is not stored below.
        ui::refocusLater(DBEditCodigo);
        db::Abort();
    }
    i.fieldByName("Espécie").setValue(q.fieldByName("DESCRICAO").value());
}

void TF_OrdemCompraDetalheNFPItem::B_PesquisaEspecieClick(QObject*) {
    if (!F_PesquisaGlobal5) return;
    std::string sql;
    for (const std::string& l : sql::OrdemCompraDetalheNFP::SqlPesquisaEspecieNota()) sql += l + "\n";
    const rtl::Variant v = F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch);
    // A null result means nothing was picked, and the record is left as it was, not even put into
    // edit state.
    if (v.isNull()) return;
    db::Query& i = *MainTable;
    if (!editandoItem(i)) i.edit();
    i.fieldByName("Código").setValue(v);
    // Setting the field from code does not pass through the edit's exit, so the handler is called
    // directly: a picked code gets the same checks as a typed one, and its name is filled in.
    DBEditCodigoExit(DBEditCodigo);
}

void TF_OrdemCompraDetalheNFPItem::DBNumValorTotalEnter(QObject*) {
    v_ValorTotalOld = MainTable->fieldByName("Valor Total").asFloat();
}

void TF_OrdemCompraDetalheNFPItem::DBNumValorTotalExit(QObject*) {
    db::Query& i = *MainTable;
    const bool editandoLinha = editandoItem(i);
    const double valor = i.fieldByName("Valor Total").asFloat();
    if (editandoLinha) {
        // The unit price is the total divided by the quantity, rounded to cents: 1000 / 3 gives
        // 333.33, and 1 / 8 = 0.125 gives 0.12. A quantity of 0 gives 0 instead of a division by
        // zero.
        const double quantidade = i.fieldByName("Quantidade").asFloat();
        // Halves go to the even cent.
        i.fieldByName("Unitário").setAsFloat(quantidade == 0 ? 0 : std::nearbyint(valor / quantidade * 100) / 100);
    }
    // Taxation is asked again at each exit, so an invoice that is not taxed has its ICMS zeroed
    // here as well as in FormShow.
    const bool tributado = nota() && nota()->VerificaTributacao();
    if (!tributado) ZeraIcms();
    v_ValorTotalNew = valor;
    // The base follows the total only if the total changed. Entered at 1000 and left at 1200, the
    // base becomes 1200 and the ICMS is recalculated at the current rate; left at 1000, a base
    // typed as 800 stays.
    if (editandoLinha && tributado && ui::canFocus(DBNumBaseIcms) && v_ValorTotalNew != v_ValorTotalOld) {
        i.fieldByName("BASE_CALCULO_ICMS").setAsFloat(valor);
        i.fieldByName("VALOR_ICMS").setAsFloat(nota()->Valor_ICMS(valor, i.fieldByName("ALIQUOTA_ICMS").asFloat()));
    }
}

void TF_OrdemCompraDetalheNFPItem::DBNumBaseIcmsEnter(QObject*) {
    v_BaseICMSOld = MainTable->fieldByName("BASE_CALCULO_ICMS").asFloat();
}

void TF_OrdemCompraDetalheNFPItem::DBNumBaseIcmsExit(QObject*) {
    db::Query& i = *MainTable;
    v_BaseICMSNew = i.fieldByName("BASE_CALCULO_ICMS").asFloat();
    // An unchanged base skips the calculation, so an ICMS value typed by hand survives a pass
    // through this field.
    if (editandoItem(i) && nota() && v_BaseICMSNew != v_BaseICMSOld)
        i.fieldByName("VALOR_ICMS")
            .setAsFloat(nota()->Valor_ICMS(v_BaseICMSNew, i.fieldByName("ALIQUOTA_ICMS").asFloat()));
}

void TF_OrdemCompraDetalheNFPItem::DBNumAliquotaExit(QObject*) {
    db::Query& i = *MainTable;
    // No earlier rate is kept to compare with, so each exit recalculates the ICMS value from the
    // current base and rate.
    if (editandoItem(i) && nota())
        i.fieldByName("VALOR_ICMS")
            .setAsFloat(nota()->Valor_ICMS(i.fieldByName("BASE_CALCULO_ICMS").asFloat(),
                                           i.fieldByName("ALIQUOTA_ICMS").asFloat()));
}
