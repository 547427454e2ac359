#include "reception/SqlRecebimentoGadoDetalheRecebimentoDetalhe.h"

std::vector<std::string> SqlAlocacoesCurral() {
    return {
        "SELECT L.NUMERO_CURRAL \"Número Curral\",",
        "       L.QUANTIDADE \"Quantidade\",",
        "       L.OBSERVACAO \"Observação\",",
        "       L.ID_LOTE_ABATE,",
        "       L.ID_LOTE_ABATE_CURRAL,",
        "       L.ID_ITEM_RECEBIMENTO_GADO,",
        "       L.SITUACAO,",
        "       L.QUANTIDADE_MORTO,",
        "       L.QUANTIDADE_REJEITADO,",
        "       L.QUANTIDADE_EMERGENCIA,",
        "       (SELECT COUNT(*)",
        "          FROM TALVO_PEC.CARCACA_PESAGEM C",
        "         WHERE C.ID_LOTE_ABATE = L.ID_LOTE_ABATE) CARCACA_PESAGEM,",
        "       L.RASTREADO,",
        "       LA.DATA,",
        "       LA.NUMERO_LOTE,",
        "       LA.SEQUENCIA",
        "  FROM TALVO_PEC.LOTE_ABATE_CURRAL L",
        "  LEFT JOIN TALVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = L.ID_LOTE_ABATE",
        " WHERE L.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
        " ORDER BY L.ID_LOTE_ABATE_CURRAL",
    };
}

std::vector<std::string> SqlInsereAlocacaoCurral() {
    return {
        "INSERT INTO TALVO_PEC.LOTE_ABATE_CURRAL",
        "  (NUMERO_CURRAL, QUANTIDADE, OBSERVACAO, ID_LOTE_ABATE, ID_LOTE_ABATE_CURRAL, ID_ITEM_RECEBIMENTO_GADO,",
        "   SITUACAO, QUANTIDADE_MORTO, QUANTIDADE_REJEITADO, RASTREADO, QUANTIDADE_EMERGENCIA)",
        "VALUES",
        "  (:\"Número Curral\", :\"Quantidade\", :\"Observação\", :ID_LOTE_ABATE, :ID_LOTE_ABATE_CURRAL,",
        "   :ID_ITEM_RECEBIMENTO_GADO, :SITUACAO, :QUANTIDADE_MORTO, :QUANTIDADE_REJEITADO, :RASTREADO,",
        "   :QUANTIDADE_EMERGENCIA)",
    };
}

std::vector<std::string> SqlAlteraAlocacaoCurral() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE_CURRAL",
        "   SET NUMERO_CURRAL = :\"Número Curral\",",
        "       QUANTIDADE = :\"Quantidade\",",
        "       OBSERVACAO = :\"Observação\",",
        "       SITUACAO = :SITUACAO,",
        "       QUANTIDADE_MORTO = :QUANTIDADE_MORTO,",
        "       QUANTIDADE_REJEITADO = :QUANTIDADE_REJEITADO,",
        "       RASTREADO = :RASTREADO,",
        "       QUANTIDADE_EMERGENCIA = :QUANTIDADE_EMERGENCIA",
        " WHERE ID_LOTE_ABATE_CURRAL = :OLD_ID_LOTE_ABATE_CURRAL",
    };
}

std::vector<std::string> SqlExcluiAlocacaoCurral() {
    return {
        "DELETE FROM TALVO_PEC.LOTE_ABATE_CURRAL",
        " WHERE ID_LOTE_ABATE_CURRAL = :OLD_ID_LOTE_ABATE_CURRAL",
    };
}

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

std::vector<std::string> SqlRastreadoOrdem() {
    return {
        "SELECT COALESCE(O.RASTREADO, 0) RASTREADO",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

std::vector<std::string> SqlCarcacaPesagemOrdem() {
    return {
        "SELECT 1 EXISTE",
        "  FROM TALVO_PEC.CARCACA_PESAGEM C",
        "  JOIN TALVO_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = C.ID_LOTE_ABATE",
        " WHERE LA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " LIMIT 1",
    };
}

std::vector<std::string> SqlNumeroLoteOrdem() {
    return {
        "SELECT LA.NUMERO_LOTE",
        "  FROM TALVO_PEC.LOTE_ABATE LA",
        " WHERE LA.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " ORDER BY LA.ID_LOTE_ABATE",
        " LIMIT 1",
    };
}

std::vector<std::string> SqlAtualizaNumeroLote() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE",
        "   SET NUMERO_LOTE = :NUMERO_LOTE",
        " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}
