/*
 * Builds the SQL that locks one purchase order while its reception is closed or reopened, and the
 * limit on waiting for that lock, which has to run first in the same transaction.
 */
#include "reception/SqlFechamentoRecebimento.h"

namespace sql::FechamentoRecebimento {

std::vector<std::string> SqlEstadoRecebimentoTravado() {
    // The left join keeps an order without receptions, with null id and closing date; OF O is
    // needed because PostgreSQL refuses to lock the nullable side.
    return {
        "SELECT O.SITUACAO,",
        "       R.ID_RECEBIMENTO_GADO ID_RECEBIMENTO_PRINCIPAL,",
        "       R.DATA_FECHAMENTO",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        "  LEFT JOIN LATERAL (SELECT RG.ID_RECEBIMENTO_GADO, RG.DATA_FECHAMENTO",
        "                       FROM TALVO_PEC.RECEBIMENTO_GADO RG",
        "                      WHERE RG.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO",
        "                      ORDER BY RG.ID_RECEBIMENTO_GADO",
        "                      LIMIT 1) R ON TRUE",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   FOR UPDATE OF O",
    };
}

std::vector<std::string> SqlLimiteEsperaTrava(int milissegundos) {
    // PostgreSQL reads a bare number here as milliseconds; 0 switches the limit off.
    return {"SET LOCAL lock_timeout = " + std::to_string(milissegundos)};
}

} // namespace sql::FechamentoRecebimento
