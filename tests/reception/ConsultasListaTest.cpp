// The statements of the reception list against the suite's database: which lines are offered,
// which orders a line shows for a slaughter date under each company's approval rule, the
// columns the record form reads, and the head totals by sex.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "reception/SqlRecebimentoGado.h"
#include "tests/reception/Apoio.h"

namespace ConsultasListaTest {

namespace {

using namespace apoio;

// Fixture for the list's statements. The helpers bind and open a query that the test owns, so the
// test closes it before handing it over again. amanha() supplies the slaughter date, abreOrdens()
// and abreTotal() run the statements, and ordens() turns an open order list into something that
// can be compared whole.
class ConsultasLista : public Planta {
protected:
    // The date comes from the database and not from the machine's clock, so it agrees with the
    // rows inserted with current_date + 1 even where the two clocks or time zones differ. The text
    // is cut by position: '2031-01-10' gives 2031, 1 and 10.
    rtl::TDateTime amanha() {
        db::PgResult r = banco_->execSQL("select to_char(current_date + 1, 'YYYY-MM-DD')");
        std::string t = PQgetvalue(r.get(), 0, 0);
        return rtl::TDateTime::fromDate(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)),
                                        std::stoi(t.substr(8, 2)));
    }
    // Opens the order list of a line for tomorrow.
    void abreOrdens(db::Query& q, const rtl::Variant& linha, rtl::TDateTime data) {
        q.sql().setLines(sql::RecebimentoGado::SqlOrdensCompraRecebimento());
        // The type is declared before the value because the line may be an empty Variant, which
        // carries no type of its own.
        q.paramByName("ID_LINHA_PRODUCAO").setDataType(db::FieldType::Float);
        q.paramByName("ID_LINHA_PRODUCAO").setValue(linha);
        q.paramByName("DATA_ABATE").setAsDate(data);
        q.open();
    }
    // Walks the list from its first row, so it can be called wherever the cursor stands, and moves
    // it to the end. A set makes the comparison independent of the row order.
    std::set<long long> ordens(db::Query& q) {
        std::set<long long> out;
        for (q.first(); !q.eof(); q.next()) out.insert(q.fieldByName("Número Ordem Compra").asInteger());
        return out;
    }
    // The two total statements take the same two parameters, so the caller passes the SQL and
    // everything else is shared.
    void abreTotal(db::Query& q, const std::vector<std::string>& sql, int linha, rtl::TDateTime data) {
        q.sql().setLines(sql);
        q.paramByName("id_linha_producao").setAsFloat(linha);
        q.paramByName("data_abate").setAsDate(data);
        q.open();
    }
};

TEST_F(ConsultasLista, LinesOfferedAreActiveSlaughterLinesWithTheSessionCompanyFirst) {
    sql("INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (70, 'Abatedouro Alfa');"
        "INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo)"
        " VALUES (7001, 70, 'AAA Primeira pelo nome', 1, 'M')");
    db::Query q;
    q.sql().setLines(sql::RecebimentoGado::SqlLinhasProducao());
    q.open();
    // A vector and not a set, since the order of the lines is what is being tested.
    std::vector<long long> linhas;
    for (q.first(); !q.eof(); q.next()) linhas.push_back(q.fieldByName("ID_LINHA_PRODUCAO").asInteger());
    // Company 71 (the session's) first; then by description. Inactive and boning lines never.
    EXPECT_EQ(linhas, (std::vector<long long>{LINHA_APROVA, 7001, LINHA_FECHA, LINHA_SEM_PARAMETRO}));

    q.first();
    // The column joins the company's code and name, and the blank before the code is part of the
    // expected value.
    EXPECT_EQ(q.fieldByName("razao_social").asString(), " 71 - Frigorífico Boa Vista Ltda");
    EXPECT_EQ(q.fieldByName("codigo_empresa").asInteger(), EMPRESA_APROVA);
    EXPECT_EQ(q.fieldByName("PESAGEM_ITEM_RECEBIMENTO").asInteger(), 1);
    for (const char* campo : {"UTILIZA_INTEG_API_MORVANTA", "MODO_OPERACAO_INTEGRACAO", "DESCRICAO"})
        EXPECT_NE(q.findField(campo), nullptr) << campo;
}

