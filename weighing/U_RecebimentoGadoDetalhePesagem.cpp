/*
 * Lays out and drives the form that records a truck's gross weight, tare and transport data. The
 * base class constructor creates the controls; the derived one then attaches the scale reader and
 * the handlers and binds the editors to the detail form's weighing. Showing the form loads the
 * company's parameters, starts the reader and takes the server time, and these feed the weight
 * buttons through OrigemPeso. Weights read from the scale go through LerPesoCaminhao, typed ones
 * through RecalculaLiquido when the field is left. The reception and detail forms are reached
 * through global pointers, which are tested before use.
 */
#include "weighing/U_RecebimentoGadoDetalhePesagem.h"

#include <initializer_list>

#include "data/U_TALVO.h"
#include "framework/LayoutFormulario.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "weighing/LeitorBalanca.h"

// Set each time the form is shown; being a QPointer, it turns null by itself when the form is
// destroyed.
QPointer<TF_RecebimentoGadoDetalhePesagem> F_RecebimentoGadoDetalhePesagem;

namespace {

const TLayoutFormulario kLayoutPesagem(TLayoutFormulario::Estilo::Ficha, 96);

} // namespace

// Creates the controls without connecting them to data or handlers; the derived constructor does
// that. Child positions are relative to their panel or group box, so moving a group takes its
// contents along.
TCF_RecebimentoGadoDetalhePesagem::TCF_RecebimentoGadoDetalhePesagem(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalhePesagem");
    setCaption("Recebimento Gado Detalhe Pesagem");
    resize(580, 500);

    ToolBar1->addSeparator("Panel_Separator_2", 8);
    b_Configuracao = ToolBar1->addButton("b_Configuracao", "Configurar", "Configurar a porta da balança");

    Panel_Peso = new ui::Panel(this);
    Panel_Peso->setName("Panel_Peso");
    Panel_Peso->setBevel(ui::Panel::Bevel::Lowered);
    Panel_Peso->setColor(ui::clBlack);
    ui::setBounds(Panel_Peso, 8, 40, 564, 76);
    Label_TituloPeso = kLayoutPesagem.rotulo(Panel_Peso, "Peso Bruto", 10, 4, 200, "Label_TituloPeso");
    Label_TituloPeso->setFontColor(ui::clWhite);
    ui::setBold(Label_TituloPeso, true);
    Label_Peso = new ui::Label(Panel_Peso, "0");
    Label_Peso->setName("Label_Peso");
    Label_Peso->setFontColor(ui::clYellow);
    Label_Peso->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setFontSize(Label_Peso, 30);
    ui::setBold(Label_Peso, true);
    ui::setBounds(Label_Peso, 200, 6, 350, 64);

    // ---- the weighing ----
    GroupBox_Pesagem = new ui::GroupBox(this, "Pesagem");
    GroupBox_Pesagem->setName("GroupBox_Pesagem");
    ui::setBounds(GroupBox_Pesagem, 8, 124, 564, 200);
    QWidget* g = GroupBox_Pesagem;
    b_PesoBruto = kLayoutPesagem.botao(g, "b_PesoBruto", "Peso &Bruto", "Ler o peso bruto", 10, 24);
    DBNumEdit1 = kLayoutPesagem.numero(g, "DBNumEdit1", "Peso Bruto", 112, 26, 110, 0, false);
    AdrockDBDateTimeEdit1 =
        kLayoutPesagem.data(g, "AdrockDBDateTimeEdit1", "Data Peso Bruto", 232, 26, ui::DateTimeEdit::Kind::DateTime);
    b_Tara = kLayoutPesagem.botao(g, "b_Tara", "&Tara", "Ler a tara", 10, 56);
    DBNumEdit2 = kLayoutPesagem.numero(g, "DBNumEdit2", "Tara", 112, 58, 110, 0, false);
    AdrockDBDateTimeEdit2 =
        kLayoutPesagem.data(g, "AdrockDBDateTimeEdit2", "Data Tara", 232, 58, ui::DateTimeEdit::Kind::DateTime);
    b_Pesagem = kLayoutPesagem.botao(g, "b_Pesagem", " Pesagem", "Importar uma pesagem da balança rodoviária", 400, 24, 150);
    Label_Liquido = kLayoutPesagem.rotulo(g, "Líquido", 14, 90, 0, "Label_Liquido");
    DBText_Liquido = kLayoutPesagem.texto(g, "DBText_Liquido", "Peso Líquido", 112, 90, 110, false);
    DBText_Liquido->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setBold(DBText_Liquido, true);
    Label_Balanceiro = kLayoutPesagem.rotulo(g, "Balanceiro", 232, 90, 80, "Label_Balanceiro");
    DBText_Balanceiro = kLayoutPesagem.texto(g, "DBText_Balanceiro", "Balanceiro", 312, 90, 240, false);
    ui::setBold(DBText_Balanceiro, true);
    Label_Observacao = kLayoutPesagem.rotulo(g, "Observação", 14, 118, 0, "Label_Observacao");
    DBMemo_Observacao = kLayoutPesagem.memo(g, "DBMemo_Observacao", "Observação", 112, 118, 440, 72);

    // ---- the transport ----
    GroupBox_Transportadora = new ui::GroupBox(this, "Transportadora");
    GroupBox_Transportadora->setName("GroupBox_Transportadora");
    ui::setBounds(GroupBox_Transportadora, 8, 332, 564, 160);
    QWidget* t = GroupBox_Transportadora;
    Label_Placa = kLayoutPesagem.rotulo(t, "Placa", 14, 26, 0, "Label_Placa");
    DBEdit_Placa = kLayoutPesagem.edicao(t, "DBEdit_Placa", "Placa", 112, 26, 110);
    DBEdit_Placa->setCharCase(true);
    Label_Distancia = kLayoutPesagem.rotulo(t, "Distância Percorrida", 250, 26, 130, "Label_Distancia");
    DBText_KmRodado = kLayoutPesagem.texto(t, "DBText_KmRodado", "Km Rodado", 384, 26, 80, false);
    DBText_KmRodado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_Km = kLayoutPesagem.rotulo(t, "Km", 470, 26, 30, "Label_Km");
    Label_Embarque = kLayoutPesagem.rotulo(t, "Embarque", 14, 58, 0, "Label_Embarque");
    AdrockDBDateTimeEdit3 =
        kLayoutPesagem.data(t, "AdrockDBDateTimeEdit3", "Data Embarque", 112, 58, ui::DateTimeEdit::Kind::DateTime);
    Label_Chegada = kLayoutPesagem.rotulo(t, "Chegada", 282, 58, 70, "Label_Chegada");
    AdrockDBDateTimeEdit4 =
        kLayoutPesagem.data(t, "AdrockDBDateTimeEdit4", "Data Chegada", 384, 58, ui::DateTimeEdit::Kind::DateTime);
    Label_Motorista = kLayoutPesagem.rotulo(t, "Motorista", 14, 90, 0, "Label_Motorista");
    DBEdit_Motorista = kLayoutPesagem.edicao(t, "DBEdit_Motorista", "Motorista", 112, 90, 440);
    Label_QtdeBovino = kLayoutPesagem.rotulo(t, "Qtde Bovino", 14, 122, 0, "Label_QtdeBovino");
    DBEdit_QtdeBovino = kLayoutPesagem.edicao(t, "DBEdit_QtdeBovino", "Quantidade Bovino", 112, 122, 80);
}

