/*
 * Drives the form on which one arrival of cattle under a purchase order is typed, weighed,
 * itemised and ticketed. The arrival is the current row of MainTable; the truck weighing, the
 * parameters and the order are queries of F_RecebimentoGadoDetalhe, shared with that form.
 * FormShow reads what it needs in one batch, picks the pages by weighing mode and runs the same
 * exit handlers that check a typed code, which the search buttons call too. Items hang on a saved
 * arrival, so reaching their page or adding one saves it first. FormClose drops unsaved rows and
 * reopens the shared lists.
 */
#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>

#include <cmath>
#include <functional>
#include <cstdio>

#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/print/TicketPrinter.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"
#include "reception/U_RecebimentoGadoDetalheRecebimentoDetalhe.h"
#include "platform/devices/SerialPort.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"
#include "weighing/SqlRecebimentoGadoDetalheRecebimento.h"
#include "weighing/TempoViagem.h"
#include "weighing/U_RecebimentoGadoDetalheRecebimentoPesagem.h"

using namespace sql::RecebimentoGadoDetalheRecebimento;

// Set in FormShow and not in the constructor, so it names the instance shown last. Being a
// QPointer it turns null when that form is destroyed.
QPointer<TF_RecebimentoGadoDetalheRecebimento> F_RecebimentoGadoDetalheRecebimento;

