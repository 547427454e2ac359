#pragma once
// The reception record of one purchase order: the order chosen in the reception list with
// everything received against it (the receptions, one per truck or rancher; the truck
// weighings; the producer invoices) and the totals, and the closing and reopening of the
// order's reception, which the stored routine does and the outside systems are told of.
//
// The list creates the form once and shows it for each order it opens, after pointing
// MainTable at its own order query (positioned on the order); the form only reads that row.
// Each showing reloads every query for that order.
//
// The state of the reception is read from the order's receptions: open while the first
// reception has no closing date, closed otherwise. A settled order (closed settlement) is
// shown read-only; an order whose slaughter schedule is closed takes no reception changes;
// a reception that came from the integration service cannot be reopened here.
#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <string>

#include "data/BancoDados.h"
#include "data/U_TALVO.h"
#include "framework/C_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/print/TicketPrinter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Menus.h"

class tMorvantaApi;
class TRecebimentoAnimais;
struct TResultadoFechamento;
class TF_RecebimentoGadoDetalheRecebimento;

// Layout of the record form.
class TCF_RecebimentoGadoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalhe(QWidget* owner = nullptr);

    // The order row of the reception list.
    db::DataSource DS_OrdemCompra;

    db::Query Q_Recebimento{kNomeBanco};
    db::UpdateSQL Upd_Recebimento;
    db::DataSource DS_Recebimento{&Q_Recebimento};
    db::Query Q_Total_Recebimento{kNomeBanco};
    db::DataSource DS_Total_Recebimento{&Q_Total_Recebimento};
    db::Query Q_Consulta_Acerto{kNomeBanco};
    db::Query Q_Parametro{kNomeBanco};
    db::Query Q_VerificaSituacao{kNomeBanco};
    db::Query Q_Pesagem{kNomeBanco};
    db::UpdateSQL UpdPesagem;
    db::DataSource DS_Pesagem{&Q_Pesagem};
    db::Query Q_NotaFiscal{kNomeBanco};
    db::DataSource DS_NotaFiscal{&Q_NotaFiscal};
    db::Query Q_TotalNota{kNomeBanco};
    db::DataSource DS_TotalNota{&Q_TotalNota};
    db::Query Q_NotaEntradaParametro{kNomeBanco};

    ui::SpeedButton* B_FecharRecebimento = nullptr;
    ui::MenuItem* FecharRecebimento1 = nullptr;

    // Header
    ui::Panel* Panel_Cabecalho = nullptr;
    ui::Label* Label_Numero = nullptr;
    ui::DBText* DBText_Numero = nullptr;
    ui::Label* Label_Assessor = nullptr;
    ui::DBText* DBText_Assessor = nullptr;
    ui::Label* Label_Pecuarista = nullptr;
    ui::DBText* DBText_Pecuarista = nullptr;
    ui::Label* Label_Propriedade = nullptr;
    ui::DBText* DBText_Propriedade = nullptr;
    ui::Label* Label_Cidade = nullptr;
    ui::DBText* DBText_Cidade = nullptr;
    ui::Label* Label_UF = nullptr;
    ui::DBText* DBText_UF = nullptr;
    ui::Label* Label_KmAsfalto = nullptr;
    ui::DBText* DBText_KmAsfalto = nullptr;
    ui::Label* Label_KmTerra = nullptr;
    ui::DBText* DBText_KmTerra = nullptr;
    ui::Label* Label_KmTotal = nullptr;
    ui::DBText* DBText_KmTotal = nullptr;
    ui::Panel* Panel_Situacao = nullptr;
    ui::Label* Label_Situacao = nullptr;
    ui::DBText* DBText_Situacao = nullptr;
    ui::Label* Label_Abertura = nullptr;
    ui::DBText* DBText_Abertura = nullptr;
    ui::DBText* DBText_Comprador = nullptr;
    ui::Label* Label_Fechamento = nullptr;
    ui::DBText* DBText_Fechamento = nullptr;
    ui::DBText* DBText_UsuarioFechamento = nullptr;
    ui::Label* Label_Aprovacao = nullptr;
    ui::DBText* DBText_Aprovacao = nullptr;
    ui::DBText* DBText_UsuarioAprovacao = nullptr;

    ui::PageControl* PageControl1 = nullptr;
    ui::TabSheet* TabSheet1 = nullptr; // "Pesagem"
    ui::TabSheet* TabSheet2 = nullptr; // "Recebimento"
    ui::TabSheet* TabSheet3 = nullptr; // "Notas Fiscais"

    // Weighing page
    ui::DBGrid* DBGrid1 = nullptr;
    ui::SpeedButton* b_IncluiPesagem = nullptr;
    ui::SpeedButton* b_AlteraPesagem = nullptr;
    ui::SpeedButton* b_ExcluiPesagem = nullptr;
    ui::SpeedButton* b_ImprimeTicket = nullptr;
    ui::PopupMenu* PopupMenu4 = nullptr;
    // The weighing ticket on the dot-matrix printer.
    print::TicketPrinter RDprint1;

    // Reception page
    ui::DBGrid* DBGrid3 = nullptr;
    ui::SpeedButton* SpeedButton5 = nullptr;
    ui::SpeedButton* SpeedButton6 = nullptr;
    ui::SpeedButton* SpeedButton7 = nullptr;
    ui::PopupMenu* PopupMenu3 = nullptr;
    ui::MenuItem* Adiciona3 = nullptr;
    ui::MenuItem* Modifica3 = nullptr;
    ui::MenuItem* Exclui3 = nullptr;
    ui::Panel* Panel_TotalRecebimento = nullptr;
    ui::DBText* DBText_TotalBoi = nullptr;
    ui::DBText* DBText_TotalVaca = nullptr;
    ui::DBText* DBText_TotalGeral = nullptr;
    ui::DBText* DBText_PesoTotal = nullptr;
    ui::DBText* DBText_Media = nullptr;

    // Invoice page
    ui::DBGrid* DBGrid2 = nullptr;
    ui::SpeedButton* SpeedButton11 = nullptr;
    ui::SpeedButton* SpeedButton1 = nullptr;
    ui::SpeedButton* SpeedButton13 = nullptr;
    ui::PopupMenu* PopupMenu5 = nullptr;
    ui::Panel* Panel_TotalNota = nullptr;
    ui::DBText* DBText_TotalNota = nullptr;
    ui::DBText* DBText_NotaBoi = nullptr;
    ui::DBText* DBText_NotaVaca = nullptr;
    ui::DBText* DBText_NotaValor = nullptr;
};

