#include "framework/C_Global_Form5.h"

TF_Global_Form5::TF_Global_Form5(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_Global_Form5");
    setCaption("<Inserir um Título>");
    setBorderStyle(ui::BorderStyle::bsSingle);
    setPosition(ui::Position::poScreenCenter);
    resize(560, 380);

    Panel_ToolBar = new ui::Panel(this);
    Panel_ToolBar->setName("Panel_ToolBar");
    Panel_ToolBar->setBevel(ui::Panel::Bevel::None);
    Panel_ToolBar->setColor(ui::clWhite);
    ui::setBounds(Panel_ToolBar, 0, 0, 560, 34);
    ui::setAlign(Panel_ToolBar, ui::Align::alTop);

    Panel_TopToolBar = new ui::Panel(Panel_ToolBar);
    Panel_TopToolBar->setName("Panel_TopToolBar");
    Panel_TopToolBar->setBevel(ui::Panel::Bevel::None);
    Panel_TopToolBar->setColor(ui::clWhite);
    ui::setBounds(Panel_TopToolBar, 0, 0, 560, 4);
    ui::setAlign(Panel_TopToolBar, ui::Align::alTop);

    ToolBar1 = new ui::ToolBar(Panel_ToolBar, 70, 26);
    ToolBar1->setName("ToolBar1");
    ToolBar1->setColor(ui::clWhite);
    ui::setBounds(ToolBar1, 0, 4, 560, 28);
    ui::setAlign(ToolBar1, ui::Align::alTop);
    Panel_Separator_1 = ToolBar1->addSeparator("Panel_Separator_1", 8);

    Bevel_Panel = new ui::Bevel(Panel_ToolBar, ui::Bevel::Shape::BottomLine);
    Bevel_Panel->setName("Bevel_Panel");
    ui::setBounds(Bevel_Panel, 0, 32, 560, 2);
    ui::setAlign(Bevel_Panel, ui::Align::alBottom);
}
