#include "reception/U_RecebimentoGadoDetalheRecebimentoDetalhe.h"

#include "data/U_TALVO.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "reception/SqlRecebimentoGadoDetalheRecebimentoDetalhe.h"
#include "weighing/SqlItemRecebimentoGado.h"

using namespace sql::RecebimentoGadoDetalheRecebimentoDetalhe;

QPointer<TF_RecebimentoGadoDetalheRecebimentoDetalhe> F_RecebimentoGadoDetalheRecebimentoDetalhe;

namespace {

const TLayoutFormulario kLayoutRecebimentoDetalhe;

bool editando(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

// Opens `q` on a statement of the order :ID_ORDEM_COMPRA_GADO.
db::Query& abrePorOrdem(db::Query& q, std::vector<std::string> linhas, double ordem) {
    q.sql().setLines(std::move(linhas));
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(ordem);
    q.open();
    return q;
}

} // namespace

TCF_RecebimentoGadoDetalheRecebimentoDetalhe::TCF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner)
    : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalheRecebimentoDetalhe");
    setCaption("Itens do Recebimento Gado");
    resize(820, 430);

    Q_Curral.setName("Q_Curral");
    Q_Curral.sql().setLines(sql::ItemRecebimentoGado::SqlAlocacoesCurral());
    Q_Curral.paramByName("ID_ITEM_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);
    Q_Curral.setCachedUpdates(true);
    Upd_Curral.insertSQL().setLines(sql::ItemRecebimentoGado::SqlInsereAlocacaoCurral());
    Upd_Curral.modifySQL().setLines(sql::ItemRecebimentoGado::SqlAlteraAlocacaoCurral());
    Upd_Curral.deleteSQL().setLines(sql::ItemRecebimentoGado::SqlExcluiAlocacaoCurral());
    Q_Curral.setUpdateObject(&Upd_Curral);

    Panel5 = new ui::Panel(this);
    Panel5->setName("Panel5");
    Panel5->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel5, 0, 34, 760, 96);
    ui::setAlign(Panel5, ui::Align::alTop);
    EspecieRaca = MontaEspecieRaca(Panel5, &DS_Item, 8);
    DBEdit1 = EspecieRaca.DBEdit1;
    SpeedButton12 = EspecieRaca.SpeedButton12;
    DBEdit5 = EspecieRaca.DBEdit5;
    b_raca = EspecieRaca.b_raca;
    Label_Quantidade = kLayoutRecebimentoDetalhe.rotulo(Panel5, "Quantidade", 12, 64, 80);
    DBEdit2 = kLayoutRecebimentoDetalhe.edicao(Panel5, "DBEdit2", "Quantidade", 96, 64, 70);
    DBEdit2->setDataSource(&DS_Item);
    Label_Lote = kLayoutRecebimentoDetalhe.rotulo(Panel5, "Lote", 198, 64, 40);
    edtNumeroLote = kLayoutRecebimentoDetalhe.numeroLivre(Panel5, "edtNumeroLote", 238, 64, 90, 0, true);

    GroupBox18 = new ui::GroupBox(this, "Alocação");
    GroupBox18->setName("GroupBox18");
    ui::setAlign(GroupBox18, ui::Align::alClient);
    Panel_BotoesAlocacao = new ui::Panel(GroupBox18);
    Panel_BotoesAlocacao->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_BotoesAlocacao, 0, 0, 88, 100);
    ui::setAlign(Panel_BotoesAlocacao, ui::Align::alRight);
    SpeedButton4 = kLayoutRecebimentoDetalhe.botaoLateral(Panel_BotoesAlocacao, "SpeedButton4", "Inclui", "Inclui Alocação Curral", 4);
    b_alteraAlocacao = kLayoutRecebimentoDetalhe.botaoLateral(Panel_BotoesAlocacao, "b_alteraAlocacao", "Altera",
                                            "Altera Item no Controle de Recebimento do Gado", 34);
    SpeedButton7 = kLayoutRecebimentoDetalhe.botaoLateral(Panel_BotoesAlocacao, "SpeedButton7", "Exclui", "Exclui Alocação Curral", 64);
    cxGrid1 = new ui::DBGrid(GroupBox18, ui::DBGrid::Kind::Suite);
    cxGrid1->setName("cxGrid1");
    ui::setAlign(cxGrid1, ui::Align::alClient);
    cxGrid1->addColumn("Número Curral", "Local", 50);
    cxGrid1->addColumn("Quantidade", "Vivos", 50);
    cxGrid1->addColumn("QUANTIDADE_MORTO", "Mortos", 52);
    cxGrid1->addColumn("QUANTIDADE_REJEITADO", "Rejeitados", 66);
    cxGrid1->addColumn("QUANTIDADE_EMERGENCIA", "Emergência", 78);
    cxGrid1->addColumn("Observação", "Observação", 150);
    ui::GridColumn& rastreado = cxGrid1->addColumn("RASTREADO", "Rastreado", 72);
    rastreado.checkBox = true;
    cxGrid1->addColumn("SITUACAO", "Situação", 40).visible = false;
    cxGrid1->addColumn("DATA", "Data Abate", 80).readOnly = true;
    cxGrid1->addColumn("SEQUENCIA", "Sequência", 70).readOnly = true;
    cxGrid1->addColumn("NUMERO_LOTE", "Lote", 50).readOnly = true;
    cxGrid1->columnsChanged();
    cxGrid1->setDataSource(&DS_Curral);
}

