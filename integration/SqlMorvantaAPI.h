#pragma once
// The statements of the integration service client: its configuration, the resource lookup,
// the production line's integration flags, the rows of each document it sends, the log row
// it re-sends and the log routine. Each returns the statement's lines.
#include <string>
#include <vector>

namespace sql::MorvantaAPI {

// Host (everything before the URL's second colon), port (everything after it), user and
// password of the API "MORVANTAAPI".
std::vector<std::string> SqlConfiguracaoMorvantaAPI();
// The resource :NOME_RECURSO of the API (exact name).
std::vector<std::string> SqlBuscaRecurso();
// The API row itself.
std::vector<std::string> SqlBuscaServico();

// Production line flags and the order's integration id (:id_ordem_compra_gado).
std::vector<std::string> SqlLinhaProducaoOrdemCompra();
// The highest flags among the lines with integrated orders slaughtered on :data_abate.
std::vector<std::string> SqlLinhaProducao();
// The open contingency of :id_linha_producao (null when none).
std::vector<std::string> SqlMorvantaApiContingencia();
std::vector<std::string> SqlOrdemCompraGado();

// The reception document of :id_ordem_compra_gado.
std::vector<std::string> SqlRecebimentoCnpj();
std::vector<std::string> SqlRecebimentoGado();
std::vector<std::string> SqlRecebimentoGadoItem();
std::vector<std::string> SqlRecebimentoCurral();
std::vector<std::string> SqlRecebimentoBalancao();
std::vector<std::string> SqlRecebimentoNotaProdutor();
std::vector<std::string> SqlRecebimentoNotaProdutorItem();

// The slaughter schedule of :data_abate.
std::vector<std::string> SqlLoteAbate();
std::vector<std::string> SqlLoteAbateCurral();

// The carcass weighings of :id_lote_abate.
std::vector<std::string> SqlLoteAbateCnpj();
std::vector<std::string> SqlCarcacaPesagemLote();
std::vector<std::string> SqlCarcacaPesagem();

// One log row (:id_integracao_log) with its API's name and its key as text.
std::vector<std::string> SqlLogIntegracao();
// The log routine.
std::vector<std::string> SqlInsereLog();

} // namespace sql::MorvantaAPI
