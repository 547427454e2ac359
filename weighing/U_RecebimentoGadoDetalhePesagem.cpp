#include "weighing/U_RecebimentoGadoDetalhePesagem.h"

#include <initializer_list>

#include "data/U_TALVO.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "reception/U_RecebimentoGado.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "weighing/LeitorBalanca.h"

QPointer<TF_RecebimentoGadoDetalhePesagem> F_RecebimentoGadoDetalhePesagem;

namespace {

ui::Label* rotulo(QWidget* pai, const std::string& nome, const std::string& texto, int x, int y, int largura = 96) {
    auto* l = new ui::Label(pai, texto);
    l->setName(nome);
    ui::setBounds(l, x, y + 3, largura, 18);
    return l;
}

template <class C>
C* ligado(C* c, const std::string& nome, const std::string& campo, int x, int y, int largura, int altura = 22) {
    c->setName(nome);
    c->setDataField(campo);
    ui::setBounds(c, x, y, largura, altura);
    return c;
}

ui::SpeedButton* botao(QWidget* pai, const std::string& nome, const std::string& legenda, const std::string& dica,
                       int x, int y, int largura = 96) {
    auto* b = new ui::SpeedButton(pai, legenda, dica);
    b->setName(nome);
    ui::setBounds(b, x, y, largura, 26);
    return b;
}

} // namespace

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
    Label_TituloPeso = rotulo(Panel_Peso, "Label_TituloPeso", "Peso Bruto", 10, 4, 200);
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
    b_PesoBruto = botao(g, "b_PesoBruto", "Peso &Bruto", "Ler o peso bruto", 10, 24);
    DBNumEdit1 = ligado(new ui::DBNumEdit(g, 0, false), "DBNumEdit1", "Peso Bruto", 112, 26, 110);
    AdrockDBDateTimeEdit1 = ligado(new ui::DBDateTimeEdit(g, ui::DateTimeEdit::Kind::DateTime), "AdrockDBDateTimeEdit1",
                                   "Data Peso Bruto", 232, 26, 150);
    b_Tara = botao(g, "b_Tara", "&Tara", "Ler a tara", 10, 56);
    DBNumEdit2 = ligado(new ui::DBNumEdit(g, 0, false), "DBNumEdit2", "Tara", 112, 58, 110);
    AdrockDBDateTimeEdit2 = ligado(new ui::DBDateTimeEdit(g, ui::DateTimeEdit::Kind::DateTime), "AdrockDBDateTimeEdit2",
                                   "Data Tara", 232, 58, 150);
    b_Pesagem = botao(g, "b_Pesagem", " Pesagem", "Importar uma pesagem da balança rodoviária", 400, 24, 150);
    Label_Liquido = rotulo(g, "Label_Liquido", "Líquido", 14, 90);
    DBText_Liquido = ligado(new ui::DBText(g), "DBText_Liquido", "Peso Líquido", 112, 92, 110, 18);
    DBText_Liquido->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setBold(DBText_Liquido, true);
    Label_Balanceiro = rotulo(g, "Label_Balanceiro", "Balanceiro", 232, 90, 80);
    DBText_Balanceiro = ligado(new ui::DBText(g), "DBText_Balanceiro", "Balanceiro", 312, 92, 240, 18);
    ui::setBold(DBText_Balanceiro, true);
    Label_Observacao = rotulo(g, "Label_Observacao", "Observação", 14, 118);
    DBMemo_Observacao = ligado(new ui::DBMemo(g), "DBMemo_Observacao", "Observação", 112, 118, 440, 72);

    // ---- the transport ----
    GroupBox_Transportadora = new ui::GroupBox(this, "Transportadora");
    GroupBox_Transportadora->setName("GroupBox_Transportadora");
    ui::setBounds(GroupBox_Transportadora, 8, 332, 564, 160);
    QWidget* t = GroupBox_Transportadora;
    Label_Placa = rotulo(t, "Label_Placa", "Placa", 14, 26);
    DBEdit_Placa = ligado(new ui::DBEdit(t), "DBEdit_Placa", "Placa", 112, 26, 110);
    DBEdit_Placa->setCharCase(true);
    Label_Distancia = rotulo(t, "Label_Distancia", "Distância Percorrida", 250, 26, 130);
    DBText_KmRodado = ligado(new ui::DBText(t), "DBText_KmRodado", "Km Rodado", 384, 29, 80, 18);
    DBText_KmRodado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label_Km = rotulo(t, "Label_Km", "Km", 470, 26, 30);
    Label_Embarque = rotulo(t, "Label_Embarque", "Embarque", 14, 58);
    AdrockDBDateTimeEdit3 = ligado(new ui::DBDateTimeEdit(t, ui::DateTimeEdit::Kind::DateTime), "AdrockDBDateTimeEdit3",
                                   "Data Embarque", 112, 58, 150);
    Label_Chegada = rotulo(t, "Label_Chegada", "Chegada", 282, 58, 70);
    AdrockDBDateTimeEdit4 = ligado(new ui::DBDateTimeEdit(t, ui::DateTimeEdit::Kind::DateTime), "AdrockDBDateTimeEdit4",
                                   "Data Chegada", 384, 58, 150);
    Label_Motorista = rotulo(t, "Label_Motorista", "Motorista", 14, 90);
    DBEdit_Motorista = ligado(new ui::DBEdit(t), "DBEdit_Motorista", "Motorista", 112, 90, 440);
    Label_QtdeBovino = rotulo(t, "Label_QtdeBovino", "Qtde Bovino", 14, 122);
    DBEdit_QtdeBovino = ligado(new ui::DBEdit(t), "DBEdit_QtdeBovino", "Quantidade Bovino", 112, 122, 80);
}

