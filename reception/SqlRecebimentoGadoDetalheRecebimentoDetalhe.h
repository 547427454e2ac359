#pragma once
// The statements of the item detail: the head count the item's pen allocations hold, the
// traceability of the order, and the order's slaughter lot number.
#include <string>
#include <vector>

namespace sql::RecebimentoGadoDetalheRecebimentoDetalhe {

// TOTAL: every head (live, dead, rejected, emergency) the allocations of
// :ID_ITEM_RECEBIMENTO_GADO hold, an empty count being none.
std::vector<std::string> SqlTotalAlocado();
// RASTREADO of the order :ID_ORDEM_COMPRA_GADO (0 when empty).
std::vector<std::string> SqlRastreadoOrdem();
// EXISTE: a slaughter lot of :ID_ORDEM_COMPRA_GADO already has carcass weighings.
std::vector<std::string> SqlCarcacaPesagemOrdem();
// NUMERO_LOTE of the first slaughter lot of :ID_ORDEM_COMPRA_GADO.
std::vector<std::string> SqlNumeroLoteOrdem();
// Every slaughter lot of :ID_ORDEM_COMPRA_GADO takes :NUMERO_LOTE.
std::vector<std::string> SqlAtualizaNumeroLote();

} // namespace sql::RecebimentoGadoDetalheRecebimentoDetalhe
