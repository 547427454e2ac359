#pragma once
// Weighing the animals of one arrival item group by group into pens on the live scale.
//
// The arrival entry hands its item query over with NovoRegistro or AlteraRegistro. The user
// drives a group onto the scale, types the pen ("Local") and the head count, says whether
// the animals are live, dead, rejected or emergency, and confirms (F5): the stable net weight
// (gross minus the tare, F8) or, for users allowed to, a weight typed by hand (F6) becomes one
// weighing row, written at once. The database keeps the item's pen allocations from its
// weighings; the form lists them and lets the user note observation, traceability and
// situation on them. The item's head count is the sum of its weighings (1 without any), and
// its species is locked while it has weighings. The last weighing can be reversed until its
// pen is on the slaughter schedule or the order has lots released for invoicing.
#include <QtCore/QPointer>

#include "data/BancoDados.h"
#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "weighing/ItemRecebimentoGado.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"

namespace devices {
class SerialPort;
}

class TCF_RecebimentoGadoDetalheRecebimentoPesagem : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner = nullptr);

    // The caller's item row.
    db::DataSource DS_Item;
    db::Query Q_Pesagem{kNomeBanco};
    db::UpdateSQL UpdateSQLPesagem;
    db::DataSource DS_Pesagem{&Q_Pesagem};
    db::Query Q_LoteAbateCurral{kNomeBanco};
    db::UpdateSQL Upd_Curral;
    db::DataSource DS_LoteAbateCurral{&Q_LoteAbateCurral};

    ui::SpeedButton* b_Configuracao = nullptr;

    ui::Panel* Panel_Item = nullptr;
    TPainelEspecieRaca EspecieRaca;
    ui::DBEdit* DBEdit1 = nullptr;
    ui::SpeedButton* SpeedButton12 = nullptr;
    ui::DBEdit* DBEdit5 = nullptr;
    ui::SpeedButton* b_raca = nullptr;

    ui::GroupBox* GroupBox_Pesagem = nullptr;
    ui::Panel* pnlVisorPesagem = nullptr;
    ui::Label* Label_PesoBruto = nullptr;
    ui::Label* LblPesoBruto = nullptr;
    ui::Label* Label_Tara = nullptr;
    ui::Label* LblTara = nullptr;
    ui::Label* Label_PesoLiquido = nullptr;
    ui::Label* LblPesoLiquido = nullptr;
    ui::Label* Label_pesagem_desativada = nullptr;
    ui::Label* Label_Local = nullptr;
    ui::NumEdit* NumEditLocal = nullptr;
    ui::Label* Label_NumEditTara = nullptr;
    ui::NumEdit* NumEditTara = nullptr;
    ui::Label* Label_Quantidade = nullptr;
    ui::NumEdit* NumEditQuantidade = nullptr;
    ui::Label* Label_Peso = nullptr;
    ui::NumEdit* NumEditPeso = nullptr;
    ui::RadioButton* RadioButtonVivos = nullptr;
    ui::RadioButton* RadioButtonMortos = nullptr;
    ui::RadioButton* RadioButtonRejeitados = nullptr;
    ui::RadioButton* RadioButtonEmergencia = nullptr;
    ui::Switch* LedConfirma = nullptr;
    ui::CheckBox* CheckBoxManual = nullptr;
    ui::Button* b_confirma = nullptr;

    ui::GroupBox* GroupBox_Pesagens = nullptr;
    ui::DBGrid* cxGridPesagens = nullptr;
    ui::Panel* Panel_BotoesPesagens = nullptr;
    ui::SpeedButton* SpeedButtonEstornaUltimaPesagem = nullptr;
    ui::SpeedButton* btnAlterar = nullptr;

    ui::GroupBox* GroupBox_Alocacao = nullptr;
    ui::DBGrid* cxGridAlocacao = nullptr;
};

class TF_RecebimentoGadoDetalheRecebimentoPesagem : public TCF_RecebimentoGadoDetalheRecebimentoPesagem {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner = nullptr);

    // The scale: its serial port (ComPortBalanca), socket (ssClientBalanca), parsers
    // (objBalanca, Pesagem) and the station's parameters as of the last showing.
    TLeitorBalanca* Leitor = nullptr;
    TParametrizacaoPeriferico parametroPeriferico;
    // The arrival entry's serial port, when it has the scale open: this form takes the same
    // port over for as long as it is on screen (its settings kept in PORT.INI).
    QPointer<devices::SerialPort> ComPortEntrada;

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override;
    void B_GravaClick(QObject* Sender) override;
    void B_SairClick(QObject* Sender) override;

    void ConfigurarComunicacaoBalanca();
    // A reading of the scale: the display, the lamp and, while stable, the net weight.
    void TratarLeitura(double peso, bool estavel);

    void B_ConfirmaClick(QObject* Sender);
    void IncluirPesagem();
    void btnAlterarClick(QObject* Sender);
    void CheckBoxManualClick(QObject* Sender);
    void NumEditTaraExit(QObject* Sender);
    void b_ConfiguracaoClick(QObject* Sender);
    void SpeedButtonEstornaUltimaPesagemClick(QObject* Sender);

    // The last weighing of the item in the database, 0 when it has none.
    double ObterUltimaPesagemItemRecebimento();
    bool VerificarMontagemEscalaAbate(double idLoteAbatePesagem);
    bool VerificarLotesLiberadosFaturamento();
    void EstornarUltimaPesagem(double idLoteAbatePesagem);
    void AtualizarQuantidadeItem();
    void HabilitarEspecie();
    // The user may type weights by hand (his employee row allows it).
    bool PermitePesoManual();

    void Q_PesagemAfterInsert(db::Query& DataSet);
    void Q_PesagemBeforePost(db::Query& DataSet);
    void Q_PesagemAfterPost(db::Query& DataSet);
    void Q_PesagemAfterDelete(db::Query& DataSet);
    void Q_PesagemAfterOpen(db::Query& DataSet);
    void Q_PesagemAfterScroll(db::Query& DataSet);
    void Q_PesagemCalcFields(db::Query& DataSet);
    void Q_LoteAbateCurralAfterInsert(db::Query& DataSet);
    void Q_LoteAbateCurralAfterPost(db::Query& DataSet);

    // The weighing just confirmed came from this gross weight, pen, head count and tare; another
    // press confirms nothing until the scale has moved or one of them was typed again.
    bool PesagemJaConfirmada() const { return confirmada_; }

private:
    double IdItem() const;
    void ReabrePesagens();
    void ReabreAlocacoes();
    std::string FormataPeso(double peso) const;
    std::string TipoPesagem() const;

    bool confirmada_ = false;
    double brutoConfirmado_ = 0;
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimentoPesagem> F_RecebimentoGadoDetalheRecebimentoPesagem;
