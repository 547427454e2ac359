#pragma once
// The check of the documents that come with a rancher's cattle against his signature card,
// made before a reception of a purchase order is registered, where the order's slaughter
// destination requires it. Who checked, when, the person legally responsible for the property
// (name and CPF), and whether the documents were accepted or, refused, why, are kept in
// TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA. Confirming needs a supervisor's login.
//
// The reception record asks ConferirAssinatura and registers the reception only when
// inserir_recebimento is true afterwards. A refusal on a destination that moves its lots on
// by itself sends the order's slaughter lots to the next destination that needs no check,
// in the same transaction as the check row, and lets the reception go ahead.
#include <QtCore/QPointer>

#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "framework/C_Consult_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageViewer.h"

class TCF_RecebimentoConferenciaDocumentacao : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoConferenciaDocumentacao(QWidget* owner = nullptr);

    db::Query Q_Procedencia{kNomeBanco};
    db::Query Q_MOTIVO{kNomeBanco};
    db::DataSource DS_MOTIVO{&Q_MOTIVO};
    db::Query Q_Pecuarista{kNomeBanco};
    db::Query Q_CartaoAssinatura{kNomeBanco};
    db::Query Q_ProximaProcedencia{kNomeBanco};
    db::Query Q_RECEBIMENTO_GADO_ASSINATURA{kNomeBanco};
    db::UpdateSQL UPD_RECEBIMENTO_GADO_ASSINATURA;
    db::DataSource DS_RECEBIMENTO_GADO_ASSINATURA{&Q_RECEBIMENTO_GADO_ASSINATURA};

    ui::SpeedButton* B_VisualizarCartao;
    ui::Panel* Panel_Dados;
    ui::Label* Label_OrdemCompra;
    ui::DBText* DBText_OrdemCompra;
    ui::Label* Label_Fornecedor;
    ui::DBText* DBText_Fornecedor;
    ui::Label* Label_Cartao;
    ui::DBText* DBText_Cartao;
    ui::Label* Label_ConferidoPor;
    ui::DBText* DBText_ConferidoPor;
    ui::Label* Label_DataConferencia;
    ui::DBText* DBText_DataConferencia;
    ui::GroupBox* GroupBox_Responsavel;
    ui::Label* Label_Nome;
    ui::DBEdit* DBEdit_Nome;
    ui::Label* Label_CPF;
    ui::DBEdit* DBEdit_CPF;
    ui::DBCheckBox* DBCheckBox_Recusar;
    ui::Panel* Panel_Motivo;
    ui::Label* Label_Motivo;
    ui::DBLookupComboBox* DBLookupComboBox_Motivo;
    ui::Button* B_Confirmar;
    ui::Button* B_Cancelar;
};

class TF_RecebimentoConferenciaDocumentacao : public TCF_RecebimentoConferenciaDocumentacao {
    Q_OBJECT
public:
    explicit TF_RecebimentoConferenciaDocumentacao(QWidget* owner = nullptr);

    bool conferencia_exigida = false;
    bool documentacao_aceita = false;
    bool conferencia_cancelada = false;
    rtl::Variant id_recebimento_gado_assinatura;
    bool inserir_recebimento = false;

    void ConferirAssinatura(double id_ordem_compra);
    // The reads the check starts with, ready to be opened along with the caller's own
    // (db::Query::openTogether: one round trip); ConferirAssinaturaLida goes on once they are.
    std::vector<db::Query*> LeiturasConferencia(double id_ordem_compra);
    void ConferirAssinaturaLida(double id_ordem_compra);

    void FormShow() override;
    void FormClose(ui::CloseAction& Action) override;
    void B_ConfirmarClick(QObject* Sender);
    void B_CancelarClick(QObject* Sender);
    void DBCheckBox_RecusarClick(QObject* Sender);
    void B_VisualizarCartaoClick(QObject* Sender);

    // The card on screen: a window of the form's own, beside it while the documents are
    // checked (closed with the form). Null while no card is shown.
    QPointer<ui::PageViewer> Visualizador_Cartao;

private:
    // False, after its message, when the CPF has other characters than digits, blanks, dots
    // and hyphens, or digits that are not a CPF (none at all passes).
    bool ValidaCPF(const std::string& cpf);
    void VisualizarCartaoAssinatura();
};

// The latest document check of the order (greatest check date); Null when it has none.
rtl::Variant UltimaConferenciaAssinatura(double id_ordem_compra);
// The same read as a query to be opened along with others; ConferenciaLida reads it once open.
void ConsultaUltimaConferenciaAssinatura(db::Query& q, double id_ordem_compra);
rtl::Variant ConferenciaLida(const db::Query& q);

// The name a signature card is saved under: the last component of its stored name, whichever
// separator the workstation that attached it used; "" when nothing usable is left.
std::string NomeArquivoCartao(const std::string& nome);

extern QPointer<TF_RecebimentoConferenciaDocumentacao> F_RecebimentoConferenciaDocumentacao;
