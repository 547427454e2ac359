/*
 * Builds the SQL text for an item's allocated heads and for its order's traceability, weighings
 * and lot number; only the last statement writes.
 */
#include "reception/SqlRecebimentoGadoDetalheRecebimentoDetalhe.h"

namespace sql::RecebimentoGadoDetalheRecebimentoDetalhe {

// The outer COALESCE gives 0 when no allocation exists, since SUM over no rows is null; 10 live, 1
// dead and two null counts total 11.
std::vector<std::string> SqlTotalAlocado() {
    return {
        "SELECT COALESCE(SUM(COALESCE(L.QUANTIDADE, 0)), 0)",
        "     + COALESCE(SUM(COALESCE(L.QUANTIDADE_MORTO, 0)), 0)",
        "     + COALESCE(SUM(COALESCE(L.QUANTIDADE_REJEITADO, 0)), 0)",
        "     + COALESCE(SUM(COALESCE(L.QUANTIDADE_EMERGENCIA, 0)), 0) TOTAL",
        "  FROM TALVO_PEC.LOTE_ABATE_CURRAL L",
        " WHERE L.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
    };
}

// The 0 covers a null column only; an unknown order returns no row.
std::vector<std::string> SqlRastreadoOrdem() {
    return {
        "SELECT COALESCE(O.RASTREADO, 0) RASTREADO",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

// Absence shows as an empty result, never as EXISTE 0.
std::vector<std::string> SqlCarcacaPesagemOrdem() {
    return {
        "SELECT 1 EXISTE",
        "  FROM TALVO_PEC.CARCACA_PESAGEM C",
        "  JOIN TALVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = C.ID_LOTE_ABATE",
        " WHERE LA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " LIMIT 1",
    };
}

// Ordering by id keeps the choice stable when the order has several lots.
std::vector<std::string> SqlNumeroLoteOrdem() {
    return {
        "SELECT LA.NUMERO_LOTE",
        "  FROM TALVO_PEC.LOTE_ABATE LA",
        " WHERE LA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " ORDER BY LA.ID_LOTE_ABATE",
        " LIMIT 1",
    };
}

// Lots with differing numbers all end up alike.
std::vector<std::string> SqlAtualizaNumeroLote() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE",
        "   SET NUMERO_LOTE = :NUMERO_LOTE",
        " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

} // namespace sql::RecebimentoGadoDetalheRecebimentoDetalhe