namespace {

const TLayoutFormulario kLayoutRecebimento(TLayoutFormulario::Estilo::Ficha, 110);

// Operators of the search dialog, counted from 1.
constexpr int kFinalizado = 2;
constexpr int kContendo = 3;
// Entity type of a rancher.
constexpr int kTipoPecuarista = 5;
// The green of a vehicle with its reception stamp.
constexpr ui::TColor kVerdeCarimbo = 47360;

// Insert and Edit are the states in which a field may be written. The exit handlers ask this
// before they touch a row, so leaving a control while the arrival is only browsed changes nothing.
bool editando(const db::Query& q) {
    return q.active() && (q.state() == db::DataSetState::Insert || q.state() == db::DataSetState::Edit);
}

// Null and the empty text count alike. A numeric 0 is not blank here, since its text is "0"; that
// is why the rancher and driver codes are tested against 0 as well.
bool vazio(const db::Field& f) { return f.isNull() || f.asString().empty(); }

// What the order already receives: as read by the opening of the form while it opens (`lido`),
// else as the database holds it now.
TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem recebimentoDaOrdem(const db::Query* lido) {
    // Without the record form there is no order to ask about, so the answer is a default one. A
    // `lido` that is null or closed sends the question to the record form; only an open one is
    // read below.
    if (!F_RecebimentoGadoDetalhe) return {};
    if (!lido || !lido->active()) return F_RecebimentoGadoDetalhe->LeRecebimentoDaOrdem();
    TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem r;
    // Open but without rows means that the order receives nothing yet: the result stays as
    // constructed, and no field is read from a row that does not exist.
    if (lido->isEmpty()) return r;
    r.IdPropriedade = lido->fieldByName("ID_PROPRIEDADE_RURAL_RECEB").value();
    r.Propriedade = lido->fieldByName("DESCRICAO_PROPRIEDADE_RECEB").value();
    r.CodigoPecuarista = lido->fieldByName("CODIGO_ENTIDADE_RECEB").value();
    r.Pecuarista = lido->fieldByName("NOME_PECUARISTA_RECEB").value();
    return r;
}

// Focuses the first control inside `pai`, in tab order, that can take the focus.
void PrimeiroCampo(QWidget* pai) {
    // The focus chain is a ring through the whole window, not just through `pai`, hence the
    // ancestor test on each widget. The walk normally ends on coming back to `pai`; the counter
    // ends it after 10000 steps should the ring never lead there.
    int voltas = 0;
    for (QWidget* w = pai->nextInFocusChain(); w && w != pai && voltas < 10000; w = w->nextInFocusChain(), ++voltas)
        if (pai->isAncestorOf(w) && ui::canFocus(w) && ui::controlOf(w)) {
            ui::setFocus(w);
            return;
        }
}

// "%.0f" writes an order number in full, without decimals or exponent: 12345678 gives "12345678",
// where a stream with its default six digits would give 1.23457e+07. Text longer than the buffer
// would be cut by snprintf, not written past its end.
std::string textoInteiro(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

// The controls of the form a closed arrival turns read-only (edits) or off (buttons).
void editavel(QWidget* w, bool sim) {
    // The four edit kinds stay enabled and only turn read-only, so a closed arrival can still be
    // entered and its text selected. setEnabled(true) also undoes an earlier disabling, so a
    // caller that wants an edit disabled has to do it after this call.
    if (auto* e = dynamic_cast<ui::DBEdit*>(w)) {
        e->setReadOnly(!sim);
        e->setEnabled(true);
    } else if (auto* n = dynamic_cast<ui::DBNumEdit*>(w)) {
        n->setReadOnly(!sim);
        n->setEnabled(true);
    } else if (auto* d = dynamic_cast<ui::DBDateTimeEdit*>(w)) {
        d->setReadOnly(!sim);
        d->setEnabled(true);
    } else if (auto* m = dynamic_cast<ui::DBMemo*>(w)) {
        m->setReadOnly(!sim);
        m->setEnabled(true);
    } else if (w) {
        // Buttons and other widgets have no read-only state and are switched off instead. A null
        // pointer fails each cast above and this test too, so it passes through without effect.
        w->setEnabled(sim);
    }
}

} // namespace

// ---- layout ----------------------------------------------------------------------------------

TCF_RecebimentoGadoDetalheRecebimento::TCF_RecebimentoGadoDetalheRecebimento(QWidget* owner) : TF_DetailGrid5(owner) {
    // This constructor only builds: it creates the controls with the names of their fields and
    // gives the queries their statements. The data sources of the arrival and the weighing, and
    // the event handlers, are attached by the derived class.
    setObjectName("F_RecebimentoGadoDetalheRecebimento");
    setCaption("Controle Recebimento Gado");
    resize(860, 620);

    ToolBar1->addSeparator("Panel_Separator_2", 8);
    b_Configuracao = ToolBar1->addButton("b_Configuracao", "Configurar", "Configurar a porta da balança");

    Q_Funcionario.setName("Q_Funcionario");
    Q_Funcionario.setReadOnly(true);
    Q_Funcionario.sql().setLines(SqlFuncionario());
    Q_Item.setName("Q_Item");
    Q_Item.sql().setLines(SqlItens());
    // The id parameters are declared Float once, here, to match the setAsFloat calls that fill
    // them before each opening.
    Q_Item.paramByName("ID_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);
    // With cached updates a posted item stays in memory until the updates are applied; the insert,
    // update and delete statements of Upd_Item are what writes it then.
    Q_Item.setCachedUpdates(true);
    Upd_Item.insertSQL().setLines(SqlInsereItem());
    Upd_Item.modifySQL().setLines(SqlAlteraItem());
    Upd_Item.deleteSQL().setLines(SqlExcluiItem());
    Q_Item.setUpdateObject(&Upd_Item);
    Q_Ticket.setName("Q_Ticket");
    Q_Ticket.setReadOnly(true);
    Q_Ticket.sql().setLines(SqlTicket());
    Q_Ticket.paramByName("ID_PESAGEM_GADO").setDataType(db::FieldType::Float);
    // Not the truck weighing: this query holds the weights per corral that the ticket lists. The
    // truck weighing is the Q_Pesagem of F_RecebimentoGadoDetalhe, so a call without that prefix
    // works on another table altogether.
    Q_Pesagem.setName("Q_Pesagem");
    Q_Pesagem.setReadOnly(true);
    Q_Pesagem.sql().setLines(SqlPesagensCurral());
    Q_Pesagem.paramByName("ID_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);

    // ---- footer ----
    Panel_Rodape = kLayoutRecebimento.painel(this, "Panel_Rodape", ui::Align::alBottom, 34);
    Panel_Rodape->setBevel(ui::Panel::Bevel::Lowered);
    kLayoutRecebimento.rotulo(Panel_Rodape, "Conferente", 10, 6, 80);
    DBText_Conferente = kLayoutRecebimento.texto(Panel_Rodape, "DBText_Conferente", "Conferente", 90, 6, 200);
    Label_Tempo = kLayoutRecebimento.rotulo(Panel_Rodape, "Tempo Viagem", 520, 6, 100);
    // Bound to TEMPO, while cxDBMaskEdit1 on the transport page is bound to TEMPO_VIAGEM. The
    // footer one is shown when the arrival links to a weighing of the order, the other when the
    // arrival has its own.
    cxDBMaskEdit2 = kLayoutRecebimento.edicao(Panel_Rodape, "cxDBMaskEdit2", "TEMPO", 620, 5, 70);

    // ---- header ----
    Panel_Cabecalho = kLayoutRecebimento.painel(this, "Panel_Cabecalho", ui::Align::alTop, 150);
    QWidget* c = Panel_Cabecalho;
    GroupBox_Fornecedor = new ui::GroupBox(c, "");
    GroupBox_Fornecedor->setName("GroupBox_Fornecedor");
    ui::setBounds(GroupBox_Fornecedor, 8, 2, 500, 80);
    QWidget* g = GroupBox_Fornecedor;
    Label_Pecuarista = kLayoutRecebimento.rotulo(g, "Pecuarista", 8, 18, 110);
    DBEditPecuarista = kLayoutRecebimento.edicao(g, "DBEditPecuarista", "Código Pecuarista", 120, 18, 70);
    b_Pecuarista = kLayoutRecebimento.pesquisa(g, "b_Pecuarista", "Pesquisa Proprietários", 192, 18);
    DBText_Pecuarista = kLayoutRecebimento.texto(g, "DBText_Pecuarista", "Pecuarista", 222, 18, 270);
    Label_Propriedade = kLayoutRecebimento.rotulo(g, "Propriedade Rural", 8, 48, 110);
    DBEditPropriedade = kLayoutRecebimento.edicao(g, "DBEditPropriedade", "Código Propriedade Rural", 120, 48, 70);
    b_Propriedade = kLayoutRecebimento.pesquisa(g, "b_Propriedade", "Pesquisa Propriedades Rurais", 192, 48);
    DBText_Propriedade = kLayoutRecebimento.texto(g, "DBText_Propriedade", "Propriedade Rural", 222, 48, 270);

    DBCheckBox1 = new ui::DBCheckBox(c, "Fornecedor Diferente da Ordem de Compra");
    DBCheckBox1->setName("DBCheckBox1");
    // Whatever the field's name suggests, 1 means that the supplier is typed here because it
    // differs from the order's; see AjustarFornecedor and the blocked property check, which both
    // go by that reading.
    DBCheckBox1->setDataField("PECUARISTA_PRINCIPAL");
    DBCheckBox1->setValues("1", "0");
    ui::setBounds(DBCheckBox1, 520, 12, 330, 20);
    Label_Data = kLayoutRecebimento.rotulo(c, "Data", 520, 46, 40);
    AdrockDBDateTimeEdit1 =
        kLayoutRecebimento.data(c, "AdrockDBDateTimeEdit1", "Data Emissão", 560, 46, ui::DateTimeEdit::Kind::Date);

    GroupBox_FornecedorOC = new ui::GroupBox(c, "Fornecedor Ordem de Compra (Faturamento)");
    GroupBox_FornecedorOC->setName("GroupBox_FornecedorOC");
    ui::setBounds(GroupBox_FornecedorOC, 8, 84, 500, 62);
    QWidget* o = GroupBox_FornecedorOC;
    kLayoutRecebimento.rotulo(o, "Pecuarista", 8, 16, 70);
    DBEdit_PecuaristaOC = kLayoutRecebimento.edicao(o, "DBEdit_PecuaristaOC", "CODIGO_PECUARISTA_OC", 80, 16, 60);
    DBText_PecuaristaOC = kLayoutRecebimento.texto(o, "DBText_PecuaristaOC", "nome_pecuraista_oc", 146, 16, 340);
    kLayoutRecebimento.rotulo(o, "Propriedade Rural", 8, 38, 110);
    DBEdit_PropriedadeOC = kLayoutRecebimento.edicao(o, "DBEdit_PropriedadeOC", "ID_PROPRIEDADE_RURAL_OC", 120, 38, 60);
    DBText_PropriedadeOC = kLayoutRecebimento.texto(o, "DBText_PropriedadeOC", "DESCRICAO_PROPRIEDADE_OC", 186, 38, 300);
    for (ui::DBEdit* e : {DBEdit_PecuaristaOC, DBEdit_PropriedadeOC}) {
        // The order's supplier is shown for comparison only. HabilitarEdicao does not list these
        // two edits and the group they sit in is not the one HabilitaFornecedor switches, so they
        // stay disabled.
        e->setEnabled(false);
        // The height is cut to 20 so that both rows fit the low group box: the first edit spans 16
        // to 36 and the second starts at 38.
        ui::setBounds(e, e->x(), e->y(), e->width(), 20);
    }

    Panel_Pesagem = new ui::Panel(c, "");
    Panel_Pesagem->setName("Panel_Pesagem");
    Panel_Pesagem->setBevel(ui::Panel::Bevel::Lowered);
    ui::setBounds(Panel_Pesagem, 516, 84, 330, 62);
    kLayoutRecebimento.rotulo(Panel_Pesagem, "Pesagem", 8, 6, 60);
    DBEdit3 = kLayoutRecebimento.edicao(Panel_Pesagem, "DBEdit3", "Código Pesagem Gado", 70, 6, 80);
    SpeedButton1 = kLayoutRecebimento.pesquisa(Panel_Pesagem, "SpeedButton1", "Pesquisa Pesagens da Ordem de Compra", 152, 6);
    kLayoutRecebimento.rotulo(Panel_Pesagem, "Placa", 8, 34, 60);
    DBText_PlacaPesagem = kLayoutRecebimento.texto(Panel_Pesagem, "DBText_PlacaPesagem", "Placa", 70, 34, 120);

    // ---- pages ----
    PageControl1 = new ui::PageControl(this);
    PageControl1->setName("PageControl1");
    // The pages take the room that the docked footer and header leave free.
    ui::setAlign(PageControl1, ui::Align::alClient);
    TabSheet_Pesagem = PageControl1->addPage("TabSheet_Pesagem", "Pesagem");
    TabSheet_Transporte = PageControl1->addPage("TabSheet_Transporte", "Transporte");
    TabSheet_Itens = PageControl1->addPage("TabSheet_Itens", "Itens");

    // Pesagem
    QWidget* p = TabSheet_Pesagem;
    Panel_PesoBalanca = new ui::Panel(p, "");
    Panel_PesoBalanca->setName("Panel_PesoBalanca");
    Panel_PesoBalanca->setColor(ui::clBlack);
    ui::setBounds(Panel_PesoBalanca, 500, 10, 330, 110);
    Label_TituloPeso = new ui::Label(Panel_PesoBalanca, "Peso Bruto");
    Label_TituloPeso->setFontColor(ui::clWhite);
    ui::setBounds(Label_TituloPeso, 10, 6, 200, 20);
    LblPeso = new ui::Label(Panel_PesoBalanca, "0");
    LblPeso->setName("LblPeso");
    LblPeso->setFontColor(ui::clYellow);
    LblPeso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setFontSize(LblPeso, 36);
    ui::setBold(LblPeso, true);
    ui::setBounds(LblPeso, 10, 30, 280, 70);

    b_PesoBruto = kLayoutRecebimento.botao(p, "b_PesoBruto", "Peso &Bruto", "Ler o peso bruto", 10, 12);
    DBNumEdit1 = kLayoutRecebimento.numero(p, "DBNumEdit1", "Peso Bruto", 112, 14, 100);
    kLayoutRecebimento.rotulo(p, "Data Peso Bruto", 222, 14, 100);
    AdrockDBDateTimeEdit2 =
        kLayoutRecebimento.data(p, "AdrockDBDateTimeEdit2", "Data Peso Bruto", 322, 14, ui::DateTimeEdit::Kind::Date);
    b_Tara = kLayoutRecebimento.botao(p, "b_Tara", "&Tara", "Ler a tara", 10, 46);
    DBNumEdit2 = kLayoutRecebimento.numero(p, "DBNumEdit2", "Tara", 112, 48, 100);
    kLayoutRecebimento.rotulo(p, "Data Tara", 222, 48, 100);
    AdrockDBDateTimeEdit3 =
        kLayoutRecebimento.data(p, "AdrockDBDateTimeEdit3", "Data Tara", 322, 48, ui::DateTimeEdit::Kind::Date);
    kLayoutRecebimento.rotulo(p, "Líquido", 12, 82, 96);
    DBText_PesoLiquido = kLayoutRecebimento.texto(p, "DBText_PesoLiquido", "Peso Líquido", 112, 82, 100);
    kLayoutRecebimento.rotulo(p, "Balanceiro", 222, 82, 100);
    DBText_Balanceiro = kLayoutRecebimento.texto(p, "DBText_Balanceiro", "Balanceiro", 322, 82, 140);
    b_Pesagem = kLayoutRecebimento.botao(p, "b_Pesagem", " Pesagem", "Importar uma pesagem do balancão", 10, 112);
    SpeedButton8 = kLayoutRecebimento.botao(p, "SpeedButton8", "Ticket", "Imprimir Ticket da Pesagem", 112, 112);
    kLayoutRecebimento.rotulo(p, "Observação", 12, 146, 96);
    DBMemo1 = new ui::DBMemo(p);
    DBMemo1->setName("DBMemo1");
    DBMemo1->setDataField("Observação");
    ui::setBounds(DBMemo1, 10, 168, 820, 140);

    // Transporte
    QWidget* t = TabSheet_Transporte;
    Panel_Transportadora = kLayoutRecebimento.painel(t, "Panel_Transportadora", ui::Align::alTop, 40);
    kLayoutRecebimento.rotulo(Panel_Transportadora, "Transportadora", 10, 8, 130);
    DBEdit8 = kLayoutRecebimento.edicao(Panel_Transportadora, "DBEdit8", "Transportadora", 142, 8, 80);
    SpeedButton2 = kLayoutRecebimento.pesquisa(Panel_Transportadora, "SpeedButton2", "Pesquisa Transportadora", 224, 8);
    DBText_RazaoSocial = kLayoutRecebimento.texto(Panel_Transportadora, "DBText_RazaoSocial", "Razão Social", 254, 8, 500);

    Panel_Veiculo = kLayoutRecebimento.painel(t, "Panel_Veiculo", ui::Align::alClient, 300);
    QWidget* v = Panel_Veiculo;
    kLayoutRecebimento.rotulo(v, "Tipo Frota", 10, 6, 130);
    DBNumEdit4 = kLayoutRecebimento.numero(v, "DBNumEdit4", "Codigo Frota", 142, 6, 80);
    b_frota = kLayoutRecebimento.pesquisa(v, "b_frota", "Pesquisa Tipo de Frota", 224, 6);
    DBText_Frota = kLayoutRecebimento.texto(v, "DBText_Frota", "Descrição Frota", 254, 6, 300);
    kLayoutRecebimento.rotulo(v, "Meio de Transporte", 10, 36, 130);
    DBEdit_MeioTransporte = kLayoutRecebimento.edicao(v, "DBEdit_MeioTransporte", "MEIO_TRANSPORTE", 142, 36, 50);
    DBEdit_MeioTransporte->setCharCase(true);
    kLayoutRecebimento.rotulo(v, "Tempo de Viagem", 250, 36, 118);
    cxDBMaskEdit1 = kLayoutRecebimento.edicao(v, "cxDBMaskEdit1", "TEMPO_VIAGEM", 372, 36, 70);
    kLayoutRecebimento.rotulo(v, "Distância Percorrida", 10, 66, 130);
    DBEdit_Km = kLayoutRecebimento.edicao(v, "DBEdit_Km", "KM Recebimento", 142, 66, 80);
    kLayoutRecebimento.rotulo(v, "Km", 226, 66, 30);
    kLayoutRecebimento.rotulo(v, "Embarque", 10, 96, 130);
    // Departure and arrival are edited with the time of day, unlike the dates of the two weights,
    // because the travel time is worked out from these two values.
    AdrockDBDateTimeEdit5 =
        kLayoutRecebimento.data(v, "AdrockDBDateTimeEdit5", "Data Embarque", 142, 96, ui::DateTimeEdit::Kind::DateTime);
    kLayoutRecebimento.rotulo(v, "Chegada", 306, 96, 64);
    AdrockDBDateTimeEdit6 =
        kLayoutRecebimento.data(v, "AdrockDBDateTimeEdit6", "Chegada", 372, 96, ui::DateTimeEdit::Kind::DateTime);
    kLayoutRecebimento.rotulo(v, "Placa / UF", 10, 126, 130);
    AdrockDBMaskEdit1 = kLayoutRecebimento.edicao(v, "AdrockDBMaskEdit1", "Placa", 142, 126, 90);
    AdrockDBMaskEdit1->setCharCase(true);
    DBEdit9 = kLayoutRecebimento.edicao(v, "DBEdit9", "UF Placa", 236, 126, 36);
    DBEdit9->setCharCase(true);
    kLayoutRecebimento.rotulo(v, "Minuta", 306, 126, 64);
    DBEdit_Minuta = kLayoutRecebimento.edicao(v, "DBEdit_Minuta", "Minuta", 372, 126, 150);
    kLayoutRecebimento.rotulo(v, "Motorista", 10, 156, 130);
    edtMotorista = kLayoutRecebimento.edicao(v, "edtMotorista", "CODIGO_MOTORISTA", 142, 156, 80);
    b_motorista = kLayoutRecebimento.pesquisa(v, "b_motorista", "Pesquisa Motorista", 224, 156);
    DBEdit_Motorista = kLayoutRecebimento.edicao(v, "DBEdit_Motorista", "Motorista", 254, 156, 330);
    // VerificarCarimboVeiculo decides whether this panel is seen and in which colour; nothing else
    // here shows it. The caption sits at the top to leave the middle to the stamp's text.
    Panel_Carimbo = new ui::Panel(v, "Carimbo");
    Panel_Carimbo->setName("Panel_Carimbo");
    Panel_Carimbo->setBevel(ui::Panel::Bevel::Lowered);
    Panel_Carimbo->setCaptionAlignment(Qt::AlignTop | Qt::AlignHCenter);
    ui::setBounds(Panel_Carimbo, 640, 96, 180, 84);
    DBText_Carimbo = kLayoutRecebimento.texto(Panel_Carimbo, "DBText_Carimbo", "CARIMBO_RECEPCAO", 8, 40, 164);
    DBText_Carimbo->setAlignment(Qt::AlignCenter);

    // Itens
    QWidget* i = TabSheet_Itens;
    ui::Panel* botoes = kLayoutRecebimento.painel(i, "Panel_BotoesItens", ui::Align::alRight, 100);
    SpeedButton4 =
        kLayoutRecebimento.botao(botoes, "SpeedButton4", "Inclui", "Inclui Item no Controle de Recebimento do Gado", 4, 24, 90);
    SpeedButton17 =
        kLayoutRecebimento.botao(botoes, "SpeedButton17", "Altera", "Altera Item no Controle de Recebimento do Gado", 4, 54, 90);
    SpeedButton21 =
        kLayoutRecebimento.botao(botoes, "SpeedButton21", "Exclui", "Exclui Item no Controle de Recebimento do Gado", 4, 84, 90);
    ui::GroupBox* itens = new ui::GroupBox(i, "Itens Recebidos");
    itens->setName("GroupBox_Itens");
    ui::setAlign(itens, ui::Align::alClient);
    DBGrid3 = new ui::DBGrid(itens, ui::DBGrid::Kind::Suite);
    DBGrid3->setName("DBGrid3");
    DBGrid3->setDataSource(&DS_Item);
    // Items are not typed in the grid. They change through the forms opened by the three buttons,
    // the popup menu or a double click, which work on Q_Item itself.
    DBGrid3->setReadOnly(true);
    DBGrid3->addColumn("Código Espécie", "Código", 70);
    DBGrid3->addColumn("Espécie", "Espécie", 300);
    DBGrid3->addColumn("Quantidade", "Quantidade", 100);
    ui::setBounds(DBGrid3, 8, 20, 600, 300);
    ui::setAlign(DBGrid3, ui::Align::alClient);
    DBGrid3->setPopupMenu(PopupMenu2);
}

// ---- behaviour ---------------------------------------------------------------------------------

TF_RecebimentoGadoDetalheRecebimento::TF_RecebimentoGadoDetalheRecebimento(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimento(owner) {
    OnCommitted = [this] { PesagemGravada(); };
    Leitor = new TLeitorBalanca(this);
    // The reader gets the controls it works with, but LePeso later takes the weight from the
    // reader's Numero and not from this label, so the caption's format has no bearing on what is
    // stored.
    Leitor->setLabelPeso(LblPeso);
    Leitor->setPainelPeso(Panel_PesoBalanca);
    Leitor->setBotaoConfigurar(b_Configuracao);
    Leitor->setMaxBufferSize(1000);

    if (F_RecebimentoGadoDetalhe) {
        // Two rows feed this form: the arrival, and its truck weighing. A control bound to the
        // wrong one would look for its field in the other query. Without the record form nothing
        // is bound and the edits stay unconnected.
        db::DataSource* rec = &F_RecebimentoGadoDetalhe->DS_Recebimento;
        db::DataSource* pes = &F_RecebimentoGadoDetalhe->DS_Pesagem;
        for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{DBEditPecuarista,
                                                                      DBText_Pecuarista,
                                                                      DBEditPropriedade,
                                                                      DBText_Propriedade,
                                                                      DBCheckBox1,
                                                                      AdrockDBDateTimeEdit1,
                                                                      DBEdit_PecuaristaOC,
                                                                      DBText_PecuaristaOC,
                                                                      DBEdit_PropriedadeOC,
                                                                      DBText_PropriedadeOC,
                                                                      DBEdit3,
                                                                      DBText_PlacaPesagem,
                                                                      DBMemo1,
                                                                      DBEdit8,
                                                                      DBText_RazaoSocial,
                                                                      DBNumEdit4,
                                                                      DBText_Frota,
                                                                      DBEdit_MeioTransporte,
                                                                      cxDBMaskEdit1,
                                                                      DBEdit_Km,
                                                                      AdrockDBDateTimeEdit5,
                                                                      AdrockDBDateTimeEdit6,
                                                                      AdrockDBMaskEdit1,
                                                                      DBEdit9,
                                                                      DBEdit_Minuta,
                                                                      edtMotorista,
                                                                      DBEdit_Motorista,
                                                                      DBText_Carimbo,
                                                                      DBText_Conferente,
                                                                      cxDBMaskEdit2})
            c->setDataSource(rec);
        // Only the two weights, their dates, the net weight and the scale operator belong to the
        // weighing. The memo and the weighing code shown near them are fields of the arrival and
        // so are in the list above.
        for (ui::DataAware* c :
             std::initializer_list<ui::DataAware*>{DBNumEdit1, AdrockDBDateTimeEdit2, DBNumEdit2, AdrockDBDateTimeEdit3,
                                                   DBText_PesoLiquido, DBText_Balanceiro})
            c->setDataSource(pes);
    }

    b_Pecuarista->onClick = [this](QObject* s) { b_PecuaristaClick(s); };
    DBEditPecuarista->onExit = [this](QObject* s) { DBEditPecuaristaExit(s); };
    b_Propriedade->onClick = [this](QObject* s) { b_PropriedadeClick(s); };
    DBEditPropriedade->onExit = [this](QObject* s) { DBEditPropriedadeExit(s); };
    DBCheckBox1->onClick = [this](QObject* s) { DBCheckBox1Click(s); };
    SpeedButton1->onClick = [this](QObject* s) { SpeedButton1Click(s); };
    DBEdit3->onExit = [this](QObject* s) { DBEdit3Exit(s); };
    SpeedButton2->onClick = [this](QObject* s) { SpeedButton2Click(s); };
    DBEdit8->onExit = [this](QObject* s) { DBEdit8Exit(s); };
    b_frota->onClick = [this](QObject* s) { b_frotaClick(s); };
    DBNumEdit4->onExit = [this](QObject* s) { DBNumEdit4Exit(s); };
    b_motorista->onClick = [this](QObject* s) { b_motoristaClick(s); };
    edtMotorista->onExit = [this](QObject* s) { edtMotoristaExit(s); };
    AdrockDBMaskEdit1->onExit = [this](QObject* s) { AdrockDBMaskEdit1Exit(s); };
    DBEdit9->onExit = [this](QObject* s) { DBEdit9Exit(s); };
    AdrockDBDateTimeEdit5->onExit = [this](QObject* s) { AdrockDBDateTimeEdit5Exit(s); };
    // Both dates share one handler, since the travel time needs the pair and must be worked out
    // again whichever of them changed.
    AdrockDBDateTimeEdit6->onExit = [this](QObject* s) { AdrockDBDateTimeEdit5Exit(s); };
    b_PesoBruto->onClick = [this](QObject* s) { b_PesoBrutoClick(s); };
    b_Tara->onClick = [this](QObject* s) { b_TaraClick(s); };
    b_Pesagem->onClick = [this](QObject* s) { b_PesagemClick(s); };
    DBNumEdit1->onExit = [this](QObject* s) { DBNumEdit1Exit(s); };
    DBNumEdit2->onExit = [this](QObject* s) { DBNumEdit2Exit(s); };
    b_Configuracao->onClick = [this](QObject* s) { b_ConfiguracaoClick(s); };
    PageControl1->onChange = [this](QObject* s) { PageControl1Change(s); };
    SpeedButton4->onClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton17->onClick = [this](QObject* s) { SpeedButton17Click(s); };
    SpeedButton21->onClick = [this](QObject* s) { SpeedButton21Click(s); };
    DBGrid3->onDblClick = [this](QObject* s) { DBGrid3DblClick(s); };
    // The menu entries press the buttons instead of calling the handlers, so a hidden button also
    // silences its menu entry, and the enabled state is tested once more inside the click
    // handlers.
    Adiciona1->onClick = [this](QObject*) {
        if (SpeedButton4->isVisible()) SpeedButton4->click();
    };
    Modifica1->onClick = [this](QObject*) {
        if (SpeedButton17->isVisible()) SpeedButton17->click();
    };
    Exclui1->onClick = [this](QObject*) {
        if (SpeedButton21->isVisible()) SpeedButton21->click();
    };
    SpeedButton8->onClick = [this](QObject* s) { SpeedButton8Click(s); };
    // These hooks sit on the query and not on a form, so numbering and the species check apply
    // whether the row is posted by the plain item form or by the group weighing form.
    Q_Item.afterInsert = [this](db::Query& q) { Q_ItemAfterInsert(q); };
    Q_Item.afterOpen = [this](db::Query& q) { Q_ItemAfterOpen(q); };
    Q_Item.beforePost = [this](db::Query& q) { Q_ItemBeforePost(q); };

    PesquisaComF3(DBEditPecuarista, b_Pecuarista);
    PesquisaComF3(DBEditPropriedade, b_Propriedade);
    PesquisaComF3(DBEdit3, SpeedButton1);
    PesquisaComF3(DBEdit8, SpeedButton2);
    PesquisaComF3(DBNumEdit4, b_frota);
    PesquisaComF3(edtMotorista, b_motorista);
}

TF_RecebimentoGadoDetalheRecebimento::~TF_RecebimentoGadoDetalheRecebimento() = default;

// Makes F3 in a code edit press the search button beside it. The handler keeps plain pointers to
// both, which holds because edit and button are controls of the same form and the handler is
// stored in the edit.
void TF_RecebimentoGadoDetalheRecebimento::PesquisaComF3(ui::Control<QLineEdit>* edit, ui::SpeedButton* botao) {
    // Only where the code may be typed: a read-only edit or a disabled button opens nothing.
    edit->onKeyDown = [edit, botao](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && !edit->isReadOnly() && botao->isEnabled()) botao->click();
    };
}

// The one way to the arrival's row. A missing MainTable is an error of the calling code, hence an
// exception and no message to the clerk; FormClose and PageControl1Change, which can do without an
// arrival, test MainTable themselves first.
db::Query& TF_RecebimentoGadoDetalheRecebimento::Recebimento() const {
    if (!MainTable) throw std::logic_error("TF_RecebimentoGadoDetalheRecebimento: no arrival to work on");
    return *MainTable;
}

// True means that each arrival carries its own truck weighing, typed on the weighing page; false
// means that weighings are recorded for the order and the arrival links to one of them. Parameters
// that are closed or have no row count as true, and so does a missing record form.
bool TF_RecebimentoGadoDetalheRecebimento::PesagemPorRecebimento() const {
    if (!F_RecebimentoGadoDetalhe) return true;
    db::Query& p = F_RecebimentoGadoDetalhe->Q_Parametro;
    return !p.active() || p.isEmpty() || p.fieldByName("pesagem_recebimento").asInteger() == 0;
}

// Puts the question to the record form, and answers false without one. The controls of this form
// go by escalaFechada_ instead, the answer FormShow read with its batch, so they do not change
// while the form is open.
bool TF_RecebimentoGadoDetalheRecebimento::EscalaFechada() {
    return F_RecebimentoGadoDetalhe && F_RecebimentoGadoDetalhe->VerificaExisteEscalaAbate();
}

// No clerk row, or a closed query, yields 0, which callers take as "not permitted": missing data
// never grants a right.
int TF_RecebimentoGadoDetalheRecebimento::PermissaoFuncionario(const char* coluna) const {
    if (!Q_Funcionario.active() || Q_Funcionario.isEmpty()) return 0;
    return static_cast<int>(Q_Funcionario.fieldByName(coluna).asInteger());
}

// In these masks L is a required letter, 0 a required digit and A a letter or a digit. "LLL 0A00"
// therefore takes both ABC 1234 and ABC 1D23, while "LLL 000" takes ABC 123. Any country code
// other than 55 gets the shorter mask.
std::string TF_RecebimentoGadoDetalheRecebimento::MascaraPlaca(int codigoPais) {
    return codigoPais == 55 ? "LLL 0A00" : "LLL 000";
}

// The item form is created once with this form as its parent and published through its global
// pointer, which AbreFormItem and the delete button use without a null test. It must therefore
// exist before the first item is touched.
void TF_RecebimentoGadoDetalheRecebimento::FormCreate() {
    TCF_RecebimentoGadoDetalheRecebimento::FormCreate();
    auto* detalhe = ui::create<TF_RecebimentoGadoDetalheRecebimentoDetalhe>(this);
    F_RecebimentoGadoDetalheRecebimentoDetalhe = detalhe;
}

void TF_RecebimentoGadoDetalheRecebimento::FormDestroy() {
    // The global may by now name the item form of another instance of this form; the parent test
    // makes sure that only our own is released.
    if (TF_RecebimentoGadoDetalheRecebimentoDetalhe* d = F_RecebimentoGadoDetalheRecebimentoDetalhe;
        d && d->parent() == this) {
        // Cleared before the release, so that nobody reaches the item form through the global
        // while it is going away. The base class is torn down after it, the reverse of FormCreate.
        F_RecebimentoGadoDetalheRecebimentoDetalhe = nullptr;
        d->release();
    }
    TCF_RecebimentoGadoDetalheRecebimento::FormDestroy();
}

// The order of the steps matters. First everything is read in one batch, then the pages are chosen
// and the focus placed, then the checks run on what was read, then the scale starts and the masks
// are set. The enabling rules come last, because the supplier and driver steps before them switch
// the same controls and would otherwise have the final word.
void TF_RecebimentoGadoDetalheRecebimento::FormShow() {
    TCF_RecebimentoGadoDetalheRecebimento::FormShow();
    F_RecebimentoGadoDetalheRecebimento = this;
    db::Query& r = Recebimento();
    const bool porRecebimento = PesagemPorRecebimento();
    db::Query* oc = F_RecebimentoGadoDetalhe ? F_RecebimentoGadoDetalhe->MainTable : nullptr;

    // What the opening reads goes to the server at once (one round trip): the clerk's
    // permissions, the suite's flags, the server's clock, whether the slaughter schedule is
    // closed, what the order already receives, the arrival's own truck weighing and its items.
    Q_Funcionario.close();
    db::Query configuracao, relogio, escala(kNomeBanco), recebimento(kNomeBanco);
    // A setting looked up further down through ValorConfiguracao has to be named in this list as
    // well, since that lookup is given only this query.
    ConsultaConfiguracao(configuracao, {"permite_pecuarista_nulo_oc", "arquivo_balancao", "CODIGO_PAIS_EMPRESA"});
    ConsultaDataHoraServidor(relogio);
    std::vector<db::Query*> leituras{&Q_Funcionario, &configuracao, &relogio};
    if (F_RecebimentoGadoDetalhe) {
        const double ordem = oc ? oc->fieldByName("Número Ordem Compra").asFloat() : 0; // the record's order
        escala.sql().setLines(sql::RecebimentoGadoDetalhe::SqlEscalaAbateFechada());
        escala.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ordem);
        recebimento.sql().setLines(sql::RecebimentoGadoDetalhe::SqlRecebimentoDaOrdem());
        recebimento.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ordem);
        leituras.push_back(&escala);
        leituras.push_back(&recebimento);
        if (porRecebimento) {
            // The arrival's own truck weighing follows it into insert or edit (below).
            db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
            // The weighing query is shared with the record form and may still be in edit there.
            // That edit is dropped before the query is pointed at this arrival.
            if (editando(pes)) pes.cancel();
            pes.close();
            pes.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(r.fieldByName("Número Ordem").asFloat());
            // The weighing code narrows the shared query to this arrival's own weighing. FormClose
            // sets it back to 0 for the record form's list.
            pes.paramByName("ID_PESAGEM_GADO").setAsFloat(r.fieldByName("Código Pesagem Gado").asFloat());
            leituras.push_back(&pes);
        }
    }
    Q_Item.close();
    Q_Item.paramByName("ID_RECEBIMENTO_GADO").setAsFloat(r.fieldByName("Número Recebimento").asFloat());
    leituras.push_back(&Q_Item);
    // The rancher and the property of the arrival's codes, for the checks below.
    LidosNaAbertura lidos;
    // Only an arrival being typed is checked, since the exit handlers return at once on a browsed
    // one; reading its rancher and property here would be wasted.
    if (editando(r)) {
        // The code is kept with the result as the raw value, so that the exit handler can tell
        // whether the row read here still answers for the code the arrival holds by then.
        lidos.codigoPecuarista = r.fieldByName("Código Pecuarista").value();
        // A blank or zero rancher code is not looked up: the exit handler just clears the name for
        // it and needs no row.
        lidos.temPecuarista = !vazio(r.fieldByName("Código Pecuarista")) && lidos.codigoPecuarista.toDouble() != 0;
        if (lidos.temPecuarista) {
            ConsultaPecuarista(lidos.pecuarista, lidos.codigoPecuarista.toDouble());
            leituras.push_back(&lidos.pecuarista);
        }
        lidos.codigoPropriedade = r.fieldByName("Código Propriedade Rural").value();
        // Unlike the rancher, the property is looked up even when its code is blank, because
        // DBEditPropriedadeExit does the same with a code that was typed.
        lidos.temPropriedade = true;
        ConsultaSituacaoPropriedade(lidos.situacao, lidos.codigoPropriedade);
        ConsultaValor(lidos.propriedade, "talvo_pec.propriedade_rural", "descricao", "id_propriedade_rural",
                      lidos.codigoPropriedade);
        leituras.push_back(&lidos.situacao);
        leituras.push_back(&lidos.propriedade);
    }
    // Parameters have to be complete by this point, as none of these queries was opened on its own
    // above. The list holds plain pointers to members, to the record form's query and to locals of
    // this method, all of which outlive the call.
    db::Query::openTogether(leituras);
    // Nothing writes what the order receives while the form opens: read once for the opening.
    recebimentoNaAbertura_ = F_RecebimentoGadoDetalhe ? &recebimento : nullptr;
    lidosNaAbertura_ = &lidos;
    // Both pointers lead to locals of this method, so they must be dropped on every way out, an
    // exception included. Left set, the next exit handler would read a query that no longer
    // exists. Null also tells those handlers that they must read for themselves.
    const auto esquece = qScopeGuard([this] {
        recebimentoNaAbertura_ = nullptr;
        lidosNaAbertura_ = nullptr;
    });
    if (F_RecebimentoGadoDetalhe) F_RecebimentoGadoDetalhe->Relogio.Acerta(relogio);

