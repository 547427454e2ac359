#pragma once
// The simple window of the suite: the plain window plus the exit command (tool-bar button and
// a pop-up menu item on Esc) and Enter moving to the next control. Descendants call the base
// handler first in every handler they override.
#include "framework/C_Global_Form5.h"
#include "platform/ui/Menus.h"

class TF_Single_Form5 : public TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr);

    ui::SpeedButton* B_Sair;
    ui::PopupMenu* PopupMenu3;
    ui::MenuItem* Sair1;

    virtual void B_SairClick(QObject* Sender);
    virtual void Sair1Click(QObject* Sender);

    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    // Enter: the next control in tab order (wrapping), except in a memo or a suite grid, where
    // the control keeps the key, and in a data grid, where the next column is selected (from the
    // last back to the first).
    void FormKeyPress(char16_t& Key) override;
};
