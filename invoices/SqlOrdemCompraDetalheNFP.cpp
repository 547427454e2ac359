/*
 * Supplies the SQL text for the producer invoice form: reading and writing the invoice, its items
 * and its sanitary certificates, plus the parameter, tax, check and search queries around them.
 * Each function hands back a new list of lines that the form loads into a query. The selects give
 * many columns quoted Portuguese aliases, and the form's controls, its field lookups and the
 * insert and update parameters use those same names, so renaming an alias means changing all of
 * these together. Updates and deletes find their row through a parameter with the OLD_ prefix,
 * apart from the values being written.
 */
#include "invoices/SqlOrdemCompraDetalheNFP.h"

namespace sql::OrdemCompraDetalheNFP {

// The entity and the operation nature are inner joins, so an invoice whose code has no match in
// either table is not returned at all. The property and the stamped form are left joins, because
// an invoice may have neither, and their columns then come back null. A null receipt id is read as
// 0, and the insert and update turn that 0 back into null.
std::vector<std::string> SqlNotaFiscalProdutor() {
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
        "       N.SERIE \"Serie Nota Fiscal\",",
        "       N.DATA_EMISSAO \"Data Emissão\",",
        "       N.DATA_ENTRADA \"Data Entrada\",",
        "       N.VALOR_ICMS \"Valor Icms\",",
        "       N.ALIQUOTA_ICMS \"Alíquota ICMS\",",
        "       N.VALOR_TOTAL \"Valor Total\",",
        "       N.BASE_CALCULO_ICMS,",
        "       N.MODELO_DOCUMENTO_FISCAL,",
        "       N.ESPECIE,",
        "       N.CHAVE_ACESSO,",
        "       N.VALOR_ICMS_FRETE_REC_ORIGEM,",
        "       N.ID_CONTROLE_TIMBRADO,",
        "       CT.NUMERO_TIMBRADO,",
        "       CT.DATA_VALIDADE,",
        "       N.FORMA_PAGAMENTO,",
        "       COALESCE(N.ID_RECEBIMENTO_GADO, 0) ID_RECEBIMENTO_GADO",
        "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR N",
        "  JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = N.ID_ENTIDADE",
        "  LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = N.ID_PROPRIEDADE_RURAL",
        "  JOIN TALVO_MAT.NATUREZA_OPERACAO NO ON NO.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO",
        "  LEFT JOIN TALVO_FIS.CONTROLE_TIMBRADO CT ON CT.ID_CONTROLE_TIMBRADO = N.ID_CONTROLE_TIMBRADO",
        " WHERE N.ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
    };
}

// The rancher is written from the typed code: the subquery turns the code into ID_ENTIDADE and
// yields null when no entity has it. NULLIF stores a receipt id of 0 as null, while an id of 37 is
// stored as 37. Names, stamped form number and validity come from joined tables, so they are not
// written; of the stamped form the invoice keeps just ID_CONTROLE_TIMBRADO.
std::vector<std::string> SqlInsereNotaFiscalProdutor() {
    return {
        "INSERT INTO TALVO_PEC.NOTA_FISCAL_PRODUTOR",
        "  (ID_NOTA_FISCAL_PRODUTOR, CODIGO_NATUREZA_OPERACAO, ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL,",
        "   ID_ENTIDADE, NUMERO_NOTA_FISCAL_PRODUTOR, SERIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_ICMS,",
        "   ALIQUOTA_ICMS, VALOR_TOTAL, BASE_CALCULO_ICMS, MODELO_DOCUMENTO_FISCAL, ESPECIE, CHAVE_ACESSO,",
        "   VALOR_ICMS_FRETE_REC_ORIGEM, ID_CONTROLE_TIMBRADO, FORMA_PAGAMENTO, ID_RECEBIMENTO_GADO)",
        "VALUES",
        "  (:ID_NOTA_FISCAL_PRODUTOR, :\"Código Natureza Operação\", :ID_ORDEM_COMPRA_GADO, :ID_PROPRIEDADE_RURAL,",
        "   (SELECT ID_ENTIDADE FROM TALVO_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = :\"Código Pecuarista\"),",
        "   :\"Número Nota Fiscal\", :\"Serie Nota Fiscal\", :\"Data Emissão\", :\"Data Entrada\", :\"Valor Icms\",",
        "   :\"Alíquota ICMS\", :\"Valor Total\", :BASE_CALCULO_ICMS, :MODELO_DOCUMENTO_FISCAL, :ESPECIE, "
        ":CHAVE_ACESSO,",
        "   :VALOR_ICMS_FRETE_REC_ORIGEM, :ID_CONTROLE_TIMBRADO, :FORMA_PAGAMENTO,",
        "   NULLIF(:ID_RECEBIMENTO_GADO, 0))",
    };
}

