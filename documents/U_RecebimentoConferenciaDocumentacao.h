#pragma once
// The check of the documents that come with a rancher's cattle against his signature card,
// made before a reception of a purchase order is registered. The reception record asks
// ConferirAssinatura and registers the reception only when inserir_recebimento is true.
//
// This first version answers for orders whose slaughter destination needs no check; an
// order whose destination needs one is held back until the check dialog is in place.
#include <QtCore/QPointer>

#include "data/BancoDados.h"
#include "framework/C_Consult_Form5.h"
#include "platform/db/Query.h"
#include "platform/rtl/Variant.h"

class TCF_RecebimentoConferenciaDocumentacao : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoConferenciaDocumentacao(QWidget* owner = nullptr);

    db::Query Q_Procedencia{kNomeBanco};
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
};

// The latest document check of the order (greatest check date); Null when it has none.
rtl::Variant UltimaConferenciaAssinatura(double id_ordem_compra);

extern QPointer<TF_RecebimentoConferenciaDocumentacao> F_RecebimentoConferenciaDocumentacao;
