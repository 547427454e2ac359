/*
 * Gives a form its ways of closing: the toolbar button and the popup item both end in Close(), the
 * item by clicking the button.
 */
#include "framework/C_Form5.h"

#include "platform/ui/Action.h"
#include "platform/ui/EnterKey.h"

TF_Single_Form5::TF_Single_Form5(QWidget* owner) : TF_Global_Form5(owner) {
    setObjectName("F_Single_Form5");
    setBorderStyle(ui::BorderStyle::bsSizeable);
    setKeyPreview(true);
    ui::setTextColor(this, ui::clBlack);

    // ToolBar1 is not created here, so the base constructor must already have built it.
    B_Sair = ToolBar1->addButton("B_Sair", "&Sair", "Fechar a tela");
    B_Sair->onClick = [this](QObject* s) { B_SairClick(s); };

    PopupMenu3 = new ui::PopupMenu(this, "PopupMenu3");
    Sair1 = PopupMenu3->addItem("Sair1", "&Sair", "Esc", [this](QObject* s) { Sair1Click(s); });
    setPopupMenu(PopupMenu3);
}

void TF_Single_Form5::B_SairClick(QObject*) { Close(); }

// Goes through the button, so a handler put in B_Sair->onClick also serves the menu.
void TF_Single_Form5::Sair1Click(QObject*) { B_Sair->click(); }

void TF_Single_Form5::FormCreate() {
    // Pending window events (painting of the owner that opened us) run before the descendant
    // goes on creating.
    ui::processMessages();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

// Key is a reference, so the helper can change the character the caller goes on with.
void TF_Single_Form5::FormKeyPress(char16_t& Key) { ui::enterMovesFocus(*this, Key); }
