#pragma once
// The arrival entry: one truck of cattle received against the purchase order the reception
// record shows. The record hands its reception query over with NovoRegistro, AlteraRegistro
// or ExcluiRegistro; the edits are bound to the record's DS_Recebimento, and the record's
// own checks run when the arrival is posted.
//
// This first version carries the supplier, the dates and the travel time; the transport,
// weighing and item pages come with the weighing station.
#include <QtCore/QPointer>

#include "framework/C_DetailGrid5.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

class TCF_RecebimentoGadoDetalheRecebimento : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimento(QWidget* owner = nullptr);

    ui::Panel* Panel_Cabecalho = nullptr;
    ui::Label* Label_Pecuarista = nullptr;
    ui::DBEdit* DBEditPecuarista = nullptr;
    ui::DBText* DBText_Pecuarista = nullptr;
    ui::Label* Label_Propriedade = nullptr;
    ui::DBEdit* DBEditPropriedade = nullptr;
    ui::DBText* DBText_Propriedade = nullptr;
    ui::Label* Label_Data = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit1 = nullptr;
    ui::Label* Label_Embarque = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit5 = nullptr;
    ui::Label* Label_Chegada = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit6 = nullptr;
    ui::Label* Label_TempoViagem = nullptr;
    ui::DBEdit* cxDBMaskEdit1 = nullptr;
    ui::Label* Label_Tempo = nullptr;
    ui::DBEdit* cxDBMaskEdit2 = nullptr;
};

class TF_RecebimentoGadoDetalheRecebimento : public TCF_RecebimentoGadoDetalheRecebimento {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimento(QWidget* owner = nullptr);

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimento> F_RecebimentoGadoDetalheRecebimento;
