#pragma once
// The head count of one item of an arrival, distributed over the pens (live, dead, rejected and
// emergency animals), where the animals are counted rather than weighed by pen.
//
// The arrival entry hands its item query over with NovoRegistro, AlteraRegistro or
// ExcluiRegistro; the species, breed and head count are fields of that query, written when the
// item is saved. The pen allocations are the form's own query and are written as soon as each
// one is posted or deleted. The slaughter lot number, typed by hand where the company numbers
// its lots itself, is written to every lot of the order on closing and on "&Novo".
//
// A closed reception shows everything read-only; a closed slaughter schedule also blocks the
// item, the lot number and new allocations. Closing refuses while the pens hold more heads
// than the item received.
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

class TCF_RecebimentoGadoDetalheRecebimentoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner = nullptr);

    // The caller's item row.
    db::DataSource DS_Item;
    db::Query Q_Curral{kNomeBanco};
    db::UpdateSQL Upd_Curral;
    db::DataSource DS_Curral{&Q_Curral};

    ui::Panel* Panel5 = nullptr;
    TPainelEspecieRaca EspecieRaca;
    ui::DBEdit* DBEdit1 = nullptr;
    ui::SpeedButton* SpeedButton12 = nullptr;
    ui::DBEdit* DBEdit5 = nullptr;
    ui::SpeedButton* b_raca = nullptr;
    ui::Label* Label_Quantidade = nullptr;
    ui::DBEdit* DBEdit2 = nullptr;
    ui::Label* Label_Lote = nullptr;
    ui::NumEdit* edtNumeroLote = nullptr;

    ui::GroupBox* GroupBox18 = nullptr;
    ui::DBGrid* cxGrid1 = nullptr;
    ui::Panel* Panel_BotoesAlocacao = nullptr;
    ui::SpeedButton* SpeedButton4 = nullptr;
    ui::SpeedButton* SpeedButton7 = nullptr;
    ui::SpeedButton* b_alteraAlocacao = nullptr;
};

class TF_RecebimentoGadoDetalheRecebimentoDetalhe : public TCF_RecebimentoGadoDetalheRecebimentoDetalhe {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner = nullptr);

    // The slaughter lot number as loaded on the last showing.
    double lote_old = 0;
    // The reception of the item, read on each showing.
    TRecebimentoDoItem Recebimento;

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void B_NovoClick(QObject* Sender) override;
    void B_GravaClick(QObject* Sender) override;

    void SpeedButton4Click(QObject* Sender);
    void SpeedButton7Click(QObject* Sender);
    void b_alteraAlocacaoClick(QObject* Sender);

    void Q_CurralAfterInsert(db::Query& DataSet);
    void Q_CurralAfterPost(db::Query& DataSet);
    void Q_CurralAfterDelete(db::Query& DataSet);
    void Q_CurralAfterScroll(db::Query& DataSet);

    // NUMERO_LOTE of the order's first slaughter lot, 0 when it has none.
    double NumeroLoteOrdem();
    // Where lot numbers are typed by hand, every lot of the order takes "Lote".
    void atualizarNumeroLote();
    // Every head the item's allocations hold in the database.
    double TotalAlocado();

private:
    double IdItem() const;
    bool escalaFechada_ = false;
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimentoDetalhe> F_RecebimentoGadoDetalheRecebimentoDetalhe;