class TF_RecebimentoGadoDetalhe : public TCF_RecebimentoGadoDetalhe {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalhe(QWidget* owner = nullptr);
    ~TF_RecebimentoGadoDetalhe() override;

    // The client of the integration service, on the shared database.
    std::unique_ptr<tMorvantaApi> morvantaAPI;
    // The webhook client of the closes made from this screen (opened at the first one).
    std::unique_ptr<TRecebimentoAnimais> webhookFechamento;

    void FormCreate() override;
    void FormDestroy() override;
    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;

    // The order of MainTable has a closed slaughter lot (its schedule is closed).
    bool VerificaExisteEscalaAbate();
    // The same read as a query to be opened along with others; EscalaFechadaLida reads it.
    void ConsultaEscalaAbate(db::Query& q) const;
    static bool EscalaFechadaLida(const db::Query& q);
    // The server's clock as this record and its arrival entry read it last (new rows of a
    // weighing take their time from it).
    TRelogioServidor Relogio;

    void SpeedButton5Click(QObject* Sender);
    void SpeedButton6Click(QObject* Sender);
    void SpeedButton7Click(QObject* Sender);
    void DBGrid3DblClick(QObject* Sender);
    // The invoices page: include (SpeedButton11), change (SpeedButton1, the grid) and delete
    // (SpeedButton13) in the producer invoice form.
    void SpeedButton11Click(QObject* Sender);
    void B_FecharRecebimentoClick(QObject* Sender);

