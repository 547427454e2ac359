#pragma once
// The base of the read-only query screens: the simple window with a resizable border and a
// maximise box, and the tool-bar commands find, details, print and chart (the chart hidden).
// A descendant adds its query and the handlers of the commands it offers.
#include "framework/C_Form5.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"

class TF_Consult_Form5 : public TF_Single_Form5 {
public:
    explicit TF_Consult_Form5(QWidget* owner = nullptr);

    ui::SpeedButton* B_Localiza;
    ui::SpeedButton* b_detalhe;
    ui::SpeedButton* b_imprime;
    ui::SpeedButton* b_grafico;
    // The printer chosen for the query's printout (through the dialogs seam).
    ui::PrinterSetup PrintDialog1;

    // Finishes the edit in progress; descendants add the search.
    virtual void B_LocalizaClick(QObject* Sender);
    // Orders a grid's query by the clicked column, ascending.
    void CliqueTitulo(ui::DBGrid& Grade, const ui::GridColumn& Column);
};
