#pragma once
// The reception record of one purchase order: the order chosen in the reception list with
// what was received against it. The list creates the form once and shows it for each order it
// opens, after pointing MainTable at its own order query (positioned on the order); the form
// only reads that row.
#include <QtCore/QPointer>
#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBControls.h"

// Layout of the record form.
class TCF_RecebimentoGadoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalhe(QWidget* owner = nullptr);

    // The order row of the reception list.
    db::DataSource DS_OrdemCompra;

    ui::Panel* Panel_Cabecalho = nullptr;
    ui::Label* Label_Numero = nullptr;
    ui::DBText* DBText_Numero = nullptr;
    ui::Label* Label_Pecuarista = nullptr;
    ui::DBText* DBText_Pecuarista = nullptr;
    ui::Label* Label_Propriedade = nullptr;
    ui::DBText* DBText_Propriedade = nullptr;
    ui::Label* Label_Situacao = nullptr;
    ui::DBText* DBText_Situacao = nullptr;
};

class TF_RecebimentoGadoDetalhe : public TCF_RecebimentoGadoDetalhe {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalhe(QWidget* owner = nullptr);

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_RecebimentoGadoDetalhe> F_RecebimentoGadoDetalhe;
