/*
 * Supplies the SQL text for one item of a cattle receipt: its receipt and order data, species and
 * breed lookups, the slaughter lot's status, and the item's pen allocations. Each function builds
 * a new vector of lines and keeps no state; values enter only through the named parameters, which
 * must be bound before execution. The allocation query and its insert, update and delete form a
 * set: the quoted column aliases of the query reappear as parameter names in the writes, so rename
 * them together.
 */
#include "weighing/SqlItemRecebimentoGado.h"

namespace sql::ItemRecebimentoGado {

// The order is an inner join, so a receipt without one gives no row. A company without a parameter
// row still gives one, with both P columns null.
std::vector<std::string> SqlRecebimentoDoItem() {
    return {
        "SELECT RE.ID_ORDEM_COMPRA_GADO,",
        "       RE.DATA_FECHAMENTO,",
        "       P.TIPO_LOTE_ABATE,",
        "       P.LOCAL_RECEBIMENTO_ANIMAIS",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO RE",
        "  JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = RE.ID_ORDEM_COMPRA_GADO",
        "  LEFT JOIN TALVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = O.CODIGO_EMPRESA",
        " WHERE RE.ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO",
    };
}

// ATIVO is returned rather than filtered on, so an inactive species is still found and can be told
// from an unknown code, which gives no row.
std::vector<std::string> SqlEspecieGado() {
    return {
        "SELECT DESCRICAO, ATIVO",
        "  FROM TALVO_PEC.ESPECIE_GADO",
        " WHERE ID_ESPECIE_GADO = :ID_ESPECIE_GADO",
    };
}

std::vector<std::string> SqlPesquisaEspecie() {
    return {
        "SELECT /*PRG# 3413*/",
        "       DESCRICAO \"Espécie\",",
        "       ID_ESPECIE_GADO \"Código\"",
        "  FROM TALVO_PEC.ESPECIE_GADO",
        " WHERE ATIVO = 1",
    };
}

std::vector<std::string> SqlPesquisaRaca() {
    return {
        "SELECT CODIGO_RACA \"Código\",",
        "       DESCRICAO \"Descrição\"",
        "  FROM TALVO_PEC.RACA",
    };
}

// An unknown lot id updates zero rows and raises no SQL error.
std::vector<std::string> SqlSituacaoLoteAbate() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE",
        "   SET SITUACAO_LOTE = :SITUACAO",
        " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE",
    };
}

// CARCACA_PESAGEM counts by lot, not by allocation: two pens sharing a lot with 40 weighed
// carcasses both show 40. An allocation without a lot stays listed, with count 0 and null LA
// columns.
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

// The lot and item ids are not in the SET list, so an edit cannot move an allocation. The row is
// matched by key alone, so a concurrent edit is overwritten unnoticed.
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

} // namespace sql::ItemRecebimentoGado