TEST_F(ConsultasLista, LinesOfCompaniesTheUserMayNotWorkForAreLeftOut) {
    // The clerk works for company 72 only.
    sql("SELECT public.teste_conferente_deixa_empresa(71), public.teste_conferente_deixa_empresa(73)");
    db::Query q;
    q.sql().setLines(sql::RecebimentoGado::SqlLinhasProducao());
    q.open();
    // With 71 and 73 taken away from the clerk, the line of company 72 must be the only row. The
    // count has to hold before the field below is read, or the read would say nothing about the
    // filter.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("ID_LINHA_PRODUCAO").asInteger(), LINHA_FECHA);
}

TEST_F(ConsultasLista, OrdersListedFollowTheCompanyApprovalRule) {
    struct Caso {
        const char* nome;
        int linha;
        std::set<long long> esperadas;
    };
    // Each case gives the complete set expected, so both a missing order and one too many fail.
    // The orders shown depend on the company's approval setting and not on the order alone: the
    // same situation can be listed for one company and left out for another. OC_SEM_ITENS shows
    // that an order without items is still listed.
    const Caso casos[] = {
        // approves: approved and received, never closed-only, open, cancelled or another day
        {"approval 1", LINHA_APROVA, {OC_APROVADA, OC_RECEBIDA, OC_SEM_ITENS}},
        // does not approve: closed and received, never approved-only
        {"approval 0", LINHA_FECHA, {OC_FE_FECHADA, OC_FE_RECEBIDA}},
        // a company without livestock parameters lists nothing
        {"no parameters", LINHA_SEM_PARAMETRO, {}},
        {"inactive line", LINHA_INATIVA, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Query q;
        abreOrdens(q, c.linha, amanha());
        EXPECT_EQ(ordens(q), c.esperadas);
    }
}

TEST_F(ConsultasLista, AnEmptyLineOrAnotherDateListsNothing) {
    db::Query q;
    // An empty line stands for a form where no line was chosen yet. The statement must open
    // without an error and return no rows, rather than the orders of every line.
    abreOrdens(q, rtl::Variant(), amanha());
    EXPECT_TRUE(q.isEmpty());
    q.close();
    abreOrdens(q, LINHA_APROVA, amanha() + 2.0);
    EXPECT_TRUE(q.isEmpty());
    q.close();
    // TDateTime counts in days, so + 1.0 is the day after tomorrow. Finding OC_DEPOIS there, and
    // nothing one day later, shows that the date is matched exactly and is not a lower limit.
    abreOrdens(q, LINHA_APROVA, amanha() + 1.0);
    EXPECT_EQ(ordens(q), (std::set<long long>{OC_DEPOIS}));
}

TEST_F(ConsultasLista, OrderRowCarriesWhatTheRecordFormReads) {
    db::Query q;
    abreOrdens(q, LINHA_APROVA, amanha());
    // locate() moves the cursor to the order, and all the reads below take the current row. Should
    // it fail, the test has to stop, as the values would belong to another order.
    ASSERT_TRUE(q.locate("Número Ordem Compra", rtl::Variant(OC_APROVADA)));
    EXPECT_EQ(q.fieldByName("ID_ORDEM_COMPRA_GADO").asInteger(), OC_APROVADA);
    // The order has 20 males and 15 females, which makes 35; 8 and 4 of them were received, which
    // makes 12. The totals test further down counts the same heads by sex.
    EXPECT_EQ(q.fieldByName("Quantidade a Receber").asInteger(), 35);
    EXPECT_EQ(q.fieldByName("Quantidade Recebida").asInteger(), 12);
    EXPECT_EQ(q.fieldByName("Pecuarista").asString(), "João Ribeiro da Silva");
    EXPECT_EQ(q.fieldByName("Codigo Pecuarista").asInteger(), 97011);
    EXPECT_EQ(q.fieldByName("CODIGO_ENTIDADE").asInteger(), 97011);
    EXPECT_EQ(q.fieldByName("ID_ENTIDADE").asInteger(), 7011);
    EXPECT_EQ(q.fieldByName("ID_ENTIDADE_PROPRIETARIO").asInteger(), 7011);
    EXPECT_EQ(q.fieldByName("Propriedade Rural").asString(), "Fazenda Santa Fé");
    EXPECT_EQ(q.fieldByName("ID_PROPRIEDADE_RURAL").asInteger(), 7030);
    EXPECT_EQ(q.fieldByName("Cidade").asString(), "Campo Grande");
    EXPECT_EQ(q.fieldByName("UF").asString(), "MS");
    EXPECT_DOUBLE_EQ(q.fieldByName("Distância Terra").asFloat(), 12.5);
    EXPECT_DOUBLE_EQ(q.fieldByName("Distância Asfalto").asFloat(), 80);
    // The total is the sum of the two distances above: 12.5 + 80 = 92.5.
    EXPECT_DOUBLE_EQ(q.fieldByName("Distância Total").asFloat(), 92.5);
    EXPECT_EQ(q.fieldByName("Situação").asString(), "AP");
    EXPECT_EQ(q.fieldByName("Descrição Situação").asString(), "Aprovada");
    EXPECT_EQ(q.fieldByName("Sequencia").asString(), "101, 102");
    EXPECT_EQ(q.fieldByName("Comprador").asString(), "COMPRADOR");
    // company 71 shows the advisor by name
    EXPECT_EQ(q.fieldByName("Assessor").asString(), "Assessoria Pecuária Campos Ltda");
    EXPECT_EQ(q.fieldByName("Assessor Pecuário").asString(), "Assessoria Pecuária Campos Ltda");
    EXPECT_EQ(q.fieldByName("ID_PROPRIEDADE_RURAL_RECEB").asInteger(), 7032);
    EXPECT_EQ(q.fieldByName("DESCRICAO_PROPRIEDADE_RECEB").asString(), "Fazenda Três Irmãos");
    EXPECT_EQ(q.fieldByName("CODIGO_ENTIDADE_RECEB").asInteger(), 97013);
    EXPECT_EQ(q.fieldByName("NOME_PECUARISTA_RECEB").asString(), "Antônio Pereira Lima");
    // This figure covers the whole list and not the row: 3 is the number of orders the approval
    // test expects for the same line and day.
    EXPECT_EQ(q.fieldByName("Total Ordem Compra").asInteger(), 3);
    EXPECT_DOUBLE_EQ(q.fieldByName("Valor Total Geral").asFloat(), 240000.50);
    for (const char* campo : {"Data", "Data Abate", "Transportadora", "PESAR_BALANCA", "Valor Total",
                              "Usuário Fechamento", "Data Fechamento", "Data Aprovação", "Usuário Aprovação"})
        EXPECT_NE(q.findField(campo), nullptr) << campo;
    // The reception note is cut at 250 characters, all of them kept.
    const std::string obs = q.fieldByName("Observação").asString();
    // size() counts bytes, so 250 matches 250 characters only while the fixture's note has no
    // multi-byte letters in its first 250.
    EXPECT_EQ(obs.size(), 250u);
    EXPECT_EQ(obs.substr(0, 13), "Chegar cedo. ");

    // An order with nothing ordered or received, no property and no advisor.
    ASSERT_TRUE(q.locate("Número Ordem Compra", rtl::Variant(OC_SEM_ITENS)));
    // Without items the quantities are null and not zero, whereas the total distance of an order
    // without a property is 0. The form sees a difference between the two, so the statement has to
    // keep it.
    EXPECT_TRUE(q.fieldByName("Quantidade a Receber").isNull());
    EXPECT_TRUE(q.fieldByName("Quantidade Recebida").isNull());
    EXPECT_TRUE(q.fieldByName("Assessor").isNull());
    EXPECT_DOUBLE_EQ(q.fieldByName("Distância Total").asFloat(), 0);
}

TEST_F(ConsultasLista, DistancesAndLotsOfEveryRowAreWhatTheStoredRoutinesSay) {
    // Lots in every shape: a number used twice (its first date counts), one without number,
    // more numbers than the column's 20 characters hold; a property with distances for
    // another company only.
    sql("INSERT INTO talvo_pec.lote_abate (id_ordem_compra_gado, data, sequencia, numero_lote) VALUES"
        " (710002, current_date + 1, 3, 205), (710002, current_date + 1, 1, 203), (710002, current_date, 5, 203),"
        " (710002, current_date + 1, 2, NULL), (710002, current_date + 2, 1, 2001), (710002, current_date + 2, 2, 2002),"
        " (710002, current_date + 2, 3, 2003), (720002, current_date + 1, 1, 7)");
    sql("INSERT INTO talvo_pec.propriedade_rural_distancia (id_propriedade_rural, codigo_empresa, distancia_terra,"
        " distancia_asfalto) VALUES (7032, 72, 4, 44)");
    // Counts the rows compared over both lines. Without the check after the loops, two empty lists
    // would pass without one comparison. The lines list three and two orders, hence at least 5.
    int linhas = 0;
    for (int linha : {LINHA_APROVA, LINHA_FECHA}) {
        db::Query q;
        abreOrdens(q, linha, amanha());
        for (q.first(); !q.eof(); q.next(), ++linhas) {
            const std::string ordem = q.fieldByName("Número Ordem Compra").asString();
            SCOPED_TRACE(ordem);
            const std::string de = " from talvo_pec.ordem_compra_gado where id_ordem_compra_gado = " + ordem;
            // Asks the stored routine for the distance, using the order's own property and
            // company. std::stod throws on an empty text, so the routine has to return a number
            // even for an order without a property.
            const auto distancia = [&](const char* tipo) {
                return std::stod(valor("select talvo_pec.pkg_propriedade_rural_distanc__distancia_propriedade_rural("
                                       "id_propriedade_rural, codigo_empresa, '" +
                                       std::string(tipo) + "')" + de));
            };
            EXPECT_DOUBLE_EQ(q.fieldByName("Distância Terra").asFloat(), distancia("T"));
            EXPECT_DOUBLE_EQ(q.fieldByName("Distância Asfalto").asFloat(), distancia("A"));
            EXPECT_DOUBLE_EQ(q.fieldByName("Distância Total").asFloat(), distancia("T") + distancia("A"));
            EXPECT_EQ(q.fieldByName("Sequencia").asString(),
                      valor("select substr(talvo_pec.pkg_ordem_compra_gado__lotes(id_ordem_compra_gado), 1, 20)" + de));
        }
    }
    EXPECT_GE(linhas, 5);
    db::Query q;
    abreOrdens(q, LINHA_APROVA, amanha());
    ASSERT_TRUE(q.locate("Número Ordem Compra", rtl::Variant(OC_RECEBIDA)));
    // Lot 203 leads because its first date is today, while 205 starts tomorrow; the lot without a
    // number is skipped. "203, 205, 2001, 2002" is exactly 20 characters long, so the cut falls
    // just before the separator and 2003 is lost.
    EXPECT_EQ(q.fieldByName("Sequencia").asString(), "203, 205, 2001, 2002");
}

TEST_F(ConsultasLista, AdvisorShownByTradeNameWhereTheCompanyAsksForIt) {
    db::Query q;
    abreOrdens(q, LINHA_FECHA, amanha());
    ASSERT_FALSE(q.isEmpty());
    // Only "Assessor" follows the company's display setting. "Assessor Pecuário" keeps the
    // registered name, which is why the two columns are equal for company 71 and differ here.
    EXPECT_EQ(q.fieldByName("Assessor").asString(), "Zé Campos");
    EXPECT_EQ(q.fieldByName("Assessor Pecuário").asString(), "Assessoria Pecuária Campos Ltda");
}

TEST_F(ConsultasLista, TotalsCountHeadBySexOverTheListedOrders) {
    struct Caso {
        const char* nome;
        int linha;
        // Expected values by column name, kept as text so that an empty total and "0" remain
        // different results. The second case needs a "0" where bulls were ordered but none
        // received, the third an empty text.
        std::map<std::string, std::string> aReceber, recebidas;
    };
    const Caso casos[] = {
        // 710001: 20 M, 15 F; 710002: 30 M; 710007: nothing. Received 8 M + 4 F, 30 M.
        {"approval 1",
         LINHA_APROVA,
         {{"Total Boi a Receber", "50"}, {"Total Vaca a Receber", "15"}, {"Total Geral a Receber", "65"}},
         {{"Total Boi Recebido", "38"}, {"Total Vaca Recebido", "4"}, {"Total Geral Recebido", "42"}}},
        // 720001: 7 bulls (Touro) + 3 cows; 720003: 4 cows, all received. 720002 ('AP') not counted.
        {"approval 0",
         LINHA_FECHA,
         {{"Total Boi a Receber", "7"}, {"Total Vaca a Receber", "7"}, {"Total Geral a Receber", "14"}},
         {{"Total Boi Recebido", "0"}, {"Total Vaca Recebido", "4"}, {"Total Geral Recebido", "4"}}},
        // no orders: every total is empty
        {"no orders",
         LINHA_DESOSSA,
         {{"Total Boi a Receber", ""}, {"Total Vaca a Receber", ""}, {"Total Geral a Receber", ""}},
         {{"Total Boi Recebido", ""}, {"Total Vaca Recebido", ""}, {"Total Geral Recebido", ""}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db::Query aReceber, recebidas;
        abreTotal(aReceber, sql::RecebimentoGado::SqlTotalAReceber(), c.linha, amanha());
        abreTotal(recebidas, sql::RecebimentoGado::SqlTotalRecebidas(), c.linha, amanha());
        // The statements return one row of totals even where no order matches, so the third case
        // also expects a count of 1, with empty columns.
        ASSERT_EQ(aReceber.recordCount(), 1);
        ASSERT_EQ(recebidas.recordCount(), 1);
        for (const auto& [campo, esperado] : c.aReceber)
            EXPECT_EQ(aReceber.fieldByName(campo).asString(), esperado) << campo;
        for (const auto& [campo, esperado] : c.recebidas)
            EXPECT_EQ(recebidas.fieldByName(campo).asString(), esperado) << campo;
    }
}

TEST_F(ConsultasLista, DefaultScaleModelOfTheCompany) {
    db::Query q;
    q.sql().setLines(sql::RecebimentoGado::SqlBalancaPec());
    // The marker is looked for in the text as loaded into the query, so it has to stay in the
    // statement character by character.
    EXPECT_NE(q.sql().text().find("/*PRG# 3284*/"), std::string::npos);
    q.paramByName("codigo_empresa").setAsInteger(EMPRESA_APROVA);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("BALANCA").asString(), "toledo");
    // The statement stays loaded and only the parameter changes between the two openings. For a
    // company without livestock parameters the result has no row at all, rather than a row with an
    // empty model.
    q.close();
    q.paramByName("codigo_empresa").setAsInteger(EMPRESA_SEM_PARAMETRO);
    q.open();
    EXPECT_TRUE(q.isEmpty());
}

} // namespace

} // namespace ConsultasListaTest
