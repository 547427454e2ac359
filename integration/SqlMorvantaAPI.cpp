/*
 * Supplies the PostgreSQL texts with which the integration client finds its API and resource,
 * reads the production line's integration flags, gathers the rows of a document and logs the
 * exchange. The functions keep no state and run nothing. What links them is the data: the line's
 * id is the parameter of the contingency lookup, and the log call has places for the resource and
 * contingency ids. Parents and children of a document come from separate statements and are
 * matched by their id columns. Every line after the first starts with a space, so words stay apart
 * however the lines are joined.
 */
#include "integration/SqlMorvantaAPI.h"

namespace sql::MorvantaAPI {

std::vector<std::string> SqlConfiguracaoMorvantaAPI() {
    // The split is at the second colon: 'a:b:c/d' gives host 'a:b' and porta 'c/d', so a path
    // stays with the port. With fewer than two colons the host is null and porta carries the whole
    // URL through the coalesce. The colons inside these quoted patterns are not parameters.
    return {
        " SELECT substring(i.url from '^([^:]*:[^:]*):') host  ",
        "       ,coalesce(substring(i.url from '^[^:]*:[^:]*:(.*)$'), i.url) porta ",
        "       ,i.usuario ",
        "       ,i.senha ",
        "   FROM talvo_mat.integracao_api i ",
        "  WHERE nome = 'MORVANTAAPI' ",
    };
}

// The API's name is compared without regard to case, the resource's name as written. The join
// keeps out a resource of the same name that belongs to another API.
std::vector<std::string> SqlBuscaRecurso() {
    return {
        "SELECT R.ID_INTEGRACAO_RECURSO",
        "     , A.ID_INTEGRACAO_API",
        "     , R.NOME_RECURSO",
        "     , R.STORED_PROCEDURE",
        "  FROM TALVO_MAT.INTEGRACAO_RECURSO R",
        " INNER JOIN TALVO_MAT.INTEGRACAO_API A ON R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API",
        " WHERE Upper(A.NOME) = 'MORVANTAAPI'",
        "   AND R.NOME_RECURSO = :NOME_RECURSO",
    };
}

std::vector<std::string> SqlBuscaServico() {
    return {
        " SELECT a.id_integracao_api ",
        "   FROM TALVO_MAT.INTEGRACAO_API A ",
        "  WHERE Upper(A.NOME) = 'MORVANTAAPI'",
    };
}

// An order without a production line gives no row. An order without an integration id still gives
// one, with that column null, so the caller can tell the two cases apart.
std::vector<std::string> SqlLinhaProducaoOrdemCompra() {
    return {
        "SELECT L.UTILIZA_INTEG_API_MORVANTA,",
        "       L.MODO_OPERACAO_INTEGRACAO,",
        "       L.ID_LINHA_PRODUCAO,",
        "       O.ID_ORDEM_COMPRA_INTEGRACAO",
        "  FROM TALVO_PCP.LINHA_PRODUCAO L",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
    };
}

std::vector<std::string> SqlLinhaProducao() {
    // Both sides are cut to the date, so a lot stamped 14:30 matches a parameter at midnight of
    // the same day.
    return {
        "SELECT MAX(L.UTILIZA_INTEG_API_MORVANTA) UTILIZA_INTEG_API_MORVANTA,",
        "       MAX(L.MODO_OPERACAO_INTEGRACAO) MODO_OPERACAO_INTEGRACAO,",
        "       MAX(L.ID_LINHA_PRODUCAO) ID_LINHA_PRODUCAO",
        "  FROM TALVO_PCP.LINHA_PRODUCAO L",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO",
        " WHERE O.ID_ORDEM_COMPRA_INTEGRACAO IS NOT NULL",
        "   AND EXISTS (SELECT 1",
        "                 FROM TALVO_PEC.LOTE_ABATE LA",
        "                WHERE LA.ID_ORDEM_COMPRA_GADO = O.ID_ORDEM_COMPRA_GADO",
        "                  AND CAST(LA.DATA AS DATE) = CAST(:data_abate AS DATE))",
    };
}

// A contingency is open while its DATA_FIM is null. MAX picks the newest id if several are open
// and yields a row in every case, so test the value for null, not the number of rows.
std::vector<std::string> SqlMorvantaApiContingencia() {
    return {
        "SELECT MAX(C.ID_MORVANTAAPI_CONTINGENCIA) id_morvantaapi_contingencia",
        "  FROM TALVO_PCP.MORVANTAAPI_CONTINGENCIA C",
        " WHERE C.ID_LINHA_PRODUCAO = :id_linha_producao",
        "   AND C.DATA_FIM IS NULL",
    };
}

// No row means that the order does not exist; a row with null means that it exists without an
// integration id.
std::vector<std::string> SqlOrdemCompraGado() {
    return {
        "SELECT O.ID_ORDEM_COMPRA_INTEGRACAO",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
    };
}

// The company is the one on the order, not the session's. The result is cut to 20 characters.
std::vector<std::string> SqlRecebimentoCnpj() {
    return {
        "SELECT substr(talvo.so_numero(e.cgc),1,20) cnpj",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        " INNER JOIN TALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = O.CODIGO_EMPRESA",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
    };
}

// One row per reception, so an order received in two loads gives two rows that repeat the order's
// integration id and slaughter date. The integration id is not required here and may be null.
std::vector<std::string> SqlRecebimentoGado() {
    return {
        "SELECT R.ID_RECEBIMENTO_GADO, R.DATA_EMISSAO, R.CONFERENTE, R.ID_PROPRIEDADE_RURAL,",
        "       R.ID_ORDEM_COMPRA_GADO, R.ID_ENTIDADE_PROPRIETARIO, R.OBSERVACAO, R.ID_PESAGEM_GADO,",
        "       R.MEIO_TRANSPORTE, R.PECUARISTA_PRINCIPAL, R.KM_RECEBIMENTO, R.KM_NEGOCIADO,",
        "       R.DATA_EMBARQUE, R.DATA_CHEGADA, R.PLACA_CAMINHAO, R.VALOR_FRETE, R.KM_NEGOCIADO_TERRA,",
        "       R.TEMPO_VIAGEM, R.CABECAS_NEGOCIADA, R.UF_PLACA, R.USUARIO_FECHAMENTO, R.DATA_FECHAMENTO,",
        "       O.ID_ORDEM_COMPRA_INTEGRACAO, O.DATA_ABATE",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO R",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = R.ID_ORDEM_COMPRA_GADO",
        " WHERE R.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
        " ORDER BY R.ID_RECEBIMENTO_GADO",
    };
}

std::vector<std::string> SqlRecebimentoGadoItem() {
    return {
        "SELECT I.ID_ITEM_RECEBIMENTO_GADO, I.ID_ESPECIE_GADO, I.ID_RECEBIMENTO_GADO, I.QUANTIDADE, I.ID_RACA",
        "  FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO I",
        " INNER JOIN TALVO_PEC.RECEBIMENTO_GADO R ON R.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO",
        " WHERE R.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
        " ORDER BY I.ID_ITEM_RECEBIMENTO_GADO",
    };
}

// The corral rows are reached through the reception item, so a row that has no item of this
// order's receptions does not appear.
std::vector<std::string> SqlRecebimentoCurral() {
    return {
        "SELECT C.ID_LOTE_ABATE_CURRAL, C.ID_LOTE_ABATE, C.QUANTIDADE, C.NUMERO_CURRAL, C.OBSERVACAO,",
        "       C.ID_ITEM_RECEBIMENTO_GADO, C.SITUACAO, C.QUANTIDADE_MORTO, C.QUANTIDADE_REJEITADO,",
        "       C.RASTREADO, C.QUANTIDADE_EMERGENCIA",
        "  FROM TALVO_PEC.LOTE_ABATE_CURRAL C",
        " INNER JOIN TALVO_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = C.ID_ITEM_RECEBIMENTO_GADO",
        " INNER JOIN TALVO_PEC.RECEBIMENTO_GADO R ON R.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO",
        " WHERE R.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
        " ORDER BY C.ID_LOTE_ABATE_CURRAL",
    };
}

std::vector<std::string> SqlRecebimentoBalancao() {
    // The IN keeps a weighing to one row even if two receptions share it, where a join would
    // repeat it. P.* follows the table: a column added there shows up in the result.
    return {
        "SELECT P.*",
        "  FROM TALVO_PEC.PESAGEM_GADO P",
        " WHERE P.ID_PESAGEM_GADO IN (SELECT R.ID_PESAGEM_GADO",
        "                               FROM TALVO_PEC.RECEBIMENTO_GADO R",
        "                              WHERE R.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado)",
        " ORDER BY P.ID_PESAGEM_GADO",
    };
}

// Producer invoices hang on the order itself, so they are found even when the order has no
// reception yet.
std::vector<std::string> SqlRecebimentoNotaProdutor() {
    return {
        "SELECT N.*",
        "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR N",
        " WHERE N.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
        " ORDER BY N.ID_NOTA_FISCAL_PRODUTOR",
    };
}

std::vector<std::string> SqlRecebimentoNotaProdutorItem() {
    return {
        "SELECT I.*",
        "  FROM TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR I",
        " INNER JOIN TALVO_PEC.NOTA_FISCAL_PRODUTOR N ON N.ID_NOTA_FISCAL_PRODUTOR = I.ID_NOTA_FISCAL_PRODUTOR",
        " WHERE N.ID_ORDEM_COMPRA_GADO = :id_ordem_compra_gado",
        " ORDER BY I.ID_ITEM_NOTA_FISCAL_PRODUTOR",
    };
}

// Lots of orders without an integration id are left out. The lot id breaks ties between equal
// sequences and keeps the order stable.
std::vector<std::string> SqlLoteAbate() {
    return {
        "SELECT O.ID_ORDEM_COMPRA_INTEGRACAO, L.ID_LOTE_ABATE, L.DATA, L.SEQUENCIA, L.NUMERO_LOTE,",
        "       L.ID_ORDEM_COMPRA_GADO, L.INTEGRAL, L.SITUACAO_LOTE, L.RASTREADO, L.HABILITADO_UE,",
        "       L.QTDE_GRAXA_BOI, L.QTDE_GRAXA_VACA, L.DATA_FECHAMENTO, L.USUARIO_FECHAMENTO",
        "  FROM TALVO_PEC.LOTE_ABATE L",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO",
        " WHERE O.ID_ORDEM_COMPRA_INTEGRACAO IS NOT NULL",
        "   AND CAST(L.DATA AS DATE) = CAST(:data_abate AS DATE)",
        " ORDER BY L.SEQUENCIA, L.ID_LOTE_ABATE",
    };
}

// The filters must stay the same as in SqlLoteAbate, so that each corral row finds its lot among
// that statement's rows. Sorting by lot first keeps the corrals of one lot together.
std::vector<std::string> SqlLoteAbateCurral() {
    return {
        "SELECT C.ID_LOTE_ABATE_CURRAL, C.ID_LOTE_ABATE, C.ID_ITEM_RECEBIMENTO_GADO, C.NUMERO_CURRAL,",
        "       C.QUANTIDADE, C.QUANTIDADE_MORTO, C.QUANTIDADE_REJEITADO, C.QUANTIDADE_EMERGENCIA, C.SITUACAO",
        "  FROM TALVO_PEC.LOTE_ABATE_CURRAL C",
        " INNER JOIN TALVO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = C.ID_LOTE_ABATE",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO",
        " WHERE O.ID_ORDEM_COMPRA_INTEGRACAO IS NOT NULL",
        "   AND CAST(L.DATA AS DATE) = CAST(:data_abate AS DATE)",
        " ORDER BY C.ID_LOTE_ABATE, C.ID_LOTE_ABATE_CURRAL",
    };
}

std::vector<std::string> SqlLoteAbateCnpj() {
    return {
        "SELECT substr(talvo.so_numero(e.cgc),1,20) cnpj",
        "  FROM TALVO_PEC.LOTE_ABATE L",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO",
        " INNER JOIN TALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = O.CODIGO_EMPRESA",
        " WHERE L.ID_LOTE_ABATE = :id_lote_abate",
    };
}

// Requires the integration id, which neither SqlLoteAbateCnpj nor SqlCarcacaPesagem checks: for a
// lot of an order without one, this statement is empty while the other two may still return rows.
std::vector<std::string> SqlCarcacaPesagemLote() {
    return {
        "SELECT O.ID_ORDEM_COMPRA_INTEGRACAO, L.ID_LOTE_ABATE, L.DATA_ENCERRAMENTO, L.USUARIO_ENCERRAMENTO",
        "  FROM TALVO_PEC.LOTE_ABATE L",
        " INNER JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = L.ID_ORDEM_COMPRA_GADO",
        " WHERE O.ID_ORDEM_COMPRA_INTEGRACAO IS NOT NULL",
        "   AND L.ID_LOTE_ABATE = :id_lote_abate",
    };
}

std::vector<std::string> SqlCarcacaPesagem() {
    return {
        "SELECT C.ID_CARCACA_PESAGEM, C.ID_CLASSIFICACAO_PESAGEM, C.CARCACA1, C.CARCACA2, C.PESO1, C.PESO2,",
        "       C.ID_QUALIDADE_CARCACA, C.ID_TIPIFICACAO_GADO, C.ID_LOTE_ABATE, C.ID_ESPECIE_GADO,",
        "       C.ID_TIPIFICACAO_CARCACA, C.ID_ENDERECO_ALMOXARIFADO, C.ORIGEM, C.MODIFICADO, C.TARA,",
        "       C.ID_OCORRENCIA_ABATE, C.NOME_TERMINAL",
        "  FROM TALVO_PEC.CARCACA_PESAGEM C",
        " WHERE C.ID_LOTE_ABATE = :id_lote_abate",
        " ORDER BY C.ID_CARCACA_PESAGEM",
    };
}

std::vector<std::string> SqlLogIntegracao() {
    // The character key wins over the numeric one, which is cast because coalesce needs a single
    // type: a null chave_caracter with chave 123 gives '123'. The quotes keep the capitals of
    // nomeAPI, which PostgreSQL would otherwise fold to lower case. Whatever fills in the
    // parameters must leave the double colon of the cast alone.
    return {
        "SELECT l.identificador,",
        "       a.nome \"nomeAPI\",",
        "       coalesce(l.chave_caracter, l.chave::text) chave,",
        "       l.id_morvantaapi_contingencia",
        "  FROM TALVO_MAT.INTEGRACAO_LOG l",
        " INNER JOIN TALVO_MAT.INTEGRACAO_RECURSO r ON r.id_integracao_recurso = l.id_integracao_recurso",
        " INNER JOIN TALVO_MAT.INTEGRACAO_API a ON a.id_integracao_api = r.id_integracao_api",
        " WHERE l.id_integracao_log = :id_integracao_log",
    };
}

// The arguments go by position, so their order must follow the procedure's signature; the
// parameter names do not bind them to it.
std::vector<std::string> SqlInsereLog() {
    return {
        "CALL TALVO_MAT.PKG_INTEGRACAO_LOG__INSERIR_LOG(:p_id_integracao_recurso, :p_identificador, :p_chave,",
        "     :p_situacao, :p_jsonenvio, :p_jsonretorno, :p_mensagemretorno, :p_resolve_pendencia,",
        "     :p_id_morvantaapi_contingencia)",
    };
}

} // namespace sql::MorvantaAPI
