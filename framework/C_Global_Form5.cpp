/*
 * Builds a centred 560 by 380 window, hands the same width to CriaBarraFerramentas for the strip,
 * and keeps the returned parts as members; the separator comes last because it needs ToolBar1.
 */
#include "framework/C_Global_Form5.h"

#include "framework/U_BarraFerramentas.h"

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_Global_Form5");
    setCaption("<Inserir um Título>");
    setBorderStyle(ui::BorderStyle::bsSingle);
    setPosition(ui::Position::poScreenCenter);
    resize(560, 380);

    const TBarraFerramentas barra = CriaBarraFerramentas(this, 560, TFaixaBarra::Completa);
    Panel_ToolBar = barra.Panel_ToolBar;
    Panel_TopToolBar = barra.Panel_TopToolBar;
    ToolBar1 = barra.ToolBar1;
    Bevel_Panel = barra.Bevel_Panel;
    Panel_Separator_1 = ToolBar1->addSeparator("Panel_Separator_1", 8);
}