TF_RecebimentoGadoDetalheRecebimentoDetalhe::TF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimentoDetalhe(owner) {
    SpeedButton4->onClick = [this](QObject* s) { SpeedButton4Click(s); };
    SpeedButton7->onClick = [this](QObject* s) { SpeedButton7Click(s); };
    b_alteraAlocacao->onClick = [this](QObject* s) { b_alteraAlocacaoClick(s); };
    // The allocation grid has keys of its own, as the arrival's items have: Insert adds a pen,
    // Enter changes the pen, Ctrl+Del removes it. Without them Insert reached the form's "Novo",
    // which saved the item and started another one while the clerk meant to add a pen.
    cxGrid1->setPopupMenu(PopupMenu2);
    const auto botao = [](ui::SpeedButton* b) {
        return [b](QObject*) {
            if (b->isVisible() && b->isEnabled()) b->click();
        };
    };
    Adiciona1->onClick = botao(SpeedButton4);
    Modifica1->onClick = botao(b_alteraAlocacao);
    Exclui1->onClick = botao(SpeedButton7);
    Q_Curral.afterInsert = [this](db::Query& q) { Q_CurralAfterInsert(q); };
    Q_Curral.afterPost = [this](db::Query& q) { Q_CurralAfterPost(q); };
    Q_Curral.afterDelete = [this](db::Query& q) { Q_CurralAfterDelete(q); };
    Q_Curral.afterScroll = [this](db::Query& q) { Q_CurralAfterScroll(q); };
}

