#pragma once
// The plain window of the suite: a white tool-bar strip at the top (a thin strip, the tool
// bar and a line under it) and nothing else. Every descendant gives it its own caption.
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TF_Global_Form5 : public ui::Form {
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr);

    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    QWidget* Panel_Separator_1;
    ui::Bevel* Bevel_Panel;
};