    void Q_RecebimentoAfterOpen(db::Query& DataSet);
    void Q_RecebimentoAfterInsert(db::Query& DataSet);
    void Q_RecebimentoBeforePost(db::Query& DataSet);
    void Q_PesagemAfterOpen(db::Query& DataSet);
    void Q_NotaFiscalAfterOpen(db::Query& DataSet);
    void Q_TotalNotaAfterOpen(db::Query& DataSet);
    // The invoice list's emission dates as dates; in Paraguay the invoice number follows the
    // company's document mask.
    void FormatosNotasFiscais(db::Query& DataSet);

    // The order's receiving property and rancher as the database holds them now: an earlier
    // reception of this showing may have recorded them after the list read the order's row.
    struct RecebimentoDaOrdem {
        rtl::Variant IdPropriedade, Propriedade, CodigoPecuarista, Pecuarista;
        bool Definido() const { return IdPropriedade.toDouble() != 0; }
    };
    RecebimentoDaOrdem LeRecebimentoDaOrdem() const;

    // The vehicle rules of a reception; false after showing why it is refused. `lido` is the
    // vehicle of the row's plate already read (ConsultaVeiculo opened along with other reads).
    bool ValidaVeiculo(db::Query& DataSet, const db::Query* lido = nullptr);
    static void ConsultaVeiculo(db::Query& q, const db::Query& DataSet);
    // A new truck weighing still in the cache whose row is not in the table: the save that wrote it
    // was rolled back.
    bool PesagemNovaPerdida();

    // Refuses (and aborts) the reopening of an order whose reception came from the
    // integration service.
    void ValidaRecebimentoIntegracao(double idOrdemCompraGado);
    // Close button and the weighing and invoice buttons for an open (true) or closed reception.
    void AtualizaBotaoFecharReabrir(bool aberto);
    // After a close or reopening, whatever its outcome: the order's row (its situation), the
    // receptions (the button) and the totals read again. On a lost connection nothing can be
    // read: the button follows the state `r` found on a connection of its own and is disabled.
    void MostraSituacaoAtual(const TResultadoFechamento& r);

    // The company of the line chosen in the reception list.
    int CodigoEmpresa() const;

    // ---- weighing page (U_RecebimentoGadoDetalhePesagens.cpp) ----
    // Add (b_IncluiPesagem), change (b_AlteraPesagem, the grid) or delete (any other sender)
    // a truck weighing in the truck weighing form.
    void b_IncluiPesagemClick(QObject* Sender);
    void b_ImprimeTicketClick(QObject* Sender);
    void RDprint1NewPage();
    void PageControl1Change(QObject* Sender);
    void Q_PesagemAfterInsert(db::Query& DataSet);
    void Q_PesagemAfterScroll(db::Query& DataSet);
    // The captions of a ticket page.
    void ImprimeCabecalhoTicket();
    // The ticket button follows the current weighing's net weight.
    void HabilitaImpressaoTicket();

private:
    double OrdemAtual() const;
    // Handlers of the weighing page.
    void LigaPaginaPesagem();
    // Reloads every weighing of the order.
    void ReabrePesagens();
    // Refuses (shown, then aborted) reception changes while the slaughter schedule is closed.
    void RecusaSeEscalaFechada();
    // The arrival entry for one operation on the current reception.
    void AbreEntrada(const std::function<void(TF_RecebimentoGadoDetalheRecebimento&)>& operacao);
    void ReabreTotais();
    void LigaNotasFiscais();
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_RecebimentoGadoDetalhe> F_RecebimentoGadoDetalhe;
