/*
 * Shows one cattle purchase order with its truck weighings, arrivals and invoices, edits the
 * arrivals, and closes or reopens the reception. The order row comes from MainTable, the list's
 * query, lent through DS_OrdemCompra while the window is shown. FormShow passes the order's number
 * to the queries and opens them in one batch; their afterOpen handlers set formats and the
 * close/reopen button. Arrivals are edited in a separate entry window on Q_Recebimento, whose
 * afterInsert handler fills the defaults and whose beforePost handler checks the row and stops the
 * save with db::Abort.
 */
#include "reception/U_RecebimentoGadoDetalhe.h"

#include <QtCore/QScopeGuard>

#include <cmath>
#include <stdexcept>

#include "data/U_TALVO.h"
#include "documents/U_RecebimentoConferenciaDocumentacao.h"
#include "framework/LayoutFormulario.h"
#include "framework/U_DireitosUsuario.h"
#include "framework/U_GravaPor.h"
#include "integration/U_MorvantaAPI.h"
#include "integration/Webhooks_API_RecebimentoAnimais.h"
#include "platform/db/Errors.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Dialogs.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"
#include "reception/U_FechamentoRecebimento.h"
#include "reception/U_RecebimentoGado.h"
#include "weighing/TempoViagem.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"

using namespace sql::RecebimentoGadoDetalhe;

// A QPointer goes back to null by itself when the window object is destroyed, so code that reaches
// the window through it has to test it first.
QPointer<TF_RecebimentoGadoDetalhe> F_RecebimentoGadoDetalhe;

namespace {

// The order's receiving property and rancher as read by SqlRecebimentoDaOrdem.
TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem RecebimentoLido(const db::Query& q) {
    // Without a row the record is returned as constructed. Callers tell the two cases apart with
    // Definido(), not by looking at the single values.
    TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem r;
    if (q.isEmpty()) return r;
    r.IdPropriedade = q.fieldByName("ID_PROPRIEDADE_RURAL_RECEB").value();
    r.Propriedade = q.fieldByName("DESCRICAO_PROPRIEDADE_RECEB").value();
    r.CodigoPecuarista = q.fieldByName("CODIGO_ENTIDADE_RECEB").value();
    r.Pecuarista = q.fieldByName("NOME_PECUARISTA_RECEB").value();
    return r;
}

// Captions stand beside texts or above totals: no drop.
const TLayoutFormulario kLayoutRecebimentoGado(TLayoutFormulario::Estilo::FichaSemDescida, 112);

// Shared by RecusaSeEscalaFechada and SpeedButton5Click, which tests the schedule from its own
// batch of reads, so the user gets the same words either way.
const char* const kMsgEscalaFechada = "Atenção! Operação Não Permitida, Escala de Abate está Fechada!";
const char* const kMsgRecebimentoComItens =
    "Atenção! Este recebimento possui itens lançados. Exclua os itens do recebimento antes de excluí-lo!";

// Whether the arrival has head counted in items (which pens and lot weighings may hang on).
bool RecebimentoPossuiItens(const rtl::Variant& idRecebimento) {
    // Asks the database rather than the screen, so items entered at another workstation count too.
    // One row is enough for the answer, hence LIMIT 1.
    db::Query q(kNomeBanco);
    q.sql().setLines({"SELECT 1 FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO",
                      " WHERE ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO", " LIMIT 1"});
    q.paramByName("ID_RECEBIMENTO_GADO").setValue(idRecebimento);
    q.open();
    return !q.isEmpty();
}

// A page: the grid on the left, a strip of buttons on the right, and a totals panel below.
struct Pagina {
    // Plain pointers to widgets created with the tab sheet as parent; the struct owns none of
    // them. totais is null for a page built without a totals panel, as the weighing page is.
    ui::DBGrid* grade;
    ui::Panel* botoes;
    ui::Panel* totais;
};

// Places the edges before the middle: the totals panel takes the bottom, the button strip the
// right side, and the grid fills what remains. The grid is read-only, since rows are changed
// through the page's commands and not typed into the cells.
Pagina montaPagina(ui::TabSheet* aba, const std::string& nomeGrade, db::DataSource* ds, bool comTotais) {
    Pagina p{};
    p.totais = nullptr;
    if (comTotais) {
        p.totais = new ui::Panel(aba);
        p.totais->setBevel(ui::Panel::Bevel::Lowered);
        ui::setBounds(p.totais, 0, 0, 100, 46);
        ui::setAlign(p.totais, ui::Align::alBottom);
    }
    p.botoes = new ui::Panel(aba);
    p.botoes->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(p.botoes, 0, 0, 88, 100);
    ui::setAlign(p.botoes, ui::Align::alRight);
    p.grade = new ui::DBGrid(aba, ui::DBGrid::Kind::Suite);
    p.grade->setName(nomeGrade);
    p.grade->setDataSource(ds);
    p.grade->setReadOnly(true);
    ui::setAlign(p.grade, ui::Align::alClient);
    return p;
}

// A page's three commands: the side buttons and the grid's pop-up menu, named after the page's
// menu number.
struct Comandos {
    // The buttons and the menu offer the same three operations, but the menu items are separate
    // objects: their handlers and their enabled state have to be set on their own.
    ui::SpeedButton* inclui;
    ui::SpeedButton* altera;
    ui::SpeedButton* exclui;
    ui::PopupMenu* menu;
};

// The menu number becomes the ending of the names: "4" gives PopupMenu4 with Adiciona4, Modifica4
// and Exclui4. The items are added in the order include, change, delete, and the constructor picks
// those of menu 3 by that position. The buttons stand 30 apart, at 4, 34 and 64, which leaves room
// below for a further one.
Comandos comandos(QWidget* dono, const Pagina& p, const std::string& menu, const std::string (&botoes)[3],
                  const std::string (&dicas)[3]) {
    Comandos c{};
    c.inclui = kLayoutRecebimentoGado.botaoLateral(p.botoes, botoes[0], "Inclui", dicas[0], 4);
    c.altera = kLayoutRecebimentoGado.botaoLateral(p.botoes, botoes[1], "Altera", dicas[1], 34);
    c.exclui = kLayoutRecebimentoGado.botaoLateral(p.botoes, botoes[2], "Exclui", dicas[2], 64);
    c.menu = new ui::PopupMenu(dono, "PopupMenu" + menu);
    c.menu->addItem("Adiciona" + menu, "Adiciona", "Insert");
    c.menu->addItem("Modifica" + menu, "Modifica", "Enter");
    c.menu->addItem("Exclui" + menu, "Exclui", "Ctrl+Del");
    p.grade->setPopupMenu(c.menu);
    return c;
}

// A total: caption above, value below.
ui::DBText* total(ui::Panel* painel, db::DataSource* ds, const std::string& nome, const std::string& titulo,
                  const std::string& nomeCampo, int x) {
    // Caption and value share the same x and the width of 110. The callers step x by 120 (10, 130,
    // 250, 370, 490), which leaves a gap of 10 between neighbouring totals.
    kLayoutRecebimentoGado.rotulo(painel, titulo, x, 4, 110);
    ui::DBText* t = kLayoutRecebimentoGado.texto(painel, nome, nomeCampo, x, 22, 110, true, ds);
    t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return t;
}

// A read-only query of the form with its statement and its id parameters (floats).
void prepara(db::Query& q, const char* nome, std::vector<std::string> linhas,
             std::initializer_list<const char*> parametrosId) {
    // The statement has to be in place before paramByName is called, because the parameters come
    // from its text. A query passed with an empty list gets no types here; its parameters are
    // given their values directly where it is used.
    q.setName(nome);
    q.setReadOnly(true);
    q.sql().setLines(std::move(linhas));
    for (const char* p : parametrosId) q.paramByName(p).setDataType(db::FieldType::Float);
}

} // namespace