double TF_RecebimentoGadoDetalheRecebimentoDetalhe::IdItem() const {
    return MainTable ? MainTable->fieldByName("ID_ITEM_RECEBIMENTO_GADO").asFloat() : 0;
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::FormShow() {
    TCF_RecebimentoGadoDetalheRecebimentoDetalhe::FormShow();
    DS_Item.setDataSet(MainTable);
    Recebimento = LeRecebimentoDoItem(*MainTable);
    const bool aberto = Recebimento.Aberto;
    HabilitaControles(Panel5, aberto);
    HabilitaControles(GroupBox18, aberto);

    if (editando(Q_Curral)) Q_Curral.post();
    Q_Curral.close();
    Q_Curral.paramByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
    Q_Curral.open();

    // Lot numbers are typed only where the company numbers its lots by hand, and only until
    // the first carcass of the order is weighed.
    db::Query carcaca(kNomeBanco);
    abrePorOrdem(carcaca, SqlCarcacaPesagemOrdem(), Recebimento.IdOrdemCompraGado);
    const bool loteDigitado = aberto && carcaca.isEmpty() && Recebimento.TipoLoteAbate == "M";
    edtNumeroLote->setEnabled(loteDigitado);
    edtNumeroLote->setColor(loteDigitado ? ui::clWhite : ui::readOnlyColor);

    ui::GridColumn& local = cxGrid1->column(cxGrid1->columnOf("Número Curral"));
    local.title = Recebimento.LocalRecebimentoAnimais.empty() ? "Local" : Recebimento.LocalRecebimentoAnimais;
    cxGrid1->columnsChanged();

    lote_old = NumeroLoteOrdem();
    edtNumeroLote->setValue(lote_old);

    // Once the slaughter schedule is closed the item, its lot and its pens stay as they are.
    // The form is shown again for each item: what an earlier showing switched off comes back
    // here, but a closed reception keeps its edits read-only and its searches off.
    escalaFechada_ = EscalaAbateFechada(Recebimento.IdOrdemCompraGado);
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit5, DBEdit1, DBEdit2}) w->setEnabled(!escalaFechada_);
    for (QWidget* w : std::initializer_list<QWidget*>{b_raca, SpeedButton12}) w->setEnabled(aberto && !escalaFechada_);
    if (escalaFechada_) edtNumeroLote->setEnabled(false);
    cxGrid1->setReadOnly(escalaFechada_);
    B_Novo->setEnabled(aberto && !escalaFechada_);
    Novo1->setEnabled(B_Novo->isEnabled());
    B_Grava->setEnabled(aberto);
    Grava1->setEnabled(aberto);
    SpeedButton4->setEnabled(aberto && !escalaFechada_);
    Q_CurralAfterScroll(Q_Curral);
    // Every item starts at its species, wherever the previous one was left.
    if (ui::canFocus(DBEdit1)) DBEdit1->SetFocus();
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::Q_CurralAfterScroll(db::Query& DataSet) {
    const bool semCarcaca = DataSet.isEmpty() || DataSet.fieldByName("CARCACA_PESAGEM").asInteger() <= 0;
    SpeedButton7->setEnabled(Recebimento.Aberto && semCarcaca && !escalaFechada_);
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::Q_CurralAfterInsert(db::Query& DataSet) {
    DataSet.fieldByName("ID_LOTE_ABATE_CURRAL").setAsFloat(ProximoSequencial("talvo_pec.sq_lote_abate_curral"));
    DataSet.fieldByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
    DataSet.fieldByName("SITUACAO").setAsString("C");
    // a pen may hold only dead or rejected animals: no live head is 0, not nothing
    for (const char* f : {"Quantidade", "QUANTIDADE_MORTO", "QUANTIDADE_REJEITADO", "QUANTIDADE_EMERGENCIA"})
        DataSet.fieldByName(f).setAsInteger(0);
    db::Query ordem(kNomeBanco);
    abrePorOrdem(ordem, SqlRastreadoOrdem(), Recebimento.IdOrdemCompraGado);
    DataSet.fieldByName("RASTREADO").setAsInteger(ordem.isEmpty() ? 0 : ordem.fieldByName("RASTREADO").asInteger());
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::Q_CurralAfterPost(db::Query& DataSet) {
    // The slaughter lot takes the allocation's situation with it. A refused allocation (a pen
    // the item already has) stays on screen as typed, to be corrected.
    GravaAgora(
        DataSet, [&DataSet] { AtualizaSituacaoLote(DataSet); }, true);
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::Q_CurralAfterDelete(db::Query& DataSet) { GravaAgora(DataSet); }

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::SpeedButton4Click(QObject*) {
    if (!SpeedButton4->isEnabled()) return;
    // The allocation needs the item saved (a refused item has shown its own message).
    Grava();
    if (!editando(*MainTable)) MainTable->edit();
    Q_Curral.append();
    cxGrid1->SetFocus();
    cxGrid1->setSelectedIndex(cxGrid1->columnOf("Número Curral"));
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::b_alteraAlocacaoClick(QObject*) {
    if (!b_alteraAlocacao->isEnabled() || Q_Curral.isEmpty()) return;
    Q_Curral.edit();
    cxGrid1->SetFocus();
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::SpeedButton7Click(QObject*) {
    if (!SpeedButton7->isEnabled() || Q_Curral.isEmpty()) return;
    if (MainTable->state() == db::DataSetState::Insert) {
        Grava();
        MainTable->edit();
    }
    if (ui::messageDlg("Deseja excluir registro?", ui::Icon::Question, ui::mbYesNo) != ui::mrYes) return;
    Q_Curral.remove();
}

double TF_RecebimentoGadoDetalheRecebimentoDetalhe::NumeroLoteOrdem() {
    db::Query q(kNomeBanco);
    abrePorOrdem(q, SqlNumeroLoteOrdem(), Recebimento.IdOrdemCompraGado);
    return q.isEmpty() ? 0 : q.fieldByName("NUMERO_LOTE").asFloat();
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::atualizarNumeroLote() {
    if (Recebimento.TipoLoteAbate != "M") return;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlAtualizaNumeroLote());
    q.paramByName("NUMERO_LOTE").setAsFloat(edtNumeroLote->value());
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(Recebimento.IdOrdemCompraGado);
    q.execSQL();
    lote_old = edtNumeroLote->value();
}

double TF_RecebimentoGadoDetalheRecebimentoDetalhe::TotalAlocado() {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlTotalAlocado());
    q.paramByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
    q.open();
    return q.fieldByName("TOTAL").asFloat();
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::FormClose(ui::CloseAction& Action) {
    // The pens and the lot number are settled first; the item's own close handling (asking to
    // save its pending changes) comes last, once the form is sure to close.
    if (ui::canFocus(DBEdit5)) DBEdit5->SetFocus();
    if (editando(Q_Curral)) {
        const int r = ui::messageDlg("Existem alterações pendentes na Alocação de Currais! Deseja gravar? ",
                                     ui::Icon::Question, ui::mbYesNo);
        // No drops the row's changes: nothing of it is written later behind the user's back.
        if (r == ui::mrYes) {
            Q_Curral.post();
        } else {
            Q_Curral.cancel();
            Q_Curral.cancelUpdates(); // also a refused write kept for correcting
        }
    }
    if (MainTable && MainTable->active() && TotalAlocado() > MainTable->fieldByName("Quantidade").asFloat()) {
        ui::messageDlg("A quantidade de cabeças distribuídas nos currais não pode ultrapassar a quantidade recebida!",
                       ui::Icon::Error, ui::mbOK);
        if (MainTable->state() == db::DataSetState::Insert) {
            Grava();
            MainTable->edit();
        }
        if (ui::canFocus(cxGrid1)) cxGrid1->SetFocus();
        Action = ui::CloseAction::caNone;
        return;
    }
    if (edtNumeroLote->value() != lote_old) atualizarNumeroLote();
    TCF_RecebimentoGadoDetalheRecebimentoDetalhe::FormClose(Action);
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::B_NovoClick(QObject* Sender) {
    if (!B_Novo->isEnabled()) return;
    if (edtNumeroLote->value() != lote_old) atualizarNumeroLote();
    TCF_RecebimentoGadoDetalheRecebimentoDetalhe::B_NovoClick(Sender);
}

void TF_RecebimentoGadoDetalheRecebimentoDetalhe::B_GravaClick(QObject* Sender) {
    if (!B_Grava->isEnabled()) return;
    if (ui::canFocus(DBEdit5)) DBEdit5->SetFocus();
    TCF_RecebimentoGadoDetalheRecebimentoDetalhe::B_GravaClick(Sender);
}