    // No row counts as an open schedule; only an EXISTE of 1 closes it.
    escalaFechada_ = F_RecebimentoGadoDetalhe && !escala.isEmpty() && escala.fieldByName("EXISTE").asInteger() == 1;
    // Set here already, although HabilitarEdicao sets it again further down: the driver and
    // supplier steps in between read it to decide what may be typed.
    editavel_ = vazio(r.fieldByName("DATA_FECHAMENTO"));

    // ---- pages of the mode ----
    if (porRecebimento) {
        // Only an order with pesar_balanca = 1 shows the weighing page; for the others the arrival
        // starts on the transport page. Without an order to ask, the page is shown.
        const bool pesar = !oc || oc->fieldByName("pesar_balanca").asInteger() == 1;
        TabSheet_Pesagem->setTabVisible(pesar);
        PageControl1->setActivePage(pesar ? TabSheet_Pesagem : TabSheet_Transporte);
        Panel_Pesagem->setVisible(false);
        Panel_Transportadora->setVisible(true);
        Panel_Veiculo->setVisible(true);
        Label_Tempo->setVisible(false);
        cxDBMaskEdit2->setVisible(false);
        if (F_RecebimentoGadoDetalhe) {
            // The arrival's own truck weighing (read above) follows it into insert or edit.
            db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
            // A new arrival gets a new weighing row. So does one in edit that names a weighing
            // code for which no row was found. With no code and no row none of the branches
            // applies, and the weighing stays unedited, so the weight buttons do nothing. An
            // arrival that is only browsed leaves its weighing browsed as well.
            if (r.state() == db::DataSetState::Insert || (r.state() == db::DataSetState::Edit && pes.isEmpty() &&
                                                          !r.fieldByName("Código Pesagem Gado").isNull())) {
                pes.insert();
                // The code comes from the arrival, which already carries it, and is not drawn
                // anew, so that the two rows stay linked by the same number.
                pes.fieldByName("ID_PESAGEM_GADO").setValue(r.fieldByName("Código Pesagem Gado").value());
                pes.fieldByName("ID_ORDEM_COMPRA_GADO").setValue(r.fieldByName("Número Ordem").value());
            } else if (r.state() == db::DataSetState::Edit && !pes.isEmpty()) {
                pes.edit();
            }
        }
    } else {
        // Weighings belong to the order in this mode, so the page for typing one is hidden. The
        // panel that links to an existing weighing takes its place, and the form starts on the
        // items.
        TabSheet_Pesagem->setTabVisible(false);
        PageControl1->setActivePage(TabSheet_Itens);
        Panel_Pesagem->setVisible(true);
        Panel_Transportadora->setVisible(true);
        Panel_Veiculo->setVisible(false);
        Label_Tempo->setVisible(true);
        cxDBMaskEdit2->setVisible(true);
    }

