#include "reception/U_RecebimentoGadoDetalheRecebimentoDetalhe.h"

QPointer<TF_RecebimentoGadoDetalheRecebimentoDetalhe> F_RecebimentoGadoDetalheRecebimentoDetalhe;

TCF_RecebimentoGadoDetalheRecebimentoDetalhe::TCF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner)
    : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalheRecebimentoDetalhe");
    setCaption("Itens do Recebimento Gado");
}

TF_RecebimentoGadoDetalheRecebimentoDetalhe::TF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimentoDetalhe(owner) {}
