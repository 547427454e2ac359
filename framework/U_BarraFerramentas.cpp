/*
 * Builds the strip's widgets under the given window and ties pop-up menu items to tool-bar
 * buttons, so that menu and bar run the same handler. The returned struct holds plain pointers,
 * and the two Completa members stay null for a Simples strip.
 */
#include "framework/U_BarraFerramentas.h"

TBarraFerramentas CriaBarraFerramentas(QWidget* dono, int largura, TFaixaBarra faixa) {
    TBarraFerramentas b;
    b.Panel_ToolBar = new ui::Panel(dono);
    b.Panel_ToolBar->setName("Panel_ToolBar");
    b.Panel_ToolBar->setBevel(ui::Panel::Bevel::None);
    b.Panel_ToolBar->setColor(ui::clWhite);
    ui::setBounds(b.Panel_ToolBar, 0, 0, largura, 34);
    ui::setAlign(b.Panel_ToolBar, ui::Align::alTop);

    if (faixa == TFaixaBarra::Completa) {
        b.Panel_TopToolBar = new ui::Panel(b.Panel_ToolBar);
        b.Panel_TopToolBar->setName("Panel_TopToolBar");
        b.Panel_TopToolBar->setBevel(ui::Panel::Bevel::None);
        b.Panel_TopToolBar->setColor(ui::clWhite);
        ui::setBounds(b.Panel_TopToolBar, 0, 0, largura, 4);
        ui::setAlign(b.Panel_TopToolBar, ui::Align::alTop);
    }

    b.ToolBar1 = new ui::ToolBar(b.Panel_ToolBar, 70, 26);
    b.ToolBar1->setName("ToolBar1");
    b.ToolBar1->setColor(ui::clWhite);
    ui::setBounds(b.ToolBar1, 0, 4, largura, 28);
    ui::setAlign(b.ToolBar1, ui::Align::alTop);

    if (faixa == TFaixaBarra::Completa) {
        b.Bevel_Panel = new ui::Bevel(b.Panel_ToolBar, ui::Bevel::Shape::BottomLine);
        b.Bevel_Panel->setName("Bevel_Panel");
        ui::setBounds(b.Bevel_Panel, 0, 32, largura, 2);
        ui::setAlign(b.Bevel_Panel, ui::Align::alBottom);
    }
    return b;
}

ui::MenuItem* ItemDoBotao(ui::PopupMenu* menu, const std::string& nome, const std::string& atalho,
                          ui::SpeedButton* botao) {
    // The caption is read at this call, so the button needs its final caption first. The action
    // keeps the bare button pointer, so the button must live as long as the item can be chosen.
    return menu->addItem(nome, botao->caption(), atalho, [botao](QObject*) { botao->click(); });
}
