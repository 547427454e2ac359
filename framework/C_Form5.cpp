#include "framework/C_Form5.h"

#include <QtWidgets/QApplication>

#include <algorithm>

#include "platform/ui/Action.h"
#include "platform/ui/DBGrid.h"

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName("F_Single_Form5");
    setBorderStyle(ui::BorderStyle::bsSizeable);
    setKeyPreview(true);
    ui::setTextColor(this, ui::clBlack);

    B_Sair = ToolBar1->addButton("B_Sair", "&Sair", "Fechar a tela");
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu3 = new ui::PopupMenu(this, "PopupMenu3");
    Sair1 = PopupMenu3->addItem("Sair1", "&Sair", "Esc", [this](QObject* s) { Sair1Click(s); });
    setPopupMenu(PopupMenu3);
}

void TF_Single_Form5::B_SairClick(QObject*) { Close(); }

void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Single_Form5::FormCreate() {
    // Pending window events (painting of the owner that opened us) run before the descendant
    // goes on creating.
    ui::processMessages();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyPress(char16_t& Key) {
    if (Key != u'\r') return;
    QWidget* active = activeControl();
    ui::ControlEvents* ctl = active ? ui::controlOf(active) : nullptr;
    if (auto* grid = dynamic_cast<ui::DBGrid*>(ctl)) {
        if (grid->kind() == ui::DBGrid::Kind::Suite) return; // the grid handles Enter itself
        std::vector<int> cols = grid->visibleColumns();
        if (!cols.empty()) {
            auto it = std::find(cols.begin(), cols.end(), grid->selectedIndex());
            int next = (it == cols.end() || std::next(it) == cols.end()) ? cols.front() : *std::next(it);
            grid->setSelectedIndex(next);
        }
        Key = 0;
        return;
    }
    if (dynamic_cast<ui::Memo*>(ctl)) return; // a memo takes the line break
    Key = 0;
    selectNext(true);
}
