#pragma once
// One truck weighing of a purchase order: the loaded truck (gross weight) and the empty one
// (tare) on the weighbridge, read from the live scale, from the weight file the weighbridge's
// program writes, from a general weighing already recorded, or typed; the net weight, the
// scale operator and the transport of that load.
//
// The reception record's weighing page creates the form for one add, change or delete and
// hands it its weighing query (NovoRegistro, AlteraRegistro, ExcluiRegistro); the controls are
// bound to the record's DS_Pesagem, and the record's update object writes the row.
#include <QtCore/QPointer>

#include "framework/C_DetailGrid5.h"
#include "platform/rtl/TDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "weighing/PesagemCaminhao.h"

class TLeitorBalanca;
namespace db {
class DataSource;
}

class TCF_RecebimentoGadoDetalhePesagem : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalhePesagem(QWidget* owner = nullptr);

    ui::SpeedButton* b_Configuracao = nullptr;

    // The live weight, large, on a dark panel.
    ui::Panel* Panel_Peso = nullptr;
    ui::Label* Label_TituloPeso = nullptr;
    ui::Label* Label_Peso = nullptr;

    ui::GroupBox* GroupBox_Pesagem = nullptr;
    ui::SpeedButton* b_PesoBruto = nullptr;
    ui::DBNumEdit* DBNumEdit1 = nullptr; // gross weight
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit1 = nullptr;
    ui::SpeedButton* b_Tara = nullptr;
    ui::DBNumEdit* DBNumEdit2 = nullptr; // tare
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit2 = nullptr;
    ui::Label* Label_Liquido = nullptr;
    ui::DBText* DBText_Liquido = nullptr;
    ui::Label* Label_Balanceiro = nullptr;
    ui::DBText* DBText_Balanceiro = nullptr;
    ui::Label* Label_Observacao = nullptr;
    ui::DBMemo* DBMemo_Observacao = nullptr;
    ui::SpeedButton* b_Pesagem = nullptr;

    ui::GroupBox* GroupBox_Transportadora = nullptr;
    ui::Label* Label_Placa = nullptr;
    ui::DBEdit* DBEdit_Placa = nullptr;
    ui::Label* Label_Distancia = nullptr;
    ui::DBText* DBText_KmRodado = nullptr;
    ui::Label* Label_Km = nullptr;
    ui::Label* Label_Embarque = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit3 = nullptr;
    ui::Label* Label_Chegada = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit4 = nullptr;
    ui::Label* Label_Motorista = nullptr;
    ui::DBEdit* DBEdit_Motorista = nullptr;
    ui::Label* Label_QtdeBovino = nullptr;
    ui::DBEdit* DBEdit_QtdeBovino = nullptr;
};

class TF_RecebimentoGadoDetalhePesagem : public TCF_RecebimentoGadoDetalhePesagem {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalhePesagem(QWidget* owner = nullptr);

    // The scale: serial port or socket, the live label, Numero (the last stable weight),
    // arquivo_balancao.
    TLeitorBalanca* Leitor = nullptr;
    // The server's date and time when the form was shown.
    rtl::TDateTime Data;

    // Binds the edits to a weighing data source (the record's DS_Pesagem by default).
    void LigaPesagem(db::DataSource* ds);

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;

    void b_PesoBrutoClick(QObject* Sender);
    void b_TaraClick(QObject* Sender);
    void b_PesagemClick(QObject* Sender);
    void b_ConfiguracaoClick(QObject* Sender);
    void DBNumEdit1Exit(QObject* Sender);
    void DBNumEdit2Exit(QObject* Sender);

private:
    // Where a weight button's weight comes from right now.
    TOrigemPesoCaminhao OrigemPeso() const;
    // The net weight after a weight was typed, while the weighing is being edited; a negative
    // weight typed is asked about first.
    void RecalculaLiquido(TPesoCaminhao qual);
    // The negative weights the operator confirmed (none: 0).
    double brutoNegativoAceito_ = 0;
    double taraNegativaAceita_ = 0;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_RecebimentoGadoDetalhePesagem> F_RecebimentoGadoDetalhePesagem;
