#pragma once
// Statements shared by the two forms that edit an item of an arrival (typed head counts and
// pen weighing): the reception and company the item belongs to, the species and breed
// look-ups and searches, the item's pen allocations, and a slaughter lot's situation following
// its pen allocation.
#include <string>
#include <vector>

namespace sql::ItemRecebimentoGado {

// ID_ORDEM_COMPRA_GADO, DATA_FECHAMENTO of the reception :ID_RECEBIMENTO_GADO, with the
// TIPO_LOTE_ABATE and LOCAL_RECEBIMENTO_ANIMAIS of its order's company (one row or none).
std::vector<std::string> SqlRecebimentoDoItem();
// DESCRICAO and ATIVO of the species :ID_ESPECIE_GADO.
std::vector<std::string> SqlEspecieGado();
// The search lists of the active species and of the breeds.
std::vector<std::string> SqlPesquisaEspecie();
std::vector<std::string> SqlPesquisaRaca();
// Pen allocations of :ID_ITEM_RECEBIMENTO_GADO with their slaughter lot (when they have one)
// and the number of carcass weighings of that lot.
std::vector<std::string> SqlAlocacoesCurral();
// Insert, modify and delete of an allocation (parameters :FIELD / :OLD_FIELD).
std::vector<std::string> SqlInsereAlocacaoCurral();
std::vector<std::string> SqlAlteraAlocacaoCurral();
std::vector<std::string> SqlExcluiAlocacaoCurral();
// The slaughter lot :ID_LOTE_ABATE takes the situation :SITUACAO of its allocation.
std::vector<std::string> SqlSituacaoLoteAbate();

} // namespace sql::ItemRecebimentoGado
