#pragma once
// One line of a producer invoice: a cattle species, the head count, the line's value with
// its unit price, and its ICMS base, rate and value. It edits the invoice form's item query
// and takes the ICMS rules from the invoice form: on an invoice whose ICMS rule does not tax,
// the three ICMS values are 0 and cannot be typed.
#include <QtCore/QPointer>

#include "framework/C_DetailGrid5.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"

class TCF_OrdemCompraNFPItem : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_OrdemCompraNFPItem(QWidget* owner = nullptr);

    ui::Panel* Panel_Item = nullptr;
    ui::DBEdit* DBEditCodigo = nullptr;
    ui::SpeedButton* B_PesquisaEspecie = nullptr;
    ui::DBText* DBTextEspecie = nullptr;
    ui::DBNumEdit* DBNumQuantidade = nullptr;
    ui::DBNumEdit* DBNumValorTotal = nullptr;
    ui::DBText* DBTextUnitario = nullptr;
    ui::DBEdit* DBEditObservacao = nullptr;
    ui::DBNumEdit* DBNumBaseIcms = nullptr;
    ui::DBNumEdit* DBNumAliquota = nullptr;
    ui::DBNumEdit* DBNumValorIcms = nullptr;
};

class TF_OrdemCompraDetalheNFPItem : public TCF_OrdemCompraNFPItem {
    Q_OBJECT
public:
    explicit TF_OrdemCompraDetalheNFPItem(QWidget* owner = nullptr);

    // The line's value and ICMS base when their edits were entered and left.
    double v_ValorTotalOld = 0;
    double v_ValorTotalNew = 0;
    double v_BaseICMSOld = 0;
    double v_BaseICMSNew = 0;

    void FormShow() override;

    void DBEditCodigoExit(QObject* Sender);
    void B_PesquisaEspecieClick(QObject* Sender);
    void DBNumValorTotalEnter(QObject* Sender);
    void DBNumValorTotalExit(QObject* Sender);
    void DBNumBaseIcmsEnter(QObject* Sender);
    void DBNumBaseIcmsExit(QObject* Sender);
    void DBNumAliquotaExit(QObject* Sender);

private:
    // No ICMS on the line: base, rate and value 0 and their edits disabled.
    void ZeraIcms();
};

// Non-owning: clears itself when the window goes.
extern QPointer<TF_OrdemCompraDetalheNFPItem> F_OrdemCompraDetalheNFPItem;
