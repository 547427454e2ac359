#pragma once
// Statements of the reception record's invoices page.
#include <string>
#include <vector>

namespace sql::RecebimentoGadoDetalheNotasFiscais {

// The supplies entry note that took over a producer invoice, if any.
std::vector<std::string> SqlNotaEntradaDaNotaProdutor();

} // namespace sql::RecebimentoGadoDetalheNotasFiscais