// Builds the widgets and gives the queries their statements, but opens nothing. The arrival
// handlers and the query events are attached in the constructor of TF_RecebimentoGadoDetalhe, and
// the data arrives in FormShow.
TCF_RecebimentoGadoDetalhe::TCF_RecebimentoGadoDetalhe(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalhe");
    setCaption("Detalhes do Recebimento de Gado");
    resize(900, 620);

    // The order is only read here: nothing to save or insert.
    for (ui::SpeedButton* b : {B_Novo, B_Grava}) {
        b->hide();
        b->setEnabled(false);
    }
    for (ui::MenuItem* m : {Novo1, Grava1}) {
        m->setVisible(false);
        m->setEnabled(false);
    }
    ToolBar1->addSeparator("Panel_Separator_2", 8);
    // The caption is also state: FormShow and B_FecharRecebimentoClick compare it with "&Fechar"
    // to know whether the reception is open. A change to this text has to be made in those
    // comparisons and in AtualizaBotaoFecharReabrir as well.
    B_FecharRecebimento = ToolBar1->addButton("B_FecharRecebimento", "&Fechar", "Fechar Recebimento Gado");

    prepara(Q_Recebimento, "Q_Recebimento", SqlRecebimentos(), {"ID_ORDEM_COMPRA"});
    GravaPor(Q_Recebimento, Upd_Recebimento, SqlInsereRecebimento(), SqlAlteraRecebimento(), SqlExcluiRecebimento());
    prepara(Q_Total_Recebimento, "Q_Total_Recebimento", SqlTotalRecebimento(), {"ID_ORDEM_COMPRA"});
    prepara(Q_Consulta_Acerto, "Q_Consulta_Acerto", SqlConsultaAcerto(), {"ID_ORDEM_COMPRA"});
    prepara(Q_Parametro, "Q_Parametro", SqlParametro(), {});
    prepara(Q_VerificaSituacao, "Q_VerificaSituacao", SqlVerificaSituacao(), {});
    // This query takes two parameters, and FormShow sets both before each opening: the order's
    // number, and 0 for ID_PESAGEM_GADO.
    prepara(Q_Pesagem, "Q_Pesagem", SqlPesagens(), {"ID_ORDEM_COMPRA_GADO", "ID_PESAGEM_GADO"});
    GravaPor(Q_Pesagem, UpdPesagem, SqlInserePesagem(), SqlAlteraPesagem(), SqlExcluiPesagem());
    prepara(Q_NotaFiscal, "Q_NotaFiscal", SqlNotasFiscais(), {"ID_ORDEM_COMPRA_GADO"});
    prepara(Q_TotalNota, "Q_TotalNota", SqlTotalNota(), {"ID_ORDEM_COMPRA_GADO"});
    prepara(Q_NotaEntradaParametro, "Q_NotaEntradaParametro", SqlNotaEntradaParametro(), {});

    // ---- header: the order row of the list ----
    Panel_Cabecalho = new ui::Panel(this);
    Panel_Cabecalho->setName("Panel_Cabecalho");
    Panel_Cabecalho->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Cabecalho, 0, 34, 900, 150);
    ui::setAlign(Panel_Cabecalho, ui::Align::alTop);
    // The header texts read the list's order row through this source. It has a dataset only
    // between FormShow and FormClose, and the field names used below have to exist in the list's
    // statement.
    db::DataSource* oc = &DS_OrdemCompra;
    QWidget* c = Panel_Cabecalho;
    Label_Numero = kLayoutRecebimentoGado.rotulo(c, "Número", 10, 8);
    DBText_Numero = kLayoutRecebimentoGado.texto(c, "DBText_Numero", "Número Ordem Compra", 124, 8, 120, true, oc);
    DBText_Numero->setFontColor(ui::clRed);
    Label_Assessor = kLayoutRecebimentoGado.rotulo(c, "Assessor Pecuário", 10, 30);
    DBText_Assessor = kLayoutRecebimentoGado.texto(c, "DBText_Assessor", "Assessor Pecuário", 124, 30, 400, true, oc);
    Label_Pecuarista = kLayoutRecebimentoGado.rotulo(c, "Pecuarista", 10, 52);
    DBText_Pecuarista = kLayoutRecebimentoGado.texto(c, "DBText_Pecuarista", "Pecuarista", 124, 52, 400, true, oc);
    Label_Propriedade = kLayoutRecebimentoGado.rotulo(c, "Propriedade Rural", 10, 74);
    DBText_Propriedade = kLayoutRecebimentoGado.texto(c, "DBText_Propriedade", "Propriedade Rural", 124, 74, 400, true, oc);
    Label_Cidade = kLayoutRecebimentoGado.rotulo(c, "Cidade", 10, 96);
    DBText_Cidade = kLayoutRecebimentoGado.texto(c, "DBText_Cidade", "Cidade", 124, 96, 300, true, oc);
    Label_UF = kLayoutRecebimentoGado.rotulo(c, "UF", 420, 96, 30);
    DBText_UF = kLayoutRecebimentoGado.texto(c, "DBText_UF", "UF", 450, 96, 40, true, oc);
    Label_KmAsfalto = kLayoutRecebimentoGado.rotulo(c, "KM Asfalto", 10, 118);
    DBText_KmAsfalto = kLayoutRecebimentoGado.texto(c, "DBText_KmAsfalto", "Distância Asfalto", 124, 118, 60, true, oc);
    Label_KmTerra = kLayoutRecebimentoGado.rotulo(c, "KM Terra", 190, 118, 60);
    DBText_KmTerra = kLayoutRecebimentoGado.texto(c, "DBText_KmTerra", "Distância Terra", 250, 118, 60, true, oc);
    Label_KmTotal = kLayoutRecebimentoGado.rotulo(c, "KM Total", 330, 118, 60);
    DBText_KmTotal = kLayoutRecebimentoGado.texto(c, "DBText_KmTotal", "Distância Total", 390, 118, 60, true, oc);

    Panel_Situacao = new ui::Panel(c);
    Panel_Situacao->setName("Panel_Situacao");
    Panel_Situacao->setBevel(ui::Panel::Bevel::Lowered);
    ui::setBounds(Panel_Situacao, 530, 6, 360, 134);
    QWidget* s = Panel_Situacao;
    Label_Situacao = kLayoutRecebimentoGado.rotulo(s, "Situação", 8, 10, 80);
    DBText_Situacao = kLayoutRecebimentoGado.texto(s, "DBText_Situacao", "Descrição Situação", 90, 4, 260, true, oc);
    DBText_Situacao->setFontColor(ui::clRed);
    // Sets the bounds again because texto takes no height: the 14 point text needs the 28 given
    // here, more than a normal row of the header.
    ui::setBounds(DBText_Situacao, 90, 4, 260, 28);
    ui::setFontSize(DBText_Situacao, 14);
    Label_Abertura = kLayoutRecebimentoGado.rotulo(s, "Abertura", 8, 44, 80);
    DBText_Abertura = kLayoutRecebimentoGado.texto(s, "DBText_Abertura", "Data", 90, 44, 142, true, oc);
    DBText_Comprador = kLayoutRecebimentoGado.texto(s, "DBText_Comprador", "Comprador", 234, 44, 124, true, oc);
    Label_Fechamento = kLayoutRecebimentoGado.rotulo(s, "Fechamento", 8, 74, 80);
    DBText_Fechamento = kLayoutRecebimentoGado.texto(s, "DBText_Fechamento", "Data Fechamento", 90, 74, 142, true, oc);
    DBText_UsuarioFechamento =
        kLayoutRecebimentoGado.texto(s, "DBText_UsuarioFechamento", "Usuário Fechamento", 234, 74, 124, true, oc);
    Label_Aprovacao = kLayoutRecebimentoGado.rotulo(s, "Aprovação", 8, 104, 80);
    DBText_Aprovacao = kLayoutRecebimentoGado.texto(s, "DBText_Aprovacao", "Data Aprovação", 90, 104, 142, true, oc);
    DBText_UsuarioAprovacao = kLayoutRecebimentoGado.texto(s, "DBText_UsuarioAprovacao", "Usuário Aprovação", 234, 104, 124, true, oc);

    // ---- pages ----
    PageControl1 = new ui::PageControl(this);
    PageControl1->setName("PageControl1");
    ui::setAlign(PageControl1, ui::Align::alClient);
    TabSheet1 = PageControl1->addPage("TabSheet1", "Pesagem");
    TabSheet2 = PageControl1->addPage("TabSheet2", "Recebimento");
    TabSheet3 = PageControl1->addPage("TabSheet3", "Notas Fiscais");

    // Weighing page
    Pagina pesagem = montaPagina(TabSheet1, "DBGrid1", &DS_Pesagem, false);
    DBGrid1 = pesagem.grade;
    DBGrid1->addColumn("Placa", "Placa", 80);
    DBGrid1->addColumn("Km Rodado", "Km Rodado", 80);
    DBGrid1->addColumn("Data Embarque", "Data Embarque", 136);
    DBGrid1->addColumn("Data Chegada", "Data Chegada", 136);
    DBGrid1->addColumn("Motorista", "Motorista", 160);
    DBGrid1->addColumn("Quantidade Bovino", "Quantidade Bovino", 120);
    DBGrid1->addColumn("OBSERVACAO_MOSTRA", "Observação", 200);
    // One set of hints serves both the weighing page and the reception page, so a change of
    // wording shows on both.
    const std::string dicasRecebimento[3] = {"Inclui Recebimento do Gado", "Altera Recebimento do Gado",
                                             "Exclui Recebimento do Gado"};
    const Comandos cp =
        comandos(this, pesagem, "4", {"b_IncluiPesagem", "b_AlteraPesagem", "b_ExcluiPesagem"}, dicasRecebimento);
    b_IncluiPesagem = cp.inclui;
    b_AlteraPesagem = cp.altera;
    b_ExcluiPesagem = cp.exclui;
    PopupMenu4 = cp.menu;
    // Placed at 104, below the delete button at 64, with a wider gap that sets it apart from the
    // three editing commands.
    b_ImprimeTicket =
        kLayoutRecebimentoGado.botaoLateral(pesagem.botoes, "b_ImprimeTicket", "Imprimir &Ticket", "Imprimir Ticket da Pesagem", 104);
    // Disabled until FormShow has opened Q_Pesagem and found at least one weighing to print.
    b_ImprimeTicket->setEnabled(false);
    // the strip is as wide as the ticket button's caption
    ui::setBounds(pesagem.botoes, 0, 0, 112, 100);
    // 104 wide starting at 4 leaves a margin of 4 on both sides of the strip: 4 + 104 + 4 = 112.
    ui::setBounds(b_ImprimeTicket, 4, 104, 104, 26);

    // Reception page
    Pagina recebimento = montaPagina(TabSheet2, "DBGrid3", &DS_Recebimento, true);
    DBGrid3 = recebimento.grade;
    DBGrid3->addColumn("Número Recebimento", "Número", 64);
    DBGrid3->addColumn("Pecuarista", "Pecuarista", 150);
    DBGrid3->addColumn("Propriedade Rural", "Propriedade Rural", 140);
    DBGrid3->addColumn("Cidade", "Cidade", 100);
    DBGrid3->addColumn("UF", "UF", 28);
    DBGrid3->addColumn("Conferente", "Conferente", 90);
    DBGrid3->addColumn("Transportadora", "Transportadora", 100);
    DBGrid3->addColumn("Razão Social", "Razão Social", 140);
    DBGrid3->addColumn("Placa", "Placa", 70);
    DBGrid3->addColumn("Cabeças", "Cabeças", 60);
    DBGrid3->addColumn("OBSERVACAO_MOSTRA", "Observação", 200);
    const Comandos cr =
        comandos(this, recebimento, "3", {"SpeedButton5", "SpeedButton6", "SpeedButton7"}, dicasRecebimento);
    SpeedButton5 = cr.inclui;
    SpeedButton6 = cr.altera;
    SpeedButton7 = cr.exclui;
    PopupMenu3 = cr.menu;
    // Positions 0, 1 and 2 follow the order in which comandos adds the items. Another item placed
    // before them there would tie these pointers, and the handlers set on them, to the wrong
    // commands.
    Adiciona3 = PopupMenu3->items()[0];
    Modifica3 = PopupMenu3->items()[1];
    Exclui3 = PopupMenu3->items()[2];
    Panel_TotalRecebimento = recebimento.totais;
    Panel_TotalRecebimento->setName("Panel_TotalRecebimento");
    db::DataSource* tr = &DS_Total_Recebimento;
    DBText_TotalBoi = total(Panel_TotalRecebimento, tr, "DBText_TotalBoi", "Machos", "TOTAL_BOI", 10);
    DBText_TotalVaca = total(Panel_TotalRecebimento, tr, "DBText_TotalVaca", "Fêmeas", "TOTAL_VACA", 130);
    DBText_TotalGeral = total(Panel_TotalRecebimento, tr, "DBText_TotalGeral", "Total do Gado", "TOTAL_GERAL", 250);
    DBText_PesoTotal = total(Panel_TotalRecebimento, tr, "DBText_PesoTotal", "Peso Total", "PESO_TOTAL", 370);
    DBText_Media = total(Panel_TotalRecebimento, tr, "DBText_Media", "Média(Peso)", "MEDIA", 490);

    // Invoice page
    Pagina notas = montaPagina(TabSheet3, "DBGrid2", &DS_NotaFiscal, true);
    DBGrid2 = notas.grade;
    DBGrid2->addColumn("Número Nota Fiscal", "Número", 80);
    DBGrid2->addColumn("Data Emissão", "Data Emissão", 90);
    DBGrid2->addColumn("Pecuarista", "Pecuarista", 200);
    DBGrid2->addColumn("Propriedade Rural", "Propriedade Rural", 180);
    DBGrid2->addColumn("Valor Total", "Valor Total", 100);
    DBGrid2->addColumn("Valor Icms", "Valor ICMS", 90);
    // The button names do not run in sequence on this page: SpeedButton11 includes, SpeedButton1
    // changes and SpeedButton13 deletes. Their order in this array decides which button gets which
    // command.
    const Comandos cn = comandos(this, notas, "5", {"SpeedButton11", "SpeedButton1", "SpeedButton13"},
                                 {"Inclui Nota Fiscal ", "Altera Nota Fiscal", "Exclui Nota Fiscal"});
    SpeedButton11 = cn.inclui;
    SpeedButton1 = cn.altera;
    SpeedButton13 = cn.exclui;
    PopupMenu5 = cn.menu;
    Panel_TotalNota = notas.totais;
    Panel_TotalNota->setName("Panel_TotalNota");
    db::DataSource* tn = &DS_TotalNota;
    DBText_TotalNota = total(Panel_TotalNota, tn, "DBText_TotalNota", "Notas Fiscais", "Total Nota", 10);
    DBText_NotaBoi = total(Panel_TotalNota, tn, "DBText_NotaBoi", "Machos", "Total Boi", 130);
    DBText_NotaVaca = total(Panel_TotalNota, tn, "DBText_NotaVaca", "Fêmeas", "Total Vaca", 250);
    DBText_NotaValor = total(Panel_TotalNota, tn, "DBText_NotaValor", "Valor Total", "Valor Total Geral", 370);
}

