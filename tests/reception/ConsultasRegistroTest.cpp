// Statements of the reception record against the suite's database: the totals of the
// order's producer invoices.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/Query.h"
#include "reception/SqlRecebimentoGadoDetalhe.h"
#include "tests/reception/Apoio.h"

namespace ConsultasRegistroTest {

namespace {

using namespace apoio;

class ConsultasRegistro : public Planta {};

TEST_F(ConsultasRegistro, InvoiceTotalsCountTheOrdersInvoicesWithItemsOnly) {
    // Order 710001: an invoice of 10 bulls and 5 cows, another of 2 heifers, one without items
    // (left out of every total). Order 710002: an invoice that must not count for 710001.
    sql("INSERT INTO talvo_mat.natureza_operacao (codigo_natureza_operacao, nome) VALUES (7901, 'Entrada de gado')"
        "  ON CONFLICT DO NOTHING;"
        "INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, id_entidade,"
        " id_propriedade_rural, codigo_natureza_operacao, numero_nota_fiscal_produtor, serie, data_emissao,"
        " modelo_documento_fiscal, especie, valor_total) VALUES"
        " (79001, 710001, 7011, 7030, 7901, 1, '1', current_date, 4, 'NFP', 1500.25),"
        " (79002, 710001, 7011, 7030, 7901, 2, '1', current_date, 4, 'NFP', 300),"
        " (79003, 710001, 7011, 7030, 7901, 3, '1', current_date, 4, 'NFP', 999),"
        " (79004, 710002, 7012, 7031, 7901, 4, '1', current_date, 4, 'NFP', 7000);"
        "INSERT INTO talvo_pec.item_nota_fiscal_produtor (id_nota_fiscal_produtor, id_especie_gado, quantidade,"
        " valor) VALUES (79001, 7001, 10, 1000), (79001, 7002, 5, 500.25), (79002, 7003, 2, 300),"
        " (79004, 7001, 30, 7000)");
    struct Caso {
        int ordem;
        const char* total;
        double vacas, bois, valor;
    };
    for (const Caso& c : {Caso{OC_APROVADA, "2", 7, 10, 1800.25}, Caso{OC_RECEBIDA, "1", 0, 30, 7000},
                          Caso{OC_FECHADA, "0", 0, 0, 0}}) {
        SCOPED_TRACE(c.ordem);
        db::Query q;
        q.sql().setLines(sql::RecebimentoGadoDetalhe::SqlTotalNota());
        q.paramByName("ID_ORDEM_COMPRA_GADO").setAsFloat(c.ordem);
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.fieldByName("Total Nota").asString(), c.total);
        EXPECT_DOUBLE_EQ(q.fieldByName("Total Vaca").asFloat(), c.vacas);
        EXPECT_DOUBLE_EQ(q.fieldByName("Total Boi").asFloat(), c.bois);
        EXPECT_DOUBLE_EQ(q.fieldByName("Valor Total Geral").asFloat(), c.valor);
    }
}

} // namespace

} // namespace ConsultasRegistroTest
