#pragma once
// The statements of the pen weighing: the item's weighings with what is written back, the
// head count the weighings add up to, the checks before the last weighing is
// reversed, and the user's right to type a weight.
#include <string>
#include <vector>

namespace sql::RecebimentoGadoDetalheRecebimentoPesagem {

// Weighings of :ID_ITEM_RECEBIMENTO_GADO, newest first.
std::vector<std::string> SqlPesagensItem();
// Insert, modify and delete of a weighing (parameters :FIELD / :OLD_FIELD).
std::vector<std::string> SqlInserePesagemItem();
std::vector<std::string> SqlAlteraPesagemItem();
std::vector<std::string> SqlExcluiPesagemItem();
// QUANTIDADE: the head the weighings of :ID_ITEM_RECEBIMENTO_GADO add up to (null for none).
std::vector<std::string> SqlQuantidadePesada();
// ID_LOTE_ABATE_PESAGEM: the last weighing of :ID_ITEM_RECEBIMENTO_GADO (null for none).
std::vector<std::string> SqlUltimaPesagem();
// EXISTE: the pen of the weighing :ID_LOTE_ABATE_PESAGEM is on the slaughter schedule.
std::vector<std::string> SqlPesagemEscalada();
// EXISTE: a slaughter lot of the order of :ID_ITEM_RECEBIMENTO_GADO is released for invoicing.
std::vector<std::string> SqlLotesLiberadosFaturamento();
// PERMITE_PESOMANUAL_RECEBIMENTO of the user's employee row.
std::vector<std::string> SqlPermitePesoManual();

} // namespace sql::RecebimentoGadoDetalheRecebimentoPesagem
