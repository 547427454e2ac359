/*
 * Builds and runs the form on which a producer invoice of a cattle purchase order is entered with
 * its items and sanitary certificates. The base class creates queries and controls, and the
 * derived class attaches handlers that fill defaults and descriptions and check the invoice before
 * it is posted. ID_NOTA_FISCAL_PRODUTOR ties the three queries together, so the invoice is saved
 * through GravaEmEdicao before an item or certificate is added to it. Saving an item calls back
 * into AtualizaTotaisNota, and leaving the invoice compares its total with its items. A failed
 * check usually ends in db::Abort, which stops the callers as well.
 */
#include "invoices/U_OrdemCompraDetalheNFP.h"

#include <QtCore/QScopeGuard>

#include <cmath>
#include <stdexcept>

#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/LayoutFormulario.h"
#include "framework/U_GravaPor.h"
#include "invoices/SqlOrdemCompraDetalheNFP.h"
#include "invoices/U_OrdemCompraDetalheNFPItem.h"
#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"

using namespace sql::OrdemCompraDetalheNFP;

// ItensClick points this at the form in use before it opens the item form. Being a QPointer, it
// turns null by itself when the form is destroyed.
QPointer<TF_OrdemCompraDetalheNFP> F_OrdemCompraDetalheNFP;

namespace {

const TLayoutFormulario kLayoutNFP(TLayoutFormulario::Estilo::Ficha, 118);

constexpr int kPaisParaguai = 5860;
const char* const kMascaraMoeda = "###,###,##0.00";
// Groups the key as 2+4+14+2+3+9+9+1 = 44 digits. The group of 14 is the issuer's document, which
// Q_NotaFiscalBeforePost cuts out by position, so the field's value has to hold the digits without
// these separators.
const char* const kMascaraChave = "99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_";

// Handlers ask this before they write to a field: a new row and a changed row both count as being
// edited, a row merely shown does not.
bool editando(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

void aviso(const std::string& texto) { ui::messageDlg(texto, ui::Icon::Warning, ui::mbOK); }

// Handlers also run while the form is being set up, when a control may be hidden or disabled, so a
// null or unfocusable widget is passed over quietly.
void focaSePuder(QWidget* w) {
    if (w && ui::canFocus(w)) ui::setFocus(w);
}

// Leaves the query read-only with its select in place. The constructor follows it with GravaPor
// for the three queries that are written back, and the remaining ones stay plain look-ups.
void prepara(db::Query& q, const char* nome, std::vector<std::string> linhas) {
    q.setName(nome);
    q.setReadOnly(true);
    q.sql().setLines(std::move(linhas));
}

// Closes first so that the open runs the select with the new value. It fills a single parameter,
// so queries with more of them are opened by hand.
void reabre(db::Query& q, const char* parametro, double valor) {
    q.close();
    q.paramByName(parametro).setAsFloat(valor);
    q.open();
}

// The number held as text (series), 0 when it is not one.
int inteiro(const std::string& texto) {
    try {
        size_t fim = 0;
        const int v = std::stoi(texto, &fim);
        // The whole text must be a number: "12" gives 12, but "1A" stops after one of its two
        // characters and gives 0.
        return fim == texto.size() ? v : 0;
    } catch (const std::exception&) {
        // Reached for empty text, for text that does not begin with a number and for numbers too
        // large for int.
        return 0;
    }
}

} // namespace

// ---- layout ------------------------------------------------------------------------------------

TCF_OrdemCompraNFP::TCF_OrdemCompraNFP(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_OrdemCompraDetalheNFP");
    setCaption("Notas Fiscais dos Produtores");
    resize(840, 600);

    prepara(Q_NotaFiscal, "Q_NotaFiscal", SqlNotaFiscalProdutor());
    GravaPor(Q_NotaFiscal, Upd_NotaFiscal, SqlInsereNotaFiscalProdutor(), SqlAlteraNotaFiscalProdutor(),
             SqlExcluiNotaFiscalProdutor());
    // Zero means no invoice throughout this form; SetId_Nota_Fiscal_Produtor and FormShow do not
    // open the query for it.
    Q_NotaFiscal.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(0);
    prepara(Q_ItemNotaFiscal, "Q_ItemNotaFiscal", SqlItensNotaFiscal());
    GravaPor(Q_ItemNotaFiscal, Upd_ItemNotaFiscal, SqlInsereItemNotaFiscal(), SqlAlteraItemNotaFiscal(),
             SqlExcluiItemNotaFiscal());
    prepara(Q_AtestadoSanitario, "Q_AtestadoSanitario", SqlAtestadosSanitarios());
    GravaPor(Q_AtestadoSanitario, Upd_AtestadoSanitario, SqlInsereAtestadoSanitario(), SqlAlteraAtestadoSanitario(),
             SqlExcluiAtestadoSanitario());
    prepara(Q_modeloDocumentoFiscal, "Q_modeloDocumentoFiscal", SqlModelosDocumentoFiscal());
    prepara(Q_Verifica_tributacao, "Q_Verifica_tributacao", SqlVerificaTributacao());
    prepara(Q_NotaEntradaParametro, "Q_NotaEntradaParametro", SqlNotaEntradaParametroNFP());
    prepara(Q_Consulta_Acerto, "Q_Consulta_Acerto", SqlConsultaAcertoNFP());
    prepara(Q_Parametro, "Q_Parametro", SqlParametroNFP());

    // ---- top panel: number, model, kind, access key ----
    Panel_Topo = new ui::Panel(this);
    Panel_Topo->setName("Panel_Topo");
    ui::setBounds(Panel_Topo, 0, 0, 840, 64);
    ui::setAlign(Panel_Topo, ui::Align::alTop);
    QWidget* t = Panel_Topo;
    kLayoutNFP.rotulo(t, " Número", 8, 6, 80);
    DBEditNumero = kLayoutNFP.edicao(t, "DBEditNumero", "Número Nota Fiscal", 8, 28, 116);
    DBEditNumero->setMaxLength(9);
    kLayoutNFP.rotulo(t, "Modelo Documento Fiscal", 130, 6, 200);
    DBLookupModelo = kLayoutNFP.lista(t, "DBLookupModelo", "MODELO_DOCUMENTO_FISCAL", 130, 28, 200);
    DBLookupModelo->setListSource(&DS_modeloDocumentoFiscal);
    DBLookupModelo->setKeyField("MODELO_DOCUMENTO_FISCAL");
    DBLookupModelo->setListField("DESCRICAO");
    kLayoutNFP.rotulo(t, "Espécie", 338, 6, 60);
    DBComboEspecie = kLayoutNFP.combo(t, "DBComboEspecie", "ESPECIE", 338, 28, 64);
    DBComboEspecie->setItems({"NF", "NFe", "NFP"});
    DBComboEspecie->setEnabled(false);
    kLayoutNFP.rotulo(t, "Chave de Acesso", 410, 6, 200);
    DBEditChaveAcesso = kLayoutNFP.edicao(t, "DBEditChaveAcesso", "CHAVE_ACESSO", 410, 28, 422);

    // ---- Paraguay: stamped form and payment ----
    Panel_Paraguai = new ui::Panel(this);
    Panel_Paraguai->setName("Panel_Paraguai");
    ui::setBounds(Panel_Paraguai, 0, 64, 840, 36);
    ui::setAlign(Panel_Paraguai, ui::Align::alTop);
    QWidget* p = Panel_Paraguai;
    kLayoutNFP.rotulo(p, "Nº Timbrado", 8, 7, 80);
    DBEditTimbrado = kLayoutNFP.edicao(p, "DBEditTimbrado", "NUMERO_TIMBRADO", 90, 7, 110);
    kLayoutNFP.rotulo(p, "Validade", 214, 7, 60);
    DBDateValidade = kLayoutNFP.data(p, "DBDateValidade", "DATA_VALIDADE", 276, 7, ui::DateTimeEdit::Kind::Date, 100);
    // ValidaTimbrado copies the validity from the registered stamped form, so it is not typed
    // here.
    DBDateValidade->setReadOnly(true);
    kLayoutNFP.rotulo(p, "Forma Pagamento", 392, 7, 110);
    DBComboFormaPagamento = kLayoutNFP.combo(p, "DBComboFormaPagamento", "FORMA_PAGAMENTO", 504, 7, 110);
    DBComboFormaPagamento->setItems({"CONTADO", "CREDITO"});

    // ---- the invoice ----
    Panel_Nota = new ui::Panel(this);
    Panel_Nota->setName("Panel_Nota");
    ui::setBounds(Panel_Nota, 0, 100, 840, 196);
    ui::setAlign(Panel_Nota, ui::Align::alTop);
    QWidget* n = Panel_Nota;
    kLayoutNFP.rotulo(n, "Pecuarista", 8, 8);
    DBEditPecuarista = kLayoutNFP.edicao(n, "DBEditPecuarista", "Código Pecuarista", 132, 8, 80);
    B_PesquisaPecuarista = kLayoutNFP.pesquisa(n, "B_PesquisaPecuarista", "Pesquisa Pecuarista", 214, 8);
    // The description comes from a joined table and does not follow the code by itself while
    // editing; the exit handlers write it. The same holds for the property and the operation
    // nature.
    DBTextPecuarista = kLayoutNFP.texto(n, "", "Pecuarista", 244, 8, 500, false);
    kLayoutNFP.rotulo(n, "Propriedade Rural", 8, 34);
    DBEditPropriedade = kLayoutNFP.edicao(n, "DBEditPropriedade", "ID_PROPRIEDADE_RURAL", 132, 34, 80);
    B_PesquisaPropriedade = kLayoutNFP.pesquisa(n, "B_PesquisaPropriedade", "Pesquisa Propriedade Rural", 214, 34);
    DBTextPropriedade = kLayoutNFP.texto(n, "", "Propriedade Rural", 244, 34, 500, false);
    kLayoutNFP.rotulo(n, "Natureza Operação", 8, 60);
    DBEditNatureza = kLayoutNFP.edicao(n, "DBEditNatureza", "Código Natureza Operação", 132, 60, 80);
    B_PesquisaNatureza = kLayoutNFP.pesquisa(n, "B_PesquisaNatureza", "Pesquisa Natureza Operação", 214, 60);
    DBTextNatureza = kLayoutNFP.texto(n, "", "Descrição Natureza Operação", 244, 60, 500, false);
    kLayoutNFP.rotulo(n, "Data Emissão", 8, 86);
    DBDateEmissao = kLayoutNFP.data(n, "DBDateEmissao", "Data Emissão", 132, 86, ui::DateTimeEdit::Kind::DateTime, 150);
    kLayoutNFP.rotulo(n, "Data Entrada", 290, 86, 90);
    DBDateEntrada = kLayoutNFP.data(n, "DBDateEntrada", "Data Entrada", 384, 86, ui::DateTimeEdit::Kind::Date, 100);
    kLayoutNFP.rotulo(n, "Série / Sub-Série", 500, 86, 110);
    DBEditSerie = kLayoutNFP.edicao(n, "DBEditSerie", "Serie Nota Fiscal", 614, 86, 60);
    DBEditSerie->setCharCase(true);
    kLayoutNFP.rotulo(n, "Valor Total", 8, 112);
    DBNumValorTotal = kLayoutNFP.numero(n, "DBNumValorTotal", "Valor Total", 132, 112, 120, 2, true);
    kLayoutNFP.rotulo(n, "Base Cálculo ICMS", 260, 112);
    DBNumBaseIcms = kLayoutNFP.numero(n, "DBNumBaseIcms", "BASE_CALCULO_ICMS", 374, 112, 120, 2, true);
    kLayoutNFP.rotulo(n, "ICMS", 510, 112, 40);
    DBNumAliquota = kLayoutNFP.numero(n, "DBNumAliquota", "Alíquota ICMS", 552, 112, 70, 4, true);
    kLayoutNFP.rotulo(n, "%", 626, 112, 16);
    kLayoutNFP.rotulo(n, "Valor ICMS", 8, 138);
    DBNumValorIcms = kLayoutNFP.numero(n, "DBNumValorIcms", "Valor Icms", 132, 138, 120, 2, true);
    kLayoutNFP.rotulo(n, "Valor ICMS Frete", 260, 138);
    DBNumIcmsFrete = kLayoutNFP.numero(n, "DBNumIcmsFrete", "VALOR_ICMS_FRETE_REC_ORIGEM", 374, 138, 120, 2, true);
    // They come from the items.
    for (ui::DBNumEdit* e : {DBNumBaseIcms, DBNumAliquota, DBNumValorIcms}) e->setEnabled(false);
    B_GerarItens = new ui::Button(n, "Gerar &Itens ");
    B_GerarItens->setName("B_GerarItens");
    ui::setBounds(B_GerarItens, 614, 160, 120, 28);

    // Binds the invoice's controls in one place, so a control added to the three panels above
    // belongs in this list too. DBLookupModelo has a second source, set earlier, for the choices
    // it offers.
    for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{
             DBEditNumero,      DBLookupModelo,        DBComboEspecie,   DBEditChaveAcesso, DBEditTimbrado,
             DBDateValidade,    DBComboFormaPagamento, DBEditPecuarista, DBTextPecuarista,  DBEditPropriedade,
             DBTextPropriedade, DBEditNatureza,        DBTextNatureza,   DBDateEmissao,     DBDateEntrada,
             DBEditSerie,       DBNumValorTotal,       DBNumBaseIcms,    DBNumAliquota,     DBNumValorIcms,
             DBNumIcmsFrete})
        c->setDataSource(&DS_NotaFiscal);

