#include "weighing/U_RecebimentoGadoDetalheRecebimentoPesagem.h"

QPointer<TF_RecebimentoGadoDetalheRecebimentoPesagem> F_RecebimentoGadoDetalheRecebimentoPesagem;

TCF_RecebimentoGadoDetalheRecebimentoPesagem::TCF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner)
    : TF_DetailGrid5(owner) {
    setObjectName("F_RecebimentoGadoDetalheRecebimentoPesagem");
    setCaption("Itens do Recebimento de Matéria Prima");
}

TF_RecebimentoGadoDetalheRecebimentoPesagem::TF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner)
    : TCF_RecebimentoGadoDetalheRecebimentoPesagem(owner) {}