// Follows the insert's conversions for rancher code and receipt id, so a column added to one
// statement usually belongs in the other too. The invoice's own id is not in the SET list and
// therefore stays what it was.
std::vector<std::string> SqlAlteraNotaFiscalProdutor() {
    return {
        "UPDATE TALVO_PEC.NOTA_FISCAL_PRODUTOR",
        "   SET CODIGO_NATUREZA_OPERACAO = :\"Código Natureza Operação\",",
        "       ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO,",
        "       ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL,",
        "       ID_ENTIDADE = (SELECT ID_ENTIDADE FROM TALVO_VEN.ENTIDADE WHERE CODIGO_ENTIDADE = :\"Código "
        "Pecuarista\"),",
        "       NUMERO_NOTA_FISCAL_PRODUTOR = :\"Número Nota Fiscal\",",
        "       SERIE = :\"Serie Nota Fiscal\",",
        "       DATA_EMISSAO = :\"Data Emissão\",",
        "       DATA_ENTRADA = :\"Data Entrada\",",
        "       VALOR_ICMS = :\"Valor Icms\",",
        "       ALIQUOTA_ICMS = :\"Alíquota ICMS\",",
        "       VALOR_TOTAL = :\"Valor Total\",",
        "       BASE_CALCULO_ICMS = :BASE_CALCULO_ICMS,",
        "       MODELO_DOCUMENTO_FISCAL = :MODELO_DOCUMENTO_FISCAL,",
        "       ESPECIE = :ESPECIE,",
        "       CHAVE_ACESSO = :CHAVE_ACESSO,",
        "       VALOR_ICMS_FRETE_REC_ORIGEM = :VALOR_ICMS_FRETE_REC_ORIGEM,",
        "       ID_CONTROLE_TIMBRADO = :ID_CONTROLE_TIMBRADO,",
        "       FORMA_PAGAMENTO = :FORMA_PAGAMENTO,",
        "       ID_RECEBIMENTO_GADO = NULLIF(:ID_RECEBIMENTO_GADO, 0)",
        " WHERE ID_NOTA_FISCAL_PRODUTOR = :OLD_ID_NOTA_FISCAL_PRODUTOR",
    };
}

// Removes the invoice row alone. Q_NotaFiscalBeforeDelete refuses the deletion while items exist,
// so no item is expected to be left at this point.
std::vector<std::string> SqlExcluiNotaFiscalProdutor() {
    return {
        "DELETE FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR",
        " WHERE ID_NOTA_FISCAL_PRODUTOR = :OLD_ID_NOTA_FISCAL_PRODUTOR",
    };
}

// The unit price is worked out here and not stored. A null or zero quantity gives 0 instead of a
// division by zero, and 1000.00 for 3 head gives 333.33, so quantity times unit price may miss the
// value by a cent (999.99). Totals must therefore be added up from "Valor Total". The order by id
// matters as well, because AtualizaTotaisNota keeps the rate of the last row.
std::vector<std::string> SqlItensNotaFiscal() {
    return {
        "SELECT I.ID_ITEM_NOTA_FISCAL_PRODUTOR,",
        "       I.ID_NOTA_FISCAL_PRODUTOR,",
        "       I.ID_ESPECIE_GADO \"Código\",",
        "       E.DESCRICAO \"Espécie\",",
        "       I.QUANTIDADE \"Quantidade\",",
        "       CASE COALESCE(I.QUANTIDADE, 0) WHEN 0 THEN 0 ELSE ROUND(I.VALOR / I.QUANTIDADE, 2) END \"Unitário\",",
        "       I.VALOR \"Valor Total\",",
        "       I.OBSERVACAO,",
        "       I.BASE_CALCULO_ICMS,",
        "       I.ALIQUOTA_ICMS,",
        "       I.VALOR_ICMS",
        "  FROM TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR I",
        "  JOIN TALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO",
        " WHERE I.ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
        " ORDER BY I.ID_ITEM_NOTA_FISCAL_PRODUTOR",
    };
}

