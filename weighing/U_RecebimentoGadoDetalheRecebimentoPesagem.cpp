/*
 * Records the weighings of one received item, group by group, from the scale or typed by hand.
 * TratarLeitura puts each reading on the display, B_ConfirmaClick checks the group and
 * IncluirPesagem posts it to Q_Pesagem. The events of that query do the rest: they fill the keys,
 * refuse changes to automatic weights, save the row, recount the item's head and re-read the pen
 * allocations. The flag confirmada_ links the scale to the confirmation, so that one group on the
 * scale gives one weighing. Reversal goes through the same query events, after checks on the
 * slaughter schedule and on invoicing.
 */
#include "weighing/U_RecebimentoGadoDetalheRecebimentoPesagem.h"

#include <QtCore/QScopeGuard>

#include <cmath>

#include "data/U_TALVO.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/Errors.h"
#include "platform/devices/SerialPort.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "reception/U_RecebimentoGado.h"
#include "weighing/SqlItemRecebimentoGado.h"
#include "weighing/SqlRecebimentoGadoDetalheRecebimentoPesagem.h"

using namespace sql::RecebimentoGadoDetalheRecebimentoPesagem;

// Set by FormShow to the form on screen. As a QPointer it turns null by itself when that form is
// destroyed, so test it before use.
QPointer<TF_RecebimentoGadoDetalheRecebimentoPesagem> F_RecebimentoGadoDetalheRecebimentoPesagem;

namespace {

// Captions stand above the numbers they name.
const TLayoutFormulario kLayoutRecebimentoPesagem(TLayoutFormulario::Estilo::FichaSemDescida, 100);

const char* const kBalancaNaoParametrizada =
    "Atenção! Balança não parametrizada, verifique as Parametrizações da Estação em Parâmetros da Produção!";

// Insert counts as editing too, so callers can post a new row and a changed row through the same
// test.
bool editandoPesagem(const db::Query& q) {
    return q.state() == db::DataSetState::Edit || q.state() == db::DataSetState::Insert;
}

void aviso(const std::string& texto) { ui::messageBox(texto, "Atenção", ui::Icon::Warning); }

// One value of the black display: its caption above, the weight below.
ui::Label* visor(ui::Panel* painel, const std::string& titulo, const std::string& nome, int x, ui::Label*& legenda) {
    // The caption label goes back through the reference parameter while the weight label is the
    // return value, because the form keeps both as members.
    legenda = new ui::Label(painel, titulo);
    legenda->setFontColor(ui::clWhite);
    ui::setBounds(legenda, x, 4, 150, 16);
    auto* valor = new ui::Label(painel, "0.000");
    valor->setName(nome);
    valor->setFontColor(ui::clYellow);
    valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setFont(valor, "Arial", 22, true);
    ui::setBounds(valor, x, 20, 150, 40);
    return valor;
}

// Opens `q` on a statement of the item :ID_ITEM_RECEBIMENTO_GADO.
void abrePorItem(db::Query& q, std::vector<std::string> linhas, double item) {
    // The parameter is set after the lines because it belongs to the statement just assigned. The
    // statement must therefore contain :ID_ITEM_RECEBIMENTO_GADO.
    q.sql().setLines(std::move(linhas));
    q.paramByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(item);
    q.open();
}

// Null reads as 0, so callers cannot tell a missing number from a stored zero. A weighing whose
// MANUAL is null is therefore treated as automatic in Q_PesagemBeforePost.
double campoNumeroPesagem(const db::Query& q, const char* nome) {
    const db::Field& f = q.fieldByName(nome);
    return f.isNull() ? 0 : f.asFloat();
}

} // namespace

