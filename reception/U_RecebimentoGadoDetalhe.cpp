#include "reception/U_RecebimentoGadoDetalhe.h"

QPointer<TF_RecebimentoGadoDetalhe> F_RecebimentoGadoDetalhe;

namespace {

ui::DBText* campoCabecalho(QWidget* pai, db::DataSource* ds, const std::string& campo, int x, int y, int largura) {
    auto* t = new ui::DBText(pai);
    t->setDataSource(ds);
    t->setDataField(campo);
    ui::setBounds(t, x, y, largura, 20);
    ui::setBold(t, true);
    return t;
}

ui::Label* rotulo(QWidget* pai, const std::string& texto, int x, int y) {
    auto* l = new ui::Label(pai, texto);
    ui::setBounds(l, x, y + 2, 110, 18);
    return l;
}

} // namespace

TCF_RecebimentoGadoDetalhe::TCF_RecebimentoGadoDetalhe(QWidget* owner) : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalhe");
    setCaption("Detalhes do Recebimento de Gado");
    resize(720, 200);

    // The order is only read here: nothing to save or insert.
    B_Novo->hide();
    B_Novo->setEnabled(false);
    B_Grava->hide();
    B_Grava->setEnabled(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);
    Grava1->setVisible(false);
    Grava1->setEnabled(false);

    Panel_Cabecalho = new ui::Panel(this);
    Panel_Cabecalho->setName("Panel_Cabecalho");
    Panel_Cabecalho->setBevel(ui::Panel::Bevel::None);
    ui::setBounds(Panel_Cabecalho, 0, 34, 720, 166);
    ui::setAlign(Panel_Cabecalho, ui::Align::alClient);

    Label_Numero = rotulo(Panel_Cabecalho, "Número", 12, 12);
    DBText_Numero = campoCabecalho(Panel_Cabecalho, &DS_OrdemCompra, "Número Ordem Compra", 126, 12, 200);
    DBText_Numero->setName("DBText_Numero");
    DBText_Numero->setFontColor(ui::clRed);
    Label_Pecuarista = rotulo(Panel_Cabecalho, "Pecuarista", 12, 40);
    DBText_Pecuarista = campoCabecalho(Panel_Cabecalho, &DS_OrdemCompra, "Pecuarista", 126, 40, 560);
    Label_Propriedade = rotulo(Panel_Cabecalho, "Propriedade Rural", 12, 68);
    DBText_Propriedade = campoCabecalho(Panel_Cabecalho, &DS_OrdemCompra, "Propriedade Rural", 126, 68, 560);
    Label_Situacao = rotulo(Panel_Cabecalho, "Situação", 12, 96);
    DBText_Situacao = campoCabecalho(Panel_Cabecalho, &DS_OrdemCompra, "Descrição Situação", 126, 96, 200);
    DBText_Situacao->setFontColor(ui::clRed);
}

TF_RecebimentoGadoDetalhe::TF_RecebimentoGadoDetalhe(QWidget* owner) : TCF_RecebimentoGadoDetalhe(owner) {}

void TF_RecebimentoGadoDetalhe::FormShow() {
    TCF_RecebimentoGadoDetalhe::FormShow();
    DS_OrdemCompra.setDataSet(MainTable);
}

void TF_RecebimentoGadoDetalhe::FormClose(ui::CloseAction& Action) {
    TCF_RecebimentoGadoDetalhe::FormClose(Action);
    // The order query belongs to the list: let go of it until the next opening.
    DS_OrdemCompra.setDataSet(nullptr);
}
