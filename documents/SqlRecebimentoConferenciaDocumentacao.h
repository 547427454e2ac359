#pragma once
// The statements of the document check.
#include <string>
#include <vector>

namespace sql::RecebimentoConferenciaDocumentacao {

// The order's slaughter destination: whether it requires the check, whether a refusal moves
// the order's lots on, and its priority (none counts as 0).
std::vector<std::string> SqlProcedencia();
// Every refusal reason, by its text.
std::vector<std::string> SqlMotivos();
// The order's rancher: supplier code and name, and his rancher id.
std::vector<std::string> SqlPecuarista();
// The rancher's current signature card.
std::vector<std::string> SqlCartaoAssinatura();
// The active destinations that need no check, after the given priority, nearest first.
std::vector<std::string> SqlProximaProcedencia();
// One check row with the rancher and the card's name.
std::vector<std::string> SqlConferencia();
std::vector<std::string> SqlInsereConferencia();
std::vector<std::string> SqlAlteraConferencia();
std::vector<std::string> SqlExcluiConferencia();
// The order's earlier checks that no reception refers to.
std::vector<std::string> SqlExcluiConferenciasSemRecebimento();
// Moves every slaughter lot of the order to another destination.
std::vector<std::string> SqlRebaixaLotes();
// The card's file name and content.
std::vector<std::string> SqlArquivoCartao();

} // namespace sql::RecebimentoConferenciaDocumentacao