TF_RecebimentoGadoDetalhePesagem::TF_RecebimentoGadoDetalhePesagem(QWidget* owner)
    : TCF_RecebimentoGadoDetalhePesagem(owner) {
    // The reader works on the label, panel and button made by the base constructor, so it can be
    // set up only after that has run.
    Leitor = new TLeitorBalanca(this);
    Leitor->setLabelPeso(Label_Peso);
    Leitor->setPainelPeso(Panel_Peso);
    Leitor->setBotaoConfigurar(b_Configuracao);

    b_PesoBruto->onClick = [this](QObject* s) { b_PesoBrutoClick(s); };
    b_Tara->onClick = [this](QObject* s) { b_TaraClick(s); };
    b_Pesagem->onClick = [this](QObject* s) { b_PesagemClick(s); };
    b_Configuracao->onClick = [this](QObject* s) { b_ConfiguracaoClick(s); };
    DBNumEdit1->onExit = [this](QObject* s) { DBNumEdit1Exit(s); };
    DBNumEdit2->onExit = [this](QObject* s) { DBNumEdit2Exit(s); };

    // Without an open detail form the editors stay unbound until LigaPesagem is called with a data
    // source.
    if (F_RecebimentoGadoDetalhe) LigaPesagem(&F_RecebimentoGadoDetalhe->DS_Pesagem);
}

// Switches the weighing's editors to one data source together, so they show the same record. An
// editor added to the form has to be added to this list too, or it stays unbound. Only the pointer
// is passed on, so the data source has to last as long as the editors use it.
void TF_RecebimentoGadoDetalhePesagem::LigaPesagem(db::DataSource* ds) {
    for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{
             DBNumEdit1, AdrockDBDateTimeEdit1, DBNumEdit2, AdrockDBDateTimeEdit2, DBText_Liquido, DBText_Balanceiro,
             DBMemo_Observacao, DBEdit_Placa, DBText_KmRodado, AdrockDBDateTimeEdit3, AdrockDBDateTimeEdit4,
             DBEdit_Motorista, DBEdit_QtdeBovino})
        c->setDataSource(ds);
}