// Takes the value of the whole line, not the unit price. Species description and unit price are
// derived by the select and have no column to go to.
std::vector<std::string> SqlInsereItemNotaFiscal() {
    return {
        "INSERT INTO TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR",
        "  (ID_ITEM_NOTA_FISCAL_PRODUTOR, ID_NOTA_FISCAL_PRODUTOR, ID_ESPECIE_GADO, QUANTIDADE, VALOR, OBSERVACAO,",
        "   BASE_CALCULO_ICMS, ALIQUOTA_ICMS, VALOR_ICMS)",
        "VALUES",
        "  (:ID_ITEM_NOTA_FISCAL_PRODUTOR, :ID_NOTA_FISCAL_PRODUTOR, :\"Código\", :\"Quantidade\", :\"Valor Total\",",
        "   :OBSERVACAO, :BASE_CALCULO_ICMS, :ALIQUOTA_ICMS, :VALOR_ICMS)",
    };
}

// ID_NOTA_FISCAL_PRODUTOR is left out of the SET list, so changing an item cannot move it to
// another invoice.
std::vector<std::string> SqlAlteraItemNotaFiscal() {
    return {
        "UPDATE TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR",
        "   SET ID_ESPECIE_GADO = :\"Código\",",
        "       QUANTIDADE = :\"Quantidade\",",
        "       VALOR = :\"Valor Total\",",
        "       OBSERVACAO = :OBSERVACAO,",
        "       BASE_CALCULO_ICMS = :BASE_CALCULO_ICMS,",
        "       ALIQUOTA_ICMS = :ALIQUOTA_ICMS,",
        "       VALOR_ICMS = :VALOR_ICMS",
        " WHERE ID_ITEM_NOTA_FISCAL_PRODUTOR = :OLD_ID_ITEM_NOTA_FISCAL_PRODUTOR",
    };
}

std::vector<std::string> SqlExcluiItemNotaFiscal() {
    return {
        "DELETE FROM TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR",
        " WHERE ID_ITEM_NOTA_FISCAL_PRODUTOR = :OLD_ID_ITEM_NOTA_FISCAL_PRODUTOR",
    };
}

// Selects every column of the table, but the form relies by name on ID_ATESTADO_SANITARIO,
// ID_NOTA_FISCAL_PRODUTOR and NUMERO_ATESTADO, which are also the columns the insert and update
// write.
std::vector<std::string> SqlAtestadosSanitarios() {
    return {
        "SELECT A.*",
        "  FROM TALVO_PEC.ATESTADO_SANITARIO A",
        " WHERE A.ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
        " ORDER BY ID_ATESTADO_SANITARIO",
    };
}

std::vector<std::string> SqlInsereAtestadoSanitario() {
    return {
        "INSERT INTO TALVO_PEC.ATESTADO_SANITARIO (ID_ATESTADO_SANITARIO, ID_NOTA_FISCAL_PRODUTOR, NUMERO_ATESTADO)",
        "VALUES (:ID_ATESTADO_SANITARIO, :ID_NOTA_FISCAL_PRODUTOR, :NUMERO_ATESTADO)",
    };
}

// The key appears twice: the row is found by its old value and written with the current one, so
// both parameters have to be filled even when the key did not change.
std::vector<std::string> SqlAlteraAtestadoSanitario() {
    return {
        "UPDATE TALVO_PEC.ATESTADO_SANITARIO",
        "   SET ID_ATESTADO_SANITARIO = :ID_ATESTADO_SANITARIO,",
        "       ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR,",
        "       NUMERO_ATESTADO = :NUMERO_ATESTADO",
        " WHERE ID_ATESTADO_SANITARIO = :OLD_ID_ATESTADO_SANITARIO",
    };
}

std::vector<std::string> SqlExcluiAtestadoSanitario() {
    return {
        "DELETE FROM TALVO_PEC.ATESTADO_SANITARIO",
        " WHERE ID_ATESTADO_SANITARIO = :OLD_ID_ATESTADO_SANITARIO",
    };
}

