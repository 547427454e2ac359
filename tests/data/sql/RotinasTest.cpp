// The stored routines the screens call, by the effect the screens rely on.
#include <string>
#include <vector>

#include "tests/data/sql/SqlApoio.h"

namespace RotinasTest {

using namespace sqltest;

namespace {

// The fixture adds nothing to its base: a test calls criarPlanta itself when it needs the plant's
// rows. The tests that compare two independent sessions use plain TEST and open their own
// connections instead.
class Rotinas : public TransacaoTest {};

// ---------------------------------------------------------------------------------------
// Session settings

// The travel time of an arrival is written with the session's decimal comma turned into a
// colon; the comma must hold whatever locale the server's machine has.
TEST_F(Rotinas, NumerosSeguemOsCaracteresNumericosDaSessao) {
    // The D and G marks in the patterns take their characters from the session, so this call has
    // to precede the conversions.
    run(c, "CALL talvo.set_nls_parameters()");
    struct Caso {
        // The expression is placed after SELECT as it stands. In the first one, 06:00 to 14:30 is
        // 8.5 hours, formatted as 08,50 and then changed to 08:50, so the digits after the colon
        // are hundredths of an hour.
        const char* expr;
        const char* esperado;
    } casos[] = {
        {"replace(to_char(talvo.horas(talvo.diferenca_data_hora(timestamp '2024-03-10 14:30:00', "
         "timestamp '2024-03-10 06:00:00')), 'FM999900D00'), ',', ':')",
         "08:50"},
        {"to_char(32000::numeric, 'FM9999990D00')", "32000,00"},
        {"to_char(1234567.5, 'FM99G999G990D00')", "1.234.567,50"},
        {"to_char(1234.5::float8, 'FM9999990D00')", "1234,50"},
        {"to_char(7, 'FM990D0')", "7,0"},
        {"to_char(12.5, 'FM990.00')", "12.50"}, // '.' is a literal point, not the session's separator
        {"to_char(3, '09')", " 03"},
        {"to_number('1.234,56', '9G999D99')::text", "1234.56"},
        {"to_number('8,5')::text", "8.5"},
        {"to_char(date '2025-04-03', 'DD/MM/YYYY')", "03/04/2025"},
        {"(timestamp '03/04/2025 10:00:00')::date::text", "2025-04-03"}, // day first
    };
    for (const auto& k : casos) EXPECT_EQ(val(c, std::string("SELECT ") + k.expr), k.esperado) << k.expr;

    // The first character of the value is the decimal separator and the second the group
    // separator, so '.,' turns 1.234.567,50 into 1,234,567.50. The settings routine is called
    // again to bring the changed row into the session.
    run(c, "UPDATE talvo.parametro_nls SET valor = '.,' WHERE parametro = 'NUMERIC_CHARACTERS'");
    run(c, "CALL talvo.set_nls_parameters()");
    EXPECT_EQ(val(c, "SELECT to_char(1234567.5, 'FM99G999G990D00')"), "1,234,567.50");

    // One character cannot serve as both separators, as 1,234,50 would be ambiguous. The routine
    // must refuse the value and name the parameter at fault.
    run(c, "UPDATE talvo.parametro_nls SET valor = ',,' WHERE parametro = 'NUMERIC_CHARACTERS'");
    EXPECT_NE(errorOf(c, "CALL talvo.set_nls_parameters()").find("NUMERIC_CHARACTERS"), std::string::npos);
}

TEST_F(Rotinas, SemConfigurarASessaoOsNumerosFicamComoOServidorDa) {
    // Without the settings call the decimal mark is the server's point. The two zeros in the
    // pattern still force the leading zero, which gives 08.50.
    EXPECT_EQ(val(c, "SELECT to_char(8.5, 'FM999900D00')"), "08.50");
}

// The result is in decimal hours with four places: 22:00 to 02:15 is 4 h 15 min, or 4.2500, and
// two days plus 20 minutes is 48.3333.
TEST_F(Rotinas, DiferencaEmHorasComFracao) {
    struct Caso {
        // This is the operand subtracted from, not necessarily the later time: the fourth case
        // puts the earlier time here and expects -2.0000.
        const char* maior;
        const char* menor;
        const char* horas;
    } casos[] = {
        {"2024-03-10 14:30:00", "2024-03-10 06:00:00", "8.5000"},
        {"2024-03-11 02:15:00", "2024-03-10 22:00:00", "4.2500"}, // across midnight
        {"2024-03-10 06:00:00", "2024-03-10 06:00:00", "0.0000"},
        {"2024-03-10 06:00:00", "2024-03-10 08:00:00", "-2.0000"},
        {"2024-03-12 06:20:00", "2024-03-10 06:00:00", "48.3333"},
    };
    for (const auto& k : casos) {
        // The timestamp keyword fixes the argument types, so this loop exercises the timestamp
        // form; the time-zone and untyped forms are called separately below.
        std::string sql = std::string("SELECT talvo.horas(talvo.diferenca_data_hora(timestamp '") + k.maior +
                          "', timestamp '" + k.menor + "'))";
        EXPECT_EQ(val(c, sql), k.horas) << k.maior << " - " << k.menor;
    }
    // A missing time gives NULL, which keeps an unknown duration apart from the 0.0000 of two
    // equal times.
    EXPECT_TRUE(isNull(c, "SELECT talvo.horas(talvo.diferenca_data_hora(NULL::timestamp, timestamp '2024-03-10'))"));
    // texts and time-zone-aware values are accepted as well
    EXPECT_EQ(val(c, "SELECT talvo.horas(talvo.diferenca_data_hora(to_timestamp('10/03/2024 14:30:00', "
                     "'DD/MM/YYYY HH24:MI:SS'), to_timestamp('10/03/2024 06:00:00', 'DD/MM/YYYY HH24:MI:SS')))"),
              "8.5000");
    // Untyped literals must resolve to a single overload. If a new overload made the choice
    // ambiguous, PostgreSQL would reject this call.
    EXPECT_EQ(val(c, "SELECT talvo.horas(talvo.diferenca_data_hora('2024-03-10 14:30', '2024-03-10 06:00'))"),
              "8.5000");
}

TEST_F(Rotinas, SoNumeroGuardaOsDigitos) {
    EXPECT_EQ(val(c, "SELECT talvo.so_numero('12.345.678/0001-90')"), "12345678000190");
    // A text without digits becomes an empty text, while a NULL argument stays NULL.
    EXPECT_EQ(val(c, "SELECT talvo.so_numero('abc')"), "");
    EXPECT_TRUE(isNull(c, "SELECT talvo.so_numero(NULL::text)"));
    // A number is reduced to its digits like a text, so the decimal point disappears and 123.45
    // becomes 12345, not 123.
    EXPECT_EQ(val(c, "SELECT talvo.so_numero(123.45)"), "12345");
}

// ---------------------------------------------------------------------------------------
// Company, rights, permission

TEST_F(Rotinas, EmpresaDaSessao) {
    // Before a company is set the getter returns NULL instead of failing or assuming a default.
    EXPECT_TRUE(isNull(c, "SELECT talvo.pkg_talvo__get_empresa()"));
    run(c, "CALL talvo.pkg_talvo__set_empresa(12)");
    EXPECT_EQ(val(c, "SELECT talvo.pkg_talvo__get_empresa()"), "12");
    // A floating-point argument is accepted too, and the value reads back as a plain 3. The new
    // company replaces the 12 set before it.
    run(c, "CALL talvo.pkg_talvo__set_empresa(3::float8)");
    EXPECT_EQ(val(c, "SELECT talvo.pkg_talvo__get_empresa()"), "3");
    // another session keeps its own company
    PGconn* outra = testdb::connect();
    // The second connection is opened while the first holds company 3, so a value shared between
    // sessions would show up here.
    EXPECT_TRUE(isNull(outra, "SELECT talvo.pkg_talvo__get_empresa()"));
    PQfinish(outra);
}

TEST_F(Rotinas, DireitosDoUsuarioNuloQuerDizerPermitido) {
    // The coalesce calls keep NULL visible: joining a NULL with || would make the whole result
    // NULL. The three parts stand for insert, update and delete, and null must remain distinct
    // from 0.
    const std::string direitos = "SELECT coalesce(talvo.pkg_talvo__get_no_insert()::text, 'null') || '/' ||"
                                 " coalesce(talvo.pkg_talvo__get_no_update()::text, 'null') || '/' ||"
                                 " coalesce(talvo.pkg_talvo__get_no_delete()::text, 'null')";
    EXPECT_EQ(val(c, direitos), "null/null/null"); // no row
    // The row mixes the three possible states, so the expected 1/null/0 also shows that no getter
    // reads another one's column.
    run(c, "INSERT INTO talvo.usuario_direito (username, no_insert, no_update, no_delete) "
           "VALUES (session_user, 1, NULL, 0)");
    EXPECT_EQ(val(c, direitos), "1/null/0");
    // the rights follow the session's user
    run(c, "CREATE ROLE talvo_teste_sem_direitos NOLOGIN IN ROLE talvo_user");
    // SET SESSION AUTHORIZATION changes session_user, whereas SET ROLE would change only
    // current_user and leave the first user's row in force.
    run(c, "SET SESSION AUTHORIZATION talvo_teste_sem_direitos");
    EXPECT_EQ(val(c, direitos), "null/null/null");
    // The original identity is restored before the next insert, which prepares the rights row on
    // the restricted user's behalf.
    run(c, "RESET SESSION AUTHORIZATION");
    run(c, "INSERT INTO talvo.usuario_direito (username, no_delete) VALUES ('talvo_teste_sem_direitos', 1)");
    run(c, "SET SESSION AUTHORIZATION talvo_teste_sem_direitos");
    EXPECT_EQ(val(c, direitos), "null/null/1");
    run(c, "RESET SESSION AUTHORIZATION");
}

TEST_F(Rotinas, PermissaoEmpresa) {
    criarPlanta(c);
    run(c, "INSERT INTO talvo.usuario_empresa (username, codigo_empresa) VALUES ('operador', 2)");
    // The two-argument form judges the user it is given, and both the user and the company have to
    // match a row. The one-argument form further down judges the session's own user.
    EXPECT_EQ(val(c, "SELECT talvo.permissao_empresa_usuario('operador', 2)"), "1");
    EXPECT_EQ(val(c, "SELECT talvo.permissao_empresa_usuario('operador', 1)"), "0");
    EXPECT_EQ(val(c, "SELECT talvo.permissao_empresa_usuario('outro', 2)"), "0");
    // the administrator who loads the suite works for every company
    EXPECT_EQ(val(c, "SELECT talvo.permissao_empresa(1) || '/' || talvo.permissao_empresa(2)"), "1/1");
    run(c, "CREATE ROLE talvo_teste_operador NOLOGIN IN ROLE talvo_user");
    run(c, "INSERT INTO talvo.usuario_empresa (username, codigo_empresa) VALUES ('talvo_teste_operador', 1)");
    run(c, "SET SESSION AUTHORIZATION talvo_teste_operador");
    // The new role has a row for company 1 alone, hence 1/0. The administrator got 1/1 from the
    // same query without a row being added for it here.
    EXPECT_EQ(val(c, "SELECT talvo.permissao_empresa(1) || '/' || talvo.permissao_empresa(2)"), "1/0");
    run(c, "RESET SESSION AUTHORIZATION");
}

// ---------------------------------------------------------------------------------------
// Purchase orders

TEST_F(Rotinas, DescricaoDaSituacao) {
    // A code without a description is returned as it came, as 'ZZ' shows, so a screen still has
    // something to display. NULL stays NULL.
    struct {
        const char* codigo;
        const char* descricao;
    } casos[] = {{"AP", "Aprovada"}, {"FE", "Fechada"},   {"RE", "Recebida"},
                 {"AB", "Aberta"},   {"CA", "Cancelada"}, {"ZZ", "ZZ"}};
    for (const auto& k : casos) {
        EXPECT_EQ(val(c, std::string("SELECT talvo_pec.pkg_ordem_compra_gado__descricao_situacao('") + k.codigo + "')"),
                  k.descricao);
    }
    EXPECT_TRUE(isNull(c, "SELECT talvo_pec.pkg_ordem_compra_gado__descricao_situacao(NULL)"));
}

TEST_F(Rotinas, LotesDaOrdemEmOrdemDeAbate) {
    criarPlanta(c);
    // An order without lots gives NULL, not an empty text.
    EXPECT_TRUE(isNull(c, "SELECT talvo_pec.pkg_ordem_compra_gado__lotes(1001)"));
    // The list does not follow insertion order: 102 goes in first but has sequence 2. The lot
    // without a number is skipped, the second 101 is not repeated, and 900 belongs to the other
    // order, which leaves "101, 102".
    run(c, "INSERT INTO talvo_pec.lote_abate (id_ordem_compra_gado, data, sequencia, numero_lote) VALUES "
           "(1001, CURRENT_DATE + 1, 2, 102), (1001, CURRENT_DATE + 1, 1, 101), (1001, CURRENT_DATE + 1, 3, NULL),"
           "(1001, CURRENT_DATE + 1, 4, 101), (1002, CURRENT_DATE + 1, 1, 900)");
    EXPECT_EQ(val(c, "SELECT talvo_pec.pkg_ordem_compra_gado__lotes(1001)"), "101, 102");
    EXPECT_EQ(val(c, "SELECT talvo_pec.pkg_ordem_compra_gado__lotes(1002::float8)"), "900");
}

TEST_F(Rotinas, DistanciaDaPropriedadePorTipoDeEstrada) {
    criarPlanta(c);
    // The two distances differ so that a mix-up of road types would show: type 'T' must return
    // 35.5 and type 'A' 120.
    run(c, "INSERT INTO talvo_pec.propriedade_rural_distancia VALUES (601, 1, 35.5, 120)");
    const std::string f = "SELECT talvo_pec.pkg_propriedade_rural_distanc__distancia_propriedade_rural";
    EXPECT_EQ(val(c, f + "(601, 1, 'T')"), "35.50");
    EXPECT_EQ(val(c, f + "(601, 1, 'A')"), "120.00");
    // A pair without a registered distance gives a bare 0, without the two decimals of a stored
    // value. An unknown road type gives NULL instead, even where the row exists.
    EXPECT_EQ(val(c, f + "(601, 2, 'T')"), "0"); // not registered for the other plant
    EXPECT_TRUE(isNull(c, f + "(601, 1, 'X')"));
}

// ---------------------------------------------------------------------------------------
// Closing and reopening the reception of an order

TEST_F(Rotinas, FecharCarimbaOsRecebimentosEMoveAOrdemParaRecebida) {
    criarPlanta(c);
    // A second reception is added so that closing has to stamp all the receptions of the order,
    // not just one.
    run(c, "INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES (2002, 1001)");
    run(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1001::float8, 'F')");
    EXPECT_EQ(val(c, "SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1001"), "RE");
    // The comparisons are made in SQL and come back as t or f. LOCALTIMESTAMP is fixed at the
    // start of the transaction, so the five-second window leaves room for a stamp taken from a
    // running clock.
    EXPECT_EQ(rows(c, "SELECT id_recebimento_gado, usuario_fechamento = session_user,"
                      " abs(extract(epoch FROM data_fechamento - LOCALTIMESTAMP(0))) < 5"
                      " FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado = 1001 ORDER BY 1"),
              "2001|t|t\n2002|t|t");

    // Reopening has no record here of the earlier state to pass in; the routine itself has to
    // arrive at 'AP' for this order.
    run(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1001, 'R')");
    EXPECT_EQ(val(c, "SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1001"), "AP");
    // The OR also counts a reception that was only half cleared, with the date gone but the user
    // left, or the reverse.
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.recebimento_gado WHERE id_ordem_compra_gado = 1001"
                     " AND (data_fechamento IS NOT NULL OR usuario_fechamento IS NOT NULL)"),
              "0");
}