    // The arrival is typed from its top: the date, else (the date locked) the first field of the
    // page shown. Placed before the checks below, which leave the focus on what they refuse.
    if (!escalaFechada_ && ui::canFocus(AdrockDBDateTimeEdit1))
        AdrockDBDateTimeEdit1->SetFocus();
    else if (QWidget* pagina = PageControl1->activePage())
        PrimeiroCampo(pagina);

    // A check that refuses while the form opens has shown its message; the form opens all the
    // same, with the code as it was.
    const auto semInterromper = [](const std::function<void()>& passo) {
        // Only EAbort is swallowed, the silent exception by which a check stops after its own
        // message. A database error still leaves FormShow. Each check is wrapped by itself, so a
        // refused rancher does not keep the property from being checked.
        try {
            passo();
        } catch (const db::EAbort&) {
        }
    };
    // Names of the rancher and the property as their codes say.
    semInterromper([this] { DBEditPecuaristaExit(DBEditPecuarista); });
    semInterromper([this] { DBEditPropriedadeExit(DBEditPropriedade); });

    // The tick for another supplier is offered only where the settings allow it and the slaughter
    // schedule is still open.
    DBCheckBox1->setVisible(ValorConfiguracao(configuracao, "permite_pecuarista_nulo_oc").toInt() == 1 && !escalaFechada_);

    // ---- the scale ----
    Data = DataHoraLida(relogio);
    // A confirmation of a negative weight counts for this opening only: the next arrival shown
    // asks again, even for the same figure. 0 means that none was confirmed.
    brutoNegativoAceito_ = taraNegativaAceita_ = 0;
    // The reader starts when there is a page to weigh on, or when the station has a device
    // configured, even if that page is hidden.
    if (TabSheet_Pesagem->tabVisible() || (F_RecebimentoGado && F_RecebimentoGado->parametroPeriferico.Parametrizado)) {
        Leitor->FormShow(F_RecebimentoGado ? F_RecebimentoGado->parametroPeriferico : TParametrizacaoPeriferico{},
                         ValorConfiguracao(configuracao, "arquivo_balancao"));
        Leitor->setHoraServidor(Data);
    } else {
        Panel_PesoBalanca->setVisible(false);
        b_Configuracao->setEnabled(false);
        // The reader is not started here, but LePeso still asks it for these two values. Setting
        // Numero to 0 keeps a weight of an earlier opening from being taken for a reading of this
        // truck.
        Leitor->arquivo_balancao = ValorConfiguracao(configuracao, "arquivo_balancao");
        Leitor->Numero = 0;
    }

    // ---- plate mask of the company's country ----
    r.fieldByName("Placa").setEditMask(MascaraPlaca(ValorConfiguracao(configuracao, "CODIGO_PAIS_EMPRESA").toInt()));
    // The mask is set on the field, so the edit has to be reset to take it up; the same goes for
    // the two travel times below.
    AdrockDBMaskEdit1->reset();
    // travel times as hours and minutes
    for (const char* f : {"TEMPO_VIAGEM", "TEMPO"}) r.fieldByName(f).setEditMask("!90:00;1;_");
    cxDBMaskEdit1->reset();
    cxDBMaskEdit2->reset();

    // A driver chosen by code has his name from the employee record, so the name may be typed only
    // while the code is 0.
    SomenteLeituraMotorista(r.fieldByName("CODIGO_MOTORISTA").asFloat() != 0);

    // For an arrival in edit without the tick, this writes the supplier codes again from the order
    // and checks them, so a change made on the order since the last save is taken over at opening.
    semInterromper([this, &r] { AjustarFornecedor(r.fieldByName("PECUARISTA_PRINCIPAL").asInteger() == 1); });
    VerificarCarimboVeiculo();
    // Gives each control its final state from the closing date, after the steps above have
    // switched some of the same controls for their own reasons.
    HabilitarEdicao(vazio(r.fieldByName("DATA_FECHAMENTO")));

    // A closed arrival is only looked at; a closed slaughter schedule takes no new arrival.
    B_Novo->setEnabled(editavel_ && !escalaFechada_);
    // The menu entry copies the state of the button, so the two cannot disagree.
    Novo1->setEnabled(B_Novo->isEnabled());
    B_Grava->setEnabled(editavel_);
    Grava1->setEnabled(editavel_);
    // Has to follow HabilitarEdicao, which enables the date edit again even where it makes it
    // read-only; done earlier, this would be undone.
    if (escalaFechada_) AdrockDBDateTimeEdit1->setEnabled(false);
}

void TF_RecebimentoGadoDetalheRecebimento::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalheRecebimento::FormClose(Action);
    // The base class asks about unsaved work and answers caNone when the form is to stay. Nothing
    // may be dropped, reread or disconnected in that case, so everything below waits for a real
    // close.
    if (Action == ui::CloseAction::caNone) return;
    // Both lists of the record are read again together (one round trip).
    std::vector<db::Query*> reabrir;
    if (F_RecebimentoGadoDetalhe) {
        // A weighing of an arrival that was not saved goes with it; the record's weighings
        // page lists every weighing of the order again.
        db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
        // Two kinds of unsaved data have to go: cancel() drops the row still being typed, and
        // cancelUpdates() the rows that were posted to the cache but never confirmed as written.
        if (editando(pes)) pes.cancel();
        if (pes.active() && pes.updatesPending()) pes.cancelUpdates();
        pes.close();
        pes.paramByName("ID_PESAGEM_GADO").setAsFloat(0);
        reabrir.push_back(&pes);
    }
    // The record's list of receptions shows what was saved here, however the form is left:
    // what was typed has been saved or dropped by now (the question above), so a row still in
    // edit holds nothing of its own. The same arrival stays current.
    rtl::Variant chegada;
    // Only a list that was open is read again, and a form closed without an arrival skips the
    // step.
    const bool relista = F_RecebimentoGadoDetalhe && MainTable && MainTable->active();
    if (relista) {
        if (editando(*MainTable)) MainTable->cancel();
        // Read after the cancel and before the close: a new arrival that was dropped no longer
        // supplies its number, and a closed query has no current row. When the list is empty the
        // value is null and the search for the row is skipped.
        chegada = MainTable->fieldByName("Número Recebimento").value();
        MainTable->close();
        reabrir.push_back(MainTable);
    }
    db::Query::openTogether(reabrir);
    if (relista && !chegada.isNull()) MainTable->locate("Número Recebimento", chegada);
    // Reached only when the form really closes, so a clerk who decides to stay keeps the live
    // weight.
    Leitor->FormClose();
}