// A fixed list built in the query itself, with no table behind it. The keys are not the numbers
// shown in the descriptions: key 5 reads "55 - ..." and key 6 reads "01 - ...". AplicaModelo tests
// the keys 5, 6 and 7 and FormShow starts new invoices on 4, so renumbering here means changing
// both.
std::vector<std::string> SqlModelosDocumentoFiscal() {
    return {
        "SELECT M.MODELO_DOCUMENTO_FISCAL, M.DESCRICAO",
        "  FROM (VALUES (1, '1B - Nota Fiscal Avulsa'),",
        "               (4, '04 - Nota Fiscal de Produtor'),",
        "               (5, '55 - Nota Fiscal Eletrônica'),",
        "               (6, '01 - Nota Fiscal Modelo 1'),",
        "               (7, 'GTA - Guia Trânsito Animal')) M (MODELO_DOCUMENTO_FISCAL, DESCRICAO)",
        " ORDER BY M.MODELO_DOCUMENTO_FISCAL",
    };
}

// The form reads this mask just for companies in Paraguay, and a company without a row keeps the
// number field's own format.
std::vector<std::string> SqlNotaEntradaParametroNFP() {
    return {
        "SELECT P.MASCARA_NUMERO_DOCUMENTO",
        "  FROM TALVO_MAT.NOTA_ENTRADA_PARAMETROS P",
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
    };
}

// Returns a row when the order has a settlement that is closed and not cancelled. FormShow looks
// only at whether there is a row, and then locks the invoice.
std::vector<std::string> SqlConsultaAcertoNFP() {
    return {
        "SELECT A.ENCERRADO",
        "  FROM TALVO_PEC.ACERTO A",
        " WHERE A.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   AND encerrado = 1 AND cancelado <> 1",
    };
}

// B_GerarItensClick reads ITENS_RECEBIDO_AUTOMATICO from this row to decide whether items may be
// generated.
std::vector<std::string> SqlParametroNFP() {
    return {
        "SELECT P.BALANCA, P.PESAGEM_RECEBIMENTO, P.ITENS_COMPRA_AUTOMATICO, P.ITENS_RECEBIDO_AUTOMATICO,",
        "       P.PESAGEM_ITEM_RECEBIMENTO, P.TIPO_LOTE_ABATE",
        "  FROM TALVO_PEC.PARAMETROS P",
        " WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
    };
}

namespace {

// From the property to the ICMS rule of the company's group for the region of the
// property's state and the operation nature. The postal code names its city by the city's id.
std::vector<std::string> regraIcms(const char* colunas) {
    // Every link is an inner join, so a missing postal code, city, state, company parameter or
    // group item gives an empty result, which the callers read as no rule. The region codes are
    // trimmed on both sides so that padding does not spoil the match. Both callers pass just their
    // column, which keeps the save's check and the tax type on the same rule. The first literal is
    // wrapped in std::string because two char pointers cannot be added.
    return {
        std::string("SELECT ") + colunas,
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL PR",
        "  JOIN TALVO_FIN.CEP CEP ON CEP.CEP = PR.CEP",
        "  JOIN TALVO_FIN.CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE",
        "  JOIN TALVO_MAT.ESTADO ES ON ES.UF = CI.UF",
        "  JOIN TALVO_PEC.PARAMETROS P ON P.CODIGO_EMPRESA = :CODIGO_EMPRESA",
        "  JOIN TALVO_VEN.ITEM_GRUPO_ICMS IG ON IG.SEQUENCIAL_GRUPO_ICMS = P.SEQUENCIAL_GRUPO_ICMS",
        "                                   AND TRIM(IG.DESTINO) = TRIM(ES.CODIGO_REGIAO_UF)",
        "                                   AND IG.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO",
        "  JOIN TALVO_FIS.SITUACAO_TRIBUTARIA ST ON ST.CODIGO_SITUACAO_TRIBUTARIA = IG.CODIGO_SITUACAO_TRIBUTARIA",
        " WHERE PR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
    };
}

} // namespace

// VerificaTributacao treats type 1 as taxed, and any other type or an empty result as not taxed.
std::vector<std::string> SqlVerificaTributacao() { return regraIcms("ST.CODIGO_TIPO_TRIBUTACAO"); }

// The save tests only whether a row comes back; the id itself is not used there.
std::vector<std::string> SqlGrupoIcmsPropriedade() { return regraIcms("IG.SEQUENCIAL_ITEM_GRUPO_ICMS"); }

