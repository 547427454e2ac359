#pragma once
// A producer invoice of a cattle purchase order: the fiscal document the animals travel
// under (producer invoice, electronic invoice, model 1 or loose invoice, animal transit
// guide), with its rancher, property, operation nature, number, series, model and kind,
// access key, totals and ICMS, its items and its sanitary certificates; in Paraguay also the
// stamped-form number and the payment form.
//
// The reception record's invoices page creates the form, gives it the order's context with
// the setters and hands the form's own Q_NotaFiscal to NovoRegistro, AlteraRegistro or
// ExcluiRegistro. The item form edits Q_ItemNotaFiscal and asks this form for the ICMS rules
// (VerificaTributacao, Valor_ICMS).
//
// The invoice's total, ICMS base and ICMS value are the sums of its items: they are
// recomputed and written with every item saved, in the item's own transaction, so that an
// item and the totals that include it are saved together or not at all. An invoice whose
// items do not add up to its total cannot be closed or followed by a new one.
#include <QtCore/QPointer>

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
#include "platform/ui/Menus.h"

class TCF_OrdemCompraNFP : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_OrdemCompraNFP(QWidget* owner = nullptr);

    db::Query Q_NotaFiscal{kNomeBanco};
    db::UpdateSQL Upd_NotaFiscal;
    db::DataSource DS_NotaFiscal{&Q_NotaFiscal};
    db::Query Q_ItemNotaFiscal{kNomeBanco};
    db::UpdateSQL Upd_ItemNotaFiscal;
    db::DataSource DS_ItemNotaFiscal{&Q_ItemNotaFiscal};
    db::Query Q_AtestadoSanitario{kNomeBanco};
    db::UpdateSQL Upd_AtestadoSanitario;
    db::DataSource DS_AtestadoSanitario{&Q_AtestadoSanitario};
    db::Query Q_modeloDocumentoFiscal{kNomeBanco};
    db::DataSource DS_modeloDocumentoFiscal{&Q_modeloDocumentoFiscal};
    db::Query Q_Verifica_tributacao{kNomeBanco};
    db::Query Q_NotaEntradaParametro{kNomeBanco};
    db::Query Q_Consulta_Acerto{kNomeBanco};
    db::Query Q_Parametro{kNomeBanco};

    // Top panel
    ui::Panel* Panel_Topo = nullptr;
    ui::DBEdit* DBEditNumero = nullptr;
    ui::DBLookupComboBox* DBLookupModelo = nullptr;
    ui::DBComboBox* DBComboEspecie = nullptr;
    ui::DBEdit* DBEditChaveAcesso = nullptr;
    // Paraguay
    ui::Panel* Panel_Paraguai = nullptr;
    ui::DBEdit* DBEditTimbrado = nullptr;
    ui::DBDateTimeEdit* DBDateValidade = nullptr;
    ui::DBComboBox* DBComboFormaPagamento = nullptr;
    // Invoice panel
    ui::Panel* Panel_Nota = nullptr;
    ui::DBEdit* DBEditPecuarista = nullptr;
    ui::SpeedButton* B_PesquisaPecuarista = nullptr;
    ui::DBText* DBTextPecuarista = nullptr;
    ui::DBEdit* DBEditPropriedade = nullptr;
    ui::SpeedButton* B_PesquisaPropriedade = nullptr;
    ui::DBText* DBTextPropriedade = nullptr;
    ui::DBEdit* DBEditNatureza = nullptr;
    ui::SpeedButton* B_PesquisaNatureza = nullptr;
    ui::DBText* DBTextNatureza = nullptr;
    ui::DBDateTimeEdit* DBDateEmissao = nullptr;
    ui::DBDateTimeEdit* DBDateEntrada = nullptr;
    ui::DBEdit* DBEditSerie = nullptr;
    ui::DBNumEdit* DBNumValorTotal = nullptr;
    ui::DBNumEdit* DBNumBaseIcms = nullptr;
    ui::DBNumEdit* DBNumAliquota = nullptr;
    ui::DBNumEdit* DBNumValorIcms = nullptr;
    ui::DBNumEdit* DBNumIcmsFrete = nullptr;
    ui::Button* B_GerarItens = nullptr;
    // Items and certificates
    ui::PageControl* PageControl_Nota = nullptr;
    ui::TabSheet* TabSheet_Itens = nullptr;
    ui::TabSheet* TabSheet_Atestados = nullptr;
    ui::DBGrid* DBGridItens = nullptr;
    ui::SpeedButton* B_IncluiItem = nullptr;
    ui::SpeedButton* B_AlteraItem = nullptr;
    ui::SpeedButton* B_ExcluiItem = nullptr;
    ui::PopupMenu* PopupMenu_Itens = nullptr;
    ui::DBGrid* DBGridAtestados = nullptr;
    ui::SpeedButton* B_AdicionaAtestado = nullptr;
    ui::SpeedButton* B_ModificaAtestado = nullptr;
    ui::SpeedButton* B_GravaAtestado = nullptr;
    ui::SpeedButton* B_ExcluiAtestado = nullptr;
    ui::PopupMenu* PopupMenu_Atestados = nullptr;
};