// Only builds controls and prepares statements. No query is opened here, since the item is known
// only once FormShow has MainTable; until then the parameters have a type but no value.
TCF_RecebimentoGadoDetalheRecebimentoPesagem::TCF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner)
    : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalheRecebimentoPesagem");
    setCaption("Itens do Recebimento de Matéria Prima");
    resize(820, 640);

    ToolBar1->addSeparator("Panel_Separator_2", 8);
    b_Configuracao = ToolBar1->addButton("b_Configuracao", "Configurar", "Configurar a porta da balança");

    Q_Pesagem.setName("Q_Pesagem");
    Q_Pesagem.sql().setLines(SqlPesagensItem());
    Q_Pesagem.paramByName("ID_ITEM_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);
    // Not a column of the statement: Q_PesagemCalcFields fills it row by row, and the grid sums it
    // in its footer.
    Q_Pesagem.addCalculatedField("peso_vivo", db::FieldType::Float);
    // With cached updates a post alone does not reach the database. The afterPost and afterDelete
    // handlers call GravaAgora for that, and a new path that changes rows must end there too.
    Q_Pesagem.setCachedUpdates(true);
    UpdateSQLPesagem.insertSQL().setLines(SqlInserePesagemItem());
    UpdateSQLPesagem.modifySQL().setLines(SqlAlteraPesagemItem());
    UpdateSQLPesagem.deleteSQL().setLines(SqlExcluiPesagemItem());
    Q_Pesagem.setUpdateObject(&UpdateSQLPesagem);

    Q_LoteAbateCurral.setName("Q_LoteAbateCurral");
    Q_LoteAbateCurral.sql().setLines(sql::ItemRecebimentoGado::SqlAlocacoesCurral());
    Q_LoteAbateCurral.paramByName("ID_ITEM_RECEBIMENTO_GADO").setDataType(db::FieldType::Float);
    Q_LoteAbateCurral.setCachedUpdates(true);
    // Only a modify statement is given. Allocations are neither inserted nor deleted from this
    // form, and Q_LoteAbateCurralAfterInsert turns away a row the grid tries to add.
    Upd_Curral.modifySQL().setLines(sql::ItemRecebimentoGado::SqlAlteraAlocacaoCurral());
    Q_LoteAbateCurral.setUpdateObject(&Upd_Curral);

    // ---- the item ----
    Panel_Item = new ui::Panel(this);
    Panel_Item->setName("Panel_Item");
    Panel_Item->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Item, 0, 34, 820, 64);
    ui::setAlign(Panel_Item, ui::Align::alTop);
    // The controls belong to the shared species and breed block. The members assigned below are
    // second names for the same controls, so that HabilitarEspecie can reach them directly.
    EspecieRaca = MontaEspecieRaca(Panel_Item, &DS_Item, 6);
    DBEdit1 = EspecieRaca.DBEdit1;
    SpeedButton12 = EspecieRaca.SpeedButton12;
    DBEdit5 = EspecieRaca.DBEdit5;
    b_raca = EspecieRaca.b_raca;

    // ---- weighing: the display, the inputs, the category and the confirmation ----
    GroupBox_Pesagem = new ui::GroupBox(this, "Pesagem");
    GroupBox_Pesagem->setName("GroupBox_Pesagem");
    ui::setBounds(GroupBox_Pesagem, 0, 98, 820, 196);
    ui::setAlign(GroupBox_Pesagem, ui::Align::alTop);
    pnlVisorPesagem = new ui::Panel(GroupBox_Pesagem);
    pnlVisorPesagem->setName("pnlVisorPesagem");
    pnlVisorPesagem->setColor(ui::clBlack);
    ui::setBounds(pnlVisorPesagem, 10, 22, 490, 90);
    LblPesoBruto = visor(pnlVisorPesagem, "Peso Bruto", "LblPesoBruto", 8, Label_PesoBruto);
    LblTara = visor(pnlVisorPesagem, "Tara", "LblTara", 168, Label_Tara);
    LblPesoLiquido = visor(pnlVisorPesagem, "Líquido", "LblPesoLiquido", 328, Label_PesoLiquido);
    Label_pesagem_desativada = new ui::Label(pnlVisorPesagem, "");
    Label_pesagem_desativada->setName("Label_pesagem_desativada");
    Label_pesagem_desativada->setFontColor(ui::clRed);
    ui::setBold(Label_pesagem_desativada, true);
    Label_pesagem_desativada->setAlignment(Qt::AlignCenter);
    ui::setBounds(Label_pesagem_desativada, 4, 64, 482, 22);

    QWidget* g = GroupBox_Pesagem;
    Label_Local = kLayoutRecebimentoPesagem.rotulo(g, "Local (F9)", 10, 120);
    NumEditLocal = kLayoutRecebimentoPesagem.numeroLivre(g, "NumEditLocal", 10, 138, 100, 0, true);
    Label_NumEditTara = kLayoutRecebimentoPesagem.rotulo(g, "Tara (F8)", 120, 120);
    NumEditTara = kLayoutRecebimentoPesagem.numeroLivre(g, "NumEditTara", 120, 138, 100, 4, true);
    Label_Quantidade = kLayoutRecebimentoPesagem.rotulo(g, "Quantidade(F7)", 230, 120);
    NumEditQuantidade = kLayoutRecebimentoPesagem.numeroLivre(g, "NumEditQuantidade", 230, 138, 100, 0, true);
    Label_Peso = kLayoutRecebimentoPesagem.rotulo(g, "Peso (F6)", 340, 120);
    NumEditPeso = kLayoutRecebimentoPesagem.numeroLivre(g, "NumEditPeso", 340, 138, 100, 4, true);
    // the category of the animals on the scale, live ones by default
    const auto categoria = [g](const std::string& nome, const std::string& rotuloCategoria, int y) {
        auto* r = new ui::RadioButton(g, rotuloCategoria);
        r->setName(nome);
        ui::setBounds(r, 516, y, 120, 20);
        return r;
    };
    RadioButtonVivos = categoria("RadioButtonVivos", "Vivos", 24);
    RadioButtonMortos = categoria("RadioButtonMortos", "Mortos", 46);
    RadioButtonRejeitados = categoria("RadioButtonRejeitados", "Rejeitados", 68);
    RadioButtonEmergencia = categoria("RadioButtonEmergencia", "Emergência", 90);
    // TipoPesagem relies on this default: with none of the other three buttons checked, the
    // weighing is stored as "V".
    RadioButtonVivos->setChecked(true);
    LedConfirma = new ui::Switch(g);
    LedConfirma->setName("LedConfirma");
    ui::setBounds(LedConfirma, 660, 30, 36, 36);
    CheckBoxManual = new ui::CheckBox(g, "Manual");
    CheckBoxManual->setName("CheckBoxManual");
    ui::setBounds(CheckBoxManual, 660, 80, 100, 20);
    b_confirma = new ui::Button(g, "(F5) Confirma");
    b_confirma->setName("b_confirma");
    ui::setBounds(b_confirma, 660, 134, 130, 30);

    // ---- the weighings of the item ----
    GroupBox_Pesagens = new ui::GroupBox(this, "Pesagens");
    GroupBox_Pesagens->setName("GroupBox_Pesagens");
    ui::setBounds(GroupBox_Pesagens, 0, 294, 820, 160);
    ui::setAlign(GroupBox_Pesagens, ui::Align::alTop);
    Panel_BotoesPesagens = new ui::Panel(GroupBox_Pesagens);
    Panel_BotoesPesagens->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_BotoesPesagens, 0, 0, 88, 100);
    ui::setAlign(Panel_BotoesPesagens, ui::Align::alRight);
    SpeedButtonEstornaUltimaPesagem = kLayoutRecebimentoPesagem.botaoLateral(Panel_BotoesPesagens, "SpeedButtonEstornaUltimaPesagem",
                                                           "Estorna", "Estorna última pesagem", 4);
    btnAlterar = kLayoutRecebimentoPesagem.botaoLateral(Panel_BotoesPesagens, "btnAlterar", "Altera", "Altera Item da Pesagem", 34);
    cxGridPesagens = new ui::DBGrid(GroupBox_Pesagens, ui::DBGrid::Kind::Suite);
    cxGridPesagens->setName("cxGridPesagens");
    ui::setAlign(cxGridPesagens, ui::Align::alClient);
    cxGridPesagens->addColumn("NUMERO_CURRAL", "Local", 80).readOnly = true;
    ui::GridColumn& quantidade = cxGridPesagens->addColumn("QUANTIDADE", "Quantidade", 100);
    quantidade.footerKind = ui::FooterKind::Sum;
    quantidade.footerFormat = "#,##";
    // Left editable on purpose of the manual weighings. Whether a given row may change its weight
    // is decided at the post, in Q_PesagemBeforePost, not by the column.
    cxGridPesagens->addColumn("PESO", "Peso Líquido", 120);
    // the live animals' weight, row by row and in total
    ui::GridColumn& pesoVivo = cxGridPesagens->addColumn("peso_vivo", "Peso Vivo", 120);
    pesoVivo.readOnly = true;
    pesoVivo.footerKind = ui::FooterKind::Sum;
    pesoVivo.footerFormat = "#,##0.00";
    cxGridPesagens->columnsChanged();
    cxGridPesagens->setFooterVisible(true);
    // Leaving a cell posts the row, so an edit in the grid runs the weight check, the save and the
    // head recount at once, without a save button.
    cxGridPesagens->postOnCellExit = true;
    cxGridPesagens->setDataSource(&DS_Pesagem);

    // ---- the pen allocations the database keeps from the weighings ----
    GroupBox_Alocacao = new ui::GroupBox(this, "Alocação");
    GroupBox_Alocacao->setName("GroupBox_Alocacao");
    ui::setAlign(GroupBox_Alocacao, ui::Align::alClient);
    cxGridAlocacao = new ui::DBGrid(GroupBox_Alocacao, ui::DBGrid::Kind::Suite);
    cxGridAlocacao->setName("cxGridAlocacao");
    ui::setAlign(cxGridAlocacao, ui::Align::alClient);
    cxGridAlocacao->addColumn("Número Curral", "Local", 80).readOnly = true;
    for (auto [campo, titulo] :
         {std::pair{"Quantidade", "Vivos"}, std::pair{"QUANTIDADE_MORTO", "Mortos"},
          std::pair{"QUANTIDADE_REJEITADO", "Rejeitados"}, std::pair{"QUANTIDADE_EMERGENCIA", "Emergência"}}) {
        ui::GridColumn& c = cxGridAlocacao->addColumn(campo, titulo, 76);
        c.readOnly = true;
        c.footerKind = ui::FooterKind::Sum;
        c.footerFormat = "#,##";
    }
    // This column and the two after it can be edited; the pen and the head counts above are
    // read-only because they follow from the weighings.
    cxGridAlocacao->addColumn("Observação", "Observação", 220);
    cxGridAlocacao->addColumn("RASTREADO", "Rastreado", 70).checkBox = true;
    ui::GridColumn& situacao = cxGridAlocacao->addColumn("SITUACAO", "...", 40);
    situacao.checkBox = true;
    // The check box stores letters: checked writes "R" to SITUACAO and unchecked writes "C".
    situacao.valueChecked = "R";
    situacao.valueUnchecked = "C";
    cxGridAlocacao->columnsChanged();
    cxGridAlocacao->setFooterVisible(true);
    cxGridAlocacao->postOnCellExit = true;
    cxGridAlocacao->setDataSource(&DS_LoteAbateCurral);
}