// ---- searches -----------------------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::Pesquisa(ui::SpeedButton* botao, QWidget* edit, const std::string& sql,
                                                    int coluna, int operador, const char* campo,
                                                    void (TF_RecebimentoGadoDetalheRecebimento::*saida)(QObject*)) {
    // Shared path of the search buttons: open the dialog on the given column and operator, write
    // the chosen code into `campo`, then call the code's exit handler. A picked code is thus
    // checked and named exactly like a typed one. The handler comes as a member pointer, so a new
    // search needs no branch here.
    if (!botao->isEnabled()) return;
    ui::setFocus(edit);
    const rtl::Variant v = F_PesquisaGlobal5->Open(sql, 1, coluna, operador, pgWordSearch);
    // Null means that nothing was chosen: the arrival keeps its code, and the exit handler is not
    // run.
    if (v.isNull()) return;
    Recebimento().fieldByName(campo).setValue(v);
    // The value was written to the field behind the edit's back; reset() makes the edit show it.
    // The cast is needed because the edit arrives as a plain widget.
    if (auto* controle = dynamic_cast<ui::DataAware*>(edit)) controle->reset();
    (this->*saida)(edit);
}

// ---- rancher and property ----------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::b_PecuaristaClick(QObject*) {
    Pesquisa(b_Pecuarista, DBEditPecuarista, SqlPesquisaPecuaristaChegada(), 2, kContendo, "Código Pecuarista",
             &TF_RecebimentoGadoDetalheRecebimento::DBEditPecuaristaExit);
}

// Turns the rancher's code into a name and an owner entity. A blank or zero code just clears the
// name. An unknown code is reported, gets the focus back and loses its name, while the code itself
// stays to be corrected. An inactive rancher is named first and then refused by Abort, so the
// clerk sees whom the message is about.
void TF_RecebimentoGadoDetalheRecebimento::DBEditPecuaristaExit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    const db::Field& codigo = r.fieldByName("Código Pecuarista");
    if (vazio(codigo) || codigo.asFloat() == 0) {
        r.fieldByName("Pecuarista").clear();
        return;
    }
    // Read with the form's opening when the code is still the one it had then.
    db::Query lido(kNomeBanco);
    // The row read at opening serves only while code and type are still those it was read for. If
    // the arrival opened with 120 and AjustarFornecedor has since written the order's 340, the
    // test fails and 340 is read from the database. Comparing the type as well keeps the number
    // 120 and the text "120" apart.
    const bool naAbertura = lidosNaAbertura_ && lidosNaAbertura_->temPecuarista &&
                            lidosNaAbertura_->codigoPecuarista.type() == codigo.value().type() &&
                            lidosNaAbertura_->codigoPecuarista == codigo.value();
    if (!naAbertura) {
        ConsultaPecuarista(lido, codigo.asFloat());
        lido.open();
    }
    // Both sides are existing queries, so the reference binds to one of them and no query is
    // copied.
    const db::Query& q = naAbertura ? lidosNaAbertura_->pecuarista : lido;
    if (q.isEmpty()) {
        ui::messageDlg("O Código selecionado não é um pecuarista válido! ", ui::Icon::Information, ui::mbOK);
        if (DBEditPecuarista->CanFocus()) DBEditPecuarista->SetFocus();
        r.fieldByName("Pecuarista").clear();
        return;
    }
    r.fieldByName("Pecuarista").setValue(q.fieldByName("NOME").value());
    // The property search is limited by this entity, so it has to be renewed together with the
    // name whenever the code changes.
    r.fieldByName("ID_ENTIDADE_PROPRIETARIO").setValue(q.fieldByName("ID_ENTIDADE").value());
    if (q.fieldByName("ATIVA").asInteger() == 0) {
        ui::messageDlg("Atenção! Esse Pecuarista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::Icon::Error, ui::mbOK);
        // Abort leaves by exception. In AjustarFornecedor this also skips the property check that
        // would follow; during the opening semInterromper catches it and the form goes on.
        db::Abort();
    }
}

void TF_RecebimentoGadoDetalheRecebimento::b_PropriedadeClick(QObject*) {
    // The owner entity passed here is the one DBEditPecuaristaExit stored, so the rancher has to
    // be settled before the property is searched.
    Pesquisa(b_Propriedade, DBEditPropriedade,
             SqlPesquisaPropriedade(Recebimento().fieldByName("ID_ENTIDADE_PROPRIETARIO").asFloat()), 1, kContendo,
             "Código Propriedade Rural", &TF_RecebimentoGadoDetalheRecebimento::DBEditPropriedadeExit);
}

// Turns the property's code into its description. Where the supplier was typed here, it first
// refuses a property that is blocked.
void TF_RecebimentoGadoDetalheRecebimento::DBEditPropriedadeExit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    // Taken as a copy and not as a reference to the field, so the comparison and the lookups below
    // all use the code as it was on entry.
    const rtl::Variant codigo = r.fieldByName("Código Propriedade Rural").value();
    // Read with the form's opening when the code is still the one it had then.
    const bool naAbertura = lidosNaAbertura_ && lidosNaAbertura_->temPropriedade &&
                            lidosNaAbertura_->codigoPropriedade.type() == codigo.type() &&
                            lidosNaAbertura_->codigoPropriedade == codigo;
    // Only a supplier other than the order's is checked for a block; an arrival that follows the
    // order skips the question.
    if (r.fieldByName("PECUARISTA_PRINCIPAL").asInteger() == 1 && F_RecebimentoGadoDetalhe) {
        db::Query& situacao = F_RecebimentoGadoDetalhe->Q_VerificaSituacao;
        // During the opening the answer came with the batch, and the record form's own query is
        // left as it was.
        if (!naAbertura) {
            situacao.close();
            situacao.paramByName("ID_PROPRIEDADE_RURAL").setValue(codigo);
            situacao.open();
        }
        const db::Query& s = naAbertura ? lidosNaAbertura_->situacao : situacao;
        // No row means no block. For a blocked property the message gives the reason, the
        // description is cleared and the focus returns to the code. The code stays, and no Abort
        // is raised, so the caller carries on.
        if (!s.isEmpty() && s.fieldByName("TIPO").asString() == "B") {
            ui::messageBox("Atenção! Propriedade Rural Bloqueada!\rMotivo: " + s.fieldByName("MOTIVO").asString(),
                           "Atenção", ui::Icon::Warning, ui::mbOK);
            r.fieldByName("Propriedade Rural").clear();
            if (DBEditPropriedade->CanFocus()) DBEditPropriedade->SetFocus();
            return;
        }
    }
    r.fieldByName("Propriedade Rural")
        .setValue(naAbertura ? ValorLido(lidosNaAbertura_->propriedade)
                             : BuscaValor("talvo_pec.propriedade_rural", "descricao", "id_propriedade_rural", codigo));
}

// Prepares the query without opening it. FormShow can then send it with the batch while the exit
// handler opens it alone, and both ways read with the same statement and the same entity type.
void TF_RecebimentoGadoDetalheRecebimento::ConsultaPecuarista(db::Query& q, double codigo) {
    q.close();
    q.sql().setLines(SqlPecuaristaChegada());
    q.paramByName("TIPO_PECUARISTA").setAsInteger(kTipoPecuarista);
    q.paramByName("CODIGO_ENTIDADE").setAsFloat(codigo);
}

// Prepares the same question that DBEditPropriedadeExit puts through the record form's query, but
// on a query of its own, so that it can travel with the opening batch.
void TF_RecebimentoGadoDetalheRecebimento::ConsultaSituacaoPropriedade(db::Query& q, const rtl::Variant& codigo) {
    q.close();
    q.sql().setLines(sql::RecebimentoGadoDetalhe::SqlVerificaSituacao());
    q.paramByName("ID_PROPRIEDADE_RURAL").setValue(codigo);
}

void TF_RecebimentoGadoDetalheRecebimento::DBCheckBox1Click(QObject*) { AjustarFornecedor(DBCheckBox1->checked()); }

// With the tick, the supplier fields are only opened for typing. Without it, the codes go back to
// the supplier the order already receives from or, when there is none, to the order's own, and
// whatever was typed before is overwritten. A browsed arrival has its controls switched but none
// of its values changed.
void TF_RecebimentoGadoDetalheRecebimento::AjustarFornecedor(bool marcado) {
    db::Query& r = Recebimento();
    HabilitaFornecedor(marcado);
    if (!marcado && editando(r)) {
        const TF_RecebimentoGadoDetalhe::RecebimentoDaOrdem receb = recebimentoDaOrdem(recebimentoNaAbertura_);
        if (receb.Definido()) {
            r.fieldByName("Código Pecuarista").setValue(receb.CodigoPecuarista);
            r.fieldByName("Código Propriedade Rural").setValue(receb.IdPropriedade);
        } else {
            r.fieldByName("Código Pecuarista").setValue(r.fieldByName("CODIGO_PECUARISTA_OC").value());
            r.fieldByName("Código Propriedade Rural").setValue(r.fieldByName("ID_PROPRIEDADE_RURAL_OC").value());
        }
        // The codes were written directly, so the names have to be renewed through the exit
        // handlers. The rancher goes first because he sets the owner entity that belongs to the
        // property search.
        DBEditPecuaristaExit(DBEditPecuarista);
        DBEditPropriedadeExit(DBEditPropriedade);
    }
}

void TF_RecebimentoGadoDetalheRecebimento::HabilitaFornecedor(bool marcado) {
    // the rancher and the property are typed only for another supplier than the order's
    HabilitaControles(GroupBox_Fornecedor, marcado && editavel_);
    // Asked again and not handed in, because HabilitarEdicao calls this method too. During the
    // opening it costs no read, since recebimentoNaAbertura_ still holds the answer.
    const bool recebimentoNaOrdem = recebimentoDaOrdem(recebimentoNaAbertura_).Definido();
    // The tick can be changed only while the arrival and the schedule are open and the order has
    // no receiving supplier yet; once it has one, that choice is settled for the order.
    DBCheckBox1->setEnabled(!escalaFechada_ && !recebimentoNaOrdem && editavel_);
}

// ---- link to a truck weighing of the order --------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::SpeedButton1Click(QObject*) {
    Pesquisa(SpeedButton1, DBEdit3, SqlPesquisaPesagemOrdem(Recebimento().fieldByName("Número Ordem").asFloat()), 1,
             kFinalizado, "Código Pesagem Gado", &TF_RecebimentoGadoDetalheRecebimento::DBEdit3Exit);
}

// Copies the transport data of the linked truck weighing into the arrival, replacing what was
// there: distance, departure, arrival, driver, plate and state. The plate's stamp is not looked up
// here.
void TF_RecebimentoGadoDetalheRecebimento::DBEdit3Exit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r) || vazio(r.fieldByName("Código Pesagem Gado"))) return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlPesagemVinculada());
    q.paramByName("ID_PESAGEM_GADO").setAsFloat(r.fieldByName("Código Pesagem Gado").asFloat());
    q.open();
    // A code without a weighing leaves the arrival as it is.
    if (q.isEmpty()) return;
    r.fieldByName("KM Recebimento").setValue(q.fieldByName("KM_RODADO").value());
    r.fieldByName("Data Embarque").setValue(q.fieldByName("DATA_EMBARQUE").value());
    r.fieldByName("Chegada").setValue(q.fieldByName("DATA_CHEGADA").value());
    r.fieldByName("Motorista").setValue(q.fieldByName("MOTORISTA").value());
    r.fieldByName("Placa").setValue(q.fieldByName("PLACA_CAMINHAO").value());
    r.fieldByName("UF Placa").setValue(q.fieldByName("UF_PLACA").value());
    const std::optional<std::string> tempo = TempoViagem(q);
    // Only an arrival linked to a weighing of the order takes its travel time from there;
    // otherwise the time follows the typed dates. Both fields get the same text, since the footer
    // shows TEMPO and the transport page TEMPO_VIAGEM. When no time can be given, both keep their
    // value.
    if (!PesagemPorRecebimento() && tempo) {
        r.fieldByName("TEMPO").setAsString(*tempo);
        r.fieldByName("TEMPO_VIAGEM").setAsString(*tempo);
    }
}

// ---- carrier, fleet type, driver --------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::SpeedButton2Click(QObject*) {
    Pesquisa(SpeedButton2, DBEdit8, SqlPesquisaTransportadora(), 2, kContendo, "Transportadora",
             &TF_RecebimentoGadoDetalheRecebimento::DBEdit8Exit);
}

