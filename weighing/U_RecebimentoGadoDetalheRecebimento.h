#pragma once
// The arrival entry: one truck of cattle received against the purchase order the reception
// record shows. The record hands its reception query over with NovoRegistro, AlteraRegistro
// or ExcluiRegistro; the edits are bound to the record's DS_Recebimento (the arrival) and
// DS_Pesagem (its truck weighing), and the record's own checks run when the arrival is posted.
//
// Who delivers (rancher and property, the order's own or another supplier), how the animals
// came (carrier, fleet type, truck, driver, times, distance), the truck weighed on the scale
// and the head count by species. Where the company weighs each arrival (pesagem_recebimento
// 0) the page "Pesagem" holds the arrival's own weighing, saved with it; otherwise the arrival
// points at a truck weighing of the order through the link panel.
//
// An arrival with a closing date opens read-only; a closed slaughter lot of the order blocks
// "&Novo", the date, the other-supplier box and adding or deleting items.
#include <QtCore/QPointer>

#include <memory>
#include <string>

#include "data/BancoDados.h"
#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/rtl/TDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "weighing/PesagemCaminhao.h"

class TLeitorBalanca;
class TF_RecebimentoGadoDetalheRecebimentoDetalhe;
namespace print {
class TicketPrinter;
}

class TCF_RecebimentoGadoDetalheRecebimento : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimento(QWidget* owner = nullptr);

    db::Query Q_Funcionario{kNomeBanco};
    db::Query Q_Item{kNomeBanco};
    db::UpdateSQL Upd_Item;
    db::DataSource DS_Item{&Q_Item};
    db::Query Q_Ticket{kNomeBanco};
    // The pen weighings of the arrival's items (the ticket's layout B).
    db::Query Q_Pesagem{kNomeBanco};

    ui::SpeedButton* b_Configuracao = nullptr;

    // ---- header ----
    ui::Panel* Panel_Cabecalho = nullptr;
    ui::GroupBox* GroupBox_Fornecedor = nullptr;
    ui::Label* Label_Pecuarista = nullptr;
    ui::DBEdit* DBEditPecuarista = nullptr;
    ui::SpeedButton* b_Pecuarista = nullptr;
    ui::DBText* DBText_Pecuarista = nullptr;
    ui::Label* Label_Propriedade = nullptr;
    ui::DBEdit* DBEditPropriedade = nullptr;
    ui::SpeedButton* b_Propriedade = nullptr;
    ui::DBText* DBText_Propriedade = nullptr;
    ui::DBCheckBox* DBCheckBox1 = nullptr;
    ui::Label* Label_Data = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit1 = nullptr;
    ui::GroupBox* GroupBox_FornecedorOC = nullptr;
    ui::DBEdit* DBEdit_PecuaristaOC = nullptr;
    ui::DBText* DBText_PecuaristaOC = nullptr;
    ui::DBEdit* DBEdit_PropriedadeOC = nullptr;
    ui::DBText* DBText_PropriedadeOC = nullptr;

    // ---- link to a truck weighing of the order ----
    ui::Panel* Panel_Pesagem = nullptr;
    ui::DBEdit* DBEdit3 = nullptr;
    ui::SpeedButton* SpeedButton1 = nullptr;
    ui::DBText* DBText_PlacaPesagem = nullptr;

    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabSheet_Pesagem = nullptr;
    ui::TabSheet* TabSheet_Transporte = nullptr;
    ui::TabSheet* TabSheet_Itens = nullptr;

    // ---- page "Pesagem" ----
    ui::Panel* Panel_PesoBalanca = nullptr;
    ui::Label* Label_TituloPeso = nullptr;
    ui::Label* LblPeso = nullptr;
    ui::SpeedButton* b_PesoBruto = nullptr;
    ui::DBNumEdit* DBNumEdit1 = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit2 = nullptr;
    ui::SpeedButton* b_Tara = nullptr;
    ui::DBNumEdit* DBNumEdit2 = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit3 = nullptr;
    ui::DBText* DBText_PesoLiquido = nullptr;
    ui::DBText* DBText_Balanceiro = nullptr;
    ui::SpeedButton* b_Pesagem = nullptr;
    ui::SpeedButton* SpeedButton8 = nullptr;
    ui::DBMemo* DBMemo1 = nullptr;

    // ---- page "Transporte" ----
    ui::Panel* Panel_Transportadora = nullptr;
    ui::DBEdit* DBEdit8 = nullptr;
    ui::SpeedButton* SpeedButton2 = nullptr;
    ui::DBText* DBText_RazaoSocial = nullptr;
    ui::Panel* Panel_Veiculo = nullptr;
    ui::DBNumEdit* DBNumEdit4 = nullptr;
    ui::SpeedButton* b_frota = nullptr;
    ui::DBText* DBText_Frota = nullptr;
    ui::DBEdit* DBEdit_MeioTransporte = nullptr;
    ui::DBEdit* cxDBMaskEdit1 = nullptr; // TEMPO_VIAGEM
    ui::DBEdit* DBEdit_Km = nullptr;
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit5 = nullptr; // departure
    ui::DBDateTimeEdit* AdrockDBDateTimeEdit6 = nullptr; // arrival
    ui::DBEdit* AdrockDBMaskEdit1 = nullptr;             // plate
    ui::DBEdit* DBEdit9 = nullptr;                       // plate's state
    ui::DBEdit* DBEdit_Minuta = nullptr;
    ui::DBEdit* edtMotorista = nullptr; // driver code
    ui::SpeedButton* b_motorista = nullptr;
    ui::DBEdit* DBEdit_Motorista = nullptr; // driver name
    ui::Panel* Panel_Carimbo = nullptr;
    ui::DBText* DBText_Carimbo = nullptr;

    // ---- page "Itens" ----
    ui::DBGrid* DBGrid3 = nullptr;
    ui::SpeedButton* SpeedButton4 = nullptr;  // add
    ui::SpeedButton* SpeedButton17 = nullptr; // change
    ui::SpeedButton* SpeedButton21 = nullptr; // delete

    // ---- footer ----
    ui::Panel* Panel_Rodape = nullptr;
    ui::DBText* DBText_Conferente = nullptr;
    ui::Label* Label_Tempo = nullptr;
    ui::DBEdit* cxDBMaskEdit2 = nullptr; // TEMPO
};