    // ---- items and sanitary certificates ----
    PageControl_Nota = new ui::PageControl(this);
    PageControl_Nota->setName("PageControl_Nota");
    ui::setAlign(PageControl_Nota, ui::Align::alClient);
    TabSheet_Itens = PageControl_Nota->addPage("TabSheet_Itens", "Itens");
    TabSheet_Atestados = PageControl_Nota->addPage("TabSheet_Atestados", "Atestados Sanitários");

    // Builds the common shape of both tabs: a strip for buttons on the right and a grid in the
    // remaining space. The grid is the return value, so the button panel goes back through the
    // reference parameter.
    auto pagina = [](ui::TabSheet* aba, const std::string& nomeGrade, db::DataSource* ds, ui::Panel*& botoes) {
        botoes = new ui::Panel(aba);
        botoes->setBevel(ui::Panel::Bevel::None);
        ui::setBounds(botoes, 0, 0, 92, 100);
        ui::setAlign(botoes, ui::Align::alRight);
        auto* g = new ui::DBGrid(aba, ui::DBGrid::Kind::Suite);
        g->setName(nomeGrade);
        g->setDataSource(ds);
        // Items are changed in their own form, so their grid stays locked. The certificate grid is
        // unlocked by its buttons for the time of an edit.
        g->setReadOnly(true);
        ui::setAlign(g, ui::Align::alClient);
        return g;
    };
    ui::Panel* botoesItens = nullptr;
    DBGridItens = pagina(TabSheet_Itens, "DBGridItens", &DS_ItemNotaFiscal, botoesItens);
    DBGridItens->addColumn("Código", "Código", 50);
    DBGridItens->addColumn("Espécie", "Espécie", 130);
    DBGridItens->addColumn("Quantidade", "Quantidade", 80);
    DBGridItens->addColumn("Unitário", "Unitário", 80);
    DBGridItens->addColumn("Valor Total", "Valor Total", 90);
    DBGridItens->addColumn("BASE_CALCULO_ICMS", "Base Cálculo", 90);
    DBGridItens->addColumn("ALIQUOTA_ICMS", "ICMS", 70);
    DBGridItens->addColumn("VALOR_ICMS", "Valor ICMS", 80);
    B_IncluiItem = kLayoutNFP.botao(botoesItens, "B_IncluiItem", "Inclui", "Inclui Itens na NFP", 4, 4, 84);
    B_AlteraItem = kLayoutNFP.botao(botoesItens, "B_AlteraItem", "Altera", "Altera Itens na NFP", 4, 34, 84);
    B_ExcluiItem = kLayoutNFP.botao(botoesItens, "B_ExcluiItem", "Exclui", "Exclui Itens na NFP", 4, 64, 84);
    PopupMenu_Itens = new ui::PopupMenu(this, "PopupMenu_Itens");
    // The derived constructor reaches these entries by position (0 inserts, 1 changes, 2 deletes),
    // so a new entry in between would shift the handlers. The certificate menu below depends on
    // its order in the same way.
    PopupMenu_Itens->addItem("IncluiItem1", "Inclui Itens na NFP", "Insert");
    PopupMenu_Itens->addItem("AlteraItem1", "Altera Itens na NFP", "Enter");
    PopupMenu_Itens->addItem("ExcluiItem1", "Exclui Itens na NFP", "Ctrl+Del");
    DBGridItens->setPopupMenu(PopupMenu_Itens);

