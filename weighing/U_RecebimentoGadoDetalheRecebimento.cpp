#include "weighing/U_RecebimentoGadoDetalheRecebimento.h"

#include "reception/U_RecebimentoGadoDetalhe.h"

QPointer<TF_RecebimentoGadoDetalheRecebimento> F_RecebimentoGadoDetalheRecebimento;

namespace {

ui::Label* rotulo(QWidget* pai, const std::string& texto, int x, int y) {
    auto* l = new ui::Label(pai, texto);
    ui::setBounds(l, x, y + 2, 110, 18);
    return l;
}

ui::DBEdit* edicao(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y, int largura) {
    auto* e = new ui::DBEdit(pai);
    e->setName(nome);
    e->setDataField(campo);
    ui::setBounds(e, x, y, largura, 21);
    return e;
}

ui::DBDateTimeEdit* campoData(QWidget* pai, const std::string& nome, const std::string& campo, int x, int y,
                              ui::DateTimeEdit::Kind tipo) {
    auto* e = new ui::DBDateTimeEdit(pai, tipo);
    e->setName(nome);
    e->setDataField(campo);
    ui::setBounds(e, x, y, 140, 21);
    return e;
}

} // namespace

TCF_RecebimentoGadoDetalheRecebimento::TCF_RecebimentoGadoDetalheRecebimento(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalheRecebimento");
    setCaption("Controle Recebimento Gado");
    resize(640, 260);

    Panel_Cabecalho = new ui::Panel(this);
    Panel_Cabecalho->setName("Panel_Cabecalho");
    Panel_Cabecalho->setBevel(ui::Panel::Bevel::None);
    ui::setAlign(Panel_Cabecalho, ui::Align::alClient);

    Label_Pecuarista = rotulo(Panel_Cabecalho, "Pecuarista", 12, 12);
    DBEditPecuarista = edicao(Panel_Cabecalho, "DBEditPecuarista", "Código Pecuarista", 126, 12, 80);
    DBText_Pecuarista = new ui::DBText(Panel_Cabecalho);
    DBText_Pecuarista->setDataField("Pecuarista");
    ui::setBounds(DBText_Pecuarista, 214, 14, 400, 18);
    Label_Propriedade = rotulo(Panel_Cabecalho, "Propriedade Rural", 12, 40);
    DBEditPropriedade = edicao(Panel_Cabecalho, "DBEditPropriedade", "Código Propriedade Rural", 126, 40, 80);
    DBText_Propriedade = new ui::DBText(Panel_Cabecalho);
    DBText_Propriedade->setDataField("Propriedade Rural");
    ui::setBounds(DBText_Propriedade, 214, 42, 400, 18);
    Label_Data = rotulo(Panel_Cabecalho, "Data", 12, 68);
    AdrockDBDateTimeEdit1 =
        campoData(Panel_Cabecalho, "AdrockDBDateTimeEdit1", "Data Emissão", 126, 68, ui::DateTimeEdit::Kind::Date);
    Label_Embarque = rotulo(Panel_Cabecalho, "Embarque", 12, 96);
    AdrockDBDateTimeEdit5 =
        campoData(Panel_Cabecalho, "AdrockDBDateTimeEdit5", "Data Embarque", 126, 96, ui::DateTimeEdit::Kind::DateTime);
    Label_Chegada = rotulo(Panel_Cabecalho, "Chegada", 12, 124);
    AdrockDBDateTimeEdit6 =
        campoData(Panel_Cabecalho, "AdrockDBDateTimeEdit6", "Chegada", 126, 124, ui::DateTimeEdit::Kind::DateTime);
    Label_TempoViagem = rotulo(Panel_Cabecalho, "Tempo de Viagem", 12, 152);
    cxDBMaskEdit1 = edicao(Panel_Cabecalho, "cxDBMaskEdit1", "TEMPO_VIAGEM", 126, 152, 60);
    Label_Tempo = rotulo(Panel_Cabecalho, "Tempo Viagem", 12, 180);
    cxDBMaskEdit2 = edicao(Panel_Cabecalho, "cxDBMaskEdit2", "TEMPO", 126, 180, 60);
}

TF_RecebimentoGadoDetalheRecebimento::TF_RecebimentoGadoDetalheRecebimento(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimento(owner) {
    if (F_RecebimentoGadoDetalhe) {
        db::DataSource* ds = &F_RecebimentoGadoDetalhe->DS_Recebimento;
        for (ui::DataAware* c : std::initializer_list<ui::DataAware*>{
                 DBEditPecuarista, DBText_Pecuarista, DBEditPropriedade, DBText_Propriedade, AdrockDBDateTimeEdit1,
                 AdrockDBDateTimeEdit5, AdrockDBDateTimeEdit6, cxDBMaskEdit1, cxDBMaskEdit2})
            c->setDataSource(ds);
    }
}

void TF_RecebimentoGadoDetalheRecebimento::FormShow() {
    TCF_RecebimentoGadoDetalheRecebimento::FormShow();
    F_RecebimentoGadoDetalheRecebimento = this;
}

void TF_RecebimentoGadoDetalheRecebimento::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalheRecebimento::FormClose(Action);
    // The record's list of receptions shows what was saved here.
    if (F_RecebimentoGadoDetalhe && MainTable && MainTable->state() == db::DataSetState::Browse) {
        MainTable->close();
        MainTable->open();
    }
}
