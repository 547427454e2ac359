#pragma once
// Statements of the arrival entry (U_RecebimentoGadoDetalheRecebimento): its lookups, the
// lists its search buttons offer, the arrival's items and the weighing ticket.
#include <string>
#include <vector>

namespace sql::RecebimentoGadoDetalheRecebimento {

// The permissions as an employee of the session's login (not of the role it took on).
std::vector<std::string> SqlFuncionario();

// ---- lists of the search buttons (the statement handed to the search dialog) ----
// Ranchers: entities of the rancher type.
std::string SqlPesquisaPecuaristaChegada();
// Properties of one rancher's entity.
std::string SqlPesquisaPropriedade(double idEntidade);
// Truck weighings of one purchase order.
std::string SqlPesquisaPesagemOrdem(double idOrdemCompraGado);
std::string SqlPesquisaTransportadora();
std::string SqlPesquisaFrota();
std::string SqlPesquisaMotorista();

// ---- lookups ----
std::vector<std::string> SqlPecuaristaChegada();
std::vector<std::string> SqlPesagemVinculada();
// Hours and minutes between :DATA_CHEGADA and :DATA_EMBARQUE.
std::vector<std::string> SqlTempoViagemDatas();
// Hours and minutes of the truck weighing :ID_PESAGEM_GADO's travel.
std::vector<std::string> SqlTempoViagemPesagem();
std::vector<std::string> SqlEquipamento();

// ---- items ----
std::vector<std::string> SqlItens();
std::vector<std::string> SqlInsereItem();
std::vector<std::string> SqlAlteraItem();
std::vector<std::string> SqlExcluiItem();
std::vector<std::string> SqlEspecieNegociada();
std::vector<std::string> SqlItensAutomaticos();

// ---- ticket ----
std::vector<std::string> SqlTicket();
std::vector<std::string> SqlPesagensCurral();

} // namespace sql::RecebimentoGadoDetalheRecebimento