    ui::Panel* botoesAtestados = nullptr;
    DBGridAtestados = pagina(TabSheet_Atestados, "DBGridAtestados", &DS_AtestadoSanitario, botoesAtestados);
    // The id comes from a sequence, so its column stays locked even while the grid is open for
    // typing.
    DBGridAtestados->addColumn("ID_ATESTADO_SANITARIO", "Código", 80).readOnly = true;
    DBGridAtestados->addColumn("NUMERO_ATESTADO", "Atestados Sanitários", 240);
    B_AdicionaAtestado = kLayoutNFP.botao(botoesAtestados, "B_AdicionaAtestado", "&Adiciona", "", 4, 4, 84);
    B_ModificaAtestado = kLayoutNFP.botao(botoesAtestados, "B_ModificaAtestado", "&Modifica", "", 4, 34, 84);
    B_GravaAtestado = kLayoutNFP.botao(botoesAtestados, "B_GravaAtestado", "Grava", "", 4, 64, 84);
    B_ExcluiAtestado = kLayoutNFP.botao(botoesAtestados, "B_ExcluiAtestado", "&Exclui", "", 4, 94, 84);
    PopupMenu_Atestados = new ui::PopupMenu(this, "PopupMenu_Atestados");
    PopupMenu_Atestados->addItem("AdicionaAtestado1", "&Adiciona", "Insert");
    PopupMenu_Atestados->addItem("ModificaAtestado1", "&Modifica", "Enter");
    PopupMenu_Atestados->addItem("GravaAtestado1", "Grava");
    PopupMenu_Atestados->addItem("ExcluiAtestado1", "&Exclui", "Ctrl+Del");
    DBGridAtestados->setPopupMenu(PopupMenu_Atestados);

    FirstTabField = DBEditNumero;
}

// ---- behaviour ---------------------------------------------------------------------------------

TF_OrdemCompraDetalheNFP::TF_OrdemCompraDetalheNFP(QWidget* owner) : TCF_OrdemCompraNFP(owner) {
    // The constructor above opens no query, so attaching the events at this point misses none of
    // them.
    Q_NotaFiscal.afterInsert = [this](db::Query& q) { Q_NotaFiscalAfterInsert(q); };
    Q_NotaFiscal.afterOpen = [this](db::Query& q) { Q_NotaFiscalAfterOpen(q); };
    Q_NotaFiscal.beforePost = [this](db::Query& q) { Q_NotaFiscalBeforePost(q); };
    Q_NotaFiscal.beforeDelete = [this](db::Query& q) { Q_NotaFiscalBeforeDelete(q); };
    Q_ItemNotaFiscal.afterInsert = [this](db::Query& q) { Q_ItemNotaFiscalAfterInsert(q); };
    Q_ItemNotaFiscal.afterOpen = [](db::Query& q) {
        for (const char* f : {"Unitário", "Valor Total", "BASE_CALCULO_ICMS", "VALOR_ICMS"})
            q.fieldByName(f).setDisplayFormat(kMascaraMoeda);
        // Four decimals, the precision to which AtualizaTotaisNota rounds the invoice's rate.
        q.fieldByName("ALIQUOTA_ICMS").setDisplayFormat("0.0000");
    };
    Q_AtestadoSanitario.afterInsert = [this](db::Query& q) { Q_AtestadoSanitarioAfterInsert(q); };
    Q_AtestadoSanitario.beforePost = [this](db::Query& q) { Q_AtestadoSanitarioBeforePost(q); };

    DBEditPecuarista->onEnter = [this](QObject* s) { DBEditPecuaristaEnter(s); };
    DBEditPecuarista->onExit = [this](QObject* s) { DBEditPecuaristaExit(s); };
    DBEditPropriedade->onExit = [this](QObject* s) { DBEditPropriedadeExit(s); };
    DBEditNatureza->onExit = [this](QObject* s) { DBEditNaturezaExit(s); };
    DBEditTimbrado->onExit = [this](QObject* s) { DBEditTimbradoExit(s); };
    // Leaving the list, closing it and changing its value all lead to the same handler. It derives
    // everything from the current model, so running it several times for one choice gives the same
    // field values.
    DBLookupModelo->onExit = [this](QObject* s) { DBLookupModeloExit(s); };
    DBLookupModelo->onCloseUp = [this](QObject* s) { DBLookupModeloExit(s); };
    DBLookupModelo->onChange = [this](QObject* s) { DBLookupModeloExit(s); };
    B_PesquisaPecuarista->onClick = [this](QObject* s) { B_PesquisaPecuaristaClick(s); };
    B_PesquisaPropriedade->onClick = [this](QObject* s) { B_PesquisaPropriedadeClick(s); };
    B_PesquisaNatureza->onClick = [this](QObject* s) { B_PesquisaNaturezaClick(s); };
    auto f3 = [](ui::SpeedButton* b) {
        // Setting key to 0 marks F3 as handled before the search opens, and clicking the button
        // makes the key follow the same path as the mouse.
        return [b](QObject*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3) {
                key = 0;
                b->click();
            }
        };
    };
    DBEditPecuarista->onKeyDown = f3(B_PesquisaPecuarista);
    DBEditPropriedade->onKeyDown = f3(B_PesquisaPropriedade);
    DBEditNatureza->onKeyDown = f3(B_PesquisaNatureza);

    for (ui::SpeedButton* b : {B_IncluiItem, B_AlteraItem, B_ExcluiItem})
        b->onClick = [this](QObject* s) { ItensClick(s); };
    const auto& itens = PopupMenu_Itens->items();
    // Passes the button instead of the menu entry, because ItensClick tells the actions apart by
    // comparing the sender with the buttons and also checks whether that button is enabled.
    itens.at(0)->onClick = [this](QObject*) { ItensClick(B_IncluiItem); };
    itens.at(1)->onClick = [this](QObject*) { ItensClick(B_AlteraItem); };
    itens.at(2)->onClick = [this](QObject*) { ItensClick(B_ExcluiItem); };
    DBGridItens->onDblClick = [this](QObject*) {
        if (B_AlteraItem->isEnabled()) ItensClick(B_AlteraItem);
    };
    B_GerarItens->onClick = [this](QObject* s) { B_GerarItensClick(s); };

    B_AdicionaAtestado->onClick = [this](QObject* s) { B_AdicionaAtestadoClick(s); };
    B_ModificaAtestado->onClick = [this](QObject* s) { B_ModificaAtestadoClick(s); };
    B_GravaAtestado->onClick = [this](QObject* s) { B_GravaAtestadoClick(s); };
    B_ExcluiAtestado->onClick = [this](QObject* s) { B_ExcluiAtestadoClick(s); };
    const auto& atestados = PopupMenu_Atestados->items();
    atestados.at(0)->onClick = [this](QObject*) { B_AdicionaAtestadoClick(B_AdicionaAtestado); };
    atestados.at(1)->onClick = [this](QObject*) { B_ModificaAtestadoClick(B_ModificaAtestado); };
    atestados.at(2)->onClick = [this](QObject*) { B_GravaAtestadoClick(B_GravaAtestado); };
    atestados.at(3)->onClick = [this](QObject*) { B_ExcluiAtestadoClick(B_ExcluiAtestado); };
}

// Zero is remembered but leaves the query as it stands, which is the case of a new invoice.
void TF_OrdemCompraDetalheNFP::SetId_Nota_Fiscal_Produtor(double v) {
    ID_NOTA_FISCAL_PRODUTOR = v;
    if (v != 0) reabre(Q_NotaFiscal, "ID_NOTA_FISCAL_PRODUTOR", v);
}

bool TF_OrdemCompraDetalheNFP::Paraguai() const {
    const rtl::Variant pais = LeConfiguracao("CODIGO_PAIS_EMPRESA");
    // A company without a configured country counts as not being in Paraguay, so the stamped form
    // panel and its checks stay off.
    return !pais.isNull() && static_cast<int>(pais.toDouble()) == kPaisParaguai;
}

// The read-only state of the operation nature field stands for that of the whole invoice.
// FormClose skips the total check on this answer.
bool TF_OrdemCompraDetalheNFP::SomenteLeitura() const { return DBEditNatureza->isReadOnly(); }

void TF_OrdemCompraDetalheNFP::AbreItens() {
    reabre(Q_ItemNotaFiscal, "ID_NOTA_FISCAL_PRODUTOR", ID_NOTA_FISCAL_PRODUTOR);
}