void TF_RecebimentoGadoDetalhePesagem::FormShow() {
    TCF_RecebimentoGadoDetalhePesagem::FormShow();
    F_RecebimentoGadoDetalhePesagem = this;
    // Read ahead of the reader's FormShow, which takes it as an argument.
    const rtl::Variant arquivo = LeConfiguracao("arquivo_balancao");

    // the parameters of the company of the list's line (BALANCA says how weights are stamped)
    if (F_RecebimentoGadoDetalhe) {
        db::Query& parametro = F_RecebimentoGadoDetalhe->Q_Parametro;
        // Closing before binding makes the query run again for the current company; otherwise a
        // second showing could keep the parameters of the company shown before.
        parametro.close();
        parametro.paramByName("CODIGO_EMPRESA").setAsFloat(F_RecebimentoGadoDetalhe->CodigoEmpresa());
        parametro.open();
    }

    // Without the reception form the reader starts with default-constructed device parameters.
    Leitor->FormShow(F_RecebimentoGado ? F_RecebimentoGado->parametroPeriferico : TParametrizacaoPeriferico{}, arquivo);
    // The time comes from the server, so a wrong workstation clock does not affect it. The same
    // moment is kept in Data and given to the reader, and later serves as the opening date in
    // OrigemPeso.
    Data = DataHoraServidor();
    Leitor->setHoraServidor(Data);
    // A negative weight accepted in an earlier showing must not count for this one.
    brutoNegativoAceito_ = taraNegativaAceita_ = 0;

    // Only a new weighing gets default dates; an existing one keeps those it has. The time is cut
    // off, so a form opened at 14:35 proposes today at 00:00.
    if (MainTable && MainTable->state() == db::DataSetState::Insert) {
        const rtl::TDateTime hoje = Data.datePart();
        MainTable->fieldByName("Data Peso Bruto").setAsDateTime(hoje);
        MainTable->fieldByName("Data Tara").setAsDateTime(hoje);
    }
}

void TF_RecebimentoGadoDetalhePesagem::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalhePesagem::FormClose(Action);
    // The reader is closed whatever Action the base class has left.
    Leitor->FormClose();
}

// Gathers what a weight reading needs to know about its source. It is built anew at each click, so
// it carries the reader's current file and number instead of those from when the form opened.
TOrigemPesoCaminhao TF_RecebimentoGadoDetalhePesagem::OrigemPeso() const {
    TOrigemPesoCaminhao o;
    o.arquivoBalancao = Leitor->arquivo_balancao;
    o.numero = Leitor->Numero;
    // The parameter query may be closed or have no row for the company; `balanca` then keeps its
    // initial value instead of a field being read without data.
    if (F_RecebimentoGadoDetalhe && F_RecebimentoGadoDetalhe->Q_Parametro.active() &&
        !F_RecebimentoGadoDetalhe->Q_Parametro.isEmpty())
        o.balanca = F_RecebimentoGadoDetalhe->Q_Parametro.fieldByName("BALANCA").asString();
    o.dataAbertura = Data;
    // This is the form's own reader, not a copy, so the structure should not be kept beyond the
    // call it is built for.
    o.leitor = Leitor;
    return o;
}

// The two weight buttons follow the same path and differ in the weight asked for, the date editor
// that goes with it and the message about a missing date.
void TF_RecebimentoGadoDetalhePesagem::b_PesoBrutoClick(QObject*) {
    LerPesoCaminhao(*MainTable, TPesoCaminhao::Bruto, AdrockDBDateTimeEdit1, "Preencha a data do Peso Bruto!",
                    OrigemPeso());
}

void TF_RecebimentoGadoDetalhePesagem::b_TaraClick(QObject*) {
    LerPesoCaminhao(*MainTable, TPesoCaminhao::Tara, AdrockDBDateTimeEdit2, "Preencha a data da Tara!", OrigemPeso());
}

void TF_RecebimentoGadoDetalhePesagem::b_PesagemClick(QObject*) {
    // The slaughter date chosen on the reception form decides which weighings are looked for;
    // without that form the opening time stands in.
    rtl::TDateTime abate = Data;
    if (F_RecebimentoGado) abate = F_RecebimentoGado->AdrockDateTimeEdit1->date();
    ImportaPesagemGeral(*MainTable, abate);
}

void TF_RecebimentoGadoDetalhePesagem::b_ConfiguracaoClick(QObject*) { Leitor->Configurar(); }

// Leaving the field is the trigger, so the net weight follows a typed value once it is finished,
// not at each key.
void TF_RecebimentoGadoDetalhePesagem::DBNumEdit1Exit(QObject*) { RecalculaLiquido(TPesoCaminhao::Bruto); }

void TF_RecebimentoGadoDetalhePesagem::DBNumEdit2Exit(QObject*) { RecalculaLiquido(TPesoCaminhao::Tara); }

// Both exit handlers end here, and `qual` says which weight was left. The record has to be in
// insert or edit state because the calculation works on it directly.
void TF_RecebimentoGadoDetalhePesagem::RecalculaLiquido(TPesoCaminhao qual) {
    // a weighing only looked at (no right to change it) stays as it is
    if (!MainTable || (MainTable->state() != db::DataSetState::Insert && MainTable->state() != db::DataSetState::Edit))
        return;
    // The net weight is brought up to date before the check that deals with a negative typed
    // weight.
    CalculaPesoLiquido(*MainTable);
    // Gross and tare each have their own record of an accepted negative, so accepting one does not
    // silence the check on the other.
    VerificaPesoNegativoDigitado(*MainTable, qual,
                                 qual == TPesoCaminhao::Bruto ? brutoNegativoAceito_ : taraNegativaAceita_);
}