// Looks up the carrier's name and whether its entity is active. The name is written before the
// checks, so it shows even when the carrier is then refused.
void TF_RecebimentoGadoDetalheRecebimento::DBEdit8Exit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    // The carrier's name, its entity and whether that is active: one statement.
    db::Query q(kNomeBanco);
    // The left join keeps a carrier whose entity is missing: its name can still be shown, and the
    // missing entity is noticed below and not mistaken for an unknown carrier.
    q.sql().setLines({"select t.razao_social, t.id_entidade, e.ativa",
                      "  from talvo_ven.transportadora t",
                      "  left join talvo_ven.entidade e on e.id_entidade = t.id_entidade",
                      " where t.sequencial_transportadora = :codigo"});
    q.paramByName("codigo").setValue(r.fieldByName("Transportadora").value());
    q.open();
    // Gives null when no row was found, so the callers need not test for an empty query before
    // each column.
    const auto coluna = [&q](const char* c) { return q.isEmpty() ? rtl::Variant() : q.fieldByName(c).value(); };
    r.fieldByName("Razão Social").setAsString(coluna("razao_social").toString());
    // Without a code or a name there is nothing to judge, and the handler ends without a message.
    // Past this line the name came from a row, so the query is known to have one.
    if (vazio(r.fieldByName("Transportadora")) || vazio(r.fieldByName("Razão Social"))) return;
    const rtl::Variant entidade = coluna("id_entidade");
    if (entidade.isNull()) {
        ui::messageDlg("Atenção! Transportadora não localizada com o código informado!", ui::Icon::Warning, ui::mbOK);
    } else if (q.fieldByName("ativa").asInteger() == 0) {
        ui::messageDlg(
            "Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro de Entidades! ",
            ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
}

void TF_RecebimentoGadoDetalheRecebimento::b_frotaClick(QObject*) {
    Pesquisa(b_frota, DBNumEdit4, SqlPesquisaFrota(), 1, kFinalizado, "Codigo Frota",
             &TF_RecebimentoGadoDetalheRecebimento::DBNumEdit4Exit);
}

// The extra condition limits the lookup to fleet types visible to purchases. Any other code ends
// with an empty description, which also removes the text left by the code before.
void TF_RecebimentoGadoDetalheRecebimento::DBNumEdit4Exit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    r.fieldByName("Descrição Frota")
        .setAsString(BuscaValor("talvo_fro.tipo_frota", "descricao", "codigo_tipo",
                                r.fieldByName("Codigo Frota").value(), "visibilidade_compras = 1")
                         .toString());
}

void TF_RecebimentoGadoDetalheRecebimento::b_motoristaClick(QObject*) {
    Pesquisa(b_motorista, edtMotorista, SqlPesquisaMotorista(), 2, kContendo, "CODIGO_MOTORISTA",
             &TF_RecebimentoGadoDetalheRecebimento::edtMotoristaExit);
}

// The name is open only when both allow it: a caller passing false still cannot open it on a
// closed arrival.
void TF_RecebimentoGadoDetalheRecebimento::SomenteLeituraMotorista(bool somenteLeitura) {
    DBEdit_Motorista->setReadOnly(somenteLeitura || !editavel_);
}

// A driver's code names an employee, whose name is then locked; without a code the name is typed
// freely. An unknown or inactive employee is refused by Abort with the code left in place.
void TF_RecebimentoGadoDetalheRecebimento::edtMotoristaExit(QObject*) {
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    const db::Field& codigo = r.fieldByName("CODIGO_MOTORISTA");
    if (vazio(codigo) || codigo.asFloat() == 0) {
        // a driver who is not an employee is typed by name
        SomenteLeituraMotorista(false);
        return;
    }
    // The employee's name, entity and whether that is active: one statement.
    db::Query q(kNomeBanco);
    // As with the carrier, the left join keeps an employee without an entity, so that he is told
    // apart from a code that does not exist.
    q.sql().setLines({"select f.nome, f.id_entidade, e.ativa",
                      "  from talvo_rh.funcionario f",
                      "  left join talvo_ven.entidade e on e.id_entidade = f.id_entidade",
                      " where f.codigo_funcionario = :codigo"});
    q.paramByName("codigo").setValue(codigo.value());
    q.open();
    const auto coluna = [&q](const char* c) { return q.isEmpty() ? rtl::Variant() : q.fieldByName(c).value(); };
    const rtl::Variant nome = coluna("nome");
    if (nome.isNull()) {
        r.fieldByName("Motorista").clear();
        ui::messageDlg("Motorista não cadastrado no Sistema, verifique o cadastro de Funcionário!", ui::Icon::Warning,
                       ui::mbOK);
        // Has to come before the Abort, which leaves the method: the clerk must be able to type a
        // name once he removes the wrong code.
        SomenteLeituraMotorista(false);
        db::Abort();
    }
    r.fieldByName("Motorista").setValue(nome);
    // No entity counts as inactive. Reading `ativa` directly is possible because a name was found,
    // so there is a row.
    if (coluna("id_entidade").isNull() || q.fieldByName("ativa").asInteger() == 0) {
        ui::messageDlg("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! ",
                       ui::Icon::Error, ui::mbOK);
        db::Abort();
    }
    SomenteLeituraMotorista(true);
}

// ---- vehicle and times ---------------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::AdrockDBMaskEdit1Exit(QObject*) { VerificarCarimboVeiculo(); }
void TF_RecebimentoGadoDetalheRecebimento::DBEdit9Exit(QObject*) { VerificarCarimboVeiculo(); }

// Finds the vehicle by plate and state, copies its code and reception stamp into the arrival and
// colours the stamp panel: green with a stamp, red without one or for an unknown vehicle. It runs
// at opening and whenever the plate or the state is left.
void TF_RecebimentoGadoDetalheRecebimento::VerificarCarimboVeiculo() {
    // Hidden first, so that the early return below leaves no colour of an earlier plate on the
    // screen.
    Panel_Carimbo->setVisible(false);
    db::Query& r = Recebimento();
    db::Field& placa = r.fieldByName("Placa");
    db::Field& uf = r.fieldByName("UF Placa");
    // One of plate and state is enough to search; with both blank, or an arrival that is only
    // browsed, nothing is looked up or written.
    if ((vazio(placa) && vazio(uf)) || !editando(r)) return;
    // The parameter governs the panel alone. The lookup and the fields it fills are the same
    // whether or not the stamp is shown.
    const bool informar = F_RecebimentoGadoDetalhe && F_RecebimentoGadoDetalhe->Q_Parametro.active() &&
                          !F_RecebimentoGadoDetalhe->Q_Parametro.isEmpty() &&
                          F_RecebimentoGadoDetalhe->Q_Parametro.fieldByName("informar_veiculo_ponto1").asInteger() == 1;
    Panel_Carimbo->setVisible(informar);
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlEquipamento());
    q.paramByName("PLACA").setAsString(placa.asString());
    q.paramByName("UF_PLACA").setAsString(uf.asString());
    q.open();
    // An unknown vehicle must not keep the code and stamp of the plate typed before it.
    if (q.isEmpty()) {
        r.fieldByName("EQUIPAMENTO_CODIGO").clear();
        r.fieldByName("CARIMBO_RECEPCAO").clear();
        Panel_Carimbo->setColor(ui::clRed);
        return;
    }
    r.fieldByName("CARIMBO_RECEPCAO").setValue(q.fieldByName("CARIMBO_RECEPCAO").value());
    r.fieldByName("EQUIPAMENTO_CODIGO").setValue(q.fieldByName("CODIGO_EQUIPAMENTO").value());
    // The vehicle's fleet type is only a suggestion: a type already given is never replaced, and
    // one not visible to purchases is not offered, as in DBNumEdit4Exit.
    if (vazio(r.fieldByName("Codigo Frota")) && q.fieldByName("VISIBILIDADE_COMPRAS").asInteger() == 1) {
        r.fieldByName("Codigo Frota").setValue(q.fieldByName("CODIGO_TIPO").value());
        r.fieldByName("Descrição Frota").setValue(q.fieldByName("DESCRICAO").value());
    }
    if (vazio(q.fieldByName("CARIMBO_RECEPCAO"))) {
        // Turns a stamp that is an empty text into null, so a vehicle without a stamp is stored in
        // one way only.
        r.fieldByName("CARIMBO_RECEPCAO").clear();
        Panel_Carimbo->setColor(ui::clRed);
    } else {
        Panel_Carimbo->setColor(kVerdeCarimbo);
    }
}

// Runs when either date is left and works out the travel time from the two. Departure is asked for
// before arrival, and the focus goes to the one that is missing, whichever of them was left.
void TF_RecebimentoGadoDetalheRecebimento::AdrockDBDateTimeEdit5Exit(QObject*) {
    if (AdrockDBDateTimeEdit5->isEmpty()) {
        ui::messageDlg("O Campo Embarque deve ser preenchido! ", ui::Icon::Information, ui::mbOK);
        AdrockDBDateTimeEdit5->SetFocus();
        return;
    }
    if (AdrockDBDateTimeEdit6->isEmpty()) {
        ui::messageDlg("O Campo Chegada deve ser preenchido! ", ui::Icon::Information, ui::mbOK);
        AdrockDBDateTimeEdit6->SetFocus();
        return;
    }
    db::Query& r = Recebimento();
    if (!editando(r)) return;
    // A date still half typed has no travel time; its own check names it when it is left or
    // saved.
    std::optional<rtl::TDateTime> chegada, embarque;
    try {
        chegada = AdrockDBDateTimeEdit6->dateTime();
        embarque = AdrockDBDateTimeEdit5->dateTime();
    } catch (const rtl::ConvertError&) {
        return;
    }
    if (!chegada || !embarque) return;
    const std::optional<std::string> tempo = TempoViagemDatas(*chegada, *embarque);
    // Writes the time of the transport page only; TEMPO in the footer comes from a linked
    // weighing. Without a result the old time stays.
    if (tempo) r.fieldByName("TEMPO_VIAGEM").setAsString(*tempo);
}

// ---- weighing page -----------------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::LePeso(TPesoCaminhao qual, ui::DBDateTimeEdit* edData,
                                                  const char* mensagemData) {
    // Serves both weight buttons. It collects the places a weight can come from, namely the weight
    // file, the reader's last number and the scale model, and leaves the choice and the writing to
    // LerPesoCaminhao. Without a weighing in edit it does nothing.
    if (!F_RecebimentoGadoDetalhe) return;
    db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
    if (!editando(pes)) return;
    db::Query& par = F_RecebimentoGadoDetalhe->Q_Parametro;
    TOrigemPesoCaminhao origem;
    origem.arquivoBalancao = Leitor->arquivo_balancao;
    origem.numero = Leitor->Numero;
    // the model as the parameters write it, as the truck weighing form compares it
    if (par.active() && !par.isEmpty()) origem.balanca = par.fieldByName("BALANCA").asString();
    // The server's time as read when the form opened, not the time of the click.
    origem.dataAbertura = Data;
    origem.leitor = Leitor;
    // A station that reads no scale has given no weight: a truck of 0 kg is not a reading.
    if (edData->dateTime() && origem.arquivoBalancao.isNull() && !Leitor->LeBalanca() && origem.numero == 0) {
        // Reached only when all sources are silent: a date is filled in, there is no weight file,
        // the reader reads no scale and its number is 0. A number such as 18250 gets past the
        // test. With the date empty the test is skipped too, and the call below receives the
        // message that asks for the date.
        ui::messageBox("Peso não informado!", "Atenção", ui::Icon::Warning, ui::mbOK);
        db::Abort();
    }
    LerPesoCaminhao(pes, qual, edData, mensagemData, origem);
}

void TF_RecebimentoGadoDetalheRecebimento::b_PesoBrutoClick(QObject*) {
    if (!b_PesoBruto->isEnabled()) return;
    LePeso(TPesoCaminhao::Bruto, AdrockDBDateTimeEdit2, "Preencha a data do Peso Bruto!");
}

void TF_RecebimentoGadoDetalheRecebimento::b_TaraClick(QObject*) {
    if (!b_Tara->isEnabled()) return;
    LePeso(TPesoCaminhao::Tara, AdrockDBDateTimeEdit3, "Preencha a data do Tara!");
}

// Works out the net weight on the weighing row itself; the bound text follows from there. A row
// not in edit is left alone, as it could not take the result.
void TF_RecebimentoGadoDetalheRecebimento::RecalcularPesoLiquido() {
    if (!F_RecebimentoGadoDetalhe) return;
    db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
    if (!editando(pes)) return;
    CalculaPesoLiquido(pes);
}

