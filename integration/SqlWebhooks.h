#pragma once
// The statements of the webhook connection and of the reception webhook: the API's address
// and credentials, its resources, the log writer, and the producer invoices of an order with
// their items. Each returns the statement's lines; every value is a bound parameter.
#include <string>
#include <vector>

namespace sql::Webhooks {

// The API row of :nome_api (exact upper-cased name): URL without trailing "/", trimmed user
// and password.
std::vector<std::string> SqlDadosAPI();
// 1 when a resource :nome_recurso (any case) exists for an API whose name contains :nome_api
// (any case) and that has a URL.
std::vector<std::string> SqlRecursoHabilitado();
// STORED_PROCEDURE of that resource.
std::vector<std::string> SqlNomeServico();
// NOME_RECURSO of the resource whose STORED_PROCEDURE equals :servico (any case), for an API
// whose name contains :nome_api and that has a URL.
std::vector<std::string> SqlNomeRecurso();
// The resource :nome_recurso (any case) whose STORED_PROCEDURE contains :stored_procedure
// (any case); at most one row.
std::vector<std::string> SqlIntegracaoRecurso();
// Everything one post of the resource :nome_recurso of the API :nome_api looks up, in one
// round trip, each value as the five statements above give it: whether the resource is
// enabled ("habilitado"), its service path ("servico": its STORED_PROCEDURE, or :nome_recurso),
// the resource name of that path ("nome_recurso"), the resource row of both
// ("id_integracao_recurso", null when none), and the API row of :nome_api_maiusculo ("url",
// "usuario", "senha"; "api_existe").
std::vector<std::string> SqlConfiguracaoEnvio();
// Writes a log row numbered by the sequence named by :sequence and, in the same statement
// (one round trip per attempt), marks the earlier
// pending rows of the same resource, operation word and key as resolved by it; only when
// there was none, the resource's pointer and last message are set. Answers the number of
// rows resolved ("resolvidos").
std::vector<std::string> SqlGravaLog();

// The producer invoices of :id_ordem_compra_gado, members of the webhook document in order,
// then ID_NOTA_FISCAL_PRODUTOR.
std::vector<std::string> SqlRecebimentoAnimais();
// The items of the invoices of :id_ordem_compra_gado, by invoice (ID_NOTA_FISCAL_PRODUTOR
// last): read once for the whole order.
std::vector<std::string> SqlRecebimentoAnimaisItem();

} // namespace sql::Webhooks
