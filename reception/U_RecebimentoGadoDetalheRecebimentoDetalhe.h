#pragma once
// The head count of one item of an arrival, distributed over the pens (live, dead, rejected and emergency animals).
#include <QtCore/QPointer>

#include "framework/C_DetailGrid5.h"

class TCF_RecebimentoGadoDetalheRecebimentoDetalhe : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TCF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner = nullptr);
};

class TF_RecebimentoGadoDetalheRecebimentoDetalhe : public TCF_RecebimentoGadoDetalheRecebimentoDetalhe {
    Q_OBJECT
public:
    explicit TF_RecebimentoGadoDetalheRecebimentoDetalhe(QWidget* owner = nullptr);
};

extern QPointer<TF_RecebimentoGadoDetalheRecebimentoDetalhe> F_RecebimentoGadoDetalheRecebimentoDetalhe;