void TF_RecebimentoGadoDetalheRecebimento::DBNumEdit1Exit(QObject*) { PesoDigitado(TPesoCaminhao::Bruto); }
void TF_RecebimentoGadoDetalheRecebimento::DBNumEdit2Exit(QObject*) { PesoDigitado(TPesoCaminhao::Tara); }

// The net weight is renewed first, so that it already matches the typed value when the question
// about a negative weight appears.
void TF_RecebimentoGadoDetalheRecebimento::PesoDigitado(TPesoCaminhao qual) {
    RecalcularPesoLiquido();
    if (!F_RecebimentoGadoDetalhe) return;
    db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
    if (!editando(pes)) return;
    // Gross and tare each have their own confirmed value, so accepting a negative tare does not
    // accept a negative gross weight. The choice yields the member itself and not a copy of it.
    VerificaPesoNegativoDigitado(pes, qual, qual == TPesoCaminhao::Bruto ? brutoNegativoAceito_ : taraNegativaAceita_);
}

void TF_RecebimentoGadoDetalheRecebimento::b_PesagemClick(QObject*) {
    if (!b_Pesagem->isEnabled() || !F_RecebimentoGadoDetalhe) return;
    db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
    // The general weighings offered are those for the slaughter date on the reception form;
    // without that form the server's date is used.
    const rtl::TDateTime dataAbate =
        F_RecebimentoGado ? F_RecebimentoGado->AdrockDateTimeEdit1->date() : DataHoraServidor();
    // cancelled weighings are not offered here; the plate and its state go to the arrival
    const std::optional<TPesagemGeral> geral = LePesagemGeral(EscolhePesagemGeral(dataAbate, true), true);
    // Nothing chosen in the dialog gives an empty result. The weighing must also be in edit, for
    // otherwise the copy would have no row to go to.
    if (!geral || !editando(pes)) return;
    CopiaPesagemGeral(pes, *geral, false);
    db::Query& r = Recebimento();
    // Arrival and weighing have separate edit states, so the arrival is tested by itself before
    // its plate and state are written.
    if (editando(r)) {
        r.fieldByName("Placa").setValue(geral->placa);
        r.fieldByName("UF Placa").setValue(geral->ufPlaca);
    }
}

void TF_RecebimentoGadoDetalheRecebimento::b_ConfiguracaoClick(QObject*) {
    if (!b_Configuracao->isEnabled()) return;
    Leitor->Configurar();
}

// ---- editing rules, new arrival, page change ------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::HabilitarEdicao(bool editavelAgora) {
    // Set before anything else, because SomenteLeituraMotorista and HabilitaFornecedor below read
    // it.
    editavel_ = editavelAgora;
    // The driver's name and the supplier group are missing from this list on purpose of their own
    // rules: the first depends on the driver's code and the second on the supplier tick, and both
    // are settled after the loop.
    for (QWidget* w : std::initializer_list<QWidget*>{AdrockDBDateTimeEdit1,
                                                      DBEdit3,
                                                      SpeedButton1,
                                                      b_PesoBruto,
                                                      b_Tara,
                                                      DBNumEdit1,
                                                      DBNumEdit2,
                                                      AdrockDBDateTimeEdit2,
                                                      AdrockDBDateTimeEdit3,
                                                      b_Pesagem,
                                                      DBMemo1,
                                                      cxDBMaskEdit1,
                                                      cxDBMaskEdit2,
                                                      DBEdit8,
                                                      SpeedButton2,
                                                      b_motorista,
                                                      edtMotorista,
                                                      AdrockDBMaskEdit1,
                                                      DBEdit9,
                                                      DBNumEdit4,
                                                      b_frota,
                                                      DBEdit_MeioTransporte,
                                                      AdrockDBDateTimeEdit5,
                                                      AdrockDBDateTimeEdit6,
                                                      DBEdit_Minuta,
                                                      DBEdit_Km})
        editavel(w, editavelAgora);
    SomenteLeituraMotorista(!editavelAgora || Recebimento().fieldByName("CODIGO_MOTORISTA").asFloat() != 0);
    HabilitaFornecedor(Recebimento().fieldByName("PECUARISTA_PRINCIPAL").asInteger() == 1);
    // Adding and deleting items change what the order receives, so they need an open schedule as
    // well as an open arrival.
    SpeedButton4->setEnabled(editavelAgora && !escalaFechada_);
    SpeedButton21->setEnabled(editavelAgora && !escalaFechada_);
    // Stays on even for a closed arrival, so that an item can still be opened and looked at.
    SpeedButton17->setEnabled(true);
}

void TF_RecebimentoGadoDetalheRecebimento::GravaChegada() { Grava(); }

void TF_RecebimentoGadoDetalheRecebimento::PesagemGravada() {
    // The arrival's own weighing was written and committed with it (the record posts it
    // before the arrival): what its cache still holds is done. Until then (a save refused
    // after the weighing was written) the cache keeps it for the next save.
    if (F_RecebimentoGadoDetalhe) {
        db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
        // commitUpdates() sends nothing: it marks the cached rows as written. Without it the next
        // save would send them a second time. A weighing that is being edited again, or is closed,
        // is left alone.
        if (pes.active() && !editando(pes) && pes.updatesPending()) pes.commitUpdates();
    }
}

void TF_RecebimentoGadoDetalheRecebimento::B_NovoClick(QObject* Sender) {
    if (!B_Novo->isEnabled()) return;
    TCF_RecebimentoGadoDetalheRecebimento::B_NovoClick(Sender);
    // With the weighing page hidden, a new arrival starts on the transport page and not on the
    // items, which need a saved arrival first.
    if (!TabSheet_Pesagem->tabVisible()) PageControl1->setActivePage(TabSheet_Transporte);
}

// Going to the items saves the arrival, since each item is stored with the arrival's number. If
// the save is refused by an exception, the lines after it do not run: no automatic items are made
// for an arrival that was not written.
void TF_RecebimentoGadoDetalheRecebimento::PageControl1Change(QObject*) {
    if (PageControl1->activePage() != TabSheet_Itens || !MainTable) return;
    db::Query& r = Recebimento();
    // A closed arrival is only looked at: nothing of it is saved on the way to its items.
    if (editando(r) && editavel_) {
        GravaChegada();
        // The save ends the edit, so the arrival is put back into it; the clerk can return to the
        // other pages and go on typing.
        r.edit();
        // the arrival's own weighing was saved with it and stays open for changes
        if (F_RecebimentoGadoDetalhe && PesagemPorRecebimento()) {
            db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
            if (pes.active() && !pes.isEmpty() && !editando(pes)) pes.edit();
        }
    }
    ItensAutomaticos();
}

// ---- items ---------------------------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimento::AbreItens() {
    // Reads the items again for the current arrival. ItensAutomaticos relies on this, because its
    // rows are written straight to the database and not through Q_Item.
    Q_Item.close();
    Q_Item.paramByName("ID_RECEBIMENTO_GADO").setAsFloat(Recebimento().fieldByName("Número Recebimento").asFloat());
    Q_Item.open();
}

void TF_RecebimentoGadoDetalheRecebimento::Q_ItemAfterOpen(db::Query& DataSet) {
    // Affects only how the number is shown: 1250 gets its thousands separator and 0 is shown as 0.
    // The stored value is untouched.
    DataSet.fieldByName("Quantidade").setDisplayFormat("###,##0");
}

void TF_RecebimentoGadoDetalheRecebimento::Q_ItemAfterInsert(db::Query& DataSet) {
    // The number is drawn when the row is inserted and not when it is saved, so the item has its
    // key from the start; an item given up leaves a gap in the numbering.
    DataSet.fieldByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(ProximoSequencial("talvo_pec.sq_item_recebimento_gado"));
    DataSet.fieldByName("ID_RECEBIMENTO_GADO").setValue(Recebimento().fieldByName("Número Recebimento").value());
}

void TF_RecebimentoGadoDetalheRecebimento::Q_ItemBeforePost(db::Query& DataSet) {
    // Only a new item is checked against the order. Changing one that is already there does not
    // ask again.
    if (DataSet.state() == db::DataSetState::Insert) {
        const double ordem = Recebimento().fieldByName("Número Ordem").asFloat();
        db::Query q(kNomeBanco);
        q.sql().setLines(SqlEspecieNegociada());
        q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ordem);
        q.paramByName("ID_ESPECIE_GADO").setAsFloat(DataSet.fieldByName("Código Espécie").asFloat());
        q.open();
        // No row means that the species was not negotiated on the order. A clerk without the
        // permission is stopped; one who has it is asked, and any answer but yes stops the post as
        // well. Abort in this hook keeps the row from being posted and leaves the clerk in the
        // item form.
        if (q.isEmpty()) {
            const std::string aviso =
                "A espécie informada no recebimento não foi negociada na Ordem de Compra.\rOrdem de Compra: " +
                textoInteiro(ordem) + "\r";
            if (PermissaoFuncionario("permite_recepcionar_especie") == 0) {
                ui::messageBox(aviso + "Será necessário incluir esta espécie na Ordem de Compra para que o "
                                       "Recebimento seja efetuado!",
                               "Atenção", ui::Icon::Warning, ui::mbOK);
                db::Abort();
            }
            if (ui::messageBox(aviso + "Deseja continuar ?", "Atenção", ui::Icon::Warning, ui::mbYesNo) != ui::mrYes)
                db::Abort();
        }
    }
    // Done at each post, new or changed, so that the breed's id always follows the code that was
    // typed.
    DataSet.fieldByName("ID_RACA").setValue(
        BuscaValor("talvo_pec.raca", "id_raca", "codigo_raca", DataSet.fieldByName("CODIGO_RACA").value()));
}

namespace {

// Items are weighed group by group on this production line.
bool PesagemPorItem() {
    // Without the reception form or a company row the answer is false, and items go through the
    // plain form.
    if (!F_RecebimentoGado) return false;
    db::Query& e = F_RecebimentoGado->Q_Empresa;
    return e.active() && !e.isEmpty() && e.fieldByName("pesagem_item_recebimento").asInteger() == 1;
}

} // namespace

// Writes the weighing and then the arrival before the item form opens, because the item refers to
// the arrival's number. Each goes back into edit afterwards, so their pages can still be typed in.
void TF_RecebimentoGadoDetalheRecebimento::SpeedButton4Click(QObject*) {
    if (!SpeedButton4->isEnabled()) return;
    if (PesagemPorRecebimento() && F_RecebimentoGadoDetalhe) {
        db::Query& pes = F_RecebimentoGadoDetalhe->Q_Pesagem;
        if (editando(pes)) {
            // The three steps build on each other: post moves the row into the cache, applyUpdates
            // writes the cache to the database, and commitUpdates empties it. If the writing
            // fails, the exception leaves before the last step and the cache keeps the row.
            pes.post();
            pes.applyUpdates();
            pes.commitUpdates();
            pes.edit();
        }
    }
    db::Query& r = Recebimento();
    if (editando(r)) {
        GravaChegada();
        r.edit();
    }
    AbreFormItem(&TF_DetailGrid5::NovoRegistro);
}

// The operation comes as a member pointer, so adding and changing share one decision about which
// form to use.
void TF_RecebimentoGadoDetalheRecebimento::AbreFormItem(void (TF_DetailGrid5::*operacao)(db::Query&)) {
    if (!PesagemPorItem()) {
        (F_RecebimentoGadoDetalheRecebimentoDetalhe.data()->*operacao)(Q_Item);
        return;
    }
    // items weighed group by group on the livestock scale
    auto lote = ui::make<TF_RecebimentoGadoDetalheRecebimentoPesagem>(this);
    // This form lives only for the length of the call, unlike the plain item form made in
    // FormCreate, so the operation has to be finished with it before the method returns.
    lote->setCaption("Itens do Recebimento de Matéria Prima");
    // One serial scale, one reader: the lot weighing form takes the arrival's port over.
    if (Leitor) lote->ComPortEntrada = Leitor->ComPortBalanca;
    (lote.get()->*operacao)(Q_Item);
}

void TF_RecebimentoGadoDetalheRecebimento::SpeedButton17Click(QObject*) {
    if (!SpeedButton17->isEnabled() || !Q_Item.active() || Q_Item.isEmpty()) return;
    AbreFormItem(&TF_DetailGrid5::AlteraRegistro);
}