void TF_OrdemCompraDetalheNFP::AbreAtestados() {
    reabre(Q_AtestadoSanitario, "ID_NOTA_FISCAL_PRODUTOR", ID_NOTA_FISCAL_PRODUTOR);
    // Locks the grid again after each reload, so typing has to start from the add or modify
    // button.
    DBGridAtestados->setReadOnly(true);
}

void TF_OrdemCompraDetalheNFP::FormShow() {
    TCF_OrdemCompraNFP::FormShow();
    MainTable = &Q_NotaFiscal;
    Panel_Paraguai->setVisible(Paraguai());
    // The query may have been opened before the company was known.
    MascaraNumero();

    if (!Q_modeloDocumentoFiscal.active()) Q_modeloDocumentoFiscal.open();
    // A row being inserted already got its id from the sequence in Q_NotaFiscalAfterInsert, so
    // that id is adopted here. Reopening the query, as is done for a known invoice, would lose the
    // unsaved row.
    if (Q_NotaFiscal.state() == db::DataSetState::Insert)
        ID_NOTA_FISCAL_PRODUTOR = Q_NotaFiscal.fieldByName("ID_NOTA_FISCAL_PRODUTOR").asFloat();
    else if (ID_NOTA_FISCAL_PRODUTOR != 0)
        reabre(Q_NotaFiscal, "ID_NOTA_FISCAL_PRODUTOR", ID_NOTA_FISCAL_PRODUTOR);

    // Both detail queries filter by ID_NOTA_FISCAL_PRODUTOR, so they can be opened only after the
    // lines above have settled it.
    AbreItens();
    AbreAtestados();
    // With no row at hand the field holds no order, so the order given to the form is used. A row
    // being inserted has the field filled already and is read like a saved one.
    const double ordem = Q_NotaFiscal.isEmpty() && Q_NotaFiscal.state() != db::DataSetState::Insert
                             ? ID_ORDEM_COMPRA_GADO
                             : Q_NotaFiscal.fieldByName("ID_ORDEM_COMPRA_GADO").asFloat();
    reabre(Q_Consulta_Acerto, "ID_ORDEM_COMPRA_GADO", ordem);
    reabre(Q_Parametro, "CODIGO_EMPRESA", CODIGO_EMPRESA);

    // A settled order: the invoice is only shown.
    const bool acertado = !Q_Consulta_Acerto.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(Panel_Nota), static_cast<QWidget*>(Panel_Topo),
                       static_cast<QWidget*>(PageControl_Nota)})
        HabilitaControles(w, !acertado);
    // A Qt child does not report itself visible until its parents are shown, which may not have
    // happened yet, so the country is asked as well.
    if (Panel_Paraguai->isVisible() || Paraguai()) HabilitaControles(Panel_Paraguai, !acertado);
    for (ui::DBEdit* e : {DBEditNumero, DBEditSerie, DBEditPecuarista, DBEditPropriedade, DBEditNatureza})
        e->setColor(acertado ? ui::clBtnFace : ui::clWindow);
    for (ui::DBNumEdit* e : {DBNumValorTotal, DBNumIcmsFrete}) e->setColor(acertado ? ui::clBtnFace : ui::clWindow);
    // These come after the calls to HabilitaControles so that they have the last word: leaving
    // stays possible on a settled order, while new and save follow its state.
    B_Sair->setEnabled(true);
    B_Novo->setEnabled(!acertado);
    B_Grava->setEnabled(!acertado);
    Novo1->setEnabled(!acertado);
    Grava1->setEnabled(!acertado);
    DBLookupModelo->setEnabled(!acertado);
    // Always decided elsewhere: the kind by the model, ICMS by the items, validity by the stamped form.
    DBComboEspecie->setEnabled(false);
    // Must also follow HabilitaControles, which has just been run on the panels holding these
    // fields.
    for (ui::DBNumEdit* e : {DBNumBaseIcms, DBNumAliquota, DBNumValorIcms}) e->setEnabled(false);
    DBDateValidade->setReadOnly(true);

    if (Q_NotaFiscal.state() == db::DataSetState::Insert) {
        const rtl::TDateTime agora = DataHoraServidor();
        // For a new invoice the server's clock replaces the DATA_EMISSAO that
        // Q_NotaFiscalAfterInsert put in both dates.
        Q_NotaFiscal.fieldByName("Data Emissão").setAsDateTime(agora);
        Q_NotaFiscal.fieldByName("Data Entrada").setAsDateTime(agora);
        // Model 4 and kind NFP are the pair that AplicaModelo would produce. They replace the NF
        // set on insert and go with a disabled access key, which is needed for NFe alone.
        Q_NotaFiscal.fieldByName("MODELO_DOCUMENTO_FISCAL").setAsInteger(4);
        Q_NotaFiscal.fieldByName("ESPECIE").setAsString("NFP");
        DBEditChaveAcesso->setEnabled(false);
    } else if (!Q_NotaFiscal.isEmpty()) {
        DBEditChaveAcesso->setEnabled(!acertado && Q_NotaFiscal.fieldByName("ESPECIE").asString() == "NFe");
        // The handlers below write descriptions only while the row is being edited, so a saved
        // invoice is put into edit state first.
        if (!editando(Q_NotaFiscal)) Q_NotaFiscal.edit();
    }

    // Makes the order's rancher count as the previous one. When the rancher handler runs below for
    // a new invoice, code and previous code are equal, so the property brought by the order is
    // kept instead of being replaced by the rancher's first one.
    vPecuaristaOld = CODIGO_PECUARISTA_ORDEM;
    if (editando(Q_NotaFiscal)) {
        // Run by hand because a new row carries codes without their descriptions. The rancher goes
        // first, as it sets the ID_ENTIDADE by which the property is then looked up.
        DBEditPecuaristaExit(DBEditPecuarista);
        DBEditPropriedadeExit(DBEditPropriedade);
        DBEditNaturezaExit(DBEditNatureza);
    }
}

void TF_OrdemCompraDetalheNFP::FormClose(ui::CloseAction& Action) {
    TCF_OrdemCompraNFP::FormClose(Action);
    // If the base class has refused the close, or the invoice is only shown, totals are not
    // compared. Otherwise a mismatch raises an abort from validaValoresNota and the close does not
    // run to its end.
    if (Action == ui::CloseAction::caNone || SomenteLeitura()) return;
    if (ID_NOTA_FISCAL_PRODUTOR != 0) validaValoresNota(ID_NOTA_FISCAL_PRODUTOR);
}

void TF_OrdemCompraDetalheNFP::B_NovoClick(QObject* Sender) {
    // Taken before the base handler moves to a new row, so the totals are checked for the invoice
    // being left.
    const double anterior = ID_NOTA_FISCAL_PRODUTOR;
    TCF_OrdemCompraNFP::B_NovoClick(Sender);
    validaValoresNota(anterior);
    AbreItens();
    focaSePuder(DBLookupModelo);
}

// ---- defaults and field handlers ---------------------------------------------------------------

void TF_OrdemCompraDetalheNFP::Q_NotaFiscalAfterInsert(db::Query& DataSet) {
    // The key is drawn on insert rather than on save, so FormShow can use it for the item and
    // certificate queries at once.
    DataSet.fieldByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(ProximoSequencial("TALVO_PEC.SQ_NOTA_FISCAL_PRODUTOR"));
    DataSet.fieldByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ID_ORDEM_COMPRA_GADO);
    DataSet.fieldByName("ID_RECEBIMENTO_GADO").setAsFloat(ID_RECEBIMENTO_GADO);
    DataSet.fieldByName("ID_PROPRIEDADE_RURAL").setAsFloat(ID_PROPRIDADE_RURAL);
    DataSet.fieldByName("ESPECIE").setAsString("NF");
    // Zero stands for no rancher and is left as null, not written as a code.
    if (CODIGO_PECUARISTA_ORDEM != 0)
        DataSet.fieldByName("Código Pecuarista").setAsFloat(CODIGO_PECUARISTA_ORDEM);
    else
        DataSet.fieldByName("Código Pecuarista").clear();
    DataSet.fieldByName("Data Emissão").setAsDateTime(DATA_EMISSAO);
    DataSet.fieldByName("Data Entrada").setAsDateTime(DATA_EMISSAO);

    // The operation nature: buying inside or outside the plant's state.
    const rtl::Variant ufEmpresa =
        BuscaValor("TALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", rtl::Variant(CODIGO_EMPRESA));
    // The plant's state must equal the property's exactly. A company without a state counts as
    // outside, so a plant and property both in "SP" use the inside nature, and "SP" against "MS"
    // uses the outside one.
    const bool dentro = !ufEmpresa.isNull() && ufEmpresa.toString() == UF_PROPRIEDADE;
    const rtl::Variant natureza =
        BuscaValor("TALVO_PEC.PARAMETROS", dentro ? "NATUREZA_DENTRO_ESTADO" : "NATUREZA_FORA_ESTADO", "CODIGO_EMPRESA",
                   rtl::Variant(CODIGO_EMPRESA));
    if (natureza.isNull()) {
        // The new row is dropped before the message, so no half-filled invoice remains behind it.
        // The abort that follows also stops whatever asked for the insert.
        DataSet.cancel();
        aviso(dentro ? "Natureza Operação Dentro do Estado não parametrizada! Verifique em parâmetros Compra Gado Aba "
                       "\"Faturamento\" - \"Natureza da Operação / Categoria\" - \"Faturamento Entrada\" - \"Natureza "
                       "Operação\"."
                     : "Natureza Operação Fora do Estado não esta parametrizada! Verifique em parâmetros Compra Gado "
                       "Aba \"Faturamento\" - \"Natureza da Operação / Categoria\" - \"Faturamento Entrada\" - "
                       "\"Natureza Operação\".");
        db::Abort();
    }
    DataSet.fieldByName("Código Natureza Operação").setValue(natureza);
    for (const char* f : {"BASE_CALCULO_ICMS", "Alíquota ICMS", "Valor Icms"}) DataSet.fieldByName(f).setAsFloat(0);
}