// Cuts the tax to cents instead of rounding it: 100.99 at 7 percent is 7.0693 and gives 7.06,
// where rounding would give 7.07. The casts keep the arithmetic decimal and give trunc the numeric
// type it needs when called with a number of places. The two literals join into one line whose
// column is named valor.
std::vector<std::string> SqlValorIcms() {
    return {" select /*PRG# 3363*/ trunc(( CAST(:valor_total AS numeric)  *  CAST(:aliquota AS numeric) ) /100   ,2) "
            "valor "};
}

// An entity is accepted as a rancher if one of its relationships has type code 5. An entity that
// exists without that relationship gives the same empty result as an unknown code.
std::vector<std::string> SqlPecuaristaPorCodigo() {
    return {
        "SELECT E.ID_ENTIDADE, E.NOME",
        "  FROM TALVO_VEN.ENTIDADE E",
        "  JOIN TALVO_VEN.RELACIONAMENTO_ENTIDADE RE ON RE.ID_ENTIDADE = E.ID_ENTIDADE",
        "  JOIN TALVO_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = RE.ID_TIPO_ENTIDADE",
        " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE",
        "   AND T.CODIGO_TIPO_ENTIDADE = 5",
    };
}

// Returns all the rancher's properties; the form reads just the first row, so the ordering is what
// makes the lowest id the default.
std::vector<std::string> SqlPrimeiraPropriedadePecuarista() {
    return {
        "SELECT PR.ID_PROPRIEDADE_RURAL, PR.DESCRICAO",
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL PR",
        " WHERE PR.ID_ENTIDADE = :ID_ENTIDADE",
        " ORDER BY PR.ID_PROPRIEDADE_RURAL",
    };
}

// Answers whether a property belongs to the rancher with the given code, who must also hold
// relationship type 5. The save needs a row here, whichever column it carries.
std::vector<std::string> SqlPropriedadeDoPecuaristaNFP() {
    return {
        "SELECT PR.ID_PROPRIEDADE_RURAL",
        "  FROM TALVO_VEN.ENTIDADE E",
        "  JOIN TALVO_VEN.RELACIONAMENTO_ENTIDADE RE ON RE.ID_ENTIDADE = E.ID_ENTIDADE",
        "  JOIN TALVO_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = RE.ID_TIPO_ENTIDADE",
        "  JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_ENTIDADE = E.ID_ENTIDADE",
        " WHERE E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE",
        "   AND T.CODIGO_TIPO_ENTIDADE = 5",
        "   AND PR.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
    };
}

// Collects the document numbers that may appear as issuer in an access key. Only the entity is
// required; without a rancher record or postal code the row still comes back with nulls. The first
// number is padded to the 14 places the key reserves: the 11 digits 12345678901 become
// 00012345678901. A property without its own CNPJ yields '0', which cannot equal 14 characters,
// and the entity's number is stripped of punctuation before it is compared.
std::vector<std::string> SqlDocumentosEmitente() {
    return {
        "SELECT ES.CODIGO_ORGAO_SEFAZ,",
        "       lpad(CASE pec.utiliza_cnpj_sefaz WHEN 1 THEN pec.cnpj ELSE pec.cpf_cnpj END, 14, '0') cpf_cnpj,",
        "       COALESCE(p.cnpj_propriedade, '0') cnpj_propriedade,",
        "       CASE pec.possui_cnpj WHEN 0 THEN pec.cpf_cnpj ELSE pec.cnpj END cnpj_pecuarista,",
        "       regexp_replace(E.CPF_CNPJ, '[^0-9]', '', 'g') cpf_cnpj_entidade",
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL p",
        "  JOIN TALVO_VEN.ENTIDADE E ON E.ID_ENTIDADE = p.ID_ENTIDADE",
        "  LEFT JOIN TALVO_PEC.PECUARISTA pec ON pec.ID_ENTIDADE = p.ID_ENTIDADE",
        "  LEFT JOIN TALVO_FIN.CEP CEP ON CEP.CEP = p.CEP",
        "  LEFT JOIN TALVO_FIN.CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE",
        "  LEFT JOIN TALVO_MAT.ESTADO ES ON ES.UF = CI.UF",
        " WHERE p.ID_PROPRIEDADE_RURAL = :ID_PROPRIEDADE_RURAL",
    };
}

