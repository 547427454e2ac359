/*
 * Defines an empty, captioned reception list window, compiled only when
 * TALVO_LISTA_RECEBIMENTO_PROVISORIA is defined.
 */
#include "module/FormulariosGlobais.h"

#ifdef TALVO_LISTA_RECEBIMENTO_PROVISORIA
TF_RecebimentoGado* F_RecebimentoGado = nullptr;

TF_RecebimentoGado::TF_RecebimentoGado(QWidget* owner) : ui::Form(owner) {
    setObjectName("F_RecebimentoGado");
    setCaption("Recebimento de Gado");
}
#endif
