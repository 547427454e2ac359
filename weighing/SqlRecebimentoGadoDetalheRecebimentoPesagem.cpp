/*
 * Holds the SQL for weighing an item's animals pen by pen. One query reads the weighings and three
 * statements write them back under the same column names, while the remaining ones answer single
 * questions about the item, a weighing or the user. The existence checks return a row for yes and
 * no row for no, so the caller tests for an empty result, not for a value.
 */
#include "weighing/SqlRecebimentoGadoDetalheRecebimentoPesagem.h"

namespace sql::RecebimentoGadoDetalheRecebimentoPesagem {

std::vector<std::string> SqlPesagensItem() {
    return {
        "SELECT LAP.ID_LOTE_ABATE_PESAGEM,",
        "       LAP.ID_LOTE_ABATE_CURRAL,",
        "       LAP.ID_ITEM_RECEBIMENTO_GADO,",
        "       LAP.NUMERO_CURRAL,",
        "       LAP.QUANTIDADE,",
        "       LAP.PESO,",
        "       LAP.TARA,",
        "       LAP.MANUAL,",
        "       LAP.TIPO_PESAGEM,",
        "       LAP.DATA_CRIACAO,",
        "       LAP.USUARIO_CRIACAO",
        "  FROM TALVO_PEC.LOTE_ABATE_PESAGEM LAP",
        " WHERE LAP.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
        " ORDER BY LAP.ID_LOTE_ABATE_PESAGEM DESC",
    };
}

// The creation date and user are parameters as well; the statement does not fill them in by
// itself.
std::vector<std::string> SqlInserePesagemItem() {
    return {
        "INSERT INTO TALVO_PEC.LOTE_ABATE_PESAGEM",
        "  (ID_LOTE_ABATE_PESAGEM, ID_LOTE_ABATE_CURRAL, ID_ITEM_RECEBIMENTO_GADO, NUMERO_CURRAL, QUANTIDADE, PESO,",
        "   TARA, MANUAL, TIPO_PESAGEM, DATA_CRIACAO, USUARIO_CRIACAO)",
        "VALUES",
        "  (:ID_LOTE_ABATE_PESAGEM, :ID_LOTE_ABATE_CURRAL, :ID_ITEM_RECEBIMENTO_GADO, :NUMERO_CURRAL, :QUANTIDADE,",
        "   :PESO, :TARA, :MANUAL, :TIPO_PESAGEM, :DATA_CRIACAO, :USUARIO_CRIACAO)",
    };
}

// Every column except the key is rewritten, including creation date and user. The caller must bind
// the values it read for fields that did not change, or they are overwritten.
std::vector<std::string> SqlAlteraPesagemItem() {
    return {
        "UPDATE TALVO_PEC.LOTE_ABATE_PESAGEM",
        "   SET ID_LOTE_ABATE_CURRAL = :ID_LOTE_ABATE_CURRAL,",
        "       ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO,",
        "       NUMERO_CURRAL = :NUMERO_CURRAL,",
        "       QUANTIDADE = :QUANTIDADE,",
        "       PESO = :PESO,",
        "       TARA = :TARA,",
        "       MANUAL = :MANUAL,",
        "       TIPO_PESAGEM = :TIPO_PESAGEM,",
        "       DATA_CRIACAO = :DATA_CRIACAO,",
        "       USUARIO_CRIACAO = :USUARIO_CRIACAO",
        " WHERE ID_LOTE_ABATE_PESAGEM = :OLD_ID_LOTE_ABATE_PESAGEM",
    };
}

std::vector<std::string> SqlExcluiPesagemItem() {
    return {
        "DELETE FROM TALVO_PEC.LOTE_ABATE_PESAGEM",
        " WHERE ID_LOTE_ABATE_PESAGEM = :OLD_ID_LOTE_ABATE_PESAGEM",
    };
}

// An aggregate without GROUP BY gives one row even when nothing matches, so the caller tests the
// value for null, not the result for emptiness. Weighings of 20 and 18 head give 38.
std::vector<std::string> SqlQuantidadePesada() {
    return {
        "SELECT SUM(LAP.QUANTIDADE) QUANTIDADE",
        "  FROM TALVO_PEC.LOTE_ABATE_PESAGEM LAP",
        " WHERE LAP.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
    };
}

// "Last" means the highest key, not the latest DATA_CRIACAO: of 31, 32 and 35 it is 35. This is
// also the first row of SqlPesagensItem, so the two must keep the same idea of order.
std::vector<std::string> SqlUltimaPesagem() {
    return {
        "SELECT MAX(LAP.ID_LOTE_ABATE_PESAGEM) ID_LOTE_ABATE_PESAGEM",
        "  FROM TALVO_PEC.LOTE_ABATE_PESAGEM LAP",
        " WHERE LAP.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
    };
}

// A weighing without a pen allocation drops out at the join, and one whose allocation has no
// slaughter lot drops out at the last condition; both count as not scheduled.
std::vector<std::string> SqlPesagemEscalada() {
    return {
        "SELECT 1 EXISTE",
        "  FROM TALVO_PEC.LOTE_ABATE_PESAGEM LAP",
        "  JOIN TALVO_PEC.LOTE_ABATE_CURRAL L ON L.ID_LOTE_ABATE_CURRAL = LAP.ID_LOTE_ABATE_CURRAL",
        " WHERE LAP.ID_LOTE_ABATE_PESAGEM = :ID_LOTE_ABATE_PESAGEM",
        "   AND L.ID_LOTE_ABATE IS NOT NULL",
    };
}

// The path goes from the item through its reception to the order, and then to the lots of that
// order, so a release that concerns another item of the same order counts too. A lot counts as
// released only with both date and user filled. LIMIT 1 is enough because only existence matters.
std::vector<std::string> SqlLotesLiberadosFaturamento() {
    return {
        "SELECT 1 EXISTE",
        "  FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO I",
        "  JOIN TALVO_PEC.RECEBIMENTO_GADO RE ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO",
        "  JOIN TALVO_PEC.LOTE_ABATE LA ON LA.ID_ORDEM_COMPRA_GADO = RE.ID_ORDEM_COMPRA_GADO",
        " WHERE I.ID_ITEM_RECEBIMENTO_GADO = :ID_ITEM_RECEBIMENTO_GADO",
        "   AND LA.DATA_LIBERACAO_FAT IS NOT NULL",
        "   AND LA.USUARIO_LIBERACAO_FAT IS NOT NULL",
        " LIMIT 1",
    };
}

std::vector<std::string> SqlPermitePesoManual() {
    return {
        "SELECT F.PERMITE_PESOMANUAL_RECEBIMENTO",
        "  FROM TALVO_RH.FUNCIONARIO F",
        " WHERE F.USERNAME = SESSION_USER",
    };
}

} // namespace sql::RecebimentoGadoDetalheRecebimentoPesagem
