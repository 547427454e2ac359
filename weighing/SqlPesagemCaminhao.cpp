/*
 * Assembles the query texts for weighbridge weighings as lists of lines: one list to choose from
 * and one weighing read by key. The list query is put together from a fixed head, an optional
 * filter and a date bound, so its WHERE stays open until the ORDER BY line.
 */
#include "weighing/SqlPesagemCaminhao.h"

namespace sql::PesagemCaminhao {

std::vector<std::string> SqlPesagensGerais(const std::string& literalDataAbate, bool somenteNaoCanceladas) {
    std::vector<std::string> l = {
        "SELECT P.ID_PESAGEM \"Número\", P.PLACA \"Placa\", P.DATA_CRIACAO \"Data\",",
        "       TO_CHAR(P.PESO_BRUTO,'FM9999990D00') \"Peso Bruto\",",
        "       TO_CHAR(P.TARA,'FM9999990D00') \"Tara\",",
        "       P.OBSERVACAO \"Observação\"",
        "  FROM TALVO_PEC.PESAGEM P, TALVO_PEC.CATEGORIA_PESAGEM CA",
        " WHERE P.ID_CATEGORIA_PESAGEM = CA.ID_CATEGORIA_PESAGEM",
        "   AND CA.VISUALIZA_RECEBIMENTO = 1    ",
    };
    // A null CANCELADO counts as not cancelled.
    if (somenteNaoCanceladas) l.push_back("   AND COALESCE(P.CANCELADO,0)       = 0");
    // The literal goes into the statement as SQL text, so it must already be a complete date
    // expression. A weighing created on the 10th at 08:00 still passes for midnight of the 13th.
    l.push_back("   AND (P.DATA_CRIACAO + INTERVAL '3 days') >= " + literalDataAbate);
    l.push_back(" ORDER BY P.DATA_CRIACAO DESC, P.ID_PESAGEM DESC");
    return l;
}

std::vector<std::string> SqlPesagemGeral(bool comUfPlaca) {
    return {
        comUfPlaca ? "SELECT PESO_BRUTO, DATA_PESO_BRUTO, TARA, DATA_TARA, PESO_LIQUIDO, PLACA, UF_PLACA"
                   : "SELECT PESO_BRUTO, DATA_PESO_BRUTO, TARA, DATA_TARA, PESO_LIQUIDO, PLACA",
        "  FROM TALVO_PEC.PESAGEM P WHERE ID_PESAGEM = :ID_PESAGEM",
    };
}

} // namespace sql::PesagemCaminhao
