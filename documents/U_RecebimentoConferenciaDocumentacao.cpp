#include "documents/U_RecebimentoConferenciaDocumentacao.h"

QPointer<TF_RecebimentoConferenciaDocumentacao> F_RecebimentoConferenciaDocumentacao;

TCF_RecebimentoConferenciaDocumentacao::TCF_RecebimentoConferenciaDocumentacao(QWidget* owner)
    : TF_Consult_Form5(owner) {
    setObjectName("F_RecebimentoConferenciaDocumentacao");
    setCaption("Conferência Cartão de Assinatura x Documentação Recebida");
    Q_Procedencia.setName("Q_Procedencia");
    Q_Procedencia.setReadOnly(true);
    Q_Procedencia.sql().setLines({
        "SELECT D.EXIGE_CONFERENCIA_ASSINATURA, D.REBAIXA_PROCEDENCIA_LOTE_AUT, COALESCE(D.PRIORIDADE, 0) PRIORIDADE",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        "  JOIN TALVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    });
}

TF_RecebimentoConferenciaDocumentacao::TF_RecebimentoConferenciaDocumentacao(QWidget* owner)
    : TCF_RecebimentoConferenciaDocumentacao(owner) {}

void TF_RecebimentoConferenciaDocumentacao::ConferirAssinatura(double id_ordem_compra) {
    id_recebimento_gado_assinatura = rtl::Variant();
    documentacao_aceita = false;
    conferencia_cancelada = false;
    conferencia_exigida = false;
    inserir_recebimento = false;

    Q_Procedencia.close();
    Q_Procedencia.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
    Q_Procedencia.open();
    conferencia_exigida =
        !Q_Procedencia.isEmpty() && Q_Procedencia.fieldByName("EXIGE_CONFERENCIA_ASSINATURA").asInteger() == 1;
    if (!conferencia_exigida) inserir_recebimento = true;
}

rtl::Variant UltimaConferenciaAssinatura(double id_ordem_compra) {
    db::Query q(kNomeBanco);
    q.sql().setLines({
        "SELECT RA.ID_RECEBIMENTO_GADO_ASSINATURA",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA RA",
        " WHERE RA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " order by ra.data_conferencia desc",
    });
    q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(id_ordem_compra);
    q.open();
    if (q.isEmpty()) return rtl::Variant();
    return q.fieldByName("ID_RECEBIMENTO_GADO_ASSINATURA").value();
}
