/*
 * Builds the statements for one purchase order's reception detail: its receptions, weighings and
 * producer invoices, their totals, and the lookups and checks around them. The functions keep no
 * state and run nothing; the caller binds the parameters and executes. The column aliases of
 * SqlRecebimentos and SqlPesagens come back as parameter names in the matching inserts and
 * updates, so a row that was read can be written back by name, and renaming an alias means
 * renaming it in those statements too. Parameters with the prefix OLD_ carry the key of the row as
 * it was read.
 */
#include "reception/SqlRecebimentoGadoDetalhe.h"

namespace sql::RecebimentoGadoDetalhe {

// Three owners can appear on a row: E is the one on the reception, EO the one on the order, and ER
// the one stored on the order for receiving. Only the order is inner joined, so a reception
// lacking a carrier, vehicle or property still shows, with nulls. The city is reached through the
// postal code of the reception's own property, not the order's.
std::vector<std::string> SqlRecebimentos() {
    // The window MIN runs after the WHERE, so it covers this order only: receptions 501, 502 and
    // 507 all carry 501 as ID_RECEBIMENTO_PRINCIPAL. That is the same reception
    // SqlEstadoRecebimentoTravado picks, and the two must go on agreeing. "Cabeças" is null, not
    // 0, for a reception without items.
    return {
        "SELECT R.ID_RECEBIMENTO_GADO \"Número Recebimento\",",
        "       E.NOME \"Pecuarista\",",
        "       E.CODIGO_ENTIDADE \"Código Pecuarista\",",
        "       PR.DESCRICAO \"Propriedade Rural\",",
        "       CI.DESCRICAO \"Cidade\",",
        "       CI.UF \"UF\",",
        "       R.CONFERENTE \"Conferente\",",
        "       R.DATA_EMISSAO \"Data Emissão\",",
        "       R.ID_ORDEM_COMPRA_GADO \"Número Ordem\",",
        "       R.ID_PROPRIEDADE_RURAL \"Código Propriedade Rural\",",
        "       R.ID_ENTIDADE_PROPRIETARIO,",
        "       R.OBSERVACAO \"Observação\",",
        "       R.ID_PESAGEM_GADO \"Código Pesagem Gado\",",
        "       R.TEMPO_VIAGEM,",
        "       R.TEMPO_VIAGEM TEMPO,",
        "       R.MEIO_TRANSPORTE,",
        "       R.PECUARISTA_PRINCIPAL,",
        "       SUBSTR(R.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRA,",
        "       R.SEQUENCIAL_TRANSPORTADORA \"Transportadora\",",
        "       T.RAZAO_SOCIAL \"Razão Social\",",
        "       R.KM_RECEBIMENTO \"KM Recebimento\",",
        "       R.KM_NEGOCIADO \"KM Negociado\",",
        "       R.DATA_EMBARQUE \"Data Embarque\",",
        "       R.DATA_CHEGADA \"Chegada\",",
        "       R.MOTORISTA \"Motorista\",",
        "       R.CODIGO_MOTORISTA,",
        "       R.PLACA_CAMINHAO \"Placa\",",
        "       R.UF_PLACA \"UF Placa\",",
        "       R.MINUTA \"Minuta\",",
        "       R.CODIGO_TIPO_FROTA \"Codigo Frota\",",
        "       TF.DESCRICAO \"Descrição Frota\",",
        "       EO.CODIGO_ENTIDADE CODIGO_PECUARISTA_OC,",
        "       EO.NOME \"nome_pecuraista_oc\",",
        "       O.ID_PROPRIEDADE_RURAL ID_PROPRIEDADE_RURAL_OC,",
        "       PO.DESCRICAO DESCRICAO_PROPRIEDADE_OC,",
        "       (SELECT SUM(I.QUANTIDADE)",
        "          FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO I",
        "         WHERE I.ID_RECEBIMENTO_GADO = R.ID_RECEBIMENTO_GADO) \"Cabeças\",",
        "       R.ID_RECEBIMENTO_GADO_ASSINATURA,",
        "       R.EQUIPAMENTO_CODIGO,",
        "       EQ.CARIMBO_RECEPCAO,",
        "       R.DATA_FECHAMENTO,",
        "       R.USUARIO_FECHAMENTO,",
        "       MIN(R.ID_RECEBIMENTO_GADO) OVER () ID_RECEBIMENTO_PRINCIPAL,",
        "       O.ID_PROPRIEDADE_RURAL_RECEB,",
        "       O.ID_ENTIDADE_PROPRIETARIO_RECEB,",
        "       ER.CODIGO_ENTIDADE CODIGO_PECUARISTA_RECEB",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO R",
        "  JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = R.ID_ORDEM_COMPRA_GADO",
        "  LEFT JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = R.ID_ENTIDADE_PROPRIETARIO",
        "  LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = R.ID_PROPRIEDADE_RURAL",
        "  LEFT JOIN TALVO_VEN.ENTIDADE EO ON EO.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO",
        "  LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PO ON PO.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL",
        "  LEFT JOIN TALVO_FIN.CEP CEP ON CEP.CEP = PR.CEP",
        "  LEFT JOIN TALVO_FIN.CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE",
        "  LEFT JOIN TALVO_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA",
        "  LEFT JOIN TALVO_FRO.TIPO_FROTA TF ON TF.CODIGO_TIPO = R.CODIGO_TIPO_FROTA",
        "  LEFT JOIN TALVO_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.EQUIPAMENTO_CODIGO",
        "  LEFT JOIN TALVO_VEN.ENTIDADE ER ON ER.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO_RECEB",
        " WHERE R.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA",
        "/* Clausula ORDER BY */",
        " ORDER BY \"Número Recebimento\"",
    };
}

// The caller supplies the new id; the statement neither generates nor returns one. The parameters
// are quoted because their names hold blanks and accents, and each must match its alias in
// SqlRecebimentos letter for letter. Values are matched to columns by position, so a new column
// needs its parameter at the same place. A null "KM Negociado" is stored as 0, and the closing
// columns are not written.
std::vector<std::string> SqlInsereRecebimento() {
    return {
        "INSERT INTO TALVO_PEC.RECEBIMENTO_GADO",
        "  (ID_RECEBIMENTO_GADO, CONFERENTE, DATA_EMISSAO, ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL,",
        "   ID_ENTIDADE_PROPRIETARIO, OBSERVACAO, ID_PESAGEM_GADO, TEMPO_VIAGEM, MEIO_TRANSPORTE,",
        "   PECUARISTA_PRINCIPAL, SEQUENCIAL_TRANSPORTADORA, KM_RECEBIMENTO, KM_NEGOCIADO, DATA_EMBARQUE,",
        "   DATA_CHEGADA, MOTORISTA, CODIGO_MOTORISTA, PLACA_CAMINHAO, UF_PLACA, MINUTA, CODIGO_TIPO_FROTA,",
        "   ID_RECEBIMENTO_GADO_ASSINATURA, EQUIPAMENTO_CODIGO)",
        "VALUES",
        "  (:\"Número Recebimento\", :\"Conferente\", :\"Data Emissão\", :\"Número Ordem\",",
        "   :\"Código Propriedade Rural\", :ID_ENTIDADE_PROPRIETARIO, :\"Observação\", :\"Código Pesagem Gado\",",
        "   :TEMPO_VIAGEM, :MEIO_TRANSPORTE, :PECUARISTA_PRINCIPAL, :\"Transportadora\", :\"KM Recebimento\",",
        "   COALESCE(:\"KM Negociado\", 0), :\"Data Embarque\", :\"Chegada\", :\"Motorista\", :CODIGO_MOTORISTA,",
        "   :\"Placa\", :\"UF Placa\", :\"Minuta\", :\"Codigo Frota\", :ID_RECEBIMENTO_GADO_ASSINATURA,",
        "   :EQUIPAMENTO_CODIGO)",
    };
}

// Sets all listed columns at once, so unchanged values have to be bound as well: a null parameter
// erases what was stored, except in KM_NEGOCIADO, where it becomes 0. The id, the order number,
// CONFERENTE, the signature id and the closing columns stay as they were.
std::vector<std::string> SqlAlteraRecebimento() {
    return {
        "UPDATE TALVO_PEC.RECEBIMENTO_GADO",
        "   SET DATA_EMISSAO = :\"Data Emissão\",",
        "       ID_PROPRIEDADE_RURAL = :\"Código Propriedade Rural\",",
        "       ID_ENTIDADE_PROPRIETARIO = :ID_ENTIDADE_PROPRIETARIO,",
        "       OBSERVACAO = :\"Observação\",",
        "       ID_PESAGEM_GADO = :\"Código Pesagem Gado\",",
        "       TEMPO_VIAGEM = :TEMPO_VIAGEM,",
        "       MEIO_TRANSPORTE = :MEIO_TRANSPORTE,",
        "       PECUARISTA_PRINCIPAL = :PECUARISTA_PRINCIPAL,",
        "       SEQUENCIAL_TRANSPORTADORA = :\"Transportadora\",",
        "       KM_RECEBIMENTO = :\"KM Recebimento\",",
        "       KM_NEGOCIADO = COALESCE(:\"KM Negociado\", 0),",
        "       DATA_EMBARQUE = :\"Data Embarque\",",
        "       DATA_CHEGADA = :\"Chegada\",",
        "       MOTORISTA = :\"Motorista\",",
        "       CODIGO_MOTORISTA = :CODIGO_MOTORISTA,",
        "       PLACA_CAMINHAO = :\"Placa\",",
        "       UF_PLACA = :\"UF Placa\",",
        "       MINUTA = :\"Minuta\",",
        "       CODIGO_TIPO_FROTA = :\"Codigo Frota\",",
        "       EQUIPAMENTO_CODIGO = :EQUIPAMENTO_CODIGO",
        " WHERE ID_RECEBIMENTO_GADO = :\"OLD_Número Recebimento\"",
    };
}

// Names the reception row only, not its rows in ITEM_RECEBIMENTO_GADO. An id that no longer exists
// is no error; it deletes zero rows.
std::vector<std::string> SqlExcluiRecebimento() {
    return {
        "DELETE FROM TALVO_PEC.RECEBIMENTO_GADO",
        " WHERE ID_RECEBIMENTO_GADO = :\"OLD_Número Recebimento\"",
    };
}

// Gives a single row even for an order without receptions. The weight is summed in its own
// subselect, which yields one row whatever it finds, so it is not multiplied by the number of
// items. The order test for the receptions has to stay in the ON clause: in a WHERE it would drop
// that row when nothing was received.
std::vector<std::string> SqlTotalRecebimento() {
    // The window sums put the same figures on each item row and DISTINCT folds them into one.
    // Items of 20 and 10 head of 'M' and 10 of 'F' with a weight of 20000 give three rows of 30,
    // 10, 40, 20000 and 500, returned once. NULLIF turns a head count of 0 into null, so MEDIA is
    // null then and the division does not fail.
    return {
        "SELECT DISTINCT",
        "       COALESCE(SUM(CASE WHEN E.SEXO = 'M' THEN I.QUANTIDADE ELSE 0 END) OVER (), 0) TOTAL_BOI,",
        "       COALESCE(SUM(CASE WHEN E.SEXO = 'F' THEN I.QUANTIDADE ELSE 0 END) OVER (), 0) TOTAL_VACA,",
        "       COALESCE(SUM(I.QUANTIDADE) OVER (), 0) TOTAL_GERAL,",
        "       P.PESO_TOTAL,",
        "       ROUND(P.PESO_TOTAL / NULLIF(SUM(I.QUANTIDADE) OVER (), 0)) MEDIA",
        "  FROM (SELECT COALESCE(SUM(PG.PESO_LIQUIDO), 0) PESO_TOTAL",
        "          FROM TALVO_PEC.PESAGEM_GADO PG",
        "         WHERE PG.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA) P",
        "  LEFT JOIN (TALVO_PEC.RECEBIMENTO_GADO R",
        "             JOIN TALVO_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_RECEBIMENTO_GADO = R.ID_RECEBIMENTO_GADO",
        "             JOIN TALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO)",
        "         ON R.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA",
    };
}

// The answer lies in whether a row comes back, as ENCERRADO can only be 1 in it. A null CANCELADO
// does not pass the <> test, so such an ACERTO is not found.
std::vector<std::string> SqlConsultaAcerto() {
    return {
        "SELECT A.ENCERRADO",     "  FROM TALVO_PEC.ACERTO A", " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA",
        "   AND A.ENCERRADO = 1", "   AND A.CANCELADO <> 1",
    };
}

std::vector<std::string> SqlParametro() {
    return {
        "SELECT P.BALANCA, P.PESAGEM_RECEBIMENTO, P.ITENS_COMPRA_AUTOMATICO, P.ITENS_RECEBIDO_AUTOMATICO,",
        "       P.PESAGEM_ITEM_RECEBIMENTO, P.TIPO_LOTE_ABATE, P.INFORMAR_VEICULO_PONTO1",
        "  FROM TALVO_PEC.PARAMETROS P",
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
    };
}

// Returns the entry with the latest date for the property; a property without history gives no
// row. Entries that share that latest date all come back, in no set order. The query does not
// interpret TIPO, so the caller decides what the entry means.
std::vector<std::string> SqlVerificaSituacao() {
    return {
        "SELECT H.TIPO, H.MOTIVO",
        "  FROM TALVO_PEC.HISTORICO_BLOQUEIO_PROPRIEDADE H",
        " WHERE H.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
        "   AND H.DATA = (SELECT MAX(H2.DATA)",
        "                   FROM TALVO_PEC.HISTORICO_BLOQUEIO_PROPRIEDADE H2",
        "                  WHERE H2.ID_PROPRIEDADE_RURAL = H.ID_PROPRIEDADE_RURAL)",
    };
}

// An ID_PESAGEM_GADO of 0 lists all weighings of the order, because the CASE then compares the
// column with itself; 77 returns weighing 77, and only if it belongs to this order. A null
// parameter falls to the ELSE branch and matches nothing, so "all" must be passed as 0.
std::vector<std::string> SqlPesagens() {
    return {
        "SELECT P.ID_PESAGEM_GADO,",
        "       P.ID_ORDEM_COMPRA_GADO,",
        "       P.PLACA_CAMINHAO \"Placa\",",
        "       P.UF_PLACA \"UF Placa\",",
        "       P.KM_RODADO \"Km Rodado\",",
        "       P.DATA_EMBARQUE \"Data Embarque\",",
        "       P.DATA_CHEGADA \"Data Chegada\",",
        "       P.MOTORISTA \"Motorista\",",
        "       P.QUANTIDADE_BOVINO \"Quantidade Bovino\",",
        "       P.PESO_BRUTO \"Peso Bruto\",",
        "       P.DATA_PESO_BRUTO \"Data Peso Bruto\",",
        "       TO_CHAR(P.DATA_PESO_BRUTO, 'HH24:MI') \"Horário Peso Bruto\",",
        "       P.TARA \"Tara\",",
        "       P.DATA_TARA \"Data Tara\",",
        "       TO_CHAR(P.DATA_TARA, 'HH24:MI') \"Horário Tara\",",
        "       P.PESO_LIQUIDO \"Peso Líquido\",",
        "       P.DATA \"Data\",",
        "       P.OBSERVACAO \"Observação\",",
        "       SUBSTR(P.OBSERVACAO, 1, 250) OBSERVACAO_MOSTRA,",
        "       P.BALANCEIRO \"Balanceiro\",",
        "       P.ID_PROPRIEDADE_RURAL",
        "  FROM TALVO_PEC.PESAGEM_GADO P",
        " WHERE P.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   AND P.ID_PESAGEM_GADO = CASE WHEN :ID_PESAGEM_GADO = 0 THEN P.ID_PESAGEM_GADO ELSE :ID_PESAGEM_GADO END",
        " ORDER BY P.ID_PESAGEM_GADO",
    };
}

// The net weight is stored as bound, not worked out from gross weight and tare, so the caller must
// have computed it; SqlTotalRecebimento sums this column. DATA and ID_PROPRIEDADE_RURAL, which
// SqlPesagens reads, are not set here.
std::vector<std::string> SqlInserePesagem() {
    return {
        "INSERT INTO TALVO_PEC.PESAGEM_GADO",
        "  (ID_PESAGEM_GADO, ID_ORDEM_COMPRA_GADO, PLACA_CAMINHAO, UF_PLACA, KM_RODADO, DATA_EMBARQUE,",
        "   DATA_CHEGADA, MOTORISTA, QUANTIDADE_BOVINO, PESO_BRUTO, DATA_PESO_BRUTO, TARA, DATA_TARA,",
        "   PESO_LIQUIDO, OBSERVACAO, BALANCEIRO)",
        "VALUES",
        "  (:ID_PESAGEM_GADO, :ID_ORDEM_COMPRA_GADO, :\"Placa\", :\"UF Placa\", :\"Km Rodado\", :\"Data Embarque\",",
        "   :\"Data Chegada\", :\"Motorista\", :\"Quantidade Bovino\", :\"Peso Bruto\", :\"Data Peso Bruto\", "
        ":\"Tara\",",
        "   :\"Data Tara\", :\"Peso Líquido\", :\"Observação\", :\"Balanceiro\")",
    };
}

// A new gross weight or tare needs the new net weight bound with it, or the order's total and
// average keep using the old one. The weighing cannot move to another order through this
// statement.
std::vector<std::string> SqlAlteraPesagem() {
    return {
        "UPDATE TALVO_PEC.PESAGEM_GADO",
        "   SET PLACA_CAMINHAO = :\"Placa\", UF_PLACA = :\"UF Placa\", KM_RODADO = :\"Km Rodado\",",
        "       DATA_EMBARQUE = :\"Data Embarque\", DATA_CHEGADA = :\"Data Chegada\", MOTORISTA = :\"Motorista\",",
        "       QUANTIDADE_BOVINO = :\"Quantidade Bovino\", PESO_BRUTO = :\"Peso Bruto\",",
        "       DATA_PESO_BRUTO = :\"Data Peso Bruto\", TARA = :\"Tara\", DATA_TARA = :\"Data Tara\",",
        "       PESO_LIQUIDO = :\"Peso Líquido\", OBSERVACAO = :\"Observação\", BALANCEIRO = :\"Balanceiro\"",
        " WHERE ID_PESAGEM_GADO = :OLD_ID_PESAGEM_GADO",
    };
}

// Receptions that carry this id in ID_PESAGEM_GADO are not changed by the statement. The weight
// leaves PESO_TOTAL in SqlTotalRecebimento the next time that is read.
std::vector<std::string> SqlExcluiPesagem() {
    return {"DELETE FROM TALVO_PEC.PESAGEM_GADO WHERE ID_PESAGEM_GADO = :OLD_ID_PESAGEM_GADO"};
}

// Invoices whose entity or operation nature has no match are not listed, while a missing property
// or CONTROLE_TIMBRADO only leaves nulls. Document models other than 1 and 4 get a null
// description, so a new model needs its own WHEN.
std::vector<std::string> SqlNotasFiscais() {
    return {
        "SELECT N.ID_NOTA_FISCAL_PRODUTOR,",
        "       N.CODIGO_NATUREZA_OPERACAO \"Código Natureza Operação\",",
        "       NO.NOME \"Descrição Natureza Operação\",",
        "       N.ID_ORDEM_COMPRA_GADO,",
        "       N.ID_PROPRIEDADE_RURAL,",
        "       N.ID_ENTIDADE,",
        "       E.CODIGO_ENTIDADE \"Código Pecuarista\",",
        "       E.NOME \"Pecuarista\",",
        "       PR.DESCRICAO \"Propriedade Rural\",",
        "       N.NUMERO_NOTA_FISCAL_PRODUTOR \"Número Nota Fiscal\",",
        "       N.DATA_EMISSAO \"Data Emissão\",",
        "       N.DATA_ENTRADA \"Data Entrada\",",
        "       N.VALOR_ICMS \"Valor Icms\",",
        "       N.ALIQUOTA_ICMS \"Alíquota ICMS\",",
        "       N.VALOR_TOTAL \"Valor Total\",",
        "       N.SERIE \"Serie Nota Fiscal\",",
        "       N.BASE_CALCULO_ICMS,",
        "       N.MODELO_DOCUMENTO_FISCAL,",
        "       CASE N.MODELO_DOCUMENTO_FISCAL WHEN 1 THEN '1 - Nota Fiscal Avulsa'",
        "                                      WHEN 4 THEN '4 - Nota Fiscal de Produtor' END "
        "\"Descricao_documento_fiscal\",",
        "       N.ESPECIE,",
        "       N.CHAVE_ACESSO,",
        "       N.VALOR_ICMS_FRETE_REC_ORIGEM,",
        "       N.ID_CONTROLE_TIMBRADO,",
        "       N.FORMA_PAGAMENTO,",
        "       CT.NUMERO_TIMBRADO,",
        "       CT.DATA_VALIDADE",
        "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR N",
        "  JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE",
        "  LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL",
        "  JOIN TALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO",
        "  LEFT JOIN TALVO_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO",
        " WHERE N.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "/* Clausula ORDER BY */",
        " ORDER BY N.NUMERO_NOTA_FISCAL_PRODUTOR",
    };
}

// The lateral select gives one row per invoice, so an invoice of 1000 with three items adds 1000
// to the value and not 3000. Being an aggregate without GROUP BY it gives a row even with no
// items, which is why ITENS > 0 is tested. The count can therefore be lower than the number of
// rows in SqlNotasFiscais. An order without invoices gives one row of zeros.
std::vector<std::string> SqlTotalNota() {
    // The items are summed per invoice of the order (the lateral join reads the order's items
    // only, however many invoices the plant has recorded); an invoice without items is left
    // out, as the join to its items leaves it out.
    return {
        "SELECT COUNT(DISTINCT N.ID_NOTA_FISCAL_PRODUTOR) \"Total Nota\",",
        "       COALESCE(SUM(I.TOTAL_VACA), 0) \"Total Vaca\",",
        "       COALESCE(SUM(I.TOTAL_BOI), 0) \"Total Boi\",",
        "       COALESCE(SUM(N.VALOR_TOTAL), 0) \"Valor Total Geral\"",
        "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR N",
        "  JOIN LATERAL (SELECT COUNT(*) ITENS,",
        "                       SUM(CASE WHEN E.SEXO = 'F' THEN IT.QUANTIDADE ELSE 0 END) TOTAL_VACA,",
        "                       SUM(CASE WHEN E.SEXO = 'M' THEN IT.QUANTIDADE ELSE 0 END) TOTAL_BOI",
        "                  FROM TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR IT",
        "                  JOIN TALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = IT.ID_ESPECIE_GADO",
        "                 WHERE IT.ID_NOTA_FISCAL_PRODUTOR = N.ID_NOTA_FISCAL_PRODUTOR) I ON I.ITENS > 0",
        " WHERE N.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

std::vector<std::string> SqlNotaEntradaParametro() {
    return {
        "SELECT P.MASCARA_NUMERO_DOCUMENTO",
        "  FROM TALVO_MAT.NOTA_ENTRADA_PARAMETROS P",
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
    };
}

// One closed lot is enough: with three lots of which one has a closing date, a row comes back. No
// row means that none is closed, which includes an order without lots.
std::vector<std::string> SqlEscalaAbateFechada() {
    return {
        "SELECT 1 EXISTE",
        "  FROM TALVO_PEC.LOTE_ABATE L",
        " WHERE L.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   AND L.DATA_FECHAMENTO IS NOT NULL",
        " LIMIT 1",
    };
}

// One row per reception, those with an integration id first. The first row thus holds a null only
// if no reception of the order has one, and no row at all means the order has no receptions.
std::vector<std::string> SqlRecebimentoIntegracao() {
    return {
        "SELECT R.ID_RECEBIMENTO_GADO_INTEGRA",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO R",
        " WHERE R.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " ORDER BY R.ID_RECEBIMENTO_GADO_INTEGRA NULLS LAST",
    };
}

// One procedure does both the closing and the reopening, and OPERACAO tells it which. The state to
// judge by comes from SqlEstadoRecebimentoTravado; both belong in one transaction, because the row
// lock ends with it.
std::vector<std::string> SqlFecharReabrirRecebimento() {
    return {"CALL TALVO_PEC.PKG_RECEBIMENTO_GADO__FECHAR_REABRIR_RECEBIMENTO_OC(:ID_ORDEM_COMPRA_GADO, :OPERACAO)"};
}

// Checks that a property belongs to the owner with the given code. It returns the id that was
// passed in, so the presence of a row is the answer.
std::vector<std::string> SqlPropriedadeDoPecuarista() {
    return {
        "/*PRG# 3411*/",
        "SELECT PR.ID_PROPRIEDADE_RURAL",
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL PR",
        "  JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = PR.ID_ENTIDADE",
        " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE",
        "   AND PR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
    };
}

// With inner joins throughout, a property without a known postal code or city gives no row, where
// SqlRecebimentos would show a null city.
std::vector<std::string> SqlCidadePropriedade() {
    return {
        "SELECT CI.DESCRICAO",
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL PR",
        "  JOIN TALVO_FIN.CEP CEP ON CEP.CEP = PR.CEP",
        "  JOIN TALVO_FIN.CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE",
        " WHERE PR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
    };
}

// Writes the receiving property and its owner only while none is set, null and 0 both counting as
// none. If 12 was stored first, a later call with 15 changes nothing and reports zero rows, so the
// caller should look at the row count. An unknown order also gives zero.
std::vector<std::string> SqlGravaPropriedadeRecebimento() {
    return {
        "UPDATE TALVO_PEC.ORDEM_COMPRA_GADO",
        "   SET ID_PROPRIEDADE_RURAL_RECEB = :ID_PROPRIEDADE_RURAL_RECEB,",
        "       ID_ENTIDADE_PROPRIETARIO_RECEB = :ID_ENTIDADE_PROPRIETARIO_RECEB",
        " WHERE ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   AND COALESCE(ID_PROPRIEDADE_RURAL_RECEB, 0) = 0",
    };
}

// Reads back what the order holds, whichever call wrote it. The four column names are those of
// SqlOrdensCompraRecebimento, so they must change together if a list row is refreshed from here.
// An order with no receiving property yet still gives a row, with nulls.
std::vector<std::string> SqlRecebimentoDaOrdem() {
    return {
        "SELECT O.ID_PROPRIEDADE_RURAL_RECEB,",
        "       PR.DESCRICAO DESCRICAO_PROPRIEDADE_RECEB,",
        "       E.CODIGO_ENTIDADE CODIGO_ENTIDADE_RECEB,",
        "       E.NOME NOME_PECUARISTA_RECEB",
        "  FROM TALVO_PEC.ORDEM_COMPRA_GADO O",
        "  LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL_RECEB",
        "  LEFT JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO_RECEB",
        " WHERE O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
    };
}

// Plate and state must both match exactly, and a null in either finds nothing. The fleet type adds
// no column but filters: a vehicle without a valid type is not found. Inactive vehicles do come
// back, and ATIVO_INATIVO lets the caller tell them apart from a plate that is not registered.
std::vector<std::string> SqlVeiculo() {
    return {
        "SELECT E.CODIGO_EQUIPAMENTO, E.CARIMBO_RECEPCAO, E.ATIVO_INATIVO",
        "  FROM TALVO_FRO.EQUIPAMENTO E",
        "  JOIN TALVO_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO",
        " WHERE E.NUMERO_PLACA = :PLACA",
        "   AND E.UF_PLACA = :UF_PLACA",
    };
}

} // namespace sql::RecebimentoGadoDetalhe
