/*
 * Builds the PostgreSQL texts behind the reception list and hands them back as vectors of lines;
 * nothing is run here, and the caller binds the named parameters. The list and the two totals must
 * pick the same orders, so the situation rule stands once in the list and once in ordensDaLista,
 * which both totals append to finish their text. A change to that rule has to be made in both
 * places. JuntaLinhas turns the lines into one text after any of them has been rewritten.
 */
#include "reception/SqlRecebimentoGado.h"

namespace sql::RecebimentoGado {

// The join to EMPRESA is an inner one, so a line whose company has no row there is not offered.
// campo_ordem is 1 for the session's company and 2 for the others, which is what puts its lines on
// top. The mask '09' pads the code to two digits after a blank kept for the sign: company 3 shows
// as " 03 - " and its name.
std::vector<std::string> SqlLinhasProducao() {
    return {
        "select l.id_linha_producao,",
        "       l.codigo_empresa,",
        "       l.descricao,",
        "       l.pesagem_item_recebimento,",
        "       l.utiliza_integ_api_morvanta,",
        "       l.modo_operacao_integracao,",
        "       case when l.codigo_empresa = TALVO.PKG_TALVO__Get_Empresa() then 1 else 2 end campo_ordem,",
        "       to_char(e.codigo_empresa,'09')||' - '||e.razao_social razao_social",
        "  from TALVO_PCP.LINHA_PRODUCAO l, TALVO_FIS.EMPRESA e",
        " where l.codigo_empresa = e.codigo_empresa",
        "   AND L.ATIVA=1",
        "   AND l.tipo_processo = 'M'",
        "   AND TALVO.PERMISSAO_EMPRESA( e.codigo_empresa) = 1",
        " order by campo_ordem, descricao",
    };
}

// The inner select names the columns and the outer one adds the two distances, since an alias
// cannot be used in the select list that defines it. The distances are set to 0 when missing, so
// 12 of earth and no asphalt row gives 12 and not null. Both parameter tables are inner joined: an
// order whose company lacks a row in either one drops out, while missing people, properties or
// cities only leave nulls.
std::vector<std::string> SqlOrdensCompraRecebimento() {
    // COUNT and SUM OVER () are worked out inside V and repeated on each row, so a filter placed
    // after V hides rows without changing these totals. "Quantidade a Receber" is the full ordered
    // quantity: with 40 ordered and 15 received the row shows 40 and 15, not 25. "Sequencia" is
    // cut at 20 characters, so lots 101 to 105 show as "101, 102, 103, 104, ". Two literals with
    // no comma between them form a single line of the vector.
    return {
        "SELECT V.*,",
        "       V.\"Distância Terra\" + V.\"Distância Asfalto\" \"Distância Total\"",
        "  FROM (SELECT C.ID_ORDEM_COMPRA_GADO \"Número Ordem Compra\",",
        "               C.ID_ORDEM_COMPRA_GADO,",
        "               C.DATA_COMPRA \"Data\",",
        "               A.NOME \"Assessor Pecuário\",",
        "               P.CODIGO_ENTIDADE \"Codigo Pecuarista\",",
        "               P.NOME \"Pecuarista\",",
        "               C.USUARIO \"Comprador\",",
        "               C.ID_PROPRIEDADE_RURAL,",
        "               PR.DESCRICAO \"Propriedade Rural\",",
        "               COALESCE(D.DISTANCIA_TERRA, 0) \"Distância Terra\",",
        "               COALESCE(D.DISTANCIA_ASFALTO, 0) \"Distância Asfalto\",",
        "               C.VALOR_TOTAL \"Valor Total\",",
        "               C.SITUACAO \"Situação\",",
        "               SUBSTR(TALVO_PEC.PKG_ORDEM_COMPRA_GADO__DESCRICAO_SITUACAO(C.SITUACAO), 1, 20) \"Descrição "
        "Situação\",",
        "               CI.DESCRICAO \"Cidade\",",
        "               CI.UF \"UF\",",
        "               C.USUARIO_FECHAMENTO \"Usuário Fechamento\",",
        "               C.DATA_FECHAMENTO \"Data Fechamento\",",
        "               C.DATA_APROVACAO \"Data Aprovação\",",
        "               C.DATA_ABATE \"Data Abate\",",
        "               C.USUARIO_APROVACAO \"Usuário Aprovação\",",
        "               P.ID_ENTIDADE,",
        "               P.CODIGO_ENTIDADE,",
        "               C.ID_ENTIDADE_PROPRIETARIO,",
        "               C.PESAR_BALANCA,",
        "               C.SEQUENCIAL_TRANSPORTADORA \"Transportadora\",",
        "               COUNT(C.ID_ORDEM_COMPRA_GADO) OVER() \"Total Ordem Compra\",",
        "               SUM(C.VALOR_TOTAL) OVER() \"Valor Total Geral\",",
        "               (SELECT SUM(I.QUANTIDADE)",
        "                  FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I",
        "                 WHERE I.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO) \"Quantidade a Receber\",",
        "               (SELECT SUM(IR.QUANTIDADE)",
        "                  FROM TALVO_PEC.RECEBIMENTO_GADO RG, TALVO_PEC.ITEM_RECEBIMENTO_GADO IR",
        "                 WHERE RG.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                   AND IR.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO) \"Quantidade Recebida\",",
        "               SUBSTR(LT.LOTES, 1, 20) \"Sequencia\",",
        "               SUBSTR(C.OBSERVACAO_RECEBIMENTO, 1, 250) \"Observação\",",
        "               CASE WHEN PA.EXIBICAO_ASSESSOR_RECEBIMENTO = 'R' THEN A.NOME ELSE A.FANTASIA END \"Assessor\",",
        "               C.ID_PROPRIEDADE_RURAL_RECEB,",
        "               PR_RECEB.DESCRICAO DESCRICAO_PROPRIEDADE_RECEB,",
        "               P_RECEB.CODIGO_ENTIDADE CODIGO_ENTIDADE_RECEB,",
        "               P_RECEB.NOME NOME_PECUARISTA_RECEB",
        "          FROM TALVO_PEC.ORDEM_COMPRA_GADO C",
        "          JOIN TALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
        "          JOIN TALVO_PEC.PARAMETROS R ON R.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
        "          LEFT JOIN TALVO_VEN.ENTIDADE A ON A.ID_ENTIDADE = C.ID_ENTIDADE_ACESSOR",
        "          LEFT JOIN TALVO_VEN.ENTIDADE P ON P.ID_ENTIDADE = C.ID_ENTIDADE_PROPRIETARIO",
        "          LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR ON PR.ID_PROPRIEDADE_RURAL = C.ID_PROPRIEDADE_RURAL",
        "          LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL PR_RECEB ON PR_RECEB.ID_PROPRIEDADE_RURAL = "
        "C.ID_PROPRIEDADE_RURAL_RECEB",
        "          LEFT JOIN TALVO_VEN.ENTIDADE P_RECEB ON P_RECEB.ID_ENTIDADE = C.ID_ENTIDADE_PROPRIETARIO_RECEB",
        // the property's distances from the order's plant, and the order's slaughter lots in
        // the order they are slaughtered: read per order, as the list's rows are
        "          LEFT JOIN TALVO_PEC.PROPRIEDADE_RURAL_DISTANCIA D",
        "                 ON D.ID_PROPRIEDADE_RURAL = PR.ID_PROPRIEDADE_RURAL AND D.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
        "          LEFT JOIN LATERAL (SELECT STRING_AGG(L.NUMERO_LOTE::TEXT, ', '",
        "                                               ORDER BY L.DATA, L.SEQUENCIA, L.NUMERO_LOTE) LOTES",
        "                               FROM (SELECT LA.NUMERO_LOTE, MIN(LA.DATA) DATA, MIN(LA.SEQUENCIA) SEQUENCIA",
        "                                       FROM TALVO_PEC.LOTE_ABATE LA",
        "                                      WHERE LA.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                                        AND LA.NUMERO_LOTE IS NOT NULL",
        "                                      GROUP BY LA.NUMERO_LOTE) L) LT ON TRUE",
        "          LEFT JOIN TALVO_FIN.CEP CEP ON CEP.CEP = PR.CEP",
        "          LEFT JOIN TALVO_FIN.CIDADE CI ON CI.ID_CIDADE = CEP.CODIGO_CIDADE",
        "         WHERE C.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO",
        "           AND C.DATA_ABATE = :DATA_ABATE",
        "           AND (((R.APROVACAO_ORDEM_COMPRA = 1) AND (C.SITUACAO in ('AP','RE')))",
        "           OR  ((R.APROVACAO_ORDEM_COMPRA = 0) AND (C.SITUACAO in ('FE','RE'))))",
        "       ) V",
        "/* Clausula WHERE */",
        "/* Clausula ORDER BY */",
        "ORDER BY \"Número Ordem Compra\"",
    };
}

namespace {

// The orders of the list, for the two totals: same line, date and situation rule.
void ordensDaLista(std::vector<std::string>& sql) {
    // Closes the subselect X that the caller has left open after its last column, so the caller's
    // lines must end without a comma and refer to the order as C. PA supplies no column, but its
    // inner join drops the same orders as in the list. A company whose APROVACAO_ORDEM_COMPRA is
    // neither 1 nor 0 gets no orders at all, not even those in 'RE'.
    sql.insert(sql.end(),
               {
                   "          FROM TALVO_PEC.ORDEM_COMPRA_GADO C",
                   "          JOIN TALVO_PEC.PARAMETRO_ORDEM_COMPRA_GADO PA ON PA.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
                   "          JOIN TALVO_PEC.PARAMETROS R ON R.CODIGO_EMPRESA = C.CODIGO_EMPRESA",
                   "         WHERE C.ID_LINHA_PRODUCAO = :id_linha_producao",
                   "           AND C.DATA_ABATE = :data_abate",
                   "           AND (((R.APROVACAO_ORDEM_COMPRA = 1) AND (C.SITUACAO in ('AP','RE')))",
                   "           OR  ((R.APROVACAO_ORDEM_COMPRA = 0) AND (C.SITUACAO in ('FE','RE'))))",
                   "       ) X",
               });
}

} // namespace

// Sums the ordered items per order first and then over the orders, so an order with several items
// is still one row of X. The total does not look at the species: 10 head of sex 'F', 5 of 'M' and
// 2 of a species with neither give 10, 5 and 17. When no order matches, one row of nulls comes
// back, not zeros.
std::vector<std::string> SqlTotalAReceber() {
    std::vector<std::string> sql = {
        "SELECT SUM(X.VACA) \"Total Vaca a Receber\",",
        "       SUM(X.BOI) \"Total Boi a Receber\",",
        "       SUM(X.TOTAL) \"Total Geral a Receber\"",
        "  FROM (SELECT C.ID_ORDEM_COMPRA_GADO,",
        "               COALESCE((SELECT SUM(I.QUANTIDADE)",
        "                           FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I, TALVO_PEC.ESPECIE_GADO E",
        "                          WHERE I.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                            AND E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO",
        "                            AND E.SEXO = 'F'), 0) VACA,",
        "               COALESCE((SELECT SUM(I.QUANTIDADE)",
        "                           FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I, TALVO_PEC.ESPECIE_GADO E",
        "                          WHERE I.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                            AND E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO",
        "                            AND E.SEXO = 'M'), 0) BOI,",
        "               (SELECT SUM(I.QUANTIDADE)",
        "                  FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I",
        "                 WHERE I.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO) TOTAL",
    };
    // Has to come last, because the lines above stop inside the subselect.
    ordensDaLista(sql);
    return sql;
}

// Adds up the items of all receptions of each order, so receptions of 18 and 22 head count as 40.
// Unlike the ordered total, the general total here also joins ESPECIE_GADO, so an item without a
// matching species is left out of it. An order with nothing received gives 0 for both sexes and a
// null total, which the outer SUM skips.
std::vector<std::string> SqlTotalRecebidas() {
    std::vector<std::string> sql = {
        "SELECT SUM(X.VACA) \"Total Vaca Recebido\",",
        "       SUM(X.BOI) \"Total Boi Recebido\",",
        "       SUM(X.TOTAL) \"Total Geral Recebido\"",
        "  FROM (SELECT C.ID_ORDEM_COMPRA_GADO,",
        "               COALESCE((SELECT SUM(IR.QUANTIDADE)",
        "                           FROM TALVO_PEC.RECEBIMENTO_GADO RG, TALVO_PEC.ITEM_RECEBIMENTO_GADO IR,",
        "                                TALVO_PEC.ESPECIE_GADO E",
        "                          WHERE RG.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                            AND IR.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO",
        "                            AND E.ID_ESPECIE_GADO = IR.ID_ESPECIE_GADO",
        "                            AND E.SEXO = 'F'), 0) VACA,",
        "               COALESCE((SELECT SUM(IR.QUANTIDADE)",
        "                           FROM TALVO_PEC.RECEBIMENTO_GADO RG, TALVO_PEC.ITEM_RECEBIMENTO_GADO IR,",
        "                                TALVO_PEC.ESPECIE_GADO E",
        "                          WHERE RG.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                            AND IR.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO",
        "                            AND E.ID_ESPECIE_GADO = IR.ID_ESPECIE_GADO",
        "                            AND E.SEXO = 'M'), 0) BOI,",
        "               (SELECT SUM(IR.QUANTIDADE)",
        "                  FROM TALVO_PEC.RECEBIMENTO_GADO RG, TALVO_PEC.ITEM_RECEBIMENTO_GADO IR,",
        "                       TALVO_PEC.ESPECIE_GADO E",
        "                 WHERE RG.ID_ORDEM_COMPRA_GADO = C.ID_ORDEM_COMPRA_GADO",
        "                   AND IR.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO",
        "                   AND E.ID_ESPECIE_GADO = IR.ID_ESPECIE_GADO) TOTAL",
    };
    // The same ending as in SqlTotalAReceber keeps ordered and received figures on the same set of
    // orders.
    ordensDaLista(sql);
    return sql;
}

// A company without a row in PARAMETROS gives no row, which the caller has to tell apart from a
// row whose balanca is null.
std::vector<std::string> SqlBalancaPec() {
    return {
        "select /*PRG# 3284*/ balanca",
        "  from TALVO_PEC.PARAMETROS",
        " where CODIGO_EMPRESA = :codigo_empresa",
    };
}

std::string JuntaLinhas(const std::vector<std::string>& linhas) {
    std::string out;
    for (const auto& l : linhas) {
        // The break goes before a line and only once there is text, so no break trails the result
        // and an empty vector gives an empty text. Empty lines at the start vanish, while {"a",
        // "", "b"} keeps its blank line. The break also separates words, since some lines start
        // without a blank.
        if (!out.empty()) out += '\n';
        out += l;
    }
    return out;
}

} // namespace sql::RecebimentoGado