// Deleting goes through the plain item form in both weighing modes, since there is nothing to
// weigh.
void TF_RecebimentoGadoDetalheRecebimento::SpeedButton21Click(QObject*) {
    if (!SpeedButton21->isEnabled() || !Q_Item.active() || Q_Item.isEmpty()) return;
    F_RecebimentoGadoDetalheRecebimentoDetalhe->ExcluiRegistro(Q_Item, true);
}

// Goes through the button's handler, so a double click on an empty grid ends at that handler's own
// test.
void TF_RecebimentoGadoDetalheRecebimento::DBGrid3DblClick(QObject*) { SpeedButton17Click(SpeedButton17); }

// Has the database create the arrival's items from the order when the parameter asks for it.
void TF_RecebimentoGadoDetalheRecebimento::ItensAutomaticos() {
    if (!F_RecebimentoGadoDetalhe) return;
    db::Query& par = F_RecebimentoGadoDetalhe->Q_Parametro;
    if (!par.active() || par.isEmpty() || par.fieldByName("itens_compra_automatico").asInteger() != 1) return;
    // Only an open and empty list is filled. This is what keeps the items from being created again
    // each time the clerk comes back to the page.
    if (!Q_Item.active() || !Q_Item.isEmpty()) return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlItensAutomaticos());
    q.paramByName("p_id_ordem_compra_gado").setAsFloat(Recebimento().fieldByName("Número Ordem").asFloat());
    q.paramByName("p_id_recebimento_gado").setAsFloat(Recebimento().fieldByName("Número Recebimento").asFloat());
    q.execSQL();
    // The new rows were written behind the query's back. Reading them again shows them in the grid
    // and lets the test above see that the list is no longer empty.
    AbreItens();
}

// ---- weighing ticket -------------------------------------------------------------------------------

namespace {

const char* const kPeso = "##,###,##0.00";
const char* const kContagem = "##,###,##0";

// Layout A's weights end at column 44, against their "Kg"; they may take the columns back to
// 32, a blank after the time of their line (26 to 30).
constexpr int kFimPesoA = 44;
// Columns 32 to 44 make 13 characters, just enough for 99,999,999.99. One digit more, as in
// 100,000,000.00, needs 14 and is refused.
constexpr int kLarguraPesoA = 13;

// A null weight gives an empty text and so prints as a blank, which keeps a weighing not yet done
// apart from a weight of 0, printed with its two decimals.
std::string formata(const char* padrao, const db::Field& f) {
    return f.isNull() ? std::string() : rtl::FormatFloat(padrao, f.asFloat());
}

// A value too wide for its field would print over its neighbour: the ticket is refused before
// a printer is asked for, saying which value does not fit.
void cabeNoTicket(const std::string& valor, int largura, const std::string& campo) {
    // The limit itself still fits: with a width of 13, a text of 13 characters passes and one of
    // 14 is refused.
    if (static_cast<int>(valor.size()) <= largura) return;
    ui::messageDlg("Atenção! O valor " + valor + " de \"" + campo + "\" não cabe no ticket (até " +
                       std::to_string(largura) + " caracteres). O ticket não foi impresso.",
                   ui::Icon::Warning, ui::mbOK);
    db::Abort();
}

void confereA(db::Query& t) {
    // Checked in the order in which they are printed, so the message names the first weight on the
    // ticket that does not fit.
    for (auto [campo, nome] :
         {std::pair{"PESO_BRUTO", "Peso Bruto"}, std::pair{"TARA", "Tara"}, std::pair{"PESO_LIQUIDO", "Liquido"}})
        cabeNoTicket(formata(kPeso, t.fieldByName(campo)), kLarguraPesoA, nome);
}

// Layout A: captions of every page.
void cabecalhoA(print::TicketPrinter& p) {
    const print::TicketFonts n = print::Bold | print::Condensed17;
    const print::TicketFonts c = print::Condensed17;
    // The leading blanks end "Pesagem", "Categoria" and "Placa" at column 9, so the three captions
    // line up on the right and their values can all start at column 12.
    p.print(5, 1, "  Pesagem", n);
    p.print(5, 25, "Data", n);
    p.print(6, 1, "Categoria", n);
    p.print(7, 1, "    Placa", n);
    p.print(8, 1, std::string(75, '_'), c);
    p.print(9, 10, "Data", n);
    p.print(9, 16, "Hora", n);
    p.print(9, 36, "Peso", n);
    p.print(10, 1, std::string(76, '_'), c);
    p.print(11, 1, "Peso Bruto", n);
    p.print(11, 45, "Kg", n);
    p.print(12, 1, "", c);
    p.print(13, 1, "      Tara", n);
    p.print(13, 45, "Kg", n);
    p.print(14, 1, std::string(76, '_'), c);
    p.print(15, 1, "Liquido", n);
    p.print(15, 45, "Kg", n);
}

void corpoA(print::TicketPrinter& p, db::Query& t) {
    const print::TicketFonts c = print::Condensed17;
    p.print(5, 12, t.fieldByName("ID_PESAGEM_GADO").asString(), c);
    p.print(5, 32,
            t.fieldByName("DATA").isNull()
                ? std::string()
                : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", t.fieldByName("DATA").asDateTime()),
            c);
    p.print(6, 12, " ", c);
    p.print(7, 12, t.fieldByName("PLACA").asString(), c);
    p.print(11, 15, t.fieldByName("DATA_PESO_BRUTO").asString(), c);
    p.print(11, 26, t.fieldByName("HORÁRIO PESO BRUTO").asString(), c);
    // Keeps the gap between the two texts: a date of ten characters takes columns 15 to 24 and the
    // time starts at 26.
    p.print(11, 25, " ", c);
    // printRight takes the last column and not the first: "18,250.00" has 9 characters and fills
    // columns 36 to 44, right before the "Kg" at 45.
    p.printRight(11, kFimPesoA, formata(kPeso, t.fieldByName("PESO_BRUTO")), c);
    p.print(13, 15, t.fieldByName("DATA_TARA").asString(), c);
    p.print(13, 26, t.fieldByName("HORÁRIO TARA").asString(), c);
    p.print(13, 25, " ", c);
    p.printRight(13, kFimPesoA, formata(kPeso, t.fieldByName("TARA")), c);
    p.printRight(15, kFimPesoA, formata(kPeso, t.fieldByName("PESO_LIQUIDO")), print::Bold | c);
    p.print(19, 1, t.fieldByName("OBSERVACAO").asString(), c);
}

// Layout B: captions of every page.
void cabecalhoB(print::TicketPrinter& p) {
    const std::string tracos(40, '-');
    p.print(4, 1, tracos);
    // The starting columns are chosen so that each left-hand caption ends with its colon in column
    // 11: "Pesagem:" starts at 4, "Placa:" at 6, "Peso Bruto:" at 1 and "Tara:" at 7. Moving one
    // breaks the line of colons.
    p.print(5, 4, "Pesagem:", print::Bold);
    p.printRight(5, 30, "Data:", print::Bold);
    p.printRight(6, 30, "Hora:", print::Bold);
    p.print(7, 1, tracos);
    p.print(8, 6, "Placa:", print::Bold);
    p.print(9, 1, tracos);
    p.print(10, 1, "");
    p.print(11, 1, "Peso Bruto:", print::Bold);
    p.print(12, 7, "Tara:", print::Bold);
    p.printRight(13, 40, "------------");
    p.print(14, 4, "Liquido:", print::Bold);
}

void corpoB(print::TicketPrinter& p, db::Query& t, db::Query* curral) {
    p.print(5, 13, t.fieldByName("ID_PESAGEM_GADO").asString());
    // This layout has room for one date and time, and takes those of the tare.
    p.printRight(5, 41, t.fieldByName("DATA_TARA").asString());
    p.printRight(6, 41, t.fieldByName("HORÁRIO TARA").asString());
    p.print(8, 13, t.fieldByName("PLACA").asString());
    p.printRight(11, 40, formata(kPeso, t.fieldByName("PESO_BRUTO")));
    p.printRight(12, 40, formata(kPeso, t.fieldByName("TARA")));
    p.printRight(14, 40, formata(kPeso, t.fieldByName("PESO_LIQUIDO")), print::Bold);
    if (!curral || curral->isEmpty()) return;
    const std::string tracos(40, '-');
    p.print(15, 1, tracos);
    p.print(16, 1, "");
    p.printRight(17, 8, "Local", print::Bold);
    p.printRight(17, 23, "Quantidade", print::Bold);
    p.printRight(17, 41, "Peso Liquido", print::Bold);
    p.print(18, 1, tracos);
    int linha = 19;
    for (curral->first(); !curral->eof(); curral->next(), ++linha) {
        p.printRight(linha, 8, formata(kContagem, curral->fieldByName("NUMERO_CURRAL")));
        p.printRight(linha, 23, formata(kContagem, curral->fieldByName("QUANTIDADE")));
        p.printRight(linha, 40, formata(kPeso, curral->fieldByName("PESO")));
    }
    p.printRight(linha, 23, "----------");
    p.printRight(linha, 40, "------------");
    // The totals are columns of the query, not sums made here. The loop ran past the last row, so
    // the query goes back to the first one to read them.
    curral->first();
    p.printRight(linha + 1, 23, formata(kContagem, curral->fieldByName("TOTAL_QUANTIDADE")), print::Bold);
    p.printRight(linha + 1, 40, formata(kPeso, curral->fieldByName("TOTAL_PESO")), print::Bold);
}

} // namespace

// Prints the ticket of the arrival's weighing in the configured layout. False means that the
// printer setup was not accepted; a value that does not fit, or an error while printing, leaves by
// exception; true also covers a ticket with captions only.
bool TF_RecebimentoGadoDetalheRecebimento::ImprimeTicket(print::TicketPrinter& p) {
    db::Query& r = Recebimento();
    // Closes both queries on every way out, the exceptions included, so the next ticket starts
    // from a fresh read.
    const auto fecha = qScopeGuard([this] {
        Q_Ticket.close();
        Q_Pesagem.close();
    });
    Q_Ticket.close();
    Q_Ticket.paramByName("ID_PESAGEM_GADO").setAsFloat(r.fieldByName("Código Pesagem Gado").asFloat());
    Q_Ticket.open();
    p.setPageLength(25);
    const std::string layout = LeConfiguracao("LAYOUT_TICKET_BALANCAO_RECEB").toString();
    const bool layoutA = layout == "LAYOUT_A";
    db::Query* curral = nullptr;
    // Only this layout lists the corrals. Any name other than the two known ones prints with the
    // captions and body of layout B, but without corrals and with the page length of 25 set above.
    if (layout == "LAYOUT_B") {
        Q_Pesagem.close();
        Q_Pesagem.paramByName("ID_RECEBIMENTO_GADO").setAsFloat(r.fieldByName("Número Recebimento").asFloat());
        Q_Pesagem.open();
        curral = &Q_Pesagem;
        const int n = Q_Pesagem.recordCount();
        p.setPageLength(n > 0 ? 23 + n + 6 : 23);
    }
    // Layout B ends its weights at column 41: the line is as wide as that.
    if (!layoutA) p.setColumns(41);
    // The captions are tied to the start of a page and not to the body, so a further page would
    // carry them too. The handler is stored in the printer it refers to, so that reference cannot
    // outlive it.
    p.onNewPage = [&p, layoutA] {
        if (layoutA)
            cabecalhoA(p);
        else
            cabecalhoB(p);
    };
    p.open();
    if (layoutA && !Q_Ticket.isEmpty()) {
        try {
            // The job is already open here, so a refusal has to discard it before the exception
            // goes on to the caller.
            confereA(Q_Ticket);
        } catch (...) {
            p.discard();
            throw;
        }
    }
    // The body is written only after this point; a setup that is not accepted ends the job without
    // it.
    if (!p.setup()) {
        p.close();
        return false;
    }
    try {
        // A weighing link that finds no row prints the captions alone.
        if (!Q_Ticket.isEmpty()) {
            if (layoutA)
                corpoA(p, Q_Ticket);
            else
                corpoB(p, Q_Ticket, curral);
        }
    } catch (...) {
        // half a ticket is worse than none
        p.discard();
        throw;
    }
    p.close();
    return true;
}

// Each click uses a printer object of its own, so page length, columns and caption handler of one
// ticket never carry over to the next. The result is not needed here, because a clerk who gave up
// the setup knows it.
void TF_RecebimentoGadoDetalheRecebimento::SpeedButton8Click(QObject*) {
    if (!SpeedButton8->isEnabled()) return;
    print::TicketPrinter p;
    p.setTitle("Ticket Pesagem Recebimento");
    ImprimeTicket(p);
}