void TF_OrdemCompraDetalheNFP::MascaraNumero() {
    // Called both when the query opens and when the form is shown, since either may happen first.
    // It does nothing until the query is open and the company is known to be in Paraguay.
    if (!Q_NotaFiscal.active() || !Paraguai()) return;
    reabre(Q_NotaEntradaParametro, "CODIGO_EMPRESA", CODIGO_EMPRESA);
    if (Q_NotaEntradaParametro.isEmpty()) return;
    const std::string mascara = Q_NotaEntradaParametro.fieldByName("MASCARA_NUMERO_DOCUMENTO").asString();
    Q_NotaFiscal.fieldByName("Número Nota Fiscal").setDisplayFormat(mascara);
    Q_NotaFiscal.fieldByName("Número Nota Fiscal").setEditMask(mascara);
}

void TF_OrdemCompraDetalheNFP::Q_NotaFiscalAfterOpen(db::Query& DataSet) {
    MascaraNumero();
    for (const char* f : {"Valor Total", "Valor Icms", "BASE_CALCULO_ICMS", "VALOR_ICMS_FRETE_REC_ORIGEM"})
        DataSet.fieldByName(f).setDisplayFormat(kMascaraMoeda);
    DataSet.fieldByName("CHAVE_ACESSO").setEditMask(kMascaraChave);
}

void TF_OrdemCompraDetalheNFP::DBEditPecuaristaEnter(QObject*) {
    // Remembers the code on entry so that the exit handler can tell a real change from merely
    // passing through the field.
    vPecuaristaOld = Q_NotaFiscal.fieldByName("Código Pecuarista").asFloat();
}

void TF_OrdemCompraDetalheNFP::DBEditPecuaristaExit(QObject*) {
    db::Query& n = Q_NotaFiscal;
    if (!editando(n)) return;
    const double codigo = n.fieldByName("Código Pecuarista").asFloat();
    // An empty code reads as 0 as well; the name is cleared without a message so the field can be
    // left blank for the moment.
    if (codigo == 0) {
        n.fieldByName("Pecuarista").clear();
        return;
    }
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlPecuaristaPorCodigo());
    q.paramByName("CODIGO_ENTIDADE").setAsFloat(codigo);
    q.open();
    if (q.isEmpty()) {
        ui::messageDlg("O Código selecionado não é um pecuarista válido! ", ui::Icon::Information, ui::mbOK);
        // An unknown rancher is answered by clearing the name and returning to the field, without
        // an abort. Saving is still stopped by the property check in Q_NotaFiscalBeforePost.
        focaSePuder(DBEditPecuarista);
        n.fieldByName("Pecuarista").clear();
        return;
    }
    const double entidade = q.fieldByName("ID_ENTIDADE").asFloat();
    n.fieldByName("Pecuarista").setValue(q.fieldByName("NOME").value());
    // The property look-up, the property search and the stamped form check all work from this id,
    // so it has to follow the code at once. The insert and update look the id up again from the
    // code.
    n.fieldByName("ID_ENTIDADE").setAsFloat(entidade);
    if (EntidadeAtiva(entidade) == 0) {
        ui::messageDlg("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
    // A new invoice of another rancher starts on that rancher's first property.
    if (n.state() != db::DataSetState::Insert || codigo == vPecuaristaOld) return;
    // Reached on a new invoice whose code differs from the remembered one. A saved invoice keeps
    // its property when the rancher changes, and the save then verifies that the two belong
    // together.
    db::Query p(kNomeBanco);
    p.sql().setLines(SqlPrimeiraPropriedadePecuarista());
    p.paramByName("ID_ENTIDADE").setAsFloat(entidade);
    p.open();
    if (p.isEmpty()) {
        ui::messageDlg("Não existe Propriedade Rural cadastrada para o Pecuarista! ", ui::Icon::Information, ui::mbOK);
        focaSePuder(DBEditPecuarista);
        // Without any property the invoice cannot be completed for this rancher, so the name and
        // the property left over from the previous one are removed together.
        for (const char* f : {"Pecuarista", "Propriedade Rural", "ID_PROPRIEDADE_RURAL"}) n.fieldByName(f).clear();
        return;
    }
    n.fieldByName("ID_PROPRIEDADE_RURAL").setValue(p.fieldByName("ID_PROPRIEDADE_RURAL").value());
    n.fieldByName("Propriedade Rural").setValue(p.fieldByName("DESCRICAO").value());
}

void TF_OrdemCompraDetalheNFP::DBEditPropriedadeExit(QObject*) {
    db::Query& n = Q_NotaFiscal;
    if (!editando(n) || n.fieldByName("ID_PROPRIEDADE_RURAL").isNull()) return;
    // Only a property of the invoice's rancher has a description here.
    const db::Field& entidade = n.fieldByName("ID_ENTIDADE");
    // The id is rounded to a whole number before it becomes text, because a double would be
    // written as 15.000000. Without a rancher the condition reads ID_ENTIDADE = NULL, which is
    // true for no row, so no property matches.
    const std::string condicao =
        "ID_ENTIDADE = " + (entidade.isNull()
                                ? std::string("NULL")
                                : std::to_string(static_cast<long long>(std::llround(entidade.asFloat()))));
    n.fieldByName("Propriedade Rural")
        .setValue(BuscaValor("TALVO_PEC.PROPRIEDADE_RURAL", "DESCRICAO", "ID_PROPRIEDADE_RURAL",
                             n.fieldByName("ID_PROPRIEDADE_RURAL").value(), condicao));
}

void TF_OrdemCompraDetalheNFP::DBEditNaturezaExit(QObject*) {
    db::Query& n = Q_NotaFiscal;
    if (!editando(n)) return;
    n.fieldByName("Descrição Natureza Operação")
        .setValue(BuscaValor("TALVO_MAT.NATUREZA_OPERACAO", "NOME", "CODIGO_NATUREZA_OPERACAO",
                             n.fieldByName("Código Natureza Operação").value()));
}

void TF_OrdemCompraDetalheNFP::AplicaModelo() {
    db::Query& n = Q_NotaFiscal;
    if (!editando(n)) return;
    const db::Field& modelo = n.fieldByName("MODELO_DOCUMENTO_FISCAL");
    // A missing model becomes 0, which matches none of the cases below and leaves the kind as it
    // was.
    const int m = modelo.isNull() ? 0 : static_cast<int>(modelo.asInteger());
    // Model 5 gives NFe, 6 gives NF and 7 gives GTA; the others, such as 1 and 4, give NFP. The
    // save asks for an access key on the strength of the text NFe, so that spelling must stay the
    // same in both places.
    const char* especie = m == 5 ? "NFe" : m == 6 ? "NF" : m == 7 ? "GTA" : "NFP";
    if (m != 0) n.fieldByName("ESPECIE").setAsString(especie);
    if (m == 5) {
        DBEditChaveAcesso->setEnabled(true);
        focaSePuder(DBEditChaveAcesso);
    } else {
        // Clears a key typed earlier, so that switching from model 5 to 4 does not save a key with
        // an invoice that has none.
        n.fieldByName("CHAVE_ACESSO").clear();
        DBEditChaveAcesso->setEnabled(false);
    }
}

void TF_OrdemCompraDetalheNFP::DBLookupModeloExit(QObject*) { AplicaModelo(); }

// Looks the typed number up among this rancher's stamped forms and, if it is accepted, copies id
// and validity to the invoice. Leaving the field asks only that the number exists; the save also
// compares the dates, as the issue date may change in between. On failure the row is left
// untouched and the caller decides to abort.
bool TF_OrdemCompraDetalheNFP::ValidaTimbrado(db::Query& DataSet, bool conferirValidade) {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlTimbradoPecuarista());
    q.paramByName("ID_ENTIDADE").setAsFloat(DataSet.fieldByName("ID_ENTIDADE").asFloat());
    q.paramByName("NUMERO_TIMBRADO").setAsString(DataSet.fieldByName("NUMERO_TIMBRADO").asString());
    q.open();
    if (q.isEmpty()) {
        aviso("Número Timbrado inválido ou não cadastrado! Por favor, verifique!");
        return false;
    }
    if (conferirValidade) {
        const rtl::TDateTime emissao = DataSet.fieldByName("Data Emissão").asDateTime();
        const rtl::TDateTime validade = q.fieldByName("DATA_VALIDADE").asDateTime();
        // The whole part of the value is the day, so the time of issue is ignored: validity 45000
        // and issue 45000.625 are the same day and pass, while issue 45001 fails.
        if (std::floor(validade.value()) < std::floor(emissao.value())) {
            aviso("A Data de Emissão da Nota (" + rtl::DateToStr(emissao) + ") é Maior que a Data de Validade (" +
                  rtl::DateToStr(validade) + ") do Número do Timbrado! Por favor, verifique!");
            return false;
        }
    }
    // The id is what the invoice stores; number and validity are read back through the join.
    DataSet.fieldByName("ID_CONTROLE_TIMBRADO").setValue(q.fieldByName("ID_CONTROLE_TIMBRADO").value());
    DataSet.fieldByName("DATA_VALIDADE").setValue(q.fieldByName("DATA_VALIDADE").value());
    return true;
}

