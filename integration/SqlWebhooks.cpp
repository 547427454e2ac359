/*
 * Supplies the PostgreSQL texts for sending webhooks: they translate between a resource's name and
 * its service, fetch the address and login, record the outcome and read the animal reception that
 * is posted. The small lookups each answer one question, while SqlConfiguracaoEnvio answers the
 * same questions in one round trip, so a change to a matching rule has to be made in both places.
 * Its resource id is what SqlGravaLog files the log under. Nothing here holds state or runs a
 * statement.
 */
#include "integration/SqlWebhooks.h"

namespace sql::Webhooks {

// Only the column is put in capitals, so the caller must pass :nome_api in capitals already; 'Abc'
// would match nothing.
std::vector<std::string> SqlDadosAPI() {
    // rtrim removes every trailing slash, so 'x/y//' becomes 'x/y' and a path can be appended with
    // a single slash.
    return {
        "SELECT a.id_integracao_api",     "     , a.nome",
        "     , rtrim(a.url, '/') url",   "     , trim(a.usuario) usuario",
        "     , trim(a.senha) senha",     "  FROM talvo_mat.integracao_api a",
        " WHERE UPPER(nome) = :nome_api",
    };
}

// The answer is whether a row comes back, not its value. The API's name needs only to contain
// :nome_api, unlike in SqlDadosAPI, where the whole name must match. An API whose URL is null
// counts as not enabled.
std::vector<std::string> SqlRecursoHabilitado() {
    return {
        "SELECT 1",
        "  FROM talvo_mat.integracao_api a",
        "  JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        " WHERE upper(r.nome_recurso) = upper(:nome_recurso)",
        "   AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "   AND a.url IS NOT NULL",
        " LIMIT 1",
    };
}

// Takes a resource's name to its service. When several resources match, the lowest id wins, so
// repeated calls agree; no row means that no service is configured for the name.
std::vector<std::string> SqlNomeServico() {
    return {
        "SELECT r.stored_procedure",
        "  FROM talvo_mat.integracao_api a",
        "  JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        " WHERE upper(r.nome_recurso) = upper(:nome_recurso)",
        "   AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "   AND a.url IS NOT NULL",
        "   AND r.stored_procedure IS NOT NULL",
        " ORDER BY r.id_integracao_recurso",
        " LIMIT 1",
    };
}

// The way back from service to resource name. Resources can share a service: if 5 and 8 both have
// it, the name of 5 is returned, even for a caller that started from 8.
std::vector<std::string> SqlNomeRecurso() {
    return {
        "SELECT r.nome_recurso",
        "  FROM talvo_mat.integracao_api a",
        "  JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        " WHERE upper(r.stored_procedure) = upper(:servico)",
        "   AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "   AND a.url IS NOT NULL",
        " ORDER BY r.id_integracao_recurso",
        " LIMIT 1",
    };
}

// The service matches when it contains :stored_procedure. A resource with a null service is never
// found, because strpos then gives null. The API is not looked at, so the resource may belong to
// any of them.
std::vector<std::string> SqlIntegracaoRecurso() {
    return {
        "SELECT r.id_integracao_recurso, r.id_integracao_api, r.nome_recurso, r.stored_procedure,",
        "       r.frequencia, r.id_job, r.ponteiro_integracao, r.ultima_mensagem, r.resolve_automatico",
        "  FROM talvo_mat.integracao_recurso r",
        " WHERE upper(r.nome_recurso) = upper(:nome_recurso)",
        "   AND strpos(upper(r.stored_procedure), upper(:stored_procedure)) > 0",
        " ORDER BY r.id_integracao_recurso",
        " LIMIT 1",
    };
}

// Gives exactly one row whatever is configured, since each step falls back or yields null instead
// of dropping the row. The name becomes a service (else the name itself), and the service becomes
// a resource name (else the service). For 'ABC' with no matching resource, both servico and
// nome_recurso are 'ABC', habilitado is false and the id is null.
std::vector<std::string> SqlConfiguracaoEnvio() {
    // habilitado tests the name as given, but the id is looked up by the translated one. The
    // caller fills in two forms of the API's name: :nome_api is searched for within names,
    // :nome_api_maiusculo must equal the whole name in capitals. api_existe tells a missing API
    // from one whose URL is null.
    return {
        "WITH servico AS (",
        "  SELECT coalesce((SELECT r.stored_procedure",
        "                     FROM talvo_mat.integracao_api a",
        "                     JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        "                    WHERE upper(r.nome_recurso) = upper(:nome_recurso)",
        "                      AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "                      AND a.url IS NOT NULL",
        "                      AND r.stored_procedure IS NOT NULL",
        "                    ORDER BY r.id_integracao_recurso",
        "                    LIMIT 1), :nome_recurso) caminho",
        "), recurso AS (",
        "  SELECT s.caminho,",
        "         coalesce((SELECT r.nome_recurso",
        "                     FROM talvo_mat.integracao_api a",
        "                     JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        "                    WHERE upper(r.stored_procedure) = upper(s.caminho)",
        "                      AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "                      AND a.url IS NOT NULL",
        "                    ORDER BY r.id_integracao_recurso",
        "                    LIMIT 1), s.caminho) nome",
        "    FROM servico s",
        ")",
        "SELECT EXISTS (SELECT 1",
        "                 FROM talvo_mat.integracao_api a",
        "                 JOIN talvo_mat.integracao_recurso r ON r.id_integracao_api = a.id_integracao_api",
        "                WHERE upper(r.nome_recurso) = upper(:nome_recurso)",
        "                  AND strpos(upper(a.nome), upper(:nome_api)) > 0",
        "                  AND a.url IS NOT NULL) habilitado,",
        "       c.caminho servico,",
        "       c.nome nome_recurso,",
        "       (SELECT r.id_integracao_recurso",
        "          FROM talvo_mat.integracao_recurso r",
        "         WHERE upper(r.nome_recurso) = upper(c.nome)",
        "           AND strpos(upper(r.stored_procedure), upper(c.caminho)) > 0",
        "         ORDER BY r.id_integracao_recurso",
        "         LIMIT 1) id_integracao_recurso,",
        "       api.id_integracao_api IS NOT NULL api_existe,",
        "       api.url, api.usuario, api.senha",
        "  FROM recurso c",
        "  LEFT JOIN LATERAL (SELECT a.id_integracao_api, rtrim(a.url, '/') url, trim(a.usuario) usuario,",
        "                            trim(a.senha) senha",
        "                       FROM talvo_mat.integracao_api a",
        "                      WHERE UPPER(a.nome) = :nome_api_maiusculo",
        "                      LIMIT 1) api ON true",
    };
}

// Inserts the log row, closes earlier pending rows (resolve_integracao = 1) of the same resource,
// identifier and key by pointing them to the new one, and moves the resource's pointer only if
// none was closed. The id is drawn once in sequencial so that all parts agree on it. One of the
// two key columns is null in each row, hence IS NOT DISTINCT FROM, as = would never match. '123'
// is stored as a number, but 21 digits go to the character column. The key test is repeated and
// must stay identical in the insert and the update.
std::vector<std::string> SqlGravaLog() {
    // A key made of digits goes to CHAVE, any other to CHAVE_CARACTER.
    return {
        "WITH sequencial AS (SELECT nextval(:sequence) id_integracao_log), novo AS (",
        "  INSERT INTO talvo_mat.integracao_log",
        "         (id_integracao_log, id_integracao_recurso, timestamp_log, identificador, chave, chave_caracter,",
        "          situacao, json_envio, json_retorno, mensagem_retorno, resolve_integracao)",
        "  SELECT s.id_integracao_log, :id_integracao_recurso, LOCALTIMESTAMP(0), :identificador,",
        "          CASE WHEN :chave ~ '^[0-9]{1,20}$' THEN CAST(:chave AS numeric) END,",
        "          CASE WHEN :chave ~ '^[0-9]{1,20}$' THEN NULL ELSE :chave END,",
        "          :situacao, :json_envio, :json_retorno, :mensagem_retorno, :resolve_integracao",
        "    FROM sequencial s",
        "  RETURNING id_integracao_log",
        "), resolvidos AS (",
        "  UPDATE talvo_mat.integracao_log l",
        "     SET id_resolve_integracao = (SELECT id_integracao_log FROM sequencial), resolve_integracao = 0",
        "   WHERE l.id_integracao_recurso = :id_integracao_recurso",
        "     AND l.id_integracao_log < (SELECT id_integracao_log FROM sequencial)",
        "     AND l.identificador = :identificador",
        "     AND l.chave IS NOT DISTINCT FROM CASE WHEN :chave ~ '^[0-9]{1,20}$' THEN CAST(:chave AS numeric) END",
        "     AND l.chave_caracter IS NOT DISTINCT FROM CASE WHEN :chave ~ '^[0-9]{1,20}$' THEN NULL ELSE :chave END",
        "     AND l.resolve_integracao = 1",
        "  RETURNING l.id_integracao_log",
        "), ponteiro AS (",
        "  UPDATE talvo_mat.integracao_recurso r",
        "     SET ponteiro_integracao = to_char(LOCALTIMESTAMP(0), 'DD/MM/YYYY HH24:MI:SS'),",
        "         ultima_mensagem = :ultima_mensagem",
        "   WHERE r.id_integracao_recurso = :id_integracao_recurso",
        "     AND NOT EXISTS (SELECT 1 FROM resolvidos)",
        "  RETURNING 1",
        ")",
        "SELECT (SELECT count(*) FROM resolvidos) resolvidos, (SELECT count(*) FROM novo) novos,",
        "       (SELECT count(*) FROM ponteiro) ponteiros",
    };
}

// One row per producer invoice of the order. An invoice without a rural property stays, with a
// null cnpj_propriedade_rural, but one whose entity is not found drops out.
std::vector<std::string> SqlRecebimentoAnimais() {
    // The model codes are a mapping, not padding: 4 becomes '04', but 6 becomes '01' and 1 becomes
    // '1B'. A model outside the list gives null. Any operation other than 1901 and 2901, null
    // included, is type 'N'.
    return {
        "SELECT o.codigo_empresa,",
        "       CASE WHEN n.codigo_natureza_operacao IN (1901, 2901) THEN 'B' ELSE 'N' END tipo,",
        "       n.id_ordem_compra_gado id_ordem_compra,",
        "       CASE n.modelo_documento_fiscal WHEN 1 THEN '1B' WHEN 4 THEN '04' WHEN 5 THEN '55'",
        "                                      WHEN 6 THEN '01' WHEN 7 THEN 'GTA' END modelo_documento,",
        "       n.especie,",
        "       n.numero_nota_fiscal_produtor documento,",
        "       n.serie,",
        "       n.chave_acesso,",
        "       e.cpf_cnpj cnpj,",
        "       p.cnpj_propriedade cnpj_propriedade_rural,",
        "       n.data_emissao,",
        "       n.data_entrada,",
        "       n.valor_total,",
        "       n.id_nota_fiscal_produtor",
        "  FROM talvo_pec.nota_fiscal_produtor n",
        "  JOIN talvo_pec.ordem_compra_gado o ON o.id_ordem_compra_gado = n.id_ordem_compra_gado",
        "  JOIN talvo_ven.entidade e ON e.id_entidade = n.id_entidade",
        "  LEFT JOIN talvo_pec.propriedade_rural p ON p.id_propriedade_rural = n.id_propriedade_rural",
        " WHERE n.id_ordem_compra_gado = :id_ordem_compra_gado",
        " ORDER BY n.id_nota_fiscal_produtor",
    };
}

// The items are tied to their invoice by id_nota_fiscal_produtor and sorted by it first, in the
// same order as SqlRecebimentoAnimais. The unit value is rounded, so it need not multiply back to
// the total: 1000.00 over 3 heads gives 333.33, while valor_total stays 1000.00.
std::vector<std::string> SqlRecebimentoAnimaisItem() {
    // An item without heads has no unit value (null, sent as 0) instead of failing the post.
    return {
        "SELECT g.codigo_material_recebimento codigo_produto,",
        "       i.quantidade,",
        "       round(i.valor / NULLIF(i.quantidade, 0), 2) valor_unitario,",
        "       i.valor valor_total,",
        "       i.id_nota_fiscal_produtor",
        "  FROM talvo_pec.item_nota_fiscal_produtor i",
        "  JOIN talvo_pec.nota_fiscal_produtor n ON n.id_nota_fiscal_produtor = i.id_nota_fiscal_produtor",
        "  JOIN talvo_pec.especie_gado g ON g.id_especie_gado = i.id_especie_gado",
        "  LEFT JOIN talvo_ven.produto pr ON pr.codigo_material = g.codigo_material_recebimento",
        " WHERE n.id_ordem_compra_gado = :id_ordem_compra_gado",
        " ORDER BY i.id_nota_fiscal_produtor, i.id_item_nota_fiscal_produtor",
    };
}

} // namespace sql::Webhooks
