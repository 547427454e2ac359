/*
 * Supplies the SQL of the arrival entry in two shapes: single strings for the search lists, where
 * a key is written into the text as digits, and line lists whose values are bound as named
 * parameters. The travel-time statements share one helper, which builds the hour and minute
 * columns over whichever source supplies the two dates. The item statements belong together: the
 * insert and update take parameters named after the columns of the item query, so a renamed alias
 * has to change in them too.
 */
#include "weighing/SqlRecebimentoGadoDetalheRecebimento.h"

#include <cmath>
#include <cstdio>

namespace sql::RecebimentoGadoDetalheRecebimento {

namespace {

// A key as the digits of a whole number: the only way a value reaches a list's statement.
std::string numero(double v) {
    // NaN and infinity have no digits to print. As NULL they turn the filter into "= NULL", which
    // matches no row, so the list comes back empty instead of failing on bad SQL.
    if (!std::isfinite(v)) return "NULL";
    char b[32];
    // Truncating first matters because "%.0f" alone rounds: 12.7 has to give "12", not "13".
    std::snprintf(b, sizeof b, "%.0f", std::trunc(v));
    return b;
}

// The hours and minutes of the time from DATA_EMBARQUE to DATA_CHEGADA, as the database's
// routines give it in hours: two digits of hours, two of minutes.
const char* const kMinutosViagem = "ROUND(TALVO.HORAS(TALVO.DIFERENCA_DATA_HORA(DATA_CHEGADA, DATA_EMBARQUE)) * 60)";

// `de` is the FROM line and has to bring DATA_CHEGADA and DATA_EMBARQUE into scope under exactly
// these names. The total is rounded to whole minutes before it is split, so the two parts agree:
// 8.5 hours are 510 minutes, giving "08" and "30", while 7.999 hours round to 480 and give "08"
// and "00", never 60 minutes. The result is exactly three lines, which SqlPesagemVinculada relies
// on.
std::vector<std::string> horasMinutos(const std::string& de) {
    const std::string m = kMinutosViagem;
    return {
        "SELECT LPAD(TRUNC(" + m + " / 60)::BIGINT::TEXT, 2, '0') HORAS,",
        "       LPAD(MOD(ABS(" + m + "), 60)::BIGINT::TEXT, 2, '0') MINUTOS",
        de,
    };
}

} // namespace

// A login without an employee row gives an empty result, not a row of nulls, so the caller has to
// handle both.
std::vector<std::string> SqlFuncionario() {
    return {
        "SELECT f.permite_recepcionar_especie",
        "      ,f.permite_pesomanual_recebimento",
        "  FROM talvo_rh.funcionario f",
        " WHERE f.username = SESSION_USER",
    };
}

// DISTINCT keeps an entity linked to the type more than once from being listed twice. The type
// code is fixed here but is the parameter :TIPO_PECUARISTA in SqlPecuaristaChegada; both must name
// the same type, or a rancher picked from this list is not found by the look-up.
std::string SqlPesquisaPecuaristaChegada() {
    return " Select distinct e.codigo_entidade \"Entidade\", e.nome \"Nome\", e.CPF_CNPJ \"CPF/CNPJ\"  from "
           "talvo_ven.v_entidade e, talvo_ven.relacionamento_entidade r, talvo_ven.tipo_entidade t  where "
           "e.id_entidade = r.id_entidade and r.id_tipo_entidade = t.id_tipo_entidade AND t.codigo_tipo_entidade = 5";
}

// The key closes the statement, so an entity 15 ends it with "id_entidade = 15"; a further
// condition would have to start with a space.
std::string SqlPesquisaPropriedade(double idEntidade) {
    return " Select id_propriedade_rural \"Propriedade Rural\",inscricao_produtor \"Inscrição Produtor\",cep \"Cep\", "
           "cnpj_propriedade \"CNPJ\", endereco||' '||numero \"Endereço\",telefone \"Telefone\" from "
           "talvo_pec.propriedade_rural   where id_entidade = " +
           numero(idEntidade);
}

std::string SqlPesquisaPesagemOrdem(double idOrdemCompraGado) {
    return " SELECT ID_PESAGEM_GADO \"Código\", PLACA_CAMINHAO \"Placa\",  DATA \"Data\", Motorista \"Motorista\" FROM "
           "TALVO_PEC.PESAGEM_GADO  WHERE ID_ORDEM_COMPRA_GADO = " +
           numero(idOrdemCompraGado);
}

// The join adds no column but acts as a filter: a carrier without a matching entity is left out of
// the list.
std::string SqlPesquisaTransportadora() {
    return "SELECT t.sequencial_transportadora \"Código\",       t.razao_social \"Transportadora\"  FROM "
           "talvo_ven.transportadora t, talvo_ven.v_entidade e Where t.id_entidade = e.id_entidade";
}

std::string SqlPesquisaFrota() {
    return "SELECT codigo_tipo \"Código\",       descricao \"Descrição\"  FROM talvo_fro.tipo_frota WHERE "
           "visibilidade_compras = 1";
}

// As with the carriers, the join to the entity view only filters, here dropping employees without
// a matching entity.
std::string SqlPesquisaMotorista() {
    return "SELECT /*PRG#4407*/  F.codigo_funcionario \"Código\" , F.Nome \"Nome\"   FROM TALVO_RH.funcionario F, "
           "talvo_ven.v_entidade e    WHERE F.id_entidade = e.id_entidade and F.SITUACAO = 'A'   ORDER BY F.NOME   ";
}

// The code is matched together with the type, so an entity that exists only under another type
// gives no row. ATIVA is returned instead of filtered on, which lets the caller tell an inactive
// rancher from an unknown one.
std::vector<std::string> SqlPecuaristaChegada() {
    return {
        "SELECT E.NOME, E.ID_ENTIDADE, E.ATIVA",
        "  FROM TALVO_VEN.ENTIDADE E",
        "  JOIN TALVO_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE",
        "  JOIN TALVO_VEN.TIPO_ENTIDADE T ON T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE",
        " WHERE T.CODIGO_TIPO_ENTIDADE = :TIPO_PECUARISTA",
        "   AND E.CODIGO_ENTIDADE = :CODIGO_ENTIDADE",
    };
}

std::vector<std::string> SqlPesagemVinculada() {
    std::vector<std::string> l = horasMinutos("  FROM TALVO_PEC.PESAGEM_GADO P");
    // The helper's lines are two of SELECT and one of FROM. The second gets a comma and the extra
    // columns go in at index 2, ahead of the FROM; a change in the helper's line count would put
    // them in the wrong place.
    l[1] += ",";
    l.insert(l.begin() + 2, "       KM_RODADO, DATA_EMBARQUE, DATA_CHEGADA, MOTORISTA, PLACA_CAMINHAO, UF_PLACA");
    l.push_back(" WHERE P.ID_PESAGEM_GADO = :ID_PESAGEM_GADO");
    return l;
}

// The one-row subquery gives the two parameters the column names the shared expression reads, so
// loose dates go through the same calculation as a stored weighing. The casts give the parameters
// a definite type.
std::vector<std::string> SqlTempoViagemDatas() {
    return horasMinutos("  FROM (SELECT CAST(:DATA_CHEGADA AS TIMESTAMP) DATA_CHEGADA,"
                        " CAST(:DATA_EMBARQUE AS TIMESTAMP) DATA_EMBARQUE) D");
}

std::vector<std::string> SqlTempoViagemPesagem() {
    std::vector<std::string> l = horasMinutos("  FROM TALVO_PEC.PESAGEM_GADO P");
    l.push_back(" WHERE P.ID_PESAGEM_GADO = :ID_PESAGEM_GADO");
    return l;
}

// Plate and state must both match, and the inner join means equipment without a known fleet type
// gives no row.
std::vector<std::string> SqlEquipamento() {
    return {
        " select eq.codigo_equipamento",
        "       ,eq.carimbo_recepcao",
        "       ,t.codigo_tipo",
        "       ,t.descricao",
        "       ,t.visibilidade_compras",
        "   from talvo_fro.equipamento eq, talvo_fro.tipo_frota t",
        "  where eq.codigo_tipo = t.codigo_tipo",
        "    and eq.numero_placa = :PLACA",
        "    and eq.uf_placa = :UF_PLACA",
    };
}

// The breed is a LEFT JOIN because an item may have none, and such an item must still be listed;
// species and reception are required. The quoted aliases double as parameter names in
// SqlInsereItem and SqlAlteraItem.
std::vector<std::string> SqlItens() {
    return {
        "SELECT E.ID_ESPECIE_GADO \"Código Espécie\",",
        "       E.DESCRICAO \"Espécie\",",
        "       I.QUANTIDADE \"Quantidade\",",
        "       I.ID_RECEBIMENTO_GADO,",
        "       I.ID_ITEM_RECEBIMENTO_GADO,",
        "       I.ID_RACA,",
        "       R.CODIGO_RACA,",
        "       R.DESCRICAO DESCRICAO_RACA,",
        "       RE.ID_ORDEM_COMPRA_GADO",
        "  FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO I",
        "  JOIN TALVO_PEC.RECEBIMENTO_GADO RE ON RE.ID_RECEBIMENTO_GADO = I.ID_RECEBIMENTO_GADO ",
        "  JOIN TALVO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO     = I.ID_ESPECIE_GADO",
        "  LEFT JOIN TALVO_PEC.RACA R ON R.ID_RACA         = I.ID_RACA",
        " WHERE I.ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO",
        " ORDER BY I.ID_ITEM_RECEBIMENTO_GADO",
    };
}

// The item key is a parameter like the others, so the caller must have a value for it before the
// insert runs.
std::vector<std::string> SqlInsereItem() {
    return {
        "INSERT INTO TALVO_PEC.ITEM_RECEBIMENTO_GADO",
        "  (ID_ESPECIE_GADO, QUANTIDADE, ID_RECEBIMENTO_GADO, ID_ITEM_RECEBIMENTO_GADO, ID_RACA)",
        "VALUES",
        "  (:\"Código Espécie\", :\"Quantidade\", :ID_RECEBIMENTO_GADO, :ID_ITEM_RECEBIMENTO_GADO, :ID_RACA)",
    };
}

// The reception is not among the columns set, so an edit cannot move an item to another arrival.
// The row is found by the key's old value.
std::vector<std::string> SqlAlteraItem() {
    return {
        "UPDATE TALVO_PEC.ITEM_RECEBIMENTO_GADO",
        "   SET ID_ESPECIE_GADO = :\"Código Espécie\",",
        "       QUANTIDADE = :\"Quantidade\",",
        "       ID_RACA = :ID_RACA",
        " WHERE ID_ITEM_RECEBIMENTO_GADO = :OLD_ID_ITEM_RECEBIMENTO_GADO",
    };
}

std::vector<std::string> SqlExcluiItem() {
    return {
        "DELETE FROM TALVO_PEC.ITEM_RECEBIMENTO_GADO",
        " WHERE ID_ITEM_RECEBIMENTO_GADO = :OLD_ID_ITEM_RECEBIMENTO_GADO",
    };
}

// Returns the species when the order accepts it, otherwise no row. With PESO_MORTO at 1 the first
// branch accepts any existing species; with 0 or null the second one wants it among the order's
// items. UNION also merges repeats, so an order with three items of one species still gives a
// single row.
std::vector<std::string> SqlEspecieNegociada() {
    return {
        "/*PRG# 3413*/",
        "SELECT E.ID_ESPECIE_GADO",
        "  FROM TALVO_PEC.ESPECIE_GADO E",
        "  JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        " WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO",
        "   AND COALESCE(O.PESO_MORTO, 0) = 1",
        "UNION",
        "SELECT I.ID_ESPECIE_GADO",
        "  FROM TALVO_PEC.ITEM_ORDEM_COMPRA_GADO I",
        "  JOIN TALVO_PEC.ORDEM_COMPRA_GADO O ON O.ID_ORDEM_COMPRA_GADO = I.ID_ORDEM_COMPRA_GADO",
        " WHERE I.ID_ORDEM_COMPRA_GADO = :ID_ORDEM_COMPRA_GADO",
        "   AND I.ID_ESPECIE_GADO = :ID_ESPECIE_GADO",
        "   AND COALESCE(O.PESO_MORTO, 0) = 0",
    };
}

std::vector<std::string> SqlItensAutomaticos() {
    return {
        "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(:p_id_ordem_compra_gado, "
        ":p_id_recebimento_gado)",
    };
}

// Plate and note come from the reception, weights and times from the weighing. The inner join
// means a weighing not yet linked to a reception gives no ticket row. Dates and times of the two
// weights are already text, ready to print.
std::vector<std::string> SqlTicket() {
    return {
        "SELECT PG.ID_PESAGEM_GADO,",
        "       PG.DATA,",
        "       RG.PLACA_CAMINHAO PLACA,",
        "       PG.PESO_BRUTO,",
        "       PG.TARA,",
        "       PG.PESO_LIQUIDO,",
        "       RG.OBSERVACAO,",
        "       TO_CHAR(PG.DATA_PESO_BRUTO, 'DD/MM/YYYY') DATA_PESO_BRUTO,",
        "       TO_CHAR(PG.DATA_PESO_BRUTO, 'HH24:MI') \"HORÁRIO PESO BRUTO\",",
        "       TO_CHAR(PG.DATA_TARA, 'DD/MM/YYYY') DATA_TARA,",
        "       TO_CHAR(PG.DATA_TARA, 'HH24:MI') \"HORÁRIO TARA\"",
        "  FROM TALVO_PEC.RECEBIMENTO_GADO RG, TALVO_PEC.PESAGEM_GADO PG",
        " WHERE RG.ID_PESAGEM_GADO = PG.ID_PESAGEM_GADO",
        "   AND PG.ID_PESAGEM_GADO = :ID_PESAGEM_GADO",
    };
}

// The window sums run over the whole arrival and repeat on each row: pens of 20 and 18 head both
// show TOTAL_QUANTIDADE 38. An arrival without weighings gives no row, and so no totals either.
std::vector<std::string> SqlPesagensCurral() {
    return {
        "SELECT LAP.ID_LOTE_ABATE_PESAGEM,",
        "       LAP.ID_ITEM_RECEBIMENTO_GADO,",
        "       LAP.NUMERO_CURRAL,",
        "       LAP.QUANTIDADE,",
        "       LAP.PESO,",
        "       LAP.MANUAL,",
        "       LAP.TIPO_PESAGEM,",
        "       SUM(LAP.PESO) OVER () TOTAL_PESO,",
        "       SUM(LAP.QUANTIDADE) OVER () TOTAL_QUANTIDADE",
        "  FROM TALVO_PEC.LOTE_ABATE_PESAGEM LAP",
        "  JOIN TALVO_PEC.ITEM_RECEBIMENTO_GADO IRG ON IRG.ID_ITEM_RECEBIMENTO_GADO = LAP.ID_ITEM_RECEBIMENTO_GADO",
        " WHERE IRG.ID_RECEBIMENTO_GADO = :ID_RECEBIMENTO_GADO",
        " ORDER BY ID_LOTE_ABATE_PESAGEM DESC",
    };
}

} // namespace sql::RecebimentoGadoDetalheRecebimento
