/*
 * Gives the CALL that stores a scale's port, passing its arguments by name so their order does not
 * matter.
 */
#include "weighing/SqlRotinas.h"

namespace sql::Rotinas {

std::vector<std::string> SqlGravarPortaSerialBalanca() {
    return {
        "CALL TALVO_PCP.PKG_PARAMETRO_BALANCA_ITEM__SETAR_PORTA_SERIAL_BALANCA(",
        "  p_id_parametro_balanca_item => :P_ID_PARAMETRO_BALANCA_ITEM,",
        "  p_porta                     => :P_PORTA)",
    };
}

} // namespace sql::Rotinas