class TF_RecebimentoGadoDetalheRecebimento : public TCF_RecebimentoGadoDetalheRecebimento {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimento(QWidget* owner = nullptr);
    ~TF_RecebimentoGadoDetalheRecebimento() override;

    // The scale of the weighing page; Numero is its last stable weight.
    TLeitorBalanca* Leitor = nullptr;
    // The server's date and time when the form was shown.
    rtl::TDateTime Data;

    void FormCreate() override;
    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void FormDestroy() override;

    void b_PecuaristaClick(QObject* Sender);
    void DBEditPecuaristaExit(QObject* Sender);
    void b_PropriedadeClick(QObject* Sender);
    void DBEditPropriedadeExit(QObject* Sender);
    void DBCheckBox1Click(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void DBEdit3Exit(QObject* Sender);
    void SpeedButton2Click(QObject* Sender);
    void DBEdit8Exit(QObject* Sender);
    void b_frotaClick(QObject* Sender);
    void DBNumEdit4Exit(QObject* Sender);
    void b_motoristaClick(QObject* Sender);
    void edtMotoristaExit(QObject* Sender);
    void AdrockDBMaskEdit1Exit(QObject* Sender);
    void DBEdit9Exit(QObject* Sender);
    void AdrockDBDateTimeEdit5Exit(QObject* Sender);
    void b_PesoBrutoClick(QObject* Sender);
    void b_TaraClick(QObject* Sender);
    void b_PesagemClick(QObject* Sender);
    void DBNumEdit1Exit(QObject* Sender);
    void DBNumEdit2Exit(QObject* Sender);
    void b_ConfiguracaoClick(QObject* Sender);
    void B_NovoClick(QObject* Sender) override;
    void PageControl1Change(QObject* Sender);

    // ---- items and ticket ----
    void SpeedButton4Click(QObject* Sender);
    void SpeedButton17Click(QObject* Sender);
    void SpeedButton21Click(QObject* Sender);
    void DBGrid3DblClick(QObject* Sender);
    void Q_ItemAfterInsert(db::Query& DataSet);
    void Q_ItemAfterOpen(db::Query& DataSet);
    void Q_ItemBeforePost(db::Query& DataSet);
    void SpeedButton8Click(QObject* Sender);

    // The pages of the mode: true when each arrival has its own truck weighing.
    bool PesagemPorRecebimento() const;
    // The plate mask of the company's country.
    static std::string MascaraPlaca(int codigoPais);
    // The ticket's pages into `p` (layout as configured); false when the setup was cancelled.
    bool ImprimeTicket(print::TicketPrinter& p);

private:
    void AjustarFornecedor(bool marcado);
    void HabilitaFornecedor(bool marcado);
    void VerificarCarimboVeiculo();
    void HabilitarEdicao(bool editavel);
    void RecalcularPesoLiquido();
    // The net weight after a weight was typed; a negative weight typed is asked about first.
    void PesoDigitado(TPesoCaminhao qual);
    // Saves the arrival (and its own weighing, which the record writes along with it).
    void GravaChegada();
    void PesagemGravada();
    void AbreItens();
    void ItensAutomaticos();
    // The item form of the production line (typed counts, or weighed on the livestock scale)
    // for a new item or the current one.
    void AbreFormItem(void (TF_DetailGrid5::*operacao)(db::Query&));
    // The weight of a button: from the weight file when one is configured, else the scale's.
    void LePeso(TPesoCaminhao qual, ui::DBDateTimeEdit* edData, const char* mensagemData);
    // A search button: the list in the search dialog (the code in its first column), the chosen
    // code into `campo`, then the code's exit check as if the user had left `edit`.
    void Pesquisa(ui::SpeedButton* botao, QWidget* edit, const std::string& sql, int coluna, int operador,
                  const char* campo, void (TF_RecebimentoGadoDetalheRecebimento::*saida)(QObject*));
    // F3 on a code edit clicks its search button.
    void PesquisaComF3(ui::Control<QLineEdit>* edit, ui::SpeedButton* botao);
    void SomenteLeituraMotorista(bool somenteLeitura);
    db::Query& Recebimento() const;
    bool EscalaFechada();
    int PermissaoFuncionario(const char* coluna) const;

    bool escalaFechada_ = false;
    // What the order already receives, read once while the form opens (null otherwise).
    db::Query* recebimentoNaAbertura_ = nullptr;
    // The rancher and the property of the codes the arrival had when the form opened, read
    // along with the opening's other reads (null outside the opening): leaving their edits
    // while the form opens looks at these as long as the codes are the same.
    struct LidosNaAbertura {
        rtl::Variant codigoPecuarista, codigoPropriedade;
        db::Query pecuarista{kNomeBanco}, situacao{kNomeBanco}, propriedade{kNomeBanco};
        bool temPecuarista = false, temPropriedade = false;
    };
    LidosNaAbertura* lidosNaAbertura_ = nullptr;
    // The query of the rancher of a code; of the blocking of a property.
    static void ConsultaPecuarista(db::Query& q, double codigo);
    static void ConsultaSituacaoPropriedade(db::Query& q, const rtl::Variant& codigo);
    bool editavel_ = true;
    // The negative weights the operator confirmed (none: 0).
    double brutoNegativoAceito_ = 0;
    double taraNegativaAceita_ = 0;
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimento> F_RecebimentoGadoDetalheRecebimento;