TF_RecebimentoGadoDetalheRecebimentoPesagem::TF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimentoPesagem(owner) {
    // The reader is a child of the form, so Qt deletes it with the form. Its port is opened later,
    // in ConfigurarComunicacaoBalanca, and let go in FormClose.
    Leitor = new TLeitorBalanca(this);
    Leitor->setPainelPeso(pnlVisorPesagem);
    Leitor->setBotaoConfigurar(b_Configuracao);
    connect(Leitor, &TLeitorBalanca::leitura, this,
            [this](double peso, bool estavel) { ui::guarded(this, [&] { TratarLeitura(peso, estavel); }); });

    b_Configuracao->onClick = [this](QObject* s) { b_ConfiguracaoClick(s); };
    b_confirma->onClick = [this](QObject* s) { B_ConfirmaClick(s); };
    btnAlterar->onClick = [this](QObject* s) { btnAlterarClick(s); };
    SpeedButtonEstornaUltimaPesagem->onClick = [this](QObject* s) { SpeedButtonEstornaUltimaPesagemClick(s); };
    CheckBoxManual->onClick = [this](QObject* s) { CheckBoxManualClick(s); };
    NumEditTara->onExit = [this](QObject* s) { NumEditTaraExit(s); };
    // what the operator types again makes a new weighing of the same reading possible
    for (ui::NumEdit* e : {NumEditLocal, NumEditQuantidade, NumEditTara, NumEditPeso})
        connect(e, &QLineEdit::textEdited, this, [this] { confirmada_ = false; });

    // The handlers are attached before FormShow opens either query, so the first opening already
    // sets the display formats and the state of the species edit.
    Q_Pesagem.afterInsert = [this](db::Query& q) { Q_PesagemAfterInsert(q); };
    Q_Pesagem.beforePost = [this](db::Query& q) { Q_PesagemBeforePost(q); };
    Q_Pesagem.afterPost = [this](db::Query& q) { Q_PesagemAfterPost(q); };
    Q_Pesagem.afterDelete = [this](db::Query& q) { Q_PesagemAfterDelete(q); };
    Q_Pesagem.afterOpen = [this](db::Query& q) { Q_PesagemAfterOpen(q); };
    Q_Pesagem.afterScroll = [this](db::Query& q) { Q_PesagemAfterScroll(q); };
    Q_Pesagem.onCalcFields = [this](db::Query& q) { Q_PesagemCalcFields(q); };
    Q_LoteAbateCurral.afterInsert = [this](db::Query& q) { Q_LoteAbateCurralAfterInsert(q); };
    Q_LoteAbateCurral.afterPost = [this](db::Query& q) { Q_LoteAbateCurralAfterPost(q); };
}

