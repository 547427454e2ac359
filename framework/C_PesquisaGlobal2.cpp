/*
 * Fits the shared search dialog with its own button caption and operator list, in which operator 1
 * is "Contendo". Open hands over to AbrePesquisa with a blank first order, the button's click runs
 * Pesquisa, and Enter in the grid clicks B_OK. The constructor must wire botaoPesquisa_, since the
 * base leaves it without a click handler.
 */
#include "framework/C_PesquisaGlobal2.h"

QPointer<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* owner)
    : TCF_PesquisaGlobal5(owner, "B_Pesquisa", "&Pesquisar", "Pesquisa os registros",
                          {"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}) {
    setObjectName("F_PesquisaGlobal2");
    B_Pesquisa = botaoPesquisa_;
    B_Pesquisa->onClick = [this](QObject* s) { B_PesquisaClick(s); };
    DBGrid1->onKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { DBGrid1KeyDown(s, k, m); };
}

rtl::Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                      pgStyle Style) {
    return AbrePesquisa(SQL, ResultField, DefaultField, DefaultOperator, Style, {});
}

void TF_PesquisaGlobal2::FormShow() {
    if (DialogoPesquisa() && Word_Search->CanFocus()) {
        Word_Search->SetFocus();
        Word_Search->selectAll();
    } else if (DBGrid1->CanFocus()) {
        DBGrid1->SetFocus();
    }
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject*) { Pesquisa(); }

void TF_PesquisaGlobal2::DBGrid1KeyDown(QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return) {
        key = 0;
        B_OK->click();
    }
}
