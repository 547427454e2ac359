/*
 * Holds the SQL text behind the signature card check, each function returning one statement as a
 * list of lines that the caller loads into a query. Values enter through named parameters, so no
 * text is pasted into a statement. The reads follow the check's path: the order's destination, its
 * rancher, that rancher's card, then the check row itself. The insert, update and delete
 * statements write that row back, and the remaining ones tidy up earlier checks, move lots and
 * fetch the card's file.
 */
#include "documents/SqlRecebimentoConferenciaDocumentacao.h"

namespace sql::RecebimentoConferenciaDocumentacao {

// The inner join gives no row when the order has no destination, which the form reads as "no check
// required". COALESCE lets the priority serve directly as a lower bound later on.
std::vector<std::string> SqlProcedencia() {
    return {
        "SELECT D.ID_DESTINO_ABATE, D.EXIGE_CONFERENCIA_ASSINATURA, D.REBAIXA_PROCEDENCIA_LOTE_AUT,",
        "       COALESCE(D.PRIORIDADE, 0) PRIORIDADE",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        "  JOIN TALVO_PEC.DESTINO_ABATE D ON D.ID_DESTINO_ABATE = O.ID_DESTINO_ABATE",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

// The two columns are the key field and list field of the form's reason combo box, so renaming
// either one breaks the list.
std::vector<std::string> SqlMotivos() {
    return {
        "SELECT M.ID_MOTIVO_RECUSA_DOCUMENTACAO, M.MOTIVO",
        "  FROM TALVO_PEC.MOTIVO_RECUSA_DOCUMENTACAO M",
        " order by m.motivo",
    };
}

// The left joins keep the order's row when its owner has no supplier or rancher record; the
// missing columns are then null. The sort makes the first row, the one the form reads, predictable
// when the joins give several.
std::vector<std::string> SqlPecuarista() {
    return {
        "SELECT F.CODIGO_FORNECEDOR||'-'||F.RAZAO_SOCIAL PECUARISTA, P.ID_PECUARISTA",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        "  LEFT JOIN TALVO_MAT.FORNECEDOR F ON F.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO",
        "  LEFT JOIN TALVO_PEC.PECUARISTA P ON P.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " ORDER BY F.CODIGO_FORNECEDOR, P.ID_PECUARISTA",
    };
}

// A card without data_vigencia counts as the current one. Should several qualify, the highest id
// comes first and the form takes that row.
std::vector<std::string> SqlCartaoAssinatura() {
    return {
        "SELECT PA.ID_PECUARISTA_ASSINATURA, PA.CARTAO_ASSINATURA_NOME",
        "  FROM TALVO_PEC.PECUARISTA_ASSINATURA PA",
        " WHERE PA.ID_PECUARISTA = :ID_PECUARISTA",
        "   AND pa.data_vigencia is null",
        " ORDER BY PA.ID_PECUARISTA_ASSINATURA DESC",
    };
}

// The comparison is strict: from priority 2, with candidates 2, 3 and 5, the first row is 3.
// Destinations whose priority is null do not match.
std::vector<std::string> SqlProximaProcedencia() {
    return {
        "SELECT DA.ID_DESTINO_ABATE, DA.PRIORIDADE",
        "  FROM TALVO_PEC.DESTINO_ABATE DA",
        " WHERE DA.EXIGE_CONFERENCIA_ASSINATURA = 0",
        "   AND DA.TIPO_DESTINO = 'P'",
        "   AND DA.ATIVO = 1",
        "   AND DA.PRIORIDADE > :PRIORIDADE",
        " ORDER BY DA.PRIORIDADE",
    };
}

// Opened with a null key it returns no row but still supplies the fields for an insert. LIMIT 1
// keeps the subselect to a single value when the owner has several supplier codes. PECUARISTA and
// CARTAO_ASSINATURA_NOME are for display and are absent from the write statements.
std::vector<std::string> SqlConferencia() {
    return {
        "SELECT RA.ID_RECEBIMENTO_GADO_ASSINATURA, RA.ID_PECUARISTA_ASSINATURA, RA.ID_ORDEM_COMPRA_GADO,",
        "       RA.DATA_CONFERENCIA, RA.USUARIO_CONFERENCIA, RA.RESPONSAVEL_PROPRIEDADE_NOME,",
        "       RA.RESPONSAVEL_PROPRIEDADE_CPF, RA.ID_MOTIVO_RECUSA_DOCUMENTACAO, RA.DOCUMENTACAO_ACEITA,",
        "       RA.USUARIO_AUTORIZACAO,",
        "       (SELECT f.codigo_fornecedor||'-'||f.razao_social",
        "          FROM TALVO_MAT.FORNECEDOR F",
        "         WHERE F.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO",
        "         ORDER BY F.CODIGO_FORNECEDOR LIMIT 1) pecuarista,",
        "       PA.CARTAO_ASSINATURA_NOME",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA RA",
        "  JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = RA.ID_ORDEM_COMPRA_GADO",
        "  LEFT JOIN TALVO_PEC.PECUARISTA_ASSINATURA PA ON PA.ID_PECUARISTA_ASSINATURA = RA.ID_PECUARISTA_ASSINATURA",
        " WHERE RA.ID_RECEBIMENTO_GADO_ASSINATURA = :ID_RECEBIMENTO_GADO_ASSINATURA",
    };
}

// The parameters carry the column names of SqlConferencia, so a column added there must be added
// here too if it is to be stored.
std::vector<std::string> SqlInsereConferencia() {
    return {
        "INSERT INTO TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA",
        "  (ID_RECEBIMENTO_GADO_ASSINATURA, ID_PECUARISTA_ASSINATURA, ID_ORDEM_COMPRA_GADO, DATA_CONFERENCIA,",
        "   USUARIO_CONFERENCIA, RESPONSAVEL_PROPRIEDADE_NOME, RESPONSAVEL_PROPRIEDADE_CPF,",
        "   ID_MOTIVO_RECUSA_DOCUMENTACAO, DOCUMENTACAO_ACEITA, USUARIO_AUTORIZACAO)",
        "VALUES",
        "  (:ID_RECEBIMENTO_GADO_ASSINATURA, :ID_PECUARISTA_ASSINATURA, :ID_ORDEM_COMPRA_GADO, :DATA_CONFERENCIA,",
        "   :USUARIO_CONFERENCIA, :RESPONSAVEL_PROPRIEDADE_NOME, :RESPONSAVEL_PROPRIEDADE_CPF,",
        "   :ID_MOTIVO_RECUSA_DOCUMENTACAO, :DOCUMENTACAO_ACEITA, :USUARIO_AUTORIZACAO)",
    };
}

// The key is both set and searched for, hence two parameters: the OLD_ one finds the row even when
// the key's value changes.
std::vector<std::string> SqlAlteraConferencia() {
    return {
        "UPDATE TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA",
        "   SET ID_RECEBIMENTO_GADO_ASSINATURA = :ID_RECEBIMENTO_GADO_ASSINATURA,",
        "       ID_PECUARISTA_ASSINATURA = :ID_PECUARISTA_ASSINATURA,",
        "       ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO,",
        "       DATA_CONFERENCIA = :DATA_CONFERENCIA,",
        "       USUARIO_CONFERENCIA = :USUARIO_CONFERENCIA,",
        "       RESPONSAVEL_PROPRIEDADE_NOME = :RESPONSAVEL_PROPRIEDADE_NOME,",
        "       RESPONSAVEL_PROPRIEDADE_CPF = :RESPONSAVEL_PROPRIEDADE_CPF,",
        "       ID_MOTIVO_RECUSA_DOCUMENTACAO = :ID_MOTIVO_RECUSA_DOCUMENTACAO,",
        "       DOCUMENTACAO_ACEITA = :DOCUMENTACAO_ACEITA,",
        "       USUARIO_AUTORIZACAO = :USUARIO_AUTORIZACAO",
        " WHERE ID_RECEBIMENTO_GADO_ASSINATURA = :OLD_ID_RECEBIMENTO_GADO_ASSINATURA",
    };
}

// Uses the same OLD_ key parameter as the update.
std::vector<std::string> SqlExcluiConferencia() {
    return {
        "DELETE FROM TALVO_PEC.RECEBIMENTO_GADO_ASSINATURA",
        " WHERE ID_RECEBIMENTO_GADO_ASSINATURA = :OLD_ID_RECEBIMENTO_GADO_ASSINATURA",
    };
}

// A check just inserted has no reception yet and would match as well, so this must run before the
// new check is written.
std::vector<std::string> SqlExcluiConferenciasSemRecebimento() {
    return {
        " delete from talvo_pec.recebimento_gado_assinatura ra ",
        "  where ra.id_ordem_compra_gado = :id_ordem_compra_gado ",
        "   and not exists (select 1 from talvo_pec.recebimento_gado r ",
        "                    where r.id_recebimento_gado_assinatura = ra.id_recebimento_gado_assinatura) ",
    };
}

// Selects by order alone, whatever destination a lot has now; an order without lots simply updates
// no row.
std::vector<std::string> SqlRebaixaLotes() {
    return {
        " UPDATE talvo_pec.lote_abate ",
        "    SET id_destino_abate = :id_destino_abate ",
        "  WHERE id_ordem_compra_gado = :id_ordem_compra_gado ",
    };
}

// The file's content is read here, apart from the card search, so it is fetched just when someone
// asks to see the card.
std::vector<std::string> SqlArquivoCartao() {
    return {
        "SELECT PA.CARTAO_ASSINATURA_NOME, PA.CARTAO_ASSINATURA_ARQUIVO",
        "  FROM TALVO_PEC.PECUARISTA_ASSINATURA PA",
        " WHERE PA.ID_PECUARISTA_ASSINATURA = :ID_PECUARISTA_ASSINATURA",
    };
}

} // namespace sql::RecebimentoConferenciaDocumentacao