class TF_OrdemCompraDetalheNFP : public TCF_OrdemCompraNFP {
    Q_OBJECT
public:
    explicit TF_OrdemCompraDetalheNFP(QWidget* owner = nullptr);

    // ---- context, set by the caller before the form is shown ----
    double ID_NOTA_FISCAL_PRODUTOR = 0;
    double CODIGO_EMPRESA = 0;
    double CODIGO_PECUARISTA_ORDEM = 0;
    double ID_ORDEM_COMPRA_GADO = 0;
    double ID_PROPRIDADE_RURAL = 0;
    rtl::TDateTime DATA_EMISSAO;
    std::string UF_PROPRIEDADE;
    double ID_RECEBIMENTO_GADO = 0;
    // Rancher code when the rancher field was entered.
    double vPecuaristaOld = 0;

    // An id other than 0 also loads that invoice into Q_NotaFiscal.
    void SetId_Nota_Fiscal_Produtor(double v);
    void SetCodigo_Empresa(double v) { CODIGO_EMPRESA = v; }
    void SetCodigo_Pecuarista(double v) { CODIGO_PECUARISTA_ORDEM = v; }
    void SetId_Ordem_Compra_Gado(double v) { ID_ORDEM_COMPRA_GADO = v; }
    void SetId_Propriedade_Rural(double v) { ID_PROPRIDADE_RURAL = v; }
    void SetData_Emissao(rtl::TDateTime v) { DATA_EMISSAO = v; }
    void SetUf_Propriedade(const std::string& v) { UF_PROPRIEDADE = v; }
    void SetId_Recebimento_Gado(double v) { ID_RECEBIMENTO_GADO = v; }

    // ---- tax rules ----
    // ICMS of a base at a rate (percent), truncated to the cent by the database.
    double Valor_ICMS(double valor_total, double aliquota);
    // The ICMS rule of the invoice's property and nature taxes the invoice.
    bool VerificaTributacao();
    // Refuses (shown, then aborted) an invoice whose items do not add up to its total.
    void validaValoresNota(double id_nota_fiscal_produtor);
    // The order is settled: the invoice is only shown.
    bool SomenteLeitura() const;

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void B_NovoClick(QObject* Sender) override;

    void Q_NotaFiscalAfterInsert(db::Query& DataSet);
    void Q_NotaFiscalAfterOpen(db::Query& DataSet);
    void Q_NotaFiscalBeforePost(db::Query& DataSet);
    void Q_NotaFiscalBeforeDelete(db::Query& DataSet);
    void Q_ItemNotaFiscalAfterInsert(db::Query& DataSet);
    void Q_AtestadoSanitarioAfterInsert(db::Query& DataSet);
    void Q_AtestadoSanitarioBeforePost(db::Query& DataSet);

    void DBEditPecuaristaEnter(QObject* Sender);
    void DBEditPecuaristaExit(QObject* Sender);
    void DBEditPropriedadeExit(QObject* Sender);
    void DBEditNaturezaExit(QObject* Sender);
    void DBLookupModeloExit(QObject* Sender);
    void DBEditTimbradoExit(QObject* Sender);
    void B_PesquisaPecuaristaClick(QObject* Sender);
    void B_PesquisaPropriedadeClick(QObject* Sender);
    void B_PesquisaNaturezaClick(QObject* Sender);
    // The three item buttons, their menu items and the grid's double click.
    void ItensClick(QObject* Sender);
    void B_GerarItensClick(QObject* Sender);
    void B_AdicionaAtestadoClick(QObject* Sender);
    void B_ModificaAtestadoClick(QObject* Sender);
    void B_GravaAtestadoClick(QObject* Sender);
    void B_ExcluiAtestadoClick(QObject* Sender);

    // Totals of the invoice from its items, written with the item being saved (inside the
    // item's transaction).
    void AtualizaTotaisNota();

private:
    bool Paraguai() const;
    // In Paraguay the number follows the company's document mask.
    void MascaraNumero();
    void AplicaModelo();
    void AbreItens();
    void AbreAtestados();
    // Saves the invoice being edited and puts it back in edit state.
    void GravaEmEdicao();
    // Stamped-form number of the rancher; false after showing the refusal.
    bool ValidaTimbrado(db::Query& DataSet, bool conferirValidade);
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_OrdemCompraDetalheNFP> F_OrdemCompraDetalheNFP;
