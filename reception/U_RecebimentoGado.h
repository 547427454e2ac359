#pragma once
// The reception list: for one production line and one slaughter date, the cattle purchase
// orders the gate receives, with the head still to come and already received, the totals of
// bulls and cows, and the door to each order's reception record.
//
// The other screens of the module read the list through F_RecebimentoGado: the current order
// row of MainTable, the current line of Q_Empresa (always the line chosen in the combo box),
// the slaughter date in AdrockDateTimeEdit1 and the workstation's scale parameters in
// parametroPeriferico.
#include <QtCore/QPointer>
#include <string>

#include "data/BancoDados.h"
#include "framework/C_EntryGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "weighing/Rotinas.h"

// Layout of the list.
class TCF_RecebimentoGado : public TF_EntryGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGado(QWidget* owner = nullptr);

    db::Query Q_Empresa{kNomeBanco};
    db::DataSource DS_Empresa{&Q_Empresa};
    db::Query Q_TotalAReceber{kNomeBanco};
    db::DataSource DS_TotalAReceber{&Q_TotalAReceber};
    db::Query Q_TotalRecebidas{kNomeBanco};
    db::DataSource DS_TotalRecebidas{&Q_TotalRecebidas};
    db::Query Q_BalancaPec{kNomeBanco};

    // Line and date
    ui::Panel* Panel_Selecao = nullptr;
    ui::Label* Label_Linha = nullptr;
    ui::DBLookupComboBox* DBLookupComboBox1 = nullptr;
    ui::Label* Label_DataAbate = nullptr;
    ui::DateTimeEdit* AdrockDateTimeEdit1 = nullptr;

    ui::DBGrid* DBGrid1 = nullptr;

    // Legend and totals
    ui::Panel* Panel_Rodape = nullptr;
    ui::GroupBox* GroupBox_Legenda = nullptr;
    ui::Label* Label_Recebidas = nullptr;
    ui::Label* Label_NaoRecebidas = nullptr;
    ui::Panel* Panel_Totais = nullptr;
    ui::Label* Label_TituloAReceber = nullptr;
    ui::Label* Label_TituloRecebidas = nullptr;
    ui::Label* Label_TituloDiferenca = nullptr;
    ui::Label* Label_Machos = nullptr;
    ui::Label* Label_Femeas = nullptr;
    ui::Label* Label_TotalGeral = nullptr;
    ui::DBText* DBText_BoiAReceber = nullptr;
    ui::DBText* DBText_VacaAReceber = nullptr;
    ui::DBText* DBText_GeralAReceber = nullptr;
    ui::DBText* DBText_BoiRecebido = nullptr;
    ui::DBText* DBText_VacaRecebido = nullptr;
    ui::DBText* DBText_GeralRecebido = nullptr;
    ui::Label* Label_DiferencaMachos = nullptr;
    ui::Label* Label_DiferencaFemeas = nullptr;
    ui::Label* Label_DiferencaGeral = nullptr;

private:
    ui::TextTable* siLang_F_RecebimentoGado = nullptr;
};

class TF_RecebimentoGado : public TCF_RecebimentoGado {
    Q_OBJECT
public:
    explicit TF_RecebimentoGado(QWidget* owner = nullptr);

    // Scale configuration of this workstation for the company of the chosen line.
    TParametrizacaoPeriferico parametroPeriferico;

    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;

    void B_LocalizaClick(QObject* Sender) override;
    void B_AlteraClick(QObject* Sender) override;
    void B_PrintClick(QObject* Sender) override;
    void MainTableAfterOpen(db::Query& DataSet) override;

    // The search: the orders of the chosen line and slaughter date, their totals and the
    // workstation's scale parameters. Leaves the focus where it is.
    void BuscaOrdens();

    void DBLookupComboBox1Click(QObject* Sender);
    void AdrockDateTimeEdit1Change(QObject* Sender);
    void AdrockDateTimeEdit1Exit(QObject* Sender);
    void AdrockDateTimeEdit1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DBGrid1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void DBGrid1DrawColumnCell(ui::DrawCellArgs& Args);
    void DBGrid1TitleClick(QObject* Sender, ui::GridColumn& Column, int Index);
    void DBGrid1DblClick(QObject* Sender);

private:
    // Loads parametroPeriferico for the company of the current line and this workstation;
    // a workstation without parameters gets the company's default scale model.
    void CarregaParametroPeriferico();
    int EmpresaLinhaAtual() const;

    // Whether the date in the edit is one the user has finished typing.
    bool DataAbateCompleta() const;

    // Set while the list itself moves the date (the search then runs once, explicitly).
    bool ajustandoData_ = false;
    // The date text the change handler saw last (a change is handled once).
    std::string ultimoTextoData_;
    // The date text of the last search (leaving the edit searches a date typed meanwhile).
    std::string textoDataBuscada_;
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_RecebimentoGado> F_RecebimentoGado;