void TF_OrdemCompraDetalheNFP::DBEditTimbradoExit(QObject*) {
    db::Query& n = Q_NotaFiscal;
    if (!editando(n)) return;
    if (n.fieldByName("NUMERO_TIMBRADO").asString().empty()) {
        // Removing the number must also remove the link, or the invoice would be saved with the
        // earlier stamped form.
        n.fieldByName("ID_CONTROLE_TIMBRADO").clear();
        n.fieldByName("DATA_VALIDADE").clear();
        return;
    }
    if (!ValidaTimbrado(n, false)) db::Abort();
}

namespace {

// A word search over `sql`; the chosen row's first column, Null when the user gave up.
rtl::Variant escolhe(const std::vector<std::string>& linhas) {
    std::string sql;
    for (const std::string& l : linhas) sql += l + "\n";
    // Without a search form the result is the same null as a cancelled search, so callers have one
    // case to handle.
    return F_PesquisaGlobal5 ? F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch) : rtl::Variant();
}

} // namespace

void TF_OrdemCompraDetalheNFP::B_PesquisaPecuaristaClick(QObject*) {
    const rtl::Variant v = escolhe(SqlPesquisaPecuarista());
    if (v.isNull()) return;
    if (!editando(Q_NotaFiscal)) Q_NotaFiscal.edit();
    Q_NotaFiscal.fieldByName("Código Pecuarista").setValue(v);
    // Setting the field from code does not pass through the control's exit event, so the handler
    // is called to fetch name and entity and, on a new invoice, the property.
    DBEditPecuaristaExit(DBEditPecuarista);
}

void TF_OrdemCompraDetalheNFP::B_PesquisaPropriedadeClick(QObject*) {
    std::vector<std::string> linhas = SqlPesquisaPropriedade();
    const db::Field& entidade = Q_NotaFiscal.fieldByName("ID_ENTIDADE");
    // Completes the open WHERE in the last line. The list is a new copy on each click, so ids do
    // not pile up. A null rancher compares with NULL and gives an empty search.
    linhas.back() += entidade.isNull() ? std::string("NULL")
                                       : std::to_string(static_cast<long long>(std::llround(entidade.asFloat())));
    const rtl::Variant v = escolhe(linhas);
    if (v.isNull()) return;
    if (!editando(Q_NotaFiscal)) Q_NotaFiscal.edit();
    Q_NotaFiscal.fieldByName("ID_PROPRIEDADE_RURAL").setValue(v);
    DBEditPropriedadeExit(DBEditPropriedade);
}

void TF_OrdemCompraDetalheNFP::B_PesquisaNaturezaClick(QObject*) {
    const rtl::Variant v = escolhe(SqlPesquisaNatureza());
    if (v.isNull()) return;
    if (!editando(Q_NotaFiscal)) Q_NotaFiscal.edit();
    Q_NotaFiscal.fieldByName("Código Natureza Operação").setValue(v);
    DBEditNaturezaExit(DBEditNatureza);
}

// ---- tax rules ---------------------------------------------------------------------------------

double TF_OrdemCompraDetalheNFP::Valor_ICMS(double valor_total, double aliquota) {
    // Left to the database because it multiplies in decimal. In double, 0.29 * 100 comes out just
    // below 29, and cutting such a result would lose a unit.
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlValorIcms());
    q.paramByName("valor_total").setAsFloat(valor_total);
    q.paramByName("aliquota").setAsFloat(aliquota);
    q.open();
    return q.isEmpty() ? 0 : q.fieldByName("valor").asFloat();
}

bool TF_OrdemCompraDetalheNFP::VerificaTributacao() {
    Q_Verifica_tributacao.close();
    Q_Verifica_tributacao.paramByName("ID_PROPRIEDADE_RURAL")
        .setAsFloat(Q_NotaFiscal.fieldByName("ID_PROPRIEDADE_RURAL").asFloat());
    Q_Verifica_tributacao.paramByName("CODIGO_EMPRESA").setAsFloat(CODIGO_EMPRESA);
    Q_Verifica_tributacao.paramByName("CODIGO_NATUREZA_OPERACAO")
        .setAsFloat(Q_NotaFiscal.fieldByName("Código Natureza Operação").asFloat());
    Q_Verifica_tributacao.open();
    // Just type 1 means taxed. A missing rule also gives false, which is why
    // Q_NotaFiscalBeforePost makes sure that a rule exists before it asks this.
    return !Q_Verifica_tributacao.isEmpty() &&
           Q_Verifica_tributacao.fieldByName("CODIGO_TIPO_TRIBUTACAO").asInteger() == 1;
}

// ---- checks before saving ----------------------------------------------------------------------