// Attaches behaviour to the widgets and queries that the base class has already built; the base
// constructor runs first, so the pointers used here are set.
TF_RecebimentoGadoDetalhe::TF_RecebimentoGadoDetalhe(QWidget* owner) : TCF_RecebimentoGadoDetalhe(owner) {
    B_FecharRecebimento->onClick = [this](QObject* s) { B_FecharRecebimentoClick(s); };
    SpeedButton5->onClick = [this](QObject* s) { SpeedButton5Click(s); };
    SpeedButton6->onClick = [this](QObject* s) { SpeedButton6Click(s); };
    SpeedButton7->onClick = [this](QObject* s) { SpeedButton7Click(s); };
    // The menu items call the button's handler directly and pass the button as sender. A disabled
    // button therefore does not stop the menu or its shortcut, which is why FormShow switches the
    // menu items on and off separately.
    Adiciona3->onClick = [this](QObject*) { SpeedButton5Click(SpeedButton5); };
    Modifica3->onClick = [this](QObject*) { SpeedButton6Click(SpeedButton6); };
    Exclui3->onClick = [this](QObject*) { SpeedButton7Click(SpeedButton7); };
    DBGrid3->onDblClick = [this](QObject* s) { DBGrid3DblClick(s); };
    LigaNotasFiscais();
    // g is captured by value because the loop variable is gone by the time a title is clicked;
    // each grid's handler keeps its own pointer.
    for (ui::DBGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        g->onTitleClick = [this, g](QObject*, ui::GridColumn& col, int) { CliqueTitulo(*g, col); };

    Q_Recebimento.afterOpen = [this](db::Query& q) { Q_RecebimentoAfterOpen(q); };
    Q_Recebimento.afterInsert = [this](db::Query& q) { Q_RecebimentoAfterInsert(q); };
    Q_Recebimento.beforePost = [this](db::Query& q) { Q_RecebimentoBeforePost(q); };
    Q_Pesagem.afterOpen = [this](db::Query& q) { Q_PesagemAfterOpen(q); };
    Q_NotaFiscal.afterOpen = [this](db::Query& q) { Q_NotaFiscalAfterOpen(q); };
    Q_TotalNota.afterOpen = [this](db::Query& q) { Q_TotalNotaAfterOpen(q); };
    // Set on every opening, so the formats are there again each time ReabreTotais closes and
    // reopens the query.
    Q_Total_Recebimento.afterOpen = [](db::Query& q) {
        for (const char* f : {"TOTAL_BOI", "TOTAL_VACA", "TOTAL_GERAL", "PESO_TOTAL", "MEDIA"})
            q.fieldByName(f).setDisplayFormat("###,##0");
    };
    LigaPaginaPesagem();
}

// Defaulted here and not in the class because this is where tMorvantaApi is a complete type, which
// a unique_ptr needs in order to delete its object.
TF_RecebimentoGadoDetalhe::~TF_RecebimentoGadoDetalhe() = default;

// The API object works on the same database connection as Q_Recebimento. B_FecharRecebimentoClick
// dereferences it without a test, so this has to run before the button can be used.
void TF_RecebimentoGadoDetalhe::FormCreate() {
    TCF_RecebimentoGadoDetalhe::FormCreate();
    morvantaAPI = std::make_unique<tMorvantaApi>(Q_Recebimento.database());
}

// Both objects are released before the base class takes the form down, while Q_Recebimento and its
// database are still there.
void TF_RecebimentoGadoDetalhe::FormDestroy() {
    webhookFechamento.reset();
    morvantaAPI.reset();
    TCF_RecebimentoGadoDetalhe::FormDestroy();
}

// The company follows the line chosen in the list. When the list window is gone, or its line query
// is closed or empty, RetornaEmpresa supplies the company instead.
int TF_RecebimentoGadoDetalhe::CodigoEmpresa() const {
    if (F_RecebimentoGado && F_RecebimentoGado->Q_Empresa.active() && !F_RecebimentoGado->Q_Empresa.isEmpty())
        return static_cast<int>(F_RecebimentoGado->Q_Empresa.fieldByName("CODIGO_EMPRESA").asInteger());
    return RetornaEmpresa();
}

// Reads the current row of the list's query, so the result follows that row if it moves. Without a
// MainTable it is 0.
double TF_RecebimentoGadoDetalhe::OrdemAtual() const {
    return MainTable ? MainTable->fieldByName("Número Ordem Compra").asFloat() : 0;
}

// Closing and reopening keeps the order parameter set in FormShow, so the totals are reread for
// the same order. Needed after arrivals change, because the sums are computed by the statement and
// not from the grid's rows.
void TF_RecebimentoGadoDetalhe::ReabreTotais() {
    Q_Total_Recebimento.close();
    Q_Total_Recebimento.open();
}

// Prepares the window anew for whichever order the list stands on. The order of steps matters: the
// controls are enabled first, then the queries are opened, and only then are controls switched
// off. Opening Q_Recebimento disables the page buttons of a closed reception, and enabling
// everything after that would undo it.
void TF_RecebimentoGadoDetalhe::FormShow() {
    TCF_RecebimentoGadoDetalhe::FormShow();
    DS_OrdemCompra.setDataSet(MainTable);
    // An earlier settled order left the controls read-only: each order starts editable.
    HabilitaControles(this, true);
    // HabilitaControles has just enabled the form's controls, these two included, although the
    // window neither inserts nor saves orders.
    for (ui::SpeedButton* b : {B_Novo, B_Grava}) b->setEnabled(false);

    const double ordem = OrdemAtual();
    const int empresa = CodigoEmpresa();

    // Each query again for this order (the parameter the order is given as), all of them
    // sent together: one round trip to the server.
    Q_Pesagem.close();
    Q_Pesagem.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ordem);
    Q_Pesagem.paramByName("ID_PESAGEM_GADO").setAsFloat(0);
    // Inside this method the name stands for this lambda and hides the function prepara used by
    // the constructor. It closes the query before changing the parameter, so that the next opening
    // reads the new order and not the rows of the previous one.
    const auto prepara = [](db::Query& q, const char* parametro, double valor) {
        q.close();
        q.paramByName(parametro).setAsFloat(valor);
    };
    prepara(Q_Recebimento, "ID_ORDEM_COMPRA", ordem);
    prepara(Q_NotaFiscal, "ID_ORDEM_COMPRA_GADO", ordem);
    prepara(Q_TotalNota, "ID_ORDEM_COMPRA_GADO", ordem);
    prepara(Q_Total_Recebimento, "ID_ORDEM_COMPRA", ordem);
    prepara(Q_Consulta_Acerto, "ID_ORDEM_COMPRA", ordem);
    // The parameters are read by company, not by order, and the company comes from the line chosen
    // in the list.
    prepara(Q_Parametro, "CODIGO_EMPRESA", empresa);
    // Q_RecebimentoAfterOpen sets the caption of the close button when Q_Recebimento opens, and
    // the test of the caption further down depends on it.
    db::Query::openTogether({&Q_Pesagem, &Q_Recebimento, &Q_NotaFiscal, &Q_TotalNota, &Q_Total_Recebimento,
                             &Q_Consulta_Acerto, &Q_Parametro});
    b_ImprimeTicket->setEnabled(!Q_Pesagem.isEmpty());

    // A nonzero pesagem_recebimento means that trucks are weighed per order on their own page.
    // With 0, or with no parameter row, the page is hidden and the arrival page comes first; with
    // 0 each new arrival also gets a weighing number of its own in Q_RecebimentoAfterInsert.
    const bool pesagemPorOrdem =
        !Q_Parametro.isEmpty() && Q_Parametro.fieldByName("pesagem_recebimento").asInteger() != 0;
    TabSheet1->setTabVisible(pesagemPorOrdem);
    PageControl1->setActivePage(pesagemPorOrdem ? TabSheet1 : TabSheet2);
    // The keyboard starts on the page's grid: Insert adds, Enter changes, without a click first.
    if (ui::DBGrid* grade = pesagemPorOrdem ? DBGrid1 : DBGrid3; ui::canFocus(grade)) ui::setFocus(grade);

    // Any row from Q_Consulta_Acerto counts as settled; its contents are not looked at here.
    const bool acertado = !Q_Consulta_Acerto.isEmpty();
    // The search covers the whole form, so it finds the pop-up menus created with this window as
    // owner whatever page they serve.
    const auto menus = findChildren<ui::PopupMenu*>();
    if (acertado) {
        // Everything is switched off first and the way out is switched on again afterwards, by
        // button and by menu, so that a settled order can still be left.
        HabilitaControles(this, false);
        B_Sair->setEnabled(true);
        for (ui::PopupMenu* m : menus)
            for (ui::MenuItem* i : m->items()) i->setEnabled(false);
        Sair1->setEnabled(true);
    } else {
        // The menu items have to be enabled again here because an earlier settled order switched
        // them off one by one. The two that insert and save orders are then disabled once more.
        for (ui::PopupMenu* m : menus)
            for (ui::MenuItem* i : m->items()) i->setEnabled(true);
        Novo1->setEnabled(false);
        Grava1->setEnabled(false);
    }

    // For a closed reception the work ends here, which leaves the weighing and invoice buttons
    // disabled as AtualizaBotaoFecharReabrir set them while the query opened. The lines below
    // apply to an open reception.
    if (B_FecharRecebimento->caption() != "&Fechar") return;

    if (acertado) {
        B_Sair->setEnabled(true);
        for (ui::SpeedButton* b : {b_IncluiPesagem, b_AlteraPesagem, b_ExcluiPesagem, SpeedButton11, SpeedButton13})
            b->setEnabled(false);
    } else {
        for (ui::SpeedButton* b :
             {b_IncluiPesagem, b_AlteraPesagem, b_ExcluiPesagem, SpeedButton11, SpeedButton1, SpeedButton13})
            b->setEnabled(true);
    }
    // SpeedButton1 is the invoice page's change button. It is missing from the list disabled above
    // and is enabled here in both cases, so the invoices of a settled order can still be opened
    // while the reception is open.
    SpeedButton1->setEnabled(true);
}

