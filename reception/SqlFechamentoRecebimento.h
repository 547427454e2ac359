#pragma once
// Statements of the close and reopening of an order's reception.
#include <string>
#include <vector>

namespace sql::FechamentoRecebimento {

// The order's row, locked, with what its reception state is judged by: its situation and the
// first reception (the smallest id) with its closing date.
std::vector<std::string> SqlEstadoRecebimentoTravado();
// Bounds the waits for rows other sessions hold until the end of the transaction.
std::vector<std::string> SqlLimiteEsperaTrava(int milissegundos);

} // namespace sql::FechamentoRecebimento