void TF_OrdemCompraDetalheNFP::Q_NotaFiscalBeforePost(db::Query& DataSet) {
    // 1. The property belongs to the rancher.
    {
        db::Query q(kNomeBanco);
        q.sql().setLines(SqlPropriedadeDoPecuaristaNFP());
        q.paramByName("CODIGO_ENTIDADE").setAsFloat(DataSet.fieldByName("Código Pecuarista").asFloat());
        q.paramByName("ID_PROPRIEDADE_RURAL").setAsFloat(DataSet.fieldByName("ID_PROPRIEDADE_RURAL").asFloat());
        q.open();
        if (q.isEmpty()) {
            // The rejected property is cleared before the abort, so the user has to choose one
            // again instead of saving the same pair.
            DataSet.fieldByName("ID_PROPRIEDADE_RURAL").clear();
            aviso("Propriedade Rural inválida para o Pecuarista informado ! ");
            db::Abort();
        }
    }
    // 2. What every invoice carries.
    if (DataSet.fieldByName("MODELO_DOCUMENTO_FISCAL").isNull()) {
        aviso("O modelo do documento fiscal deve ser informado ! ");
        db::Abort();
    }
    if (DataSet.fieldByName("Número Nota Fiscal").isNull()) {
        aviso("O número do documento fiscal deve ser informado ! ");
        db::Abort();
    }
    // Refuses a total that was not given; a total of 0 passes, and the items can replace it later.
    if (DataSet.fieldByName("Valor Total").isNull()) {
        aviso("O valor do documento fiscal deve ser informado ! ");
        db::Abort();
    }
    // 3. An ICMS rule for the nature and the property's region.
    const double natureza = DataSet.fieldByName("Código Natureza Operação").asFloat();
    {
        // Has to come before step 4: there a missing rule would look like an untaxed one and the
        // ICMS values would be set to zero instead of the save being stopped.
        db::Query q(kNomeBanco);
        q.sql().setLines(SqlGrupoIcmsPropriedade());
        q.paramByName("ID_PROPRIEDADE_RURAL").setAsFloat(DataSet.fieldByName("ID_PROPRIEDADE_RURAL").asFloat());
        q.paramByName("CODIGO_EMPRESA").setAsFloat(CODIGO_EMPRESA);
        q.paramByName("CODIGO_NATUREZA_OPERACAO").setAsFloat(natureza);
        q.open();
        if (q.isEmpty()) {
            aviso("Grupo de ICMS não cadastrado para Natureza Operação " +
                  DataSet.fieldByName("Código Natureza Operação").asString() +
                  " e região da propriedade rural! Verifique o cadastro de Grupo de ICMS. ");
            db::Abort();
        }
    }
    // 4. No ICMS where the rule does not tax.
    if (!VerificaTributacao() && !DBEditNatureza->isReadOnly())
        for (const char* f : {"BASE_CALCULO_ICMS", "Alíquota ICMS", "Valor Icms"}) DataSet.fieldByName(f).setAsFloat(0);
    // 5. The electronic invoice's access key: its issuer is the rancher or the property.
    if (DataSet.fieldByName("ESPECIE").asString() == "NFe") {
        const std::string chave = DataSet.fieldByName("CHAVE_ACESSO").asString();
        if (chave.empty()) {
            aviso("A chave de acesso deve ser informada quando espécie for NFe! ");
            db::Abort();
        }
        db::Query q(kNomeBanco);
        q.sql().setLines(SqlDocumentosEmitente());
        q.paramByName("ID_PROPRIEDADE_RURAL").setAsFloat(DataSet.fieldByName("ID_PROPRIEDADE_RURAL").asFloat());
        q.open();
        const std::string cpfCnpj = q.isEmpty() ? std::string() : q.fieldByName("cpf_cnpj").asString();
        // Skips the state (2 digits) and the year and month (4) and takes the 14 digits of the
        // issuer, positions 6 to 19. A key shorter than 20 characters gives empty text, which is
        // barred from matching below.
        const std::string cnpjChave = chave.size() >= 20 ? chave.substr(6, 14) : std::string();
        bool confere = false;
        if (!q.isEmpty())
            for (const char* f : {"cpf_cnpj", "cnpj_propriedade", "cnpj_pecuarista", "cpf_cnpj_entidade"})
                confere = confere || (!cnpjChave.empty() && q.fieldByName(f).asString() == cnpjChave);
        if (!confere) {
            aviso("O CNPJ " + cnpjChave +
                  " informado na chave de acesso diverge do CNPJ/CPF cadastrado na Propriedade rural ou Entidade " +
                  cpfCnpj + " !");
            db::Abort();
        }
        std::string mensagem;
        // The outcome arrives in mensagem, and empty text means the key was accepted. A series
        // that is not a plain number is passed as 0.
        ValidaChaveAcesso(chave, q.isEmpty() ? 0 : static_cast<int>(q.fieldByName("CODIGO_ORGAO_SEFAZ").asInteger()),
                          cpfCnpj, DataSet.fieldByName("Data Emissão").asDateTime(), 55,
                          inteiro(DataSet.fieldByName("Serie Nota Fiscal").asString()),
                          static_cast<int>(DataSet.fieldByName("Número Nota Fiscal").asInteger()), std::string(),
                          mensagem);
        if (!mensagem.empty()) {
            ui::messageDlg(mensagem, ui::Icon::Error, ui::mbOK);
            db::Abort();
        }
    }
    // 6. Paraguay: a valid stamped form of the rancher.
    if (Paraguai()) {
        if (DataSet.fieldByName("NUMERO_TIMBRADO").asString().empty()) {
            aviso("O Número do Timbrado não foi informado! Por favor, verifique!");
            db::Abort();
        }
        // Besides checking, this writes the stamped form's id into the row, which still happens in
        // time for the post.
        if (!ValidaTimbrado(DataSet, true)) db::Abort();
    }
    // 7. An active rancher.
    if (!DataSet.fieldByName("ID_ENTIDADE").isNull() &&
        EntidadeAtiva(DataSet.fieldByName("ID_ENTIDADE").asFloat()) == 0) {
        // The rancher field's handler makes the same check, but a post can happen without that
        // field having been left.
        ui::messageDlg("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
}

void TF_OrdemCompraDetalheNFP::Q_NotaFiscalBeforeDelete(db::Query& DataSet) {
    // Asks the database about the row being deleted instead of trusting the item list on screen,
    // because the delete statement removes the invoice row alone.
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlNotaPossuiItens());
    q.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(DataSet.fieldByName("ID_NOTA_FISCAL_PRODUTOR").asFloat());
    q.open();
    if (!q.isEmpty()) {
        ui::messageDlg(
            "Não é possível excluir esta nota pois existem itens informados na mesma! Por favor, exclua-os e "
            "tente novamente!",
            ui::Icon::Warning, ui::mbOK);
        db::Abort();
    }
}

// Compares the saved invoice total with the sum of its saved items. It uses queries of its own
// because the invoice may be one the form is already leaving, as in B_NovoClick.
void TF_OrdemCompraDetalheNFP::validaValoresNota(double id_nota_fiscal_produtor) {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlValorTotalNota());
    q.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(id_nota_fiscal_produtor);
    q.open();
    const double totalNota = q.isEmpty() ? 0 : q.fieldByName("VALOR_TOTAL").asFloat();

    db::Query itens(kNomeBanco);
    itens.setReadOnly(true);
    itens.sql().setLines(SqlItensNotaFiscal());
    itens.paramByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(id_nota_fiscal_produtor);
    itens.open();
    // Refreshes the visible list too, but just when it belongs to the invoice under check.
    if (id_nota_fiscal_produtor == ID_NOTA_FISCAL_PRODUTOR) AbreItens();
    // An invoice without items has nothing to compare and may be left with any total.
    if (itens.isEmpty()) return;
    double totalItens = 0;
    for (itens.first(); !itens.eof(); itens.next()) totalItens += itens.fieldByName("Valor Total").asFloat();
    // Compared as the cents they are, so that floating-point noise does not count.
    const auto centavos = [](double v) { return std::llround(v * 100.0); };
    // Items adding up to 1499.99 against a total of 1500.00 give 149999 and 150000 cents and are
    // reported; a difference far below a cent rounds away.
    if (centavos(totalItens) == centavos(totalNota)) return;
    aviso("O Total dos Itens (R$ " + rtl::FormatFloat("0.00", totalItens) +
          ") não confere com o Valor Total da Nota (R$ " + rtl::FormatFloat("0.00", totalNota) + ")! ");
    // Puts the invoice back into edit state so that the total can be corrected; the abort then
    // keeps the caller from going on.
    if (Q_NotaFiscal.active() && !Q_NotaFiscal.isEmpty() && !editando(Q_NotaFiscal)) Q_NotaFiscal.edit();
    db::Abort();
}

// ---- items -------------------------------------------------------------------------------------

void TF_OrdemCompraDetalheNFP::GravaEmEdicao() {
    // Saves the invoice so that its row exists before items or certificates refer to it, and then
    // returns it to edit state. When it is not being edited there is nothing to save. A check that
    // fails in the save aborts here, before the caller touches any detail row.
    if (!editando(Q_NotaFiscal)) return;
    ExecutaOnExit();
    Grava();
    // Takes the id over from the saved row, since new items and certificates get their invoice
    // from this member.
    ID_NOTA_FISCAL_PRODUTOR = Q_NotaFiscal.fieldByName("ID_NOTA_FISCAL_PRODUTOR").asFloat();
    Q_NotaFiscal.edit();
}

void TF_OrdemCompraDetalheNFP::Q_ItemNotaFiscalAfterInsert(db::Query& DataSet) {
    DataSet.fieldByName("ID_ITEM_NOTA_FISCAL_PRODUTOR")
        .setAsFloat(ProximoSequencial("TALVO_PEC.SQ_ITEM_NOTA_FISCAL_PRODUTOR"));
    // Relies on GravaEmEdicao having run first, which ItensClick sees to, so that the member names
    // a saved invoice.
    DataSet.fieldByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(ID_NOTA_FISCAL_PRODUTOR);
    for (const char* f : {"BASE_CALCULO_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS"}) DataSet.fieldByName(f).setAsFloat(0);
}