void TF_RecebimentoGadoDetalhe::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalhe::FormClose(Action);
    // The order query belongs to the list: let go of it until the next opening.
    DS_OrdemCompra.setDataSet(nullptr);
}

// The check is split in three so that SpeedButton5Click can send the same statement along with
// other reads: ConsultaEscalaAbate prepares the query, someone opens it, and EscalaFechadaLida
// interprets the answer. This method does the three in a row for callers that need nothing else.
bool TF_RecebimentoGadoDetalhe::VerificaExisteEscalaAbate() {
    db::Query q(kNomeBanco);
    ConsultaEscalaAbate(q);
    q.open();
    return EscalaFechadaLida(q);
}

// Leaves the query prepared but closed; opening it is up to the caller. The parameter is the order
// current at this moment.
void TF_RecebimentoGadoDetalhe::ConsultaEscalaAbate(db::Query& q) const {
    q.close();
    q.sql().setLines(SqlEscalaAbateFechada());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(OrdemAtual());
}

// Closed means a row with EXISTE equal to 1. An unopened query or an empty answer counts as not
// closed, so a caller that forgets to open the query would let the operation through.
bool TF_RecebimentoGadoDetalhe::EscalaFechadaLida(const db::Query& q) {
    return q.active() && !q.isEmpty() && q.fieldByName("EXISTE").asInteger() == 1;
}