TF_RecebimentoGadoDetalhePesagem::TF_RecebimentoGadoDetalhePesagem(QWidget* owner)
    : TCF_RecebimentoGadoDetalhePesagem(owner) {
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

    if (F_RecebimentoGadoDetalhe) LigaPesagem(&F_RecebimentoGadoDetalhe->DS_Pesagem);
}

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
    const rtl::Variant arquivo = LeConfiguracao("arquivo_balancao");

    // the parameters of the company of the list's line (BALANCA says how weights are stamped)
    if (F_RecebimentoGadoDetalhe) {
        db::Query& parametro = F_RecebimentoGadoDetalhe->Q_Parametro;
        parametro.close();
        parametro.paramByName("CODIGO_EMPRESA").setAsFloat(F_RecebimentoGadoDetalhe->CodigoEmpresa());
        parametro.open();
    }

    Leitor->FormShow(F_RecebimentoGado ? F_RecebimentoGado->parametroPeriferico : TParametrizacaoPeriferico{}, arquivo);
    Data = DataHoraServidor();
    Leitor->setHoraServidor(Data);
    brutoNegativoAceito_ = taraNegativaAceita_ = 0;

    if (MainTable && MainTable->state() == db::DataSetState::Insert) {
        const rtl::TDateTime hoje = Data.datePart();
        MainTable->fieldByName("Data Peso Bruto").setAsDateTime(hoje);
        MainTable->fieldByName("Data Tara").setAsDateTime(hoje);
    }
}

void TF_RecebimentoGadoDetalhePesagem::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalhePesagem::FormClose(Action);
    Leitor->FormClose();
}

TOrigemPesoCaminhao TF_RecebimentoGadoDetalhePesagem::OrigemPeso() const {
    TOrigemPesoCaminhao o;
    o.arquivoBalancao = Leitor->arquivo_balancao;
    o.numero = Leitor->Numero;
    if (F_RecebimentoGadoDetalhe && F_RecebimentoGadoDetalhe->Q_Parametro.active() &&
        !F_RecebimentoGadoDetalhe->Q_Parametro.isEmpty())
        o.balanca = F_RecebimentoGadoDetalhe->Q_Parametro.fieldByName("BALANCA").asString();
    o.dataAbertura = Data;
    o.leitor = Leitor;
    return o;
}

void TF_RecebimentoGadoDetalhePesagem::b_PesoBrutoClick(QObject*) {
    LerPesoCaminhao(*MainTable, TPesoCaminhao::Bruto, AdrockDBDateTimeEdit1, "Preencha a data do Peso Bruto!",
                    OrigemPeso());
}

void TF_RecebimentoGadoDetalhePesagem::b_TaraClick(QObject*) {
    LerPesoCaminhao(*MainTable, TPesoCaminhao::Tara, AdrockDBDateTimeEdit2, "Preencha a data da Tara!", OrigemPeso());
}

void TF_RecebimentoGadoDetalhePesagem::b_PesagemClick(QObject*) {
    rtl::TDateTime abate = Data;
    if (F_RecebimentoGado) abate = F_RecebimentoGado->AdrockDateTimeEdit1->date();
    ImportaPesagemGeral(*MainTable, abate);
}

void TF_RecebimentoGadoDetalhePesagem::b_ConfiguracaoClick(QObject*) { Leitor->Configurar(); }

void TF_RecebimentoGadoDetalhePesagem::DBNumEdit1Exit(QObject*) { RecalculaLiquido(TPesoCaminhao::Bruto); }

void TF_RecebimentoGadoDetalhePesagem::DBNumEdit2Exit(QObject*) { RecalculaLiquido(TPesoCaminhao::Tara); }

void TF_RecebimentoGadoDetalhePesagem::RecalculaLiquido(TPesoCaminhao qual) {
    // a weighing only looked at (no right to change it) stays as it is
    if (!MainTable || (MainTable->state() != db::DataSetState::Insert && MainTable->state() != db::DataSetState::Edit))
        return;
    CalculaPesoLiquido(*MainTable);
    VerificaPesoNegativoDigitado(*MainTable, qual,
                                 qual == TPesoCaminhao::Bruto ? brutoNegativoAceito_ : taraNegativaAceita_);
}
