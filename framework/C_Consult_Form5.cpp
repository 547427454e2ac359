/*
 * Builds the common window of the query screens, with its buttons placed ahead of those the base
 * class made. Only the find button is wired here; the others get no handler in this constructor.
 */
#include "framework/C_Consult_Form5.h"

#include "framework/C_EntryGrid5.h"
#include "platform/ui/Action.h"

TF_Consult_Form5::TF_Consult_Form5(QWidget* owner) : TF_Single_Form5(owner) {
    setObjectName("F_Consult_Form5");
    setBorderStyle(ui::BorderStyle::bsSizeable);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setHint("Fechar a janela");

    // The query commands come before the separator and the exit button.
    B_Localiza = ToolBar1->insertButton(0, "B_Localiza", "&Localizar", "Localiza um registro");
    b_detalhe = ToolBar1->insertButton(1, "b_detalhe", "&Detalhes", "Exibir detalhes do item selecionado");
    b_imprime = ToolBar1->insertButton(2, "b_imprime", "&Imprime", "Imprimir os dados da consulta");
    b_grafico = ToolBar1->insertButton(3, "b_grafico", "&Gráfico", "Exibir o gráfico da consulta");
    b_grafico->hide();
    // The call is virtual, so a descendant's override runs without wiring the button again.
    B_Localiza->onClick = [this](QObject* s) { B_LocalizaClick(s); };
    PrintDialog1.caption = "Imprimir";
}

// Dropping the focus makes the active field lose it before a descendant searches.
void TF_Consult_Form5::B_LocalizaClick(QObject*) { setActiveControl(nullptr); }

// A grid without a dataset ignores the click.
void TF_Consult_Form5::CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column) {
    db::Query* q = Grade.dataSet();
    if (!q) return;
    ui::WaitCursor espera;
    OrdenaQuery(*q, Column.fieldName, false);
}