void TF_OrdemCompraDetalheNFP::ItensClick(QObject* Sender) {
    auto* botao = qobject_cast<QWidget*>(Sender);
    // The menu entries pass the button as sender, so a disabled button blocks its menu entry as
    // well.
    if (!botao || !botao->isEnabled()) return;
    GravaEmEdicao();
    F_OrdemCompraDetalheNFP = this; // the item form edits this form's items
    auto item = ui::make<TF_OrdemCompraDetalheNFPItem>(this);
    F_OrdemCompraDetalheNFPItem = item.get();
    // The invoice's totals are written in the item's own save, so that both are kept or neither.
    item->OnCommit = [this](bool excluindo) {
        // Inserted and changed items rewrite the invoice's totals; a deletion leaves them as they
        // are.
        if (!excluindo) AtualizaTotaisNota();
    };
    // Inserting works on an empty list, while changing and deleting need a current row and
    // otherwise end here.
    if (Sender == B_IncluiItem)
        item->NovoRegistro(Q_ItemNotaFiscal);
    else if (Q_ItemNotaFiscal.isEmpty())
        return;
    else if (Sender == B_AlteraItem)
        item->AlteraRegistro(Q_ItemNotaFiscal);
    else
        item->ExcluiRegistro(Q_ItemNotaFiscal, true);
}

// Adds up the item rows held by the form, writes the sums to the invoice and sends its update. It
// opens no transaction of its own, because it is called from within the item's save.
void TF_OrdemCompraDetalheNFP::AtualizaTotaisNota() {
    db::Query& i = Q_ItemNotaFiscal;
    double total = 0, base = 0, icms = 0, aliquota = 0;
    {
        i.disableControls();
        // The position is remembered as the guard is created, before the loop moves it. The guard
        // puts back the row and the screen updates even if reading a field throws.
        const auto volta = qScopeGuard([&i, b = i.bookmark()] {
            if (i.bookmarkValid(b)) i.gotoBookmark(b);
            i.enableControls();
        });
        for (i.first(); !i.eof(); i.next()) {
            total += i.fieldByName("Valor Total").asFloat();
            base += i.fieldByName("BASE_CALCULO_ICMS").asFloat();
            icms += i.fieldByName("VALOR_ICMS").asFloat();
            // The rate is not added up: the last item's rate remains, so items at 7 and 12 leave
            // 12 on the invoice, and an empty list leaves 0.
            aliquota = i.fieldByName("ALIQUOTA_ICMS").asFloat();
        }
    }
    db::Query& n = Q_NotaFiscal;
    // The invoice's statement runs in the item's transaction; if the item's save fails after
    // it, the invoice goes back to what the database holds.
    auto desfaz = qScopeGuard([&n] {
        // The guard may run while another exception is on its way, and a second one escaping from
        // it would end the program, so errors while undoing are swallowed.
        try {
            n.cancelUpdates();
            if (!n.isEmpty() && !editando(n)) n.edit();
        } catch (...) {
        }
    });
    if (!editando(n)) n.edit();
    // Adding doubles leaves traces such as 0.1 + 0.2 = 0.30000000000000004; rounding to cents
    // stores 0.3. The rate keeps four decimals, so 7.12346 becomes 7.1235.
    n.fieldByName("Valor Total").setAsFloat(std::round(total * 100) / 100);
    n.fieldByName("BASE_CALCULO_ICMS").setAsFloat(std::round(base * 100) / 100);
    n.fieldByName("Valor Icms").setAsFloat(std::round(icms * 100) / 100);
    n.fieldByName("Alíquota ICMS").setAsFloat(std::round(aliquota * 10000) / 10000);
    // Posting runs all the checks of Q_NotaFiscalBeforePost again, so an invalid invoice also
    // stops the item's save, and the guard takes the new totals back.
    n.post();
    n.applyUpdates();
    // From here on the update has reached the database, so the guard is switched off before the
    // pending changes are marked as done.
    desfaz.dismiss();
    n.commitUpdates();
    n.edit();
}

void TF_OrdemCompraDetalheNFP::B_GerarItensClick(QObject*) {
    GravaEmEdicao();
    // Generation has to be switched on for the company; otherwise the click has merely saved the
    // invoice.
    if (Q_Parametro.isEmpty() || Q_Parametro.fieldByName("ITENS_RECEBIDO_AUTOMATICO").asInteger() != 1) return;
    // Items are generated into an empty list alone, so a second click does not add them twice.
    if (!Q_ItemNotaFiscal.isEmpty()) return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlGeraItensNota());
    q.paramByName("p_id_recebimento_gado").setAsFloat(ID_RECEBIMENTO_GADO);
    q.paramByName("p_id_nota_fiscal_produtor").setAsFloat(ID_NOTA_FISCAL_PRODUTOR);
    q.execSQL();
    // The procedure wrote the rows without passing through the query, so they appear after
    // reopening.
    AbreItens();
}

// ---- sanitary certificates ---------------------------------------------------------------------

void TF_OrdemCompraDetalheNFP::Q_AtestadoSanitarioAfterInsert(db::Query& DataSet) {
    DataSet.fieldByName("ID_ATESTADO_SANITARIO").setAsFloat(ProximoSequencial("TALVO_PEC.SQ_ATESTADO_SANITARIO"));
    DataSet.fieldByName("ID_NOTA_FISCAL_PRODUTOR").setAsFloat(ID_NOTA_FISCAL_PRODUTOR);
}

void TF_OrdemCompraDetalheNFP::Q_AtestadoSanitarioBeforePost(db::Query& DataSet) {
    // A row without a number is simply not kept.
    if (DataSet.fieldByName("NUMERO_ATESTADO").asString().empty()) {
        // Cancelling removes the unnumbered row, and the abort then stops the post.
        // B_GravaAtestadoClick expects that abort and treats it as nothing to save.
        DataSet.cancel();
        db::Abort();
    }
}

void TF_OrdemCompraDetalheNFP::B_AdicionaAtestadoClick(QObject*) {
    // The certificate row takes the invoice's id as soon as it is appended, so the invoice has to
    // be saved first.
    GravaEmEdicao();
    Q_AtestadoSanitario.append();
    DBGridAtestados->setReadOnly(false);
    // Places the cursor on the number, the one column of the grid that can be typed in.
    DBGridAtestados->selectCell(Q_AtestadoSanitario.displayIndex(), DBGridAtestados->columnOf("NUMERO_ATESTADO"));
    focaSePuder(DBGridAtestados);
}

void TF_OrdemCompraDetalheNFP::B_ModificaAtestadoClick(QObject*) {
    if (Q_AtestadoSanitario.isEmpty()) {
        // With no certificate to change, the grid is kept locked so that typing cannot start a row
        // that skips B_AdicionaAtestadoClick.
        DBGridAtestados->setReadOnly(true);
        return;
    }
    Q_AtestadoSanitario.edit();
    DBGridAtestados->setReadOnly(false);
    DBGridAtestados->selectCell(Q_AtestadoSanitario.displayIndex(), DBGridAtestados->columnOf("NUMERO_ATESTADO"));
    focaSePuder(DBGridAtestados);
}

void TF_OrdemCompraDetalheNFP::B_GravaAtestadoClick(QObject*) {
    db::Query& a = Q_AtestadoSanitario;
    DBGridAtestados->setReadOnly(true);
    if (!editando(a)) return;
    // Moves text still being typed in the grid into the row; without this the post could miss the
    // last entry or take the number for empty.
    a.updateRecord();
    try {
        a.post();
    } catch (const db::EAbort&) {
        // Covers just the quiet abort; a database error in the post still reaches the user.
        return; // nothing typed: nothing kept
    }
    // The statement goes out inside its own transaction, and the pending changes are marked as
    // done after the commit, so a failure before that leaves them pending.
    db::Transaction t(a.database());
    a.applyUpdates();
    t.commit();
    a.commitUpdates();
}

void TF_OrdemCompraDetalheNFP::B_ExcluiAtestadoClick(QObject*) {
    db::Query& a = Q_AtestadoSanitario;
    DBGridAtestados->setReadOnly(true);
    if (a.isEmpty()) return;
    // Cancelling an unsaved new row makes it disappear, which may leave the list empty, hence the
    // second test before removing.
    if (editando(a)) a.cancel();
    if (a.isEmpty()) return;
    // Removes the row from the query first; the delete statement is sent by applyUpdates below,
    // within the transaction.
    a.remove();
    db::Transaction t(a.database());
    a.applyUpdates();
    t.commit();
    a.commitUpdates();
}
