/*
 * Supplies the query text that traces a producer invoice to its entry note through the table
 * linking notes to their documents.
 */
#include "reception/SqlRecebimentoGadoDetalheNotasFiscais.h"

namespace sql::RecebimentoGadoDetalheNotasFiscais {

// An invoice without a linked document gives no row.
std::vector<std::string> SqlNotaEntradaDaNotaProdutor() {
    return {
        "SELECT NE.NOTA_ENTRADA, NE.SERIE, NE.DATA_ENTRADA, NE.CODIGO_EMPRESA",
        "  FROM TALVO_MAT.NOTA_ENTRADA NE",
        "  JOIN TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D ON D.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA",
        " WHERE D.ID_NOTA_FISCAL_PRODUTOR = :ID_NOTA_FISCAL_PRODUTOR",
    };
}

} // namespace sql::RecebimentoGadoDetalheNotasFiscais
