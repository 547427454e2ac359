#pragma once
// The white tool-bar strip at the top of the suite's windows: the panel "Panel_ToolBar" (34
// high, aligned on top) holding the tool bar "ToolBar1" (buttons 70 x 26). The plain window's
// strip also has a thin white band above the bar ("Panel_TopToolBar") and a line under it
// ("Bevel_Panel"); the list, record and filter windows have the bar at the top of the strip.
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

enum class TFaixaBarra {
    Simples,  // the bar at the top of the strip
    Completa, // band above the bar, line under the strip
};

struct TBarraFerramentas {
    ui::Panel* Panel_ToolBar = nullptr;
    ui::Panel* Panel_TopToolBar = nullptr; // Completa only
    ui::ToolBar* ToolBar1 = nullptr;
    ui::Bevel* Bevel_Panel = nullptr; // Completa only
};

// Builds the strip on top of `dono`, `largura` wide as designed (it follows the window's width).
TBarraFerramentas CriaBarraFerramentas(QWidget* dono, int largura, TFaixaBarra faixa = TFaixaBarra::Simples);

// The pop-up menu item of a tool-bar command: the button's caption, the shortcut `atalho`, and
// a click of the button as its action (so the button's handler, whoever sets it, runs).
ui::MenuItem* ItemDoBotao(ui::PopupMenu* menu, const std::string& nome, const std::string& atalho,
                          ui::SpeedButton* botao);
