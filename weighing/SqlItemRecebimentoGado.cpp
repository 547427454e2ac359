#include "weighing/SqlItemRecebimentoGado.h"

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

std::vector<std::string> SqlSituacaoLoteAbate() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE",
        "   SET SITUACAO_LOTE = :SITUACAO",
        " WHERE ID_LOTE_ABATE = :ID_LOTE_ABATE",
    };
}