// Callers place their work directly after this call and test no result: db::Abort leaves by
// exception, so a closed schedule ends the whole click.
void TF_RecebimentoGadoDetalhe::RecusaSeEscalaFechada() {
    if (VerificaExisteEscalaAbate()) {
        ui::messageDlg(kMsgEscalaFechada, ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
}

// The global pointer is set before the operation runs because Q_RecebimentoBeforePost uses it to
// reach the entry window's controls. entrada owns the window for the length of this call, so
// operacao must finish its work inside it and must not keep the reference.
void TF_RecebimentoGadoDetalhe::AbreEntrada(
    const std::function<void(TF_RecebimentoGadoDetalheRecebimento&)>& operacao) {
    auto entrada = ui::make<TF_RecebimentoGadoDetalheRecebimento>(this);
    F_RecebimentoGadoDetalheRecebimento = entrada.get();
    operacao(*entrada);
}

// Adds an arrival in two stages: the document check first, then the entry window if that check
// allows it. The schedule, the check's data and the user's rights are read before either stage
// begins.
void TF_RecebimentoGadoDetalhe::SpeedButton5Click(QObject*) {
    // The menu item reaches this handler even when the button is disabled. The user is then told
    // if a closed schedule is in the way; otherwise the call ends without a message.
    if (!SpeedButton5->isEnabled()) {
        RecusaSeEscalaFechada();
        return;
    }
    // Whether the schedule is closed, what the document check starts with and the user's
    // rights over the arrival: one round trip.
    auto conferencia = ui::make<TF_RecebimentoConferenciaDocumentacao>(this);
    db::Query escala(kNomeBanco), direitos(kNomeBanco);
    ConsultaEscalaAbate(escala);
    ConsultaDireitos(direitos);
    // The pointers refer to queries of this method and of conferencia, which therefore has to stay
    // alive until its answers have been used by ConferirAssinaturaLida.
    std::vector<db::Query*> leituras{&escala};
    for (db::Query* q : conferencia->LeiturasConferencia(OrdemAtual())) leituras.push_back(q);
    leituras.push_back(&direitos);
    db::Query::openTogether(leituras);
    if (EscalaFechadaLida(escala)) {
        ui::messageDlg(kMsgEscalaFechada, ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
    // The guard reopens the totals however the method ends, including an abort thrown in the check
    // or in the entry window. It is created after the schedule test, so a refused click does not
    // read the totals again.
    const auto totais = qScopeGuard([this] { ReabreTotais(); });
    conferencia->ConferirAssinaturaLida(OrdemAtual());
    // Set by the document check. When it is false no entry window is opened and no arrival is
    // begun.
    if (conferencia->inserir_recebimento) {
        const TDireitosUsuario lidos = DireitosLidos(direitos);
        // lidos is captured by reference, which holds because AbreEntrada runs the function before
        // it returns.
        AbreEntrada([this, &lidos](TF_RecebimentoGadoDetalheRecebimento& e) { e.NovoRegistro(Q_Recebimento, lidos); });
    }
}

// The schedule is tested before the empty list, so a closed schedule is reported even when there
// is no arrival to change. The entry window edits the current row of Q_Recebimento, the one
// selected in the grid.
void TF_RecebimentoGadoDetalhe::SpeedButton6Click(QObject*) {
    RecusaSeEscalaFechada();
    if (Q_Recebimento.isEmpty()) return;
    const auto totais = qScopeGuard([this] { ReabreTotais(); });
    AbreEntrada([this](TF_RecebimentoGadoDetalheRecebimento& e) { e.AlteraRegistro(Q_Recebimento); });
}

void TF_RecebimentoGadoDetalhe::SpeedButton7Click(QObject*) {
    RecusaSeEscalaFechada();
    if (Q_Recebimento.isEmpty()) return;
    // The items are the arrival's head count and what the pens and lot weighings build on: they
    // are removed one by one on the arrival's items page, never along with the arrival.
    if (RecebimentoPossuiItens(Q_Recebimento.fieldByName("Número Recebimento").value())) {
        ui::messageDlg(kMsgRecebimentoComItens, ui::Icon::Warning, ui::mbOK);
        db::Abort();
    }
    // Created after the refusals above, so the totals are read again only once a deletion is
    // really attempted, whether it succeeds or is aborted.
    const auto totais = qScopeGuard([this] { ReabreTotais(); });
    AbreEntrada([this](TF_RecebimentoGadoDetalheRecebimento& e) { e.ExcluiRegistro(Q_Recebimento, true); });
}

// Goes through the change handler, so a double click meets the same schedule test as the button.
// HabilitaControles disables SpeedButton5 for a settled order, which makes the double click do
// nothing there.
void TF_RecebimentoGadoDetalhe::DBGrid3DblClick(QObject*) {
    if (SpeedButton5->isEnabled()) SpeedButton6Click(SpeedButton6);
}

void TF_RecebimentoGadoDetalhe::Q_RecebimentoAfterOpen(db::Query& DataSet) {
    DataSet.fieldByName("KM Recebimento").setDisplayFormat("#,0");
    // Taken from the row the query stands on after opening. A null date or a value of 0 means not
    // closed.
    const db::Field& fechamento = DataSet.fieldByName("DATA_FECHAMENTO");
    // An order without receptions is closed once it is received: its situation says so.
    const std::string situacao =
        MainTable && MainTable->active() && !MainTable->isEmpty() ? MainTable->fieldByName("Situação").asString() : "";
    // RecebimentoFechado is told whether there are arrivals, whether there is a closing date, and
    // the order's situation, and answers closed; the button wants open, hence the negation. With
    // an arrival and a null date, for instance, it is called with true and false.
    AtualizaBotaoFecharReabrir(
        !RecebimentoFechado(!DataSet.isEmpty(), !fechamento.isNull() && fechamento.asFloat() > 0, situacao));
}

void TF_RecebimentoGadoDetalhe::Q_PesagemAfterOpen(db::Query& DataSet) {
    for (const char* f : {"Peso Bruto", "Peso Líquido", "Tara"}) DataSet.fieldByName(f).setDisplayFormat("#,0");
    // In the usual mask letters L is a letter, 0 a digit and A either of them, so both ABC 1234
    // and ABC 1D23 can be entered.
    DataSet.fieldByName("Placa").setEditMask("LLL 0A00");
}

void TF_RecebimentoGadoDetalhe::Q_NotaFiscalAfterOpen(db::Query& DataSet) {
    for (const char* f : {"Valor Total", "Valor Icms", "BASE_CALCULO_ICMS", "VALOR_ICMS_FRETE_REC_ORIGEM"})
        DataSet.fieldByName(f).setDisplayFormat("###,###,##0.00");
    // The groups add up to the 44 digits of an invoice access key: 2 + 4 + 14 + 2 + 3 + 9 + 9 + 1.
    // The 0 after the first semicolon keeps the separators out of the stored value.
    DataSet.fieldByName("CHAVE_ACESSO").setEditMask("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_");
    FormatosNotasFiscais(DataSet);
}

void TF_RecebimentoGadoDetalhe::Q_TotalNotaAfterOpen(db::Query& DataSet) {
    DataSet.fieldByName("Total Boi").setDisplayFormat("###,##0");
    DataSet.fieldByName("Total Vaca").setDisplayFormat("###,##0");
    DataSet.fieldByName("Valor Total Geral").setDisplayFormat("###,###,##0.00");
}

// Keeps the caption, the hint and the six weighing and invoice buttons in step with one state.
// Q_RecebimentoAfterOpen calls it with what was read, and MostraSituacaoAtual calls it with the
// reported state when the connection is lost.
void TF_RecebimentoGadoDetalhe::AtualizaBotaoFecharReabrir(bool aberto) {
    B_FecharRecebimento->setCaption(aberto ? "&Fechar" : "&Reabrir");
    B_FecharRecebimento->setToolTip(
        QString::fromStdString(aberto ? "Fechar Recebimento Gado" : "Reabrir Recebimento Gado"));
    for (ui::SpeedButton* b :
         {b_IncluiPesagem, b_AlteraPesagem, b_ExcluiPesagem, SpeedButton11, SpeedButton1, SpeedButton13})
        b->setEnabled(aberto);
}

// ---- closing and reopening -------------------------------------------------------------------

void TF_RecebimentoGadoDetalhe::ValidaRecebimentoIntegracao(double idOrdemCompraGado) {
    // Called for reopening only. A value in ID_RECEBIMENTO_GADO_INTEGRA stops the click through
    // db::Abort; no row, or a null there, lets it go on.
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlRecebimentoIntegracao());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(idOrdemCompraGado);
    q.open();
    if (!q.isEmpty() && !q.fieldByName("ID_RECEBIMENTO_GADO_INTEGRA").isNull()) {
        ui::messageDlg("Atenção! Não é possível reabrir o Recebimento pois o mesmo foi originado da API de Integração.",
                       ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
}

// Brings the screen to the state after closing or reopening, whether that succeeded or not.
// Normally everything is read again; with the connection lost no query is tried and only the
// button is adjusted.
void TF_RecebimentoGadoDetalhe::MostraSituacaoAtual(const TResultadoFechamento& r) {
    if (r.conexaoPerdida) {
        // An unknown state leaves the caption as it was. The button is disabled in either case, so
        // a second attempt cannot start from a state the screen can no longer confirm; the next
        // FormShow enables it again unless the order is settled.
        if (r.estado != TEstadoRecebimento::Desconhecido) AtualizaBotaoFecharReabrir(r.estado == TEstadoRecebimento::Aberto);
        B_FecharRecebimento->setEnabled(false);
        return;
    }
    if (MainTable && MainTable->active()) {
        // The number is kept before closing because reopening loses the position, and locate needs
        // it to return to the same order. The list has to be refreshed before Q_Recebimento, whose
        // afterOpen handler reads the situation from this row.
        const rtl::Variant ordem = MainTable->fieldByName("Número Ordem Compra").value();
        MainTable->close();
        MainTable->open();
        MainTable->locate("Número Ordem Compra", ordem);
    }
    // Reopening runs Q_RecebimentoAfterOpen, which sets the caption and the page buttons, so they
    // need no separate call here.
    Q_Recebimento.close();
    Q_Recebimento.open();
    ReabreTotais();
}

// Closes or reopens depending on the caption shown when the button is pressed. The user confirms
// first, then the operation runs, then the screen is refreshed, and the message comes last.
void TF_RecebimentoGadoDetalhe::B_FecharRecebimentoClick(QObject*) {
    if (!B_FecharRecebimento->isEnabled()) return;
    // Both the order and the direction are fixed before the dialogs and before the refresh, which
    // can change the caption and reopens the list.
    const double ordem = OrdemAtual();
    const bool fechar = B_FecharRecebimento->caption() == "&Fechar";
    if (fechar) {
        if (ui::messageDlg("Confirma o Fechamento do Recebimento Gado?", ui::Icon::Question, ui::mbYesNo) != ui::mrYes)
            return;
    } else {
        if (ui::messageDlg("Confirma a Reabertura do Recebimento Gado?", ui::Icon::Question, ui::mbYesNo) != ui::mrYes)
            return;
        // Only reopening has this condition. It aborts the click before the closing object is
        // created, so nothing has been changed at that point.
        ValidaRecebimentoIntegracao(ordem);
    }
    // The closing object lives only for this call, but webhookFechamento belongs to the form: what
    // is placed in it stays until it is replaced or FormDestroy releases it.
    TFechamentoRecebimento fechamento(Q_Recebimento.database(), *morvantaAPI, &webhookFechamento);
    const TResultadoFechamento r = fechar ? fechamento.Fechar(ordem) : fechamento.Reabrir(ordem);
    // The screen shows what the database holds before the message is read.
    MostraSituacaoAtual(r);
    // An empty message means there is nothing to tell the user, and no dialog appears.
    if (!r.mensagem.empty()) ui::messageDlg(r.mensagem, r.icone, ui::mbOK);
}

// ---- defaults and checks of a reception --------------------------------------------------------

void TF_RecebimentoGadoDetalhe::Q_RecebimentoAfterInsert(db::Query& DataSet) {
    // Fills the new arrival from the order it belongs to. MainTable is dereferenced without a
    // test, so an arrival may only be inserted while the list's query is attached and stands on
    // the order.
    db::Query& oc = *MainTable;
    // The new numbers, what the order already receives and the server's clock: one round trip
    // (each read again on its own, with its own message, when the batch fails).
    const bool pesagemPropria = Q_Parametro.fieldByName("pesagem_recebimento").asInteger() == 0;
    db::Query seqPesagem(kNomeBanco), seqRecebimento(kNomeBanco), recebimento(kNomeBanco), relogio(kNomeBanco),
        assinatura(kNomeBanco);
    // nextval hands out a number for good: it is not returned if the arrival is cancelled or the
    // save fails, so gaps in the numbering are normal.
    const auto sequencia = [](db::Query& q, const char* nome) {
        q.sql().setLines({"SELECT nextval(:sequence) SEQUENCIAL"});
        q.paramByName("sequence").setAsString(nome);
    };
    sequencia(seqPesagem, "TALVO_PEC.SQ_PESAGEM_GADO");
    sequencia(seqRecebimento, "talvo_pec.sq_recebimento_gado");
    recebimento.sql().setLines(SqlRecebimentoDaOrdem());
    recebimento.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(OrdemAtual());
    ConsultaDataHoraServidor(relogio);
    // The document check made just before this arrival, if any, is read along.
    ConsultaUltimaConferenciaAssinatura(assinatura, oc.fieldByName("Número Ordem Compra").asFloat());
    // Decides for each value below whether it comes from the batch or from a separate read. After
    // a failed batch its queries must not be looked at.
    bool lidos = true;
    try {
        std::vector<db::Query*> leituras{&seqRecebimento, &recebimento, &relogio, &assinatura};
        // The weighing number is drawn only when the arrival carries its own weighing; otherwise
        // the sequence is not touched.
        if (pesagemPropria) leituras.insert(leituras.begin(), &seqPesagem);
        db::Query::openTogether(leituras);
    } catch (const db::DatabaseError&) {
        lidos = false;
    }
    // When trucks are weighed per order the field is left alone here, since the arrival then has
    // no weighing number of its own to create.
    if (pesagemPropria)
        DataSet.fieldByName("Código Pesagem Gado")
            .setAsFloat(lidos ? seqPesagem.fieldByName("SEQUENCIAL").asFloat()
                              : ProximoSequencial("TALVO_PEC.SQ_PESAGEM_GADO"));
    DataSet.fieldByName("Número Recebimento")
        .setAsFloat(lidos ? seqRecebimento.fieldByName("SEQUENCIAL").asFloat()
                          : ProximoSequencial("talvo_pec.sq_recebimento_gado"));
    DataSet.fieldByName("Número Ordem").setValue(oc.fieldByName("Número Ordem Compra").value());
    DataSet.fieldByName("Conferente").setAsString(RetornaUsuario());
    // The emission date starts as the order's slaughter date, not today's. The date checks in
    // Q_RecebimentoBeforePost measure departure and arrival against it.
    DataSet.fieldByName("Data Emissão").setValue(oc.fieldByName("Data Abate").value());
    // The fields ending in OC keep the order's own rancher and property beside the ones the
    // arrival finally uses. Q_RecebimentoBeforePost compares against this code when the animals
    // are marked as another rancher's.
    DataSet.fieldByName("CODIGO_PECUARISTA_OC").setValue(oc.fieldByName("Codigo Pecuarista").value());
    DataSet.fieldByName("nome_pecuraista_oc").setValue(oc.fieldByName("Pecuarista").value());
    DataSet.fieldByName("ID_PROPRIEDADE_RURAL_OC").setValue(oc.fieldByName("ID_PROPRIEDADE_RURAL").value());
    DataSet.fieldByName("DESCRICAO_PROPRIEDADE_OC").setValue(oc.fieldByName("Propriedade Rural").value());
    DataSet.fieldByName("MEIO_TRANSPORTE").setAsString("CA");
    // If an earlier arrival already gave the order a different receiving property, the new arrival
    // starts with that property and rancher; otherwise it starts with the order's own.
    if (const RecebimentoDaOrdem receb = lidos ? RecebimentoLido(recebimento) : LeRecebimentoDaOrdem();
        receb.Definido()) {
        DataSet.fieldByName("Código Propriedade Rural").setValue(receb.IdPropriedade);
        DataSet.fieldByName("Propriedade Rural").setValue(receb.Propriedade);
        DataSet.fieldByName("Código Pecuarista").setValue(receb.CodigoPecuarista);
        DataSet.fieldByName("Pecuarista").setValue(receb.Pecuarista);
        // Despite its name, 1 marks a rancher other than the order's: that is the value for which
        // Q_RecebimentoBeforePost demands a different rancher and checks the property's situation.
        // An arrival with the order's own rancher gets 0.
        DataSet.fieldByName("pecuarista_principal").setAsInteger(1);
    } else {
        DataSet.fieldByName("Código Propriedade Rural").setValue(oc.fieldByName("ID_PROPRIEDADE_RURAL").value());
        DataSet.fieldByName("Propriedade Rural").setValue(oc.fieldByName("Propriedade Rural").value());
        DataSet.fieldByName("Código Pecuarista").setValue(oc.fieldByName("Codigo Pecuarista").value());
        DataSet.fieldByName("Pecuarista").setValue(oc.fieldByName("Pecuarista").value());
        DataSet.fieldByName("pecuarista_principal").setAsInteger(0);
    }
    DataSet.fieldByName("KM Negociado").setAsFloat(0);
    // The clock is set from the server's answer before the arrival time is taken from it. After a
    // failed batch there is no answer, and Agora is used without this adjustment.
    if (lidos) Relogio.Acerta(relogio);
    DataSet.fieldByName("Chegada").setAsDateTime(Relogio.Agora());
    if (oc.fieldByName("Transportadora").isNull())
        DataSet.fieldByName("Transportadora").clear();
    else
        DataSet.fieldByName("Transportadora").setValue(oc.fieldByName("Transportadora").value());
    // The starting distance is the order's total. If that is null or below one kilometre the save
    // is refused until it is corrected.
    DataSet.fieldByName("KM Recebimento").setValue(oc.fieldByName("Distância Total").value());
    // Ties the arrival to the latest document check of the order, which SpeedButton5Click has run
    // just before the entry window opens.
    DataSet.fieldByName("id_recebimento_gado_assinatura")
        .setValue(lidos ? ConferenciaLida(assinatura)
                        : UltimaConferenciaAssinatura(oc.fieldByName("Número Ordem Compra").asFloat()));
}

// Reads on its own what the batches normally bring along, with the same statement, for the case in
// which the batched query has no answer. No row gives a record that is not Definido().
TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem TF_RecebimentoGadoDetalhe::LeRecebimentoDaOrdem() const {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlRecebimentoDaOrdem());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(OrdemAtual());
    q.open();
    return RecebimentoLido(q);
}


namespace {

// Shows the text and nothing more. Stopping the save is up to the caller, by db::Abort or by
// returning false.
void avisoAtencao(const std::string& texto) { ui::messageBox(texto, "Atenção", ui::Icon::Warning, ui::mbOK); }

} // namespace

// True when the cache holds a weighing marked as newly inserted whose number is not in the table.
// If weighing 501 was sent and the save was then rolled back, the cache still has 501 but the
// SELECT finds nothing, and the weighing has to be sent again.
bool TF_RecebimentoGadoDetalhe::PesagemNovaPerdida() {
    // The cheap tests on the cache come first; the database is asked only when there is a pending
    // inserted row.
    if (!Q_Pesagem.active() || Q_Pesagem.isEmpty() || !Q_Pesagem.updatesPending() ||
        Q_Pesagem.updateStatus() != db::UpdateStatus::Inserted)
        return false;
    db::Query q(kNomeBanco);
    q.sql().setLines({"SELECT 1 FROM TALVO_PEC.PESAGEM_GADO WHERE ID_PESAGEM_GADO = :ID_PESAGEM_GADO"});
    q.paramByName("ID_PESAGEM_GADO").setValue(Q_Pesagem.fieldByName("ID_PESAGEM_GADO").value());
    q.open();
    return q.isEmpty();
}

// Shared by the batch in Q_RecebimentoBeforePost and by the separate read in ValidaVeiculo, so
// both look the vehicle up by plate and state together. The query is left closed for the caller to
// open.
void TF_RecebimentoGadoDetalhe::ConsultaVeiculo(db::Query& q, const db::Query& DataSet) {
    q.close();
    q.sql().setLines(SqlVeiculo());
    q.paramByName("PLACA").setAsString(DataSet.fieldByName("Placa").asString());
    q.paramByName("UF_PLACA").setAsString(DataSet.fieldByName("UF Placa").asString());
}

// Does two things: copies the vehicle's stamp and equipment code into the arrival, and then, if
// the company requires it, checks that the vehicle data is complete. lido may be null or unopened,
// in which case the vehicle is read here. False means a message has been shown and the caller must
// stop the save.
bool TF_RecebimentoGadoDetalhe::ValidaVeiculo(db::Query& DataSet, const db::Query* lido) {
    db::Field& placa = DataSet.fieldByName("Placa");
    db::Field& ufPlaca = DataSet.fieldByName("UF Placa");
    bool ativo = false;
    // The fields can be written only while the row is being inserted or edited, so in any other
    // state the vehicle is neither looked up nor copied.
    const bool editando = DataSet.state() == db::DataSetState::Insert || DataSet.state() == db::DataSetState::Edit;
    if ((!placa.isNull() || !ufPlaca.isNull()) && editando) {
        db::Query leitura(kNomeBanco);
        if (!lido || !lido->active()) {
            ConsultaVeiculo(leitura, DataSet);
            leitura.open();
        }
        const db::Query& q = lido && lido->active() ? *lido : leitura;
        if (!q.isEmpty()) {
            // Only the value "A" counts as active. ativo stays false when no vehicle is found.
            ativo = q.fieldByName("ATIVO_INATIVO").asString() == "A";
            DataSet.fieldByName("Carimbo_recepcao").setValue(q.fieldByName("Carimbo_recepcao").value());
            DataSet.fieldByName("Equipamento_Codigo").setValue(q.fieldByName("Codigo_Equipamento").value());
        }
    }
    // The copying above happens whatever this parameter says; 0 only skips the checks. They run in
    // a fixed order and stop at the first failure, so the user sees one message at a time.
    if (Q_Parametro.fieldByName("informar_veiculo_ponto1").asInteger() == 0) return true;

    // Gives texts such as "ABC1D23 - SP" for the messages below.
    const std::string veiculo = placa.asString() + " - " + ufPlaca.asString();
    if (placa.asString().empty() || ufPlaca.asString().empty()) {
        avisoAtencao("Atenção! Placa ou UF Placa do Veículo não informados");
        return false;
    }
    // Filled from the vehicle row above, so a null here means that no equipment is known for the
    // plate.
    if (DataSet.fieldByName("equipamento_codigo").isNull()) {
        avisoAtencao("Atenção! Veículo não Localizado com a Placa Informada: " + veiculo);
        return false;
    }
    if (DataSet.fieldByName("carimbo_recepcao").asString().empty()) {
        avisoAtencao("Atenção! Veículo não Possui Carimbo Recepção Informado! Verifique o Veículo: " + veiculo);
        return false;
    }
    if (DataSet.fieldByName("CODIGO_MOTORISTA").isNull()) {
        avisoAtencao("Atenção! Motorista não Informado!");
        return false;
    }
    if (!ativo) {
        avisoAtencao("Atenção! Veículo encontra-se Inativo no sistema. Verifique!");
        return false;
    }
    return true;
}

// Runs before the arrival is stored and can both refuse it and change it: db::Abort stops the
// save, while some steps fill or clear fields. entrada is null when no entry window is open; the
// travel time, the date checks and the moves of focus are then left out.
void TF_RecebimentoGadoDetalhe::Q_RecebimentoBeforePost(db::Query& DataSet) {
    TF_RecebimentoGadoDetalheRecebimento* entrada = F_RecebimentoGadoDetalheRecebimento;
    auto foca = [](QWidget* w) {
        if (w && ui::canFocus(w)) ui::setFocus(w);
    };

    // What the checks below read goes to the server at once (one round trip); each check looks
    // at its answer in its turn, so the messages come in the same order.
    db::Query qPropriedade(kNomeBanco), qCidade(kNomeBanco), qPecuarista(kNomeBanco), qTransportadora(kNomeBanco),
        qMotorista(kNomeBanco);
    qPropriedade.sql().setLines(SqlPropriedadeDoPecuarista());
    qPropriedade.paramByName("CODIGO_ENTIDADE").setValue(DataSet.fieldByName("Código Pecuarista").value());
    qPropriedade.paramByName("ID_PROPRIEDADE_RURAL")
        .setValue(DataSet.fieldByName("Código Propriedade Rural").value());
    qCidade.sql().setLines(SqlCidadePropriedade());
    qCidade.paramByName("ID_PROPRIEDADE_RURAL").setValue(DataSet.fieldByName("Código Propriedade Rural").value());
    std::vector<db::Query*> leituras{&qPropriedade, &qCidade};
    // The three flags are set before reading and used again in steps 6 to 8. A query left out of
    // the batch is never opened, so its answer may only be read when its flag is true.
    const bool comPecuarista = !DataSet.fieldByName("id_entidade_proprietario").isNull();
    if (comPecuarista) {
        qPecuarista.sql().setLines({"select ativa from talvo_ven.entidade where id_entidade = :id_entidade"});
        qPecuarista.paramByName("id_entidade").setAsFloat(DataSet.fieldByName("id_entidade_proprietario").asFloat());
        leituras.push_back(&qPecuarista);
    }
    const bool comTransportadora =
        !DataSet.fieldByName("razão social").isNull() && !DataSet.fieldByName("transportadora").isNull();
    if (comTransportadora) {
        // The left join keeps the carrier's row even when it names no entity. Step 7 can therefore
        // tell a carrier without an entity, whose code is cleared, from one with an inactive
        // entity, which is refused.
        qTransportadora.sql().setLines({"select t.id_entidade, e.ativa",
                                        "  from talvo_ven.transportadora t",
                                        "  left join talvo_ven.entidade e on e.id_entidade = t.id_entidade",
                                        " where t.sequencial_transportadora = :codigo"});
        qTransportadora.paramByName("codigo").setValue(DataSet.fieldByName("transportadora").value());
        leituras.push_back(&qTransportadora);
    }
    const bool comMotorista = !DataSet.fieldByName("CODIGO_MOTORISTA").isNull();
    if (comMotorista) {
        // Built like the carrier's statement, so that step 8 can make the same distinction for the
        // driver.
        qMotorista.sql().setLines({"select f.id_entidade, e.ativa",
                                   "  from talvo_rh.funcionario f",
                                   "  left join talvo_ven.entidade e on e.id_entidade = f.id_entidade",
                                   " where f.codigo_funcionario = :codigo"});
        qMotorista.paramByName("codigo").setValue(DataSet.fieldByName("CODIGO_MOTORISTA").value());
        leituras.push_back(&qMotorista);
    }
    // What the order receives already, for a rancher other than the order's.
    db::Query qRecebimento(kNomeBanco), qVeiculo(kNomeBanco);
    if (DataSet.fieldByName("PECUARISTA_PRINCIPAL").asInteger() == 1) {
        // A member query, which may still hold the answer of an earlier save. It has to be closed
        // before the new property is set, or step 9 would judge the previous one.
        Q_VerificaSituacao.close();
        Q_VerificaSituacao.paramByName("ID_PROPRIEDADE_RURAL")
            .setValue(DataSet.fieldByName("Código Propriedade Rural").value());
        leituras.push_back(&Q_VerificaSituacao);
        qRecebimento.sql().setLines(SqlRecebimentoDaOrdem());
        qRecebimento.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(OrdemAtual());
        leituras.push_back(&qRecebimento);
    }
    // The vehicle of the plate (the checks above change no plate).
    if (!DataSet.fieldByName("Placa").isNull() || !DataSet.fieldByName("UF Placa").isNull()) {
        ConsultaVeiculo(qVeiculo, DataSet);
        leituras.push_back(&qVeiculo);
    }
    // There is no catch here, unlike in Q_RecebimentoAfterInsert: a failed read leaves the method
    // before anything has been written, and the arrival is not saved.
    db::Query::openTogether(leituras);
    // An entity that is missing or has no ATIVA counts as inactive.
    const auto ativa = [](const db::Query& q) { return !q.isEmpty() && q.fieldByName("ativa").asInteger() != 0; };
    // The entity a carrier or driver row names (Null when there is no row).
    const auto entidadeDe = [](const db::Query& q) {
        return q.isEmpty() ? rtl::Variant() : q.fieldByName("id_entidade").value();
    };

    // 1. The property belongs to the rancher.
    if (qPropriedade.isEmpty()) {
        avisoAtencao("A Propriedade Rural não é do Pecuarista Informado!");
        db::Abort();
    }
    // 2. Distance.
    const db::Field& km = DataSet.fieldByName("KM Recebimento");
    // The cast drops the fraction, so less than one whole kilometre counts as missing: 0.8 is
    // refused and 1.2 passes. The null test comes first.
    if (km.isNull() || static_cast<long long>(km.asFloat()) == 0) {
        ui::messageDlg(
            "Atenção! Distância \"KM\" não informada no Cadastro de Propriedade Rural! Por favor, verifique.",
            ui::Icon::Warning, ui::mbOK);
        db::Abort();
    }
    // 3. The reception's own truck weighing goes with it. A weighing written by a save that was
    // refused afterwards was rolled back with it and is still waiting in the cache: it goes again.
    const bool pesagemEmEdicao =
        Q_Pesagem.state() == db::DataSetState::Insert || Q_Pesagem.state() == db::DataSetState::Edit;
    // Applies only when arrivals carry their own weighing. The steps that follow can still refuse
    // the arrival after the weighing has been sent; PesagemNovaPerdida recognises that case at the
    // next save.
    if (Q_Parametro.fieldByName("pesagem_recebimento").asInteger() == 0 && (pesagemEmEdicao || PesagemNovaPerdida())) {
        // After the refused save the weighing was already posted, so its row has to be put back
        // into editing before the fields can be written.
        if (!pesagemEmEdicao) Q_Pesagem.edit();
        Q_Pesagem.fieldByName("Placa").setValue(DataSet.fieldByName("Placa").value());
        Q_Pesagem.fieldByName("UF Placa").setValue(DataSet.fieldByName("UF Placa").value());
        Q_Pesagem.fieldByName("Km Rodado").setValue(km.value());
        Q_Pesagem.fieldByName("Motorista").setValue(DataSet.fieldByName("Motorista").value());
        Q_Pesagem.fieldByName("Observação").setValue(DataSet.fieldByName("Observação").value());
        // post puts the row into the query's cache and applyUpdates sends it to the database; both
        // are needed, in this order.
        Q_Pesagem.post();
        Q_Pesagem.applyUpdates();
    }
    // 4. City of the property.
    DataSet.fieldByName("cidade").setValue(qCidade.isEmpty() ? rtl::Variant()
                                                             : qCidade.fieldByName("DESCRICAO").value());
    // 5. Travel time of the truck weighing the arrival points at, in hours and minutes as the
    // arrival entry computes it, into the row itself (both edits show it).
    if (entrada && entrada->cxDBMaskEdit2->isVisible()) {
        // When no travel time can be computed, both fields keep what they had.
        if (const auto tempo = TempoViagemPesagem(DataSet.fieldByName("Código Pesagem Gado").value())) {
            DataSet.fieldByName("TEMPO_VIAGEM").setAsString(*tempo);
            DataSet.fieldByName("TEMPO").setAsString(*tempo);
        }
    }
    // 6. Rancher active.
    if (comPecuarista && !ativa(qPecuarista)) {
        ui::messageDlg("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
    // 7. Carrier.
    if (comTransportadora) {
        if (entidadeDe(qTransportadora).isNull()) {
            // A carrier without an entity does not stop the save: the arrival is stored with no
            // carrier. An inactive entity does stop it.
            DataSet.fieldByName("transportadora").clear();
        } else if (!ativa(qTransportadora)) {
            ui::messageDlg(
                "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
                ui::Icon::Error, ui::mbOK);
            db::Abort();
        }
    }
    // 8. Driver.
    if (comMotorista) {
        if (entidadeDe(qMotorista).isNull()) {
            // Clearing the driver can still lead to a refusal: step 10 demands CODIGO_MOTORISTA
            // when the company requires vehicle data, and reports the driver as not informed.
            DataSet.fieldByName("CODIGO_MOTORISTA").clear();
        } else if (!ativa(qMotorista)) {
            ui::messageDlg(
                "Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                ui::Icon::Error, ui::mbOK);
            db::Abort();
        }
    }
    // 9. Animals of a rancher other than the order's.
    if (DataSet.fieldByName("PECUARISTA_PRINCIPAL").asInteger() == 1) {
        // Both codes are compared as text. Equal codes contradict the flag, which says that the
        // animals belong to someone other than the order's rancher.
        if (DataSet.fieldByName("Código Pecuarista").asString() ==
            DataSet.fieldByName("Codigo_Pecuarista_Oc").asString()) {
            avisoAtencao(
                "Flag de Fornecedor diferente da OC foi marcada! O Pecuarista não pode ser o mesmo informado na OC!");
            // Rancher and property are cleared together because the property belongs to the
            // rancher, so the user has to choose the pair again.
            for (const char* f : {"Código Pecuarista", "Pecuarista", "Código Propriedade Rural", "Propriedade Rural"})
                DataSet.fieldByName(f).clear();
            if (entrada) foca(entrada->DBEditPecuarista);
            db::Abort();
        }
        // TIPO "B" means blocked, and the reason comes from the same row. No row at all lets the
        // property through.
        if (!Q_VerificaSituacao.isEmpty() && Q_VerificaSituacao.fieldByName("TIPO").asString() == "B") {
            avisoAtencao("Atenção! Propriedade Rural Bloqueada!\rMotivo: " +
                         Q_VerificaSituacao.fieldByName("MOTIVO").asString());
            DataSet.fieldByName("Propriedade Rural").clear();
            if (entrada) foca(entrada->DBEditPropriedade);
            db::Abort();
        }
        // Only an order without one gets it (the statement says so too: a reception saved at
        // another workstation meanwhile is not overwritten).
        if (!(qRecebimento.active() ? RecebimentoLido(qRecebimento) : LeRecebimentoDaOrdem()).Definido()) {
            // Records this arrival's property and owner on the order, where
            // Q_RecebimentoAfterInsert finds them as the defaults of the next arrival.
            db::Query q(kNomeBanco);
            q.sql().setLines(SqlGravaPropriedadeRecebimento());
            q.paramByName("ID_PROPRIEDADE_RURAL_RECEB")
                .setValue(DataSet.fieldByName("Código Propriedade Rural").value());
            q.paramByName("ID_ENTIDADE_PROPRIETARIO_RECEB")
                .setValue(DataSet.fieldByName("id_entidade_proprietario").value());
            q.paramByName("ID_ORDEM_COMPRA_GADO").setValue(DataSet.fieldByName("Número Ordem").value());
            q.execSQL();
        }
    }
    // 10. Vehicle.
    if (!ValidaVeiculo(DataSet, &qVeiculo)) db::Abort();
    // 11. Dates: departure and arrival within 30 days of the emission, either way.
    if (entrada) {
        // The emission date is required first because the two checks below are distances from it.
        if (entrada->AdrockDBDateTimeEdit1->isEmpty()) {
            avisoAtencao("Operação não permitida! Data de Emissão Inválida, Verifique!");
            foca(entrada->AdrockDBDateTimeEdit1);
            db::Abort();
        }
        const double emissao = DataSet.fieldByName("Data Emissão").asDateTime().value();
        // The values are days with a fraction, and fabs makes the limit count in both directions.
        // Exactly 30.0 days passes; 30.5 days, before or after, is refused.
        auto foraDoPrazo = [&](const char* nomeCampo) {
            return std::fabs(emissao - DataSet.fieldByName(nomeCampo).asDateTime().value()) > 30.0;
        };
        // Departure is optional: an empty edit skips the check. The same holds for the arrival
        // time below.
        if (!entrada->AdrockDBDateTimeEdit5->isEmpty() && foraDoPrazo("Data Embarque")) {
            avisoAtencao("Operação não permitida! Data de Embarque Inválida, Verifique!");
            foca(entrada->AdrockDBDateTimeEdit5);
            db::Abort();
        }
        if (!entrada->AdrockDBDateTimeEdit6->isEmpty() && foraDoPrazo("Chegada")) {
            avisoAtencao("Operação não permitida! Data de Chegada Inválida, Verifique!");
            foca(entrada->AdrockDBDateTimeEdit6);
            db::Abort();
        }
    }
}