// The stamped form hangs on a supplier and the supplier on an entity, so a number registered for
// someone else finds nothing when asked for this rancher.
std::vector<std::string> SqlTimbradoPecuarista() {
    return {
        "SELECT CT.ID_CONTROLE_TIMBRADO, CT.DATA_VALIDADE",
        "  FROM TALVO_FIS.CONTROLE_TIMBRADO CT",
        "  JOIN TALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = CT.CODIGO_FORNECEDOR",
        " WHERE F.ID_ENTIDADE = :ID_ENTIDADE",
        "   AND CT.NUMERO_TIMBRADO = :NUMERO_TIMBRADO",
    };
}

// Reads the saved total, not the one being edited on the form, with null taken as 0.
std::vector<std::string> SqlValorTotalNota() {
    return {
        "SELECT COALESCE(valor_total,0) VALOR_TOTAL ",
        "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR",
        " WHERE ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
    };
}

// Gives one row per item, and callers need only know whether there is any.
std::vector<std::string> SqlNotaPossuiItens() {
    return {
        "SELECT 1",
        "  FROM TALVO_PEC.ITEM_NOTA_FISCAL_PRODUTOR",
        " WHERE ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
    };
}

// Both literals make up a single line. The procedure works directly in the database, so the form
// has to reopen its items after the call to see them.
std::vector<std::string> SqlGeraItensNota() {
    return {
        "CALL talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico( :p_id_recebimento_gado, "
        ":p_id_nota_fiscal_produtor )",
    };
}

// ATIVO is returned rather than filtered on, which lets a caller tell an inactive species from an
// unknown one.
std::vector<std::string> SqlEspecieGadoNota() {
    return {
        "SELECT E.DESCRICAO, E.ATIVO",
        "  FROM TALVO_PEC.ESPECIE_GADO E",
        " WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO",
    };
}

// EXISTS keeps each entity to one line even when several of its relationships match, where a join
// would repeat it. The code stands first because the search hands back the first column.
std::vector<std::string> SqlPesquisaPecuarista() {
    return {
        "SELECT V.CODIGO_ENTIDADE \"Código\", V.NOME \"Nome\", V.CPF_CNPJ \"CPF/CNPJ\"",
        "  FROM TALVO_VEN.V_ENTIDADE V",
        " WHERE EXISTS (SELECT 1",
        "                 FROM TALVO_VEN.RELACIONAMENTO_ENTIDADE RE",
        "                 JOIN TALVO_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = RE.ID_TIPO_ENTIDADE",
        "                WHERE RE.ID_ENTIDADE = V.ID_ENTIDADE AND T.CODIGO_TIPO_ENTIDADE = 5)",
    };
}

// The WHERE must stay the last line and stay open, since B_PesquisaPropriedadeClick appends the id
// to the last element. A missing house number becomes empty text, giving "Rua A, ", because a null
// in the concatenation would blank the whole address.
std::vector<std::string> SqlPesquisaPropriedade() {
    return {
        "SELECT PR.ID_PROPRIEDADE_RURAL \"Propriedade Rural\", PR.DESCRICAO \"Descrição\",",
        "       PR.INSCRICAO_PRODUTOR \"Inscrição Produtor\", PR.CEP \"Cep\", PR.CNPJ_PROPRIEDADE \"CNPJ\",",
        "       PR.ENDERECO || ', ' || COALESCE(PR.NUMERO, '') \"Endereço\", PR.TELEFONE \"Telefone\"",
        "  FROM TALVO_PEC.PROPRIEDADE_RURAL PR",
        // the rancher's entity id is appended as a number by the caller
        " WHERE PR.ID_ENTIDADE = ",
    };
}

std::vector<std::string> SqlPesquisaNatureza() {
    return {
        "SELECT N.CODIGO_NATUREZA_OPERACAO \"Código Natureza\", N.NOME \"Descrição\"",
        "  FROM TALVO_MAT.NATUREZA_OPERACAO N",
    };
}

// Offers active species alone for picking, unlike SqlEspecieGadoNota, which finds inactive ones
// too.
std::vector<std::string> SqlPesquisaEspecieNota() {
    return {
        "SELECT E.ID_ESPECIE_GADO \"Código\", E.DESCRICAO \"Descrição\"",
        "  FROM TALVO_PEC.ESPECIE_GADO E",
        " WHERE E.ATIVO = 1",
    };
}

} // namespace sql::OrdemCompraDetalheNFP