double TF_RecebimentoGadoDetalheRecebimentoPesagem::IdItem() const {
    // Gives 0 when the form has no MainTable, so the queries then ask for item 0.
    return MainTable ? MainTable->fieldByName("ID_ITEM_RECEBIMENTO_GADO").asFloat() : 0;
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::ReabrePesagens() {
    // The query must be closed and opened again for a new parameter value to take effect. Each
    // opening also runs Q_PesagemAfterOpen, which sets the formats again and locks or frees the
    // species.
    Q_Pesagem.close();
    Q_Pesagem.paramByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
    Q_Pesagem.open();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::ReabreAlocacoes() {
    Q_LoteAbateCurral.close();
    Q_LoteAbateCurral.paramByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
    Q_LoteAbateCurral.open();
}

// ---- showing and closing -----------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimentoPesagem::FormShow() {
    // The base class runs first; everything below works on MainTable and expects it to be set.
    TCF_RecebimentoGadoDetalheRecebimentoPesagem::FormShow();
    F_RecebimentoGadoDetalheRecebimentoPesagem = this;
    DS_Item.setDataSet(MainTable);
    NumEditLocal->clear();

    // Weighings come before allocations: Q_PesagemAfterScroll re-reads the allocations only when
    // they are already open, so the first showing does not depend on that event.
    ReabrePesagens();
    ReabreAlocacoes();

    // The reception may have its own word for the place where animals are put. With "Baia", the
    // label becomes "Baia(F9)" and both grids title their first column "Baia"; when empty, the
    // captions given by the constructor stay.
    const std::string local = LeRecebimentoDoItem(*MainTable).LocalRecebimentoAnimais;
    if (!local.empty()) {
        Label_Local->setCaption(local + "(F9)");
        cxGridPesagens->column(cxGridPesagens->columnOf("NUMERO_CURRAL")).title = local;
        cxGridPesagens->columnsChanged();
        cxGridAlocacao->column(cxGridAlocacao->columnOf("Número Curral")).title = local;
        cxGridAlocacao->columnsChanged();
    }

    // A new item starts with one head, the same value AtualizarQuantidadeItem gives an item
    // without weighings.
    if (MainTable->state() == db::DataSetState::Insert) MainTable->fieldByName("quantidade").setAsInteger(1);

    // Every showing starts in scale mode, whatever was chosen before. The box is set silently and
    // its handler is then called explicitly, so the weight edit, the reader's pause and
    // confirmada_ are brought into line exactly once.
    CheckBoxManual->setCheckedSilently(false);
    CheckBoxManual->setEnabled(PermitePesoManual());
    CheckBoxManualClick(CheckBoxManual);
    // The tare stays locked until F8 opens it, so it is not changed by accident between groups.
    NumEditTara->setReadOnly(true);

    // The scale's settings come from the reception form. If that form does not exist, default
    // settings are used and the test below decides whether there is a scale to open.
    parametroPeriferico = F_RecebimentoGado ? F_RecebimentoGado->parametroPeriferico : TParametrizacaoPeriferico{};
    if (parametroPeriferico.Parametrizado) {
        pnlVisorPesagem->setVisible(true);
        ConfigurarComunicacaoBalanca();
    } else {
        b_Configuracao->setEnabled(false);
        aviso(kBalancaNaoParametrizada);
        Label_pesagem_desativada->setCaption("Pesagem desativada. Balança não parametrizada.");
    }
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::ConfigurarComunicacaoBalanca() {
    const TParametrizacaoPeriferico& p = parametroPeriferico;
    if (p.TerminalSemPortaSerial == 1 && p.balancaComunicacao != "I") {
        Label_pesagem_desativada->setCaption("Pesagem desativada. Terminal sem porta serial.");
        // Returns before the reader is started, so no port is opened and the button that would
        // choose one is disabled.
        b_Configuracao->setEnabled(false);
        return;
    }
    Label_pesagem_desativada->setCaption("");
    // The arrival entry lets go of the scale's port while this form reads it.
    if (p.balancaComunicacao == "S" && ComPortEntrada && ComPortEntrada->connected())
        FecharPortaBalanca(ComPortEntrada.data());
    // Opens the serial port where the station says it is (no search of other ports: the arrival
    // entry did that) or the socket, and waits for it, with the packet delimiters and the
    // generic parser's positions.
    Leitor->FormShow(p, rtl::Variant(), false);
    // The manual box was handled before the reader was started, so its state is applied once more
    // to the reader now running.
    Leitor->setPausado(CheckBoxManual->checked());
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalheRecebimentoPesagem::FormClose(Action);
    // The base class may refuse the closing. The form then stays in use, and the reader must keep
    // its port.
    if (Action == ui::CloseAction::caNone) return;
    Leitor->FormClose();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::B_GravaClick(QObject* Sender) {
    // The pending weighing goes first: its afterPost handler writes the new head count into the
    // item, and the save that follows takes that count with it.
    if (editandoPesagem(Q_Pesagem)) Q_Pesagem.post();
    TCF_RecebimentoGadoDetalheRecebimentoPesagem::B_GravaClick(Sender);
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::B_SairClick(QObject* Sender) {
    if (MainTable && editandoPesagem(*MainTable)) Grava();
    if (editandoPesagem(Q_Pesagem)) Q_Pesagem.post();
    TCF_RecebimentoGadoDetalheRecebimentoPesagem::B_SairClick(Sender);
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::b_ConfiguracaoClick(QObject*) {
    if (!b_Configuracao->isEnabled()) return;
    // the technician's choice, stored in PORT.INI and opened as chosen
    Leitor->Configurar();
}

// ---- the scale ---------------------------------------------------------------------------------

std::string TF_RecebimentoGadoDetalheRecebimentoPesagem::FormataPeso(double peso) const {
    try {
        // The mask comes from the station's settings. If formatting with it throws, the exception
        // is swallowed and the fixed mask below is used, so a bad setting does not stop the
        // readings.
        if (!parametroPeriferico.MascaraStringPeso.empty())
            return rtl::FormatFloat(parametroPeriferico.MascaraStringPeso, peso);
    } catch (...) {
    }
    // Three decimals with grouped thousands: 1234.5 is shown as 1,234.500 where the separators are
    // set that way.
    return rtl::FormatFloat("#,##0.000", peso);
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::TratarLeitura(double peso, bool estavel) {
    // Typing the weight by hand, or a station that reads no scale, leaves the display alone.
    if (parametroPeriferico.TerminalSemPortaSerial == 1 || CheckBoxManual->checked()) return;
    // the animals confirmed have left the scale, or others came on
    if (!estavel || peso != brutoConfirmado_) confirmada_ = false;
    // The reading is gross and the tare is whatever stands in the edit now, so a changed tare
    // shows from the next reading on. With 1520 on the scale and a tare of 20, the net is 1500.
    const double tara = NumEditTara->value();
    // For any routine other than "G" the gross is shown as the text the reader prepared; for "G"
    // the number is formatted here. Net and tare are formatted here in both cases.
    const bool modelo = parametroPeriferico.TipoRotinaBalanca != "G";
    LblPesoBruto->setCaption(modelo ? Leitor->Pesagem.PesoTela : FormataPeso(peso));
    LblPesoLiquido->setCaption(FormataPeso(peso - tara));
    LblTara->setCaption(FormataPeso(tara));
    // "Peso" holds a net weight only while the scale is stable.
    NumEditPeso->setValue(estavel ? peso - tara : 0);
    // Lime means the weight is stable, yellow that it still moves. The confirmation switch follows
    // the same flag.
    const ui::TColor cor = estavel ? ui::clLime : ui::clYellow;
    for (ui::Label* l : {LblPesoBruto, LblPesoLiquido, LblTara}) l->setFontColor(cor);
    LedConfirma->setOn(estavel);
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    // The base class sees the key first and may change it, since Key is passed by reference; the
    // switch works on what is left.
    TCF_RecebimentoGadoDetalheRecebimentoPesagem::FormKeyDown(Key, Shift);
    const auto seleciona = [](ui::NumEdit* e) {
        if (e->SetFocus()) e->selectAll();
    };
    switch (Key) {
    case Qt::Key_F9: seleciona(NumEditLocal); break;
    case Qt::Key_F8:
        // The only place that unlocks the tare. NumEditTaraExit locks it again as soon as the
        // focus leaves.
        NumEditTara->setReadOnly(false);
        seleciona(NumEditTara);
        break;
    case Qt::Key_F7: seleciona(NumEditQuantidade); break;
    case Qt::Key_F6:
        // Without the manual box the weight belongs to the scale and F6 does nothing, though the
        // key still counts as handled.
        if (CheckBoxManual->checked()) seleciona(NumEditPeso);
        break;
    case Qt::Key_F5: b_confirma->click(); break;
    // Leaves Key untouched for keys not handled here; the cases above fall through to the line
    // that clears it.
    default: return;
    }
    Key = 0;
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::CheckBoxManualClick(QObject*) {
    // The weight edit is either typed or fed by the scale. Unlocking it without pausing the reader
    // would let the next reading overwrite what is being typed.
    NumEditPeso->setReadOnly(!CheckBoxManual->checked());
    // nothing read from the scale while the weight is typed
    Leitor->setPausado(CheckBoxManual->checked());
    confirmada_ = false;
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::NumEditTaraExit(QObject*) { NumEditTara->setReadOnly(true); }

bool TF_RecebimentoGadoDetalheRecebimentoPesagem::PermitePesoManual() {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlPermitePesoManual());
    q.open();
    // A missing parameter row means no permission, so typed weights must be switched on
    // explicitly.
    return !q.isEmpty() && q.fieldByName("PERMITE_PESOMANUAL_RECEBIMENTO").asInteger() == 1;
}

// ---- weighing ----------------------------------------------------------------------------------

std::string TF_RecebimentoGadoDetalheRecebimentoPesagem::TipoPesagem() const {
    // The letter goes to TIPO_PESAGEM. Only "V" counts in the live weight column, see
    // Q_PesagemCalcFields.
    if (RadioButtonMortos->checked()) return "M";
    if (RadioButtonRejeitados->checked()) return "R";
    if (RadioButtonEmergencia->checked()) return "E";
    return "V";
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::B_ConfirmaClick(QObject*) {
    // Whatever happens, the lists show the database again and the next head count is typed;
    // the pen, the tare, the weight and the category stay for the next group.
    const auto depois = qScopeGuard([this] {
        // The guard also runs on the early returns and while an exception is passing through. An
        // exception leaving it at that point would end the program, so errors from the re-reading
        // are dropped here.
        try {
            ReabrePesagens();
            ReabreAlocacoes();
            if (NumEditQuantidade->SetFocus()) NumEditQuantidade->selectAll();
        } catch (...) {
        }
    });
    // From the scale, the weight is what stands on it now, stable: not the last stable weight
    // of a scale that moves again or stopped sending.
    const bool daBalanca = !CheckBoxManual->checked() && Leitor->LeBalanca();
    double bruto = 0;
    if (daBalanca) {
        // The gross is read again at the moment of the press instead of trusting the edit, which
        // holds the net of the last reading handled. It is kept for brutoConfirmado_ below.
        bruto = Leitor->PesoEstavelAtual().peso;
        NumEditPeso->setValue(bruto - NumEditTara->value());
    }
    // Zero stands for no weight: TratarLeitura writes 0 while the scale moves, and an untouched
    // manual edit is refused the same way.
    if (NumEditPeso->value() == 0) {
        aviso("Peso não informado!");
        return;
    }
    if (NumEditQuantidade->value() == 0) {
        aviso("Quantidade não informada!");
        return;
    }
    // one press, one weighing: a second press on the same group stores it twice
    if (confirmada_) {
        aviso("Esta pesagem já foi confirmada! Aguarde um novo peso na balança ou altere o local ou a quantidade.");
        return;
    }
    // the weighing needs its item saved
    if (MainTable->state() == db::DataSetState::Insert) {
        // Gives the weighing a stored item to point at. If the save throws, nothing is weighed and
        // confirmada_ stays down.
        Grava();
        // The item goes back to editing, no longer inserting, so the next confirmation does not
        // save it again here.
        MainTable->edit();
    }
    IncluirPesagem();
    // Raised only after the weighing went through, so an exception leaves the press repeatable. It
    // falls when the scale moves or shows another gross, when one of the four edits is typed in,
    // when the manual box is clicked or after a reversal. Values set by code do not lower it,
    // because textEdited reports only the user's typing.
    confirmada_ = true;
    // TratarLeitura compares later readings with this. If 1520 was confirmed, further stable
    // readings of 1520 keep the flag up, and 1521 lowers it. A typed weight leaves 0 here.
    brutoConfirmado_ = bruto;
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::IncluirPesagem() {
    // The append runs Q_PesagemAfterInsert, which sets the key and the item; the fields below are
    // what the operator and the scale supplied.
    Q_Pesagem.append();
    // An empty edit stores null, not pen 0; a typed 0 is stored as 0.
    Q_Pesagem.fieldByName("NUMERO_CURRAL")
        .setValue(NumEditLocal->isEmpty() ? rtl::Variant() : rtl::Variant(NumEditLocal->value()));
    Q_Pesagem.fieldByName("QUANTIDADE").setAsFloat(NumEditQuantidade->value());
    // The stored weight is net. The tare is stored beside it, so the gross is their sum: 1500 and
    // 20 give 1520.
    Q_Pesagem.fieldByName("PESO").setAsFloat(NumEditPeso->value());
    Q_Pesagem.fieldByName("TARA").setAsFloat(NumEditTara->value());
    // This mark decides later whether the weight may be corrected: Q_PesagemBeforePost refuses it
    // for 0.
    Q_Pesagem.fieldByName("MANUAL").setAsInteger(CheckBoxManual->checked() ? 1 : 0);
    Q_Pesagem.fieldByName("TIPO_PESAGEM").setAsString(TipoPesagem());
    // the day of the weighing, without its time
    Q_Pesagem.fieldByName("DATA_CRIACAO").setAsDateTime(rtl::TDateTime(std::floor(DataHoraServidor().value())));
    Q_Pesagem.fieldByName("USUARIO_CRIACAO").setAsString(RetornaUsuario());
    // The post saves, recounts the item and re-reads the allocations through Q_PesagemAfterPost
    // before it returns.
    Q_Pesagem.post();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::btnAlterarClick(QObject*) {
    if (Q_Pesagem.isEmpty()) return;
    // An edit already open is posted first, with its checks, so that the new edit starts from a
    // saved row.
    if (editandoPesagem(Q_Pesagem)) Q_Pesagem.post();
    Q_Pesagem.edit();
    cxGridPesagens->SetFocus();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemAfterInsert(db::Query& DataSet) {
    // The key is drawn from the sequence on insert, before the post, so it is already known when
    // the row is saved. A cancelled row leaves a gap in the numbers.
    DataSet.fieldByName("ID_LOTE_ABATE_PESAGEM").setAsFloat(ProximoSequencial("talvo_pec.sq_lote_abate_pesagem"));
    DataSet.fieldByName("ID_ITEM_RECEBIMENTO_GADO").setAsFloat(IdItem());
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemBeforePost(db::Query& DataSet) {
    // New rows pass unchecked; the rule concerns only changes to stored weighings.
    if (DataSet.state() != db::DataSetState::Edit) return;
    const db::Field& peso = DataSet.fieldByName("PESO");
    // Only the weight is protected. On an automatic weighing, changing the quantity from 10 to 11
    // passes, while changing the weight from 500 to 510 is refused.
    if (campoNumeroPesagem(DataSet, "MANUAL") == 0 && peso.value() != peso.oldValue()) {
        ui::messageDlg("Não é Possível Alterar o peso de uma Pesagem Automática. ", ui::Icon::Warning, ui::mbOK);
        // Cancel restores the whole row, so other changes made in the same edit are lost with the
        // weight. Abort then stops the post that is under way.
        DataSet.cancel();
        db::Abort();
    }
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemAfterPost(db::Query& DataSet) {
    // The save must come first: AtualizarQuantidadeItem adds up the heads with its own query on
    // the database and would miss a row still held in the cache.
    GravaAgora(DataSet);
    AtualizarQuantidadeItem();
    HabilitarEspecie();
    // the pen allocations moved with the weighing
    ReabreAlocacoes();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemAfterDelete(db::Query& DataSet) {
    // Saved before the recount for the same reason as after a post. The allocations are re-read by
    // EstornarUltimaPesagem once the removal has returned.
    GravaAgora(DataSet);
    AtualizarQuantidadeItem();
    HabilitarEspecie();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemAfterOpen(db::Query& DataSet) {
    DataSet.fieldByName("PESO").setDisplayFormat("#,##0.00");
    DataSet.fieldByName("peso_vivo").setDisplayFormat("#,##0.00");
    HabilitarEspecie();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemAfterScroll(db::Query&) {
    // The allocations are selected by item, not by weighing, so moving to another row asks for the
    // same set again, fresh from the database.
    if (Q_LoteAbateCurral.active()) ReabreAlocacoes();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_PesagemCalcFields(db::Query& DataSet) {
    const bool vivo = DataSet.fieldByName("TIPO_PESAGEM").asString() == "V";
    // Dead, rejected and emergency groups count 0 here, so the footer adds up only live animals:
    // rows of 500 "V" and 80 "M" give 500.
    DataSet.fieldByName("peso_vivo").setAsFloat(vivo ? campoNumeroPesagem(DataSet, "PESO") : 0);
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::AtualizarQuantidadeItem() {
    db::Query q(kNomeBanco);
    abrePorItem(q, SqlQuantidadePesada(), IdItem());
    const db::Field& soma = q.fieldByName("QUANTIDADE");
    if (!editandoPesagem(*MainTable)) MainTable->edit();
    // Weighings of 12 and 8 heads give 20. When the last one is reversed the sum is null and the
    // item goes back to 1. The value is only set in the record here; it is stored when the item is
    // saved.
    MainTable->fieldByName("quantidade").setAsFloat(soma.isNull() ? 1 : soma.asFloat());
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::HabilitarEspecie() {
    // The species is fixed once the item has a weighing and opens again when the last one is gone.
    // The breed controls are not touched.
    const bool semPesagem = !Q_Pesagem.active() || Q_Pesagem.isEmpty();
    DBEdit1->setEnabled(semPesagem);
    SpeedButton12->setEnabled(semPesagem);
}

// ---- reversing the last weighing ---------------------------------------------------------------

double TF_RecebimentoGadoDetalheRecebimentoPesagem::ObterUltimaPesagemItemRecebimento() {
    db::Query q(kNomeBanco);
    abrePorItem(q, SqlUltimaPesagem(), IdItem());
    // Returns 0 when the item has no weighing, which the caller takes as nothing to reverse.
    return campoNumeroPesagem(q, "ID_LOTE_ABATE_PESAGEM");
}

bool TF_RecebimentoGadoDetalheRecebimentoPesagem::VerificarMontagemEscalaAbate(double idLoteAbatePesagem) {
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlPesagemEscalada());
    q.paramByName("ID_LOTE_ABATE_PESAGEM").setAsFloat(idLoteAbatePesagem);
    q.open();
    // Any row means the weighing is already in the slaughter schedule, which blocks its reversal.
    return !q.isEmpty();
}

bool TF_RecebimentoGadoDetalheRecebimentoPesagem::VerificarLotesLiberadosFaturamento() {
    db::Query q(kNomeBanco);
    // Asked for the whole item, unlike the schedule check, which looks at a single weighing.
    abrePorItem(q, SqlLotesLiberadosFaturamento(), IdItem());
    return !q.isEmpty();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::SpeedButtonEstornaUltimaPesagemClick(QObject*) {
    // The last weighing is taken from the database, not from the row selected in the grid, so the
    // operator's position in the list does not matter.
    const double ultima = ObterUltimaPesagemItemRecebimento();
    if (ultima == 0) {
        aviso("Não existe pesagem a estornar!");
        return;
    }
    if (VerificarMontagemEscalaAbate(ultima)) {
        aviso("A pesagem não pode ser estornada! Este lote já foi alocado na escala de abate");
        return;
    }
    if (VerificarLotesLiberadosFaturamento()) {
        aviso("A pesagem não pode ser estornada. Lotes já liberados para o faturamento");
        return;
    }
    EstornarUltimaPesagem(ultima);
    // the group reversed may be weighed again as it stands
    confirmada_ = false;
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::EstornarUltimaPesagem(double idLoteAbatePesagem) {
    // the last weighing may come from another scale since the list was read
    if (editandoPesagem(Q_Pesagem)) Q_Pesagem.post();
    // If the row is not in the list, the list is read again and searched once more.
    if (!Q_Pesagem.locate("ID_LOTE_ABATE_PESAGEM", {rtl::Variant(idLoteAbatePesagem)})) ReabrePesagens();
    // If the row is still not found, nothing is removed and no message appears. Otherwise the
    // removal is saved and the heads recounted by Q_PesagemAfterDelete.
    if (Q_Pesagem.locate("ID_LOTE_ABATE_PESAGEM", {rtl::Variant(idLoteAbatePesagem)})) Q_Pesagem.remove();
    ReabreAlocacoes();
}

// ---- allocations -------------------------------------------------------------------------------

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_LoteAbateCurralAfterInsert(db::Query& DataSet) {
    // allocations come only from the weighings
    DataSet.cancel();
    // Cancelling drops the new row, and Abort keeps the insert from going on with a row that no
    // longer exists.
    db::Abort();
}

void TF_RecebimentoGadoDetalheRecebimentoPesagem::Q_LoteAbateCurralAfterPost(db::Query& DataSet) {
    // The lot's status update is handed to GravaAgora as part of the save of the edited
    // allocation, so it belongs to that call and is not a separate step after it.
    GravaAgora(DataSet, [&DataSet] { AtualizaSituacaoLote(DataSet); });
}
