#pragma once
// The statements of the reception record: the receptions of one purchase order with what the
// arrival entry writes back, the order's head and weight totals, its settlement, the company's
// livestock parameters, the truck weighings, the producer invoices and their totals, and the
// look-ups of the checks made before a reception is saved.
#include <string>
#include <vector>

namespace sql::RecebimentoGadoDetalhe {

// Receptions of :ID_ORDEM_COMPRA, by "Número Recebimento".
std::vector<std::string> SqlRecebimentos();
// Insert, modify and delete of a reception (parameters :FIELD / :OLD_FIELD).
std::vector<std::string> SqlInsereRecebimento();
std::vector<std::string> SqlAlteraRecebimento();
std::vector<std::string> SqlExcluiRecebimento();
// TOTAL_BOI, TOTAL_VACA, TOTAL_GERAL, PESO_TOTAL, MEDIA of :ID_ORDEM_COMPRA (one row).
std::vector<std::string> SqlTotalRecebimento();
// The closed, not cancelled settlement of :ID_ORDEM_COMPRA.
std::vector<std::string> SqlConsultaAcerto();
// The livestock parameters of :CODIGO_EMPRESA.
std::vector<std::string> SqlParametro();
// TIPO and MOTIVO of the latest block-history row of :ID_PROPRIEDADE_RURAL.
std::vector<std::string> SqlVerificaSituacao();
// Truck weighings of :ID_ORDEM_COMPRA_GADO (all of them when :ID_PESAGEM_GADO is 0).
std::vector<std::string> SqlPesagens();
std::vector<std::string> SqlInserePesagem();
std::vector<std::string> SqlAlteraPesagem();
std::vector<std::string> SqlExcluiPesagem();
// Producer invoices of :ID_ORDEM_COMPRA_GADO and their totals.
std::vector<std::string> SqlNotasFiscais();
std::vector<std::string> SqlTotalNota();
// The document-number mask of :CODIGO_EMPRESA.
std::vector<std::string> SqlNotaEntradaParametro();
// 1 as EXISTE when :ID_ORDEM_COMPRA_GADO has a closed slaughter lot.
std::vector<std::string> SqlEscalaAbateFechada();
// ID_RECEBIMENTO_GADO_INTEGRA of the receptions of :ID_ORDEM_COMPRA_GADO.
std::vector<std::string> SqlRecebimentoIntegracao();
// Closes ('F') or reopens ('R') the reception of :ID_ORDEM_COMPRA_GADO.
std::vector<std::string> SqlFecharReabrirRecebimento();
// The property :ID_PROPRIEDADE_RURAL when it belongs to the rancher :CODIGO_ENTIDADE.
std::vector<std::string> SqlPropriedadeDoPecuarista();
// The city of a property's postal code.
std::vector<std::string> SqlCidadePropriedade();
// Records the receiving property and rancher on the order, only while it has none.
std::vector<std::string> SqlGravaPropriedadeRecebimento();
// The order's receiving property and rancher (ID_PROPRIEDADE_RURAL_RECEB,
// DESCRICAO_PROPRIEDADE_RECEB, CODIGO_ENTIDADE_RECEB, NOME_PECUARISTA_RECEB).
std::vector<std::string> SqlRecebimentoDaOrdem();
// The truck of :PLACA / :UF_PLACA in the fleet register.
std::vector<std::string> SqlVeiculo();

} // namespace sql::RecebimentoGadoDetalhe
