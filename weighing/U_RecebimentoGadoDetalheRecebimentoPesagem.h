#pragma once
// Weighing the animals of one arrival item group by group into pens on the live scale.
#include <QtCore/QPointer>

#include "framework/C_DetailGrid5.h"

class TCF_RecebimentoGadoDetalheRecebimentoPesagem : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner = nullptr);
};

class TF_RecebimentoGadoDetalheRecebimentoPesagem : public TCF_RecebimentoGadoDetalheRecebimentoPesagem {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimentoPesagem(QWidget* owner = nullptr);
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimentoPesagem> F_RecebimentoGadoDetalheRecebimentoPesagem;
