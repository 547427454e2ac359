#pragma once
// The module-wide windows the library creates at start: the four search dialogs, the error
// form and the reception list.
#include "errors/U_Erro.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"

#if __has_include("reception/U_RecebimentoGado.h")
#include "reception/U_RecebimentoGado.h"
#else
#define TALVO_LISTA_RECEBIMENTO_PROVISORIA 1
#include "platform/ui/Form.h"

// Until the reception list joins the module, an empty form under its class and global name
// lets Ex_F_RecebimentoGado show, check the clock and release in its real order.
class TF_RecebimentoGado : public ui::Form {
public:
    explicit TF_RecebimentoGado(QWidget* owner = nullptr);
};
extern TF_RecebimentoGado* F_RecebimentoGado;
#endif
