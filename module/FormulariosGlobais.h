#pragma once
// The module-wide windows the library creates at start: the four search dialogs, the error
// form and the reception list.
#include "errors/U_Erro.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"

#include "reception/U_RecebimentoGado.h"