TEST_F(Rotinas, ReabrirVoltaASituacaoQueAEmpresaRecebe) {
    criarPlanta(c); // company 2 receives orders closed by the buyer
    // Order 1002 starts without receptions, so one is added to take it through the full round of
    // stamping and clearing.
    run(c, "INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES (2003, 1002)");
    run(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1002, 'F')");
    run(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1002, 'R')");
    // The same two calls bring order 1001 back to 'AP'. A reopening that always wrote one fixed
    // state would pass there and fail here.
    EXPECT_EQ(val(c, "SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1002"), "FE");
}

TEST_F(Rotinas, FecharOrdemSemRecebimentoSoMudaASituacao) {
    criarPlanta(c);
    // No reception is added for order 1002, so there is nothing to stamp and closing must still
    // move the order itself to 'RE'.
    run(c, "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc(1002, 'F')");
    EXPECT_EQ(val(c, "SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1002"), "RE");
}

TEST_F(Rotinas, FecharReabrirRecusaOQueNaoPode) {
    criarPlanta(c);
    const std::string proc = "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc";
    EXPECT_NE(errorOf(c, proc + "(1001, 'X')").find("Operação de recebimento inválida"), std::string::npos);
    // NULL needs its own check: comparing it with 'F' or 'R' in SQL is neither true nor false, so
    // a plain inequality test would let it through.
    EXPECT_NE(errorOf(c, proc + "(1001, NULL)").find("Operação de recebimento inválida"), std::string::npos);
    EXPECT_NE(errorOf(c, proc + "(999999, 'F')").find("não encontrada"), std::string::npos);

    run(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = 'AB' WHERE id_ordem_compra_gado = 1001");
    // The refusal names the state by its description, "Aberta", and not by the stored code 'AB'.
    EXPECT_NE(errorOf(c, proc + "(1001, 'F')").find("Aberta"), std::string::npos);

    // The closed state is written directly, on the order and on its reception. If either still
    // looked open, the reopening could be refused for that reason and never reach the settlement
    // check.
    run(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = 'RE' WHERE id_ordem_compra_gado = 1001");
    run(c, "UPDATE talvo_pec.recebimento_gado SET data_fechamento = LOCALTIMESTAMP(0) WHERE id_recebimento_gado = 2001");
    run(c, "INSERT INTO talvo_pec.acerto (id_ordem_compra_gado, encerrado, cancelado) VALUES (1001, 1, 0)");
    EXPECT_NE(errorOf(c, proc + "(1001, 'R')").find("acerto encerrado"), std::string::npos);
    // The refusal must also leave the order as it was.
    EXPECT_EQ(val(c, "SELECT situacao FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 1001"), "RE");
    // a cancelled settlement does not count
    run(c, "UPDATE talvo_pec.acerto SET cancelado = 1 WHERE id_ordem_compra_gado = 1001");
    // The settlement is still marked as closed at this point; its cancelled flag alone lifts the
    // refusal.
    EXPECT_EQ(errorOf(c, proc + "(1001, 'R')"), "");
}

// The state is judged under the order's lock: a close of a closed reception, or a reopening
// of an open one, is refused and changes nothing (a second workstation on a stale screen).
// An order without receptions is closed once it is received.
TEST_F(Rotinas, FecharOFechadoOuReabrirOAbertoERecusado) {
    criarPlanta(c);
    const std::string proc = "CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc";
    // The query is left open so that the order's number and the GROUP BY can be added. The LEFT
    // JOIN keeps an order without receptions, and count() skips NULL stamps. Order 1001 thus goes
    // from AP:0 to RE:1 on closing, and 1002 from FE:0 to RE:0.
    const std::string estado = "SELECT o.situacao || ':' || count(r.data_fechamento) FROM talvo_pec.ordem_compra_gado o"
                               " LEFT JOIN talvo_pec.recebimento_gado r USING (id_ordem_compra_gado)"
                               " WHERE o.id_ordem_compra_gado = ";
    for (const char* ordem : {"1001", "1002"}) { // with a reception; without any
        const std::string o = ordem;
        const std::string aberta = val(c, estado + o + " GROUP BY o.situacao");
        // The order has not been closed yet in this round, so a reopening has to be refused before
        // anything is written.
        EXPECT_NE(errorOf(c, proc + "(" + o + ", 'R')").find("já está aberto"), std::string::npos) << o;
        EXPECT_EQ(val(c, estado + o + " GROUP BY o.situacao"), aberta) << o;
        run(c, proc + "(" + o + ", 'F')");
        // The snapshot is taken after the valid close, so the comparison below shows that the
        // second close altered neither the state nor the number of stamps.
        const std::string fechada = val(c, estado + o + " GROUP BY o.situacao");
        EXPECT_NE(errorOf(c, proc + "(" + o + ", 'F')").find("já está fechado"), std::string::npos) << o;
        EXPECT_EQ(val(c, estado + o + " GROUP BY o.situacao"), fechada) << o;
        run(c, proc + "(" + o + ", 'R')");
        // A close followed by a reopening must return the order to the snapshot taken at the start
        // of the round.
        EXPECT_EQ(val(c, estado + o + " GROUP BY o.situacao"), aberta) << o;
    }
}

// ---------------------------------------------------------------------------------------
// Automatic items

TEST_F(Rotinas, ItensDoRecebimentoVemDaOrdem) {
    criarPlanta(c);
    const std::string itens =
        "SELECT id_especie_gado || ':' || quantidade FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado = ";
    // The reception has no items yet, so it receives the order's full quantities: 20 of species 1
    // and 10 of species 2.
    run(c, "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(1001, 2001)");
    EXPECT_EQ(rows(c, itens + "2001 ORDER BY id_especie_gado"), "1:20\n2:10");

    // a reception that has items is left alone
    run(c, "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(1001, 2001)");
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.item_recebimento_gado WHERE id_recebimento_gado = 2001"), "2");

    // a second truck of the order brings what is still to come
    run(c, "UPDATE talvo_pec.item_recebimento_gado SET quantidade = 12 WHERE id_recebimento_gado = 2001 AND "
           "id_especie_gado = 1");
    run(c, "INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES (2002, 1001)");
    run(c, "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(1001, 2002)");
    // The order asks for 20 of species 1 and the first truck brought 12, so 8 remain. Species 2
    // came in full, 10 of 10, and gets no row at all instead of one with quantity zero.
    EXPECT_EQ(rows(c, itens + "2002 ORDER BY id_especie_gado"), "1:8");

    // Both numbers exist, but reception 2001 belongs to order 1001. The pair has to be checked
    // together, or one order's items would land in another's reception.
    EXPECT_NE(errorOf(c, "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(1002, 2001)")
                  .find("não pertence"),
              std::string::npos);
    EXPECT_NE(errorOf(c, "CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico(1001, 999999)")
                  .find("não encontrado"),
              std::string::npos);
}

TEST_F(Rotinas, ItensDaNotaVemDoRecebido) {
    criarPlanta(c);
    run(c, "INSERT INTO talvo_mat.natureza_operacao VALUES (1101, 'Compra para industrialização')");
    run(c, "INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado) VALUES (2002, 1001)");
    // Species 1 is split over the two receptions, 12 and 8, so the items of one reception can be
    // told from those of the whole order.
    run(c, "INSERT INTO talvo_pec.item_recebimento_gado (id_recebimento_gado, id_especie_gado, quantidade) VALUES "
           "(2001, 1, 12), (2001, 2, 10), (2002, 1, 8)");
    // Invoice 3001 is tied to reception 2001, while 3002 has no reception and is filled from the
    // whole order.
    run(c, "INSERT INTO talvo_pec.nota_fiscal_produtor (id_nota_fiscal_produtor, id_ordem_compra_gado, "
           "id_recebimento_gado,"
           " id_entidade, codigo_natureza_operacao, numero_nota_fiscal_produtor, modelo_documento_fiscal, valor_total)"
           " VALUES (3001, 1001, 2001, 501, 1101, 123, 4, 61000), (3002, 1001, NULL, 501, 1101, 124, 4, 85000)");
    const std::string itens = "SELECT id_especie_gado || ':' || quantidade || ':' || valor || ':' || valor_icms"
                              " FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor = ";
    run(c, "CALL talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico(2001, 3001)");
    // The quantities are those of reception 2001 alone. The values follow from 3000 per head for
    // species 1 and 2500 for species 2: 12 make 36000 and 10 make 25000, together the 61000 of the
    // invoice.
    EXPECT_EQ(rows(c, itens + "3001 ORDER BY id_especie_gado"), "1:12:36000.00:0.00\n2:10:25000.00:0.00");
    // reception 0: the whole order
    run(c, "CALL talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico(0, 3002)");
    // Both receptions are added up: 12 and 8 of species 1 make 20, worth 60000. With the 25000 of
    // species 2 this gives the invoice's 85000.
    EXPECT_EQ(rows(c, itens + "3002 ORDER BY id_especie_gado"), "1:20:60000.00:0.00\n2:10:25000.00:0.00");
    // an invoice with items is left alone
    run(c, "CALL talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico(2002, 3001)");
    // The repeated call names the other reception, so an item of 8 head would have been added if
    // the existing items were not respected.
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.item_nota_fiscal_produtor WHERE id_nota_fiscal_produtor = 3001"),
              "2");
    EXPECT_NE(errorOf(c, "CALL talvo_pec.pkg_nota_fiscal_produtor__inserir_itens_nota_automatico(0, 999999)")
                  .find("não encontrada"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Integration log, scale port, accounting inconsistencies

TEST_F(Rotinas, LogDeIntegracaoGuardaAChaveConformeSeuTipo) {
    criarPlanta(c);
    run(c, "INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url) VALUES (1, 'MORVANTAAPI', "
           "'http://127.0.0.1:1')");
    run(c, "INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso, "
           "stored_procedure)"
           " VALUES (7, 1, 'Recebimento', '/recebimento')");
    // The second log call refers to this contingency by its number, 5, so the row is inserted
    // beforehand.
    run(c, "INSERT INTO talvo_pcp.morvantaapi_contingencia (id_morvantaapi_contingencia, id_linha_producao) VALUES (5, "
           "1)");
    const std::string proc = "CALL talvo_mat.pkg_integracao_log__inserir_log";
    // The key arrives as text in all three calls. One that is a number, such as '1001', is stored
    // in chave, while '15/03/2025' goes to chave_caracter; the other column stays NULL.
    run(c, proc + "(7, 'enviarRecebimento (Ordem Compra Gado)', '1001', 'Executada', '{\"a\":1}', '{\"result\":1}', "
                  "'OK', 0, 0)");
    // The last argument links the entry to contingency 5. The calls that pass 0 or NULL there both
    // store NULL, shown as '-' in the result.
    run(c, proc + "(7, 'enviarEscalaAbate (Data Abate)', '15/03/2025', 'Offline', '{}', '', '', 0, 5)");
    // Floating-point numbers and NULL payloads are accepted, and the 1 before the last argument
    // ends up in resolve_integracao.
    run(c, proc + "(7::float8, 'x', '42', 'Falha na Execução', NULL, NULL, 'erro', 1::float8, NULL)");
    EXPECT_EQ(rows(c, "SELECT identificador, coalesce(chave::text, '-'), coalesce(chave_caracter, '-'), situacao,"
                      " resolve_integracao, coalesce(id_morvantaapi_contingencia::text, '-'),"
                      " abs(extract(epoch FROM timestamp_log - LOCALTIMESTAMP(0))) < 5"
                      " FROM talvo_mat.integracao_log ORDER BY id_integracao_log"),
              "enviarRecebimento (Ordem Compra Gado)|1001|-|Executada|0|-|t\n"
              "enviarEscalaAbate (Data Abate)|-|15/03/2025|Offline|0|5|t\n"
              "x|42|-|Falha na Execução|1|-|t");
    // The key is compared as a number here, and the JSON sent must come back character for
    // character.
    EXPECT_EQ(val(c, "SELECT json_envio FROM talvo_mat.integracao_log WHERE chave = 1001"), "{\"a\":1}");
}

TEST_F(Rotinas, PortaSerialDetectadaFicaNoItemDaBalanca) {
    criarPlanta(c);
    run(c, "INSERT INTO talvo_pcp.parametro_balanca (id_parametro_balanca, estacao, codigo_empresa) VALUES (1, "
           "'BALANCA01', 1)");
    run(c, "INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, porta)"
           " VALUES (11, 1, 'COM1')");
    const std::string proc = "CALL talvo_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca";
    const std::string porta = "SELECT porta FROM talvo_pcp.parametro_balanca_item WHERE id_parametro_balanca_item = 11";
    // The port name is trimmed and put in upper case before it is stored, so ' com3 ' becomes
    // COM3.
    run(c, proc + "(11, ' com3 ')");
    EXPECT_EQ(val(c, porta), "COM3");
    // A blank name must not erase the port already stored: COM3 stays.
    run(c, proc + "(11, '   ')");
    EXPECT_EQ(val(c, porta), "COM3");
    // An item number of 0 is accepted without an error and changes no row, so item 11 keeps its
    // port.
    run(c, proc + "(0, 'COM4')"); // a station without items: nothing to store
    EXPECT_EQ(val(c, porta), "COM3");
}

// Inconsistencies belong to the session that recorded them: one user's clearing never
// empties another user's list.
TEST(Inconsistencias, GravadasPorSessaoEApagadasSoDaPropriaSessao) {
    // The fixture's transaction is not used here, so the statements commit one by one. Uncommitted
    // rows would be hidden from the other session in any case and would prove nothing.
    PGconn* a = testdb::connect();
    PGconn* b = testdb::connect();
    // A superuser sees the rows of all sessions, so both connections take the ordinary role for
    // the separation to apply.
    for (PGconn* x : {a, b}) run(x, "SET ROLE talvo_user");
    run(a,
        "CALL talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(1, 'L1', 'NFP', '123', 'Conta sem par')");
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(1, 'L2', 'NFP', '124', 'Centro de "
           "custo')");
    run(b, "CALL talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(2, 'L9', 'NF', '9', 'Outra sessão')");
    // Registering only keeps an inconsistency pending for its session; this call is what writes
    // the pending ones to the table that is read below.
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    run(b, "CALL talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    // The L9 entry of the other session is already written by now and must not appear in this
    // list.
    EXPECT_EQ(rows(a, "SELECT codigo_empresa, chave, especie, documento, descricao_erro"
                      " FROM talvo_fis.inconsistencia_contabilizacao ORDER BY data, especie, chave"),
              "1|L1|NFP|123|Conta sem par\n1|L2|NFP|124|Centro de custo");
    // recording again after GRAVA does not repeat the rows already written
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_EQ(val(a, "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "2");
    run(b, "CALL talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    // The DELETE has no WHERE on purpose: even then it may reach only the rows of session b, and
    // the two rows of session a are counted again below.
    run(b, "DELETE FROM talvo_fis.inconsistencia_contabilizacao");
    EXPECT_EQ(val(b, "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "0");
    EXPECT_EQ(val(a, "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "2");
    // L3 is registered and then cleared before the next write, so the count stays at 2. Clearing
    // drops what is pending and leaves the rows already written.
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(1, 'L3', 'NFP', '125', 'x')");
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    run(a, "CALL talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_EQ(val(a, "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "2"); // L3 was cleared
    // No rollback will undo these committed rows, so the session deletes its own before it closes.
    run(a, "DELETE FROM talvo_fis.inconsistencia_contabilizacao");
    PQfinish(a);
    PQfinish(b);
}

// The host's connection parameters (the password among them) are seen and consumed only by
// the session that wrote them.
TEST(SessaoHost, ParametrosSoDaSessaoQueOsEscreveu) {
    // Two committed sessions are needed again: both write a row under the same name, USER NAME,
    // and must neither collide nor see each other's.
    PGconn* a = testdb::connect();
    PGconn* b = testdb::connect();
    for (PGconn* x : {a, b}) run(x, "SET ROLE talvo_user");
    // The rows go in out of their n_value order, so the sorted list read below cannot come right
    // by insertion order alone.
    run(a, "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ('*BDE*USER NAME', 'ana', 2),"
           " ('*BDE*SERVER NAME', 'plant', 1), ('*BDE*PASSWORD', 'segredo', 3)");
    run(b, "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ('*BDE*USER NAME', 'bruno', 1)");
    EXPECT_EQ(rows(a, "SELECT replace(name, '*BDE*', '') || '=' || c_value FROM talvo.talvo_session"
                      " WHERE name LIKE '*BDE*%' ORDER BY n_value"),
              "SERVER NAME=plant\nUSER NAME=ana\nPASSWORD=segredo");
    // Both sessions hold names that match this pattern, yet the deletion in b may take just its
    // own row. The three rows of a are counted right after it.
    run(b, "DELETE FROM talvo.talvo_session WHERE name LIKE '*BDE*%'");
    EXPECT_EQ(val(a, "SELECT count(*) FROM talvo.talvo_session"), "3");
    EXPECT_EQ(val(b, "SELECT count(*) FROM talvo.talvo_session"), "0");
    // The session that wrote the parameters removes them once they are used, which also leaves the
    // table clean for later tests.
    run(a, "DELETE FROM talvo.talvo_session WHERE name LIKE '*BDE*%'");
    EXPECT_EQ(val(a, "SELECT count(*) FROM talvo.talvo_session"), "0");
    PQfinish(a);
    PQfinish(b);
}

// Rows of a session that ended are removed when a session of the suite starts.
TEST(SessaoHost, LinhasDeSessaoEncerradaSaoRemovidas) {
    PGconn* a = testdb::connect();
    // The row is committed at once and the connection is then closed without deleting it, which
    // leaves behind a row whose session has ended.
    run(a, "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '1', 1)");
    PQfinish(a);
    PGconn* b = testdb::connect();
    // the ended backend may take a moment to leave the activity list
    std::string restantes;
    // With a pause of 0.1 second between attempts, the loop waits about five seconds at most and
    // stops as soon as the table is empty.
    for (int i = 0; i < 50; ++i) {
        // The settings routine is called in each round because it does the removal, and an earlier
        // call may have found the old backend still listed.
        run(b, "CALL talvo.set_nls_parameters()");
        restantes = val(b, "SELECT count(*) FROM talvo.talvo_session"); // superuser sees every row
        if (restantes == "0") break;
        // The result of the pause is of no interest, but libpq leaves it to the caller to free.
        PQclear(PQexec(b, "SELECT pg_sleep(0.1)"));
    }
    // The check stands after the loop, so the rows may take several rounds to go and the test
    // fails only if the last count is not zero.
    EXPECT_EQ(restantes, "0");
    PQfinish(b);
}

// ---------------------------------------------------------------------------------------
// The role the screens enable with a password

TEST_F(Rotinas, PapelHabilitadoSoComASenhaCerta) {
    // The role is given in lower case here and in upper case to set_role, so its name is matched
    // without regard to case. The password is not: 'abc123xyz' is refused below.
    run(c, "CALL talvo.definir_senha_papel('talvo_user', 'ABC123XYZ')");
    EXPECT_EQ(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'ABC123XYZ')"), "");
    // The enabled role is reported in upper case, the form in which set_role received it.
    EXPECT_EQ(val(c, "SELECT talvo.papel_habilitado()"), "TALVO_USER");
    EXPECT_NE(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'abc123xyz')").find("Senha inválida"), std::string::npos);
    EXPECT_NE(errorOf(c, "CALL talvo.set_role('TALVO_USER', NULL)").find("Senha inválida"), std::string::npos);
    // The password is right for talvo_user, but a role for which none was defined must be refused
    // whatever password comes with it.
    EXPECT_NE(errorOf(c, "CALL talvo.set_role('OUTRO_PAPEL', 'ABC123XYZ')").find("não está habilitado"),
              std::string::npos);
    // the hash, not the password, is stored
    EXPECT_EQ(val(c,
                  "SELECT count(*) FROM talvo.papel_senha WHERE position(convert_to('ABC123XYZ', 'UTF8') IN hash) > 0"
                  " OR position(convert_to('ABC123XYZ', 'UTF8') IN sal) > 0"),
              "0");
    // a user outside the role is refused even with the right password
    run(c, "CREATE ROLE talvo_teste_fora NOLOGIN");
    run(c, "SET SESSION AUTHORIZATION talvo_teste_fora");
    // Any error will do here, because a role outside talvo_user may be stopped by missing database
    // rights before the routine makes its own check.
    EXPECT_NE(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'ABC123XYZ')"), "");
    run(c, "RESET SESSION AUTHORIZATION");
    run(c, "CREATE ROLE talvo_teste_dentro NOLOGIN IN ROLE talvo_user");
    run(c, "SET SESSION AUTHORIZATION talvo_teste_dentro");
    // The same call with the same password succeeds for a member, so the refusal above comes from
    // the missing membership.
    EXPECT_EQ(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'ABC123XYZ')"), "");
    run(c, "RESET SESSION AUTHORIZATION");
}

} // namespace

namespace {

// The screens bind numbers as numeric, texts as text and dates as timestamp; every routine
// they call accepts its arguments typed that way (and untyped).
TEST_F(Rotinas, AceitamOsTiposQueAsTelasEnviam) {
    // The calls below work on rows that must exist: order 1001, reception 2001 and property 601 of
    // the plant, and integration resource 7 added here.
    criarPlanta(c);
    run(c, "INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome) VALUES (1, 'MORVANTAAPI')");
    run(c, "INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso) VALUES "
           "(7, 1, 'R')");
    struct Chamada {
        const char* sql;
        // The type numbers are PostgreSQL's own: 1700 is numeric, 25 text, 1114 timestamp and 20
        // bigint. A 0 leaves the server to infer the type, which is the untyped case.
        std::vector<Oid> tipos;
        // Values travel as text, one for each entry in tipos. The parameter count is taken from
        // tipos, so a shorter list here would make libpq read past its end.
        std::vector<const char*> valores;
    } chamadas[] = {
        {"CALL talvo.pkg_talvo__set_empresa($1)", {1700}, {"1"}},
        {"SELECT talvo.permissao_empresa($1)", {1700}, {"1"}},
        {"SELECT talvo.permissao_empresa($1)", {20}, {"1"}},
        {"SELECT talvo.so_numero($1)", {25}, {"12.345/0001-90"}},
        {"SELECT talvo.horas(talvo.diferenca_data_hora($1, $2))",
         {1114, 1114},
         {"2024-03-10 14:30:00", "2024-03-10 06:00:00"}},
        {"SELECT talvo.pkg_erro__mensagem_erro($1)", {25}, {"x"}},
        {"SELECT talvo_pec.pkg_ordem_compra_gado__lotes($1)", {1700}, {"1001"}},
        {"SELECT talvo_pec.pkg_ordem_compra_gado__descricao_situacao($1)", {25}, {"AP"}},
        {"SELECT talvo_pec.pkg_propriedade_rural_distanc__distancia_propriedade_rural($1, $2, $3)",
         {1700, 1700, 25},
         {"601", "1", "T"}},
        {"CALL talvo_pec.pkg_item_recebimento_gado__inserir_itens_automatico($1, $2)",
         {1700, 1700},
         {"1001", "2001.0"}},
        {"CALL talvo_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca($1, $2)", {1700, 25}, {"0", "COM2"}},
        {"CALL talvo_mat.pkg_integracao_log__inserir_log($1, $2, $3, $4, $5, $6, $7, $8, $9)",
         {1700, 25, 25, 25, 25, 25, 25, 1700, 1700},
         {"7", "id", "1001", "Executada", "{}", "{}", "ok", "0", "0"}},
        {"CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc($1, $2)", {1700, 25}, {"1001", "F"}},
        {"CALL talvo_pec.pkg_recebimento_gado__fechar_reabrir_recebimento_oc($1, $2)", {0, 0}, {"1001", "R"}},
    };
    // The order of the list matters, as the effects of a successful call stay for the next ones:
    // the reception is closed by the entry before last and reopened by the last, which would be
    // refused on an open order.
    for (const auto& k : chamadas) {
        // A failed call aborts the transaction in PostgreSQL. The savepoint confines the failure
        // to one entry, so the remaining calls are still tried.
        run(c, "SAVEPOINT tipos");
        // The null lengths and formats say that the parameters are text, and the final 0 asks for
        // text results.
        PGresult* r = PQexecParams(c, k.sql, static_cast<int>(k.tipos.size()), k.tipos.data(), k.valores.data(),
                                   nullptr, nullptr, 0);
        auto st = PQresultStatus(r);
        // A CALL without output ends as a command and a SELECT as a set of rows, so both statuses
        // count as success. The error message belongs to the result and has to be read before
        // PQclear.
        EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << k.sql << "\n" << PQresultErrorMessage(r);
        PQclear(r);
        // The status was saved before the result was freed, and it decides here between undoing
        // the failed call and keeping the effects of a successful one.
        run(c, st == PGRES_FATAL_ERROR ? "ROLLBACK TO SAVEPOINT tipos" : "RELEASE SAVEPOINT tipos");
    }
}

} // namespace

} // namespace RotinasTest
