// Pen allocations that the database keeps from the pen weighings of a reception item.
#include <chrono>
#include <thread>

#include "tests/data/sql/SqlApoio.h"

namespace CurralTest {

using namespace sqltest;

namespace {

const char* kItem = "INSERT INTO talvo_pec.item_recebimento_gado (id_item_recebimento_gado, id_recebimento_gado,"
                    " id_especie_gado, quantidade) VALUES (4001, 2001, 1, 1), (4002, 2001, 2, 1)";

std::string pesar(int item, int curral, int quantidade, const char* tipo, const char* peso = "4500") {
    return "INSERT INTO talvo_pec.lote_abate_pesagem (id_lote_abate_pesagem, id_item_recebimento_gado, numero_curral,"
           " quantidade, peso, tara, manual, tipo_pesagem, data_criacao, usuario_criacao, id_lote_abate_curral)"
           " VALUES (nextval('talvo_pec.sq_lote_abate_pesagem'), " +
           std::to_string(item) + ", " + std::to_string(curral) + ", " + std::to_string(quantidade) + ", " + peso +
           ", 0, 0, '" + tipo + "', CURRENT_DATE, session_user, NULL) RETURNING id_lote_abate_pesagem";
}

// item|pen|live|dead|rejected|emergency|situation|traced, one line per allocation
const char* kAlocacoes =
    "SELECT id_item_recebimento_gado || '|' || numero_curral || '|' || quantidade || '|' || quantidade_morto || '|' ||"
    " quantidade_rejeitado || '|' || quantidade_emergencia || '|' || situacao || '|' || rastreado"
    " FROM talvo_pec.lote_abate_curral ORDER BY id_item_recebimento_gado, numero_curral";

const char* kPesagensSemAlocacaoCerta =
    "SELECT count(*) FROM talvo_pec.lote_abate_pesagem p LEFT JOIN talvo_pec.lote_abate_curral c"
    " ON c.id_lote_abate_curral = p.id_lote_abate_curral"
    " WHERE c.id_lote_abate_curral IS NULL OR c.id_item_recebimento_gado <> p.id_item_recebimento_gado"
    " OR c.numero_curral IS DISTINCT FROM p.numero_curral";

class Curral : public TransacaoTest {
protected:
    void SetUp() override {
        TransacaoTest::SetUp();
        criarPlanta(c);
        run(c, kItem);
    }
};

TEST_F(Curral, PesagemCriaAAlocacaoDoCurralEApontaParaEla) {
    std::string id = val(c, pesar(4001, 5, 10, "V"));
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|10|0|0|0|C|1"); // traced like its order
    EXPECT_EQ(val(c, "SELECT p.id_lote_abate_curral = c.id_lote_abate_curral FROM talvo_pec.lote_abate_pesagem p,"
                     " talvo_pec.lote_abate_curral c WHERE p.id_lote_abate_pesagem = " +
                         id),
              "t");
}

TEST_F(Curral, PesagensDoMesmoCurralSomamPorTipo) {
    val(c, pesar(4001, 5, 10, "V"));
    val(c, pesar(4001, 5, 12, "V"));
    val(c, pesar(4001, 5, 1, "M"));
    val(c, pesar(4001, 5, 2, "R"));
    val(c, pesar(4001, 5, 3, "E"));
    val(c, pesar(4001, 7, 4, "V")); // another pen
    val(c, pesar(4002, 5, 6, "V")); // the same pen, another item
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|22|1|2|3|C|1\n4001|7|4|0|0|0|C|1\n4002|5|6|0|0|0|C|1");
    EXPECT_EQ(val(c, kPesagensSemAlocacaoCerta), "0");
}

TEST_F(Curral, EstornarPesagemTiraAsCabecasEApagaAlocacaoVazia) {
    std::string p1 = val(c, pesar(4001, 5, 10, "V"));
    std::string p2 = val(c, pesar(4001, 5, 2, "M"));
    std::string p3 = val(c, pesar(4001, 8, 3, "V"));
    run(c, "DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_lote_abate_pesagem = " + p2);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|10|0|0|0|C|1\n4001|8|3|0|0|0|C|1");
    run(c, "DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_lote_abate_pesagem = " + p3);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|10|0|0|0|C|1"); // pen 8 had nothing left
    // an allocation already on a slaughter lot stays, emptied
    run(c,
        "INSERT INTO talvo_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, numero_lote) VALUES (7001, 1001, 101)");
    run(c, "UPDATE talvo_pec.lote_abate_curral SET id_lote_abate = 7001, observacao = 'baia fundo'");
    run(c, "DELETE FROM talvo_pec.lote_abate_pesagem WHERE id_lote_abate_pesagem = " + p1);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|0|0|0|0|C|1");
}

TEST_F(Curral, AlterarPesagemMoveAsCabecas) {
    std::string p1 = val(c, pesar(4001, 5, 10, "V"));
    val(c, pesar(4001, 5, 2, "V"));
    // the screen changes the head count and writes back every column, the pen link as it had it
    run(c, "UPDATE talvo_pec.lote_abate_pesagem SET quantidade = 9, id_lote_abate_curral = NULL"
           " WHERE id_lote_abate_pesagem = " +
               p1);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|11|0|0|0|C|1");
    // an observation edit leaves the counts alone
    run(c, "UPDATE talvo_pec.lote_abate_pesagem SET peso = 4000 WHERE id_lote_abate_pesagem = " + p1);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|11|0|0|0|C|1");
    // pen and kind changed: the heads leave the old pen and go to the new one
    run(c, "UPDATE talvo_pec.lote_abate_pesagem SET numero_curral = 6, tipo_pesagem = 'R'"
           " WHERE id_lote_abate_pesagem = " +
               p1);
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|2|0|0|0|C|1\n4001|6|0|0|9|0|C|1");
    EXPECT_EQ(val(c, kPesagensSemAlocacaoCerta), "0");
    // the last weighing of pen 5 moves too: pen 5 goes
    run(c, "UPDATE talvo_pec.lote_abate_pesagem SET numero_curral = 6 WHERE numero_curral = 5");
    EXPECT_EQ(rows(c, kAlocacoes), "4001|6|2|0|9|0|C|1");
}

TEST_F(Curral, AlocacaoManualDoMesmoCurralSomaAsPesagens) {
    // allocations typed by hand (item detail form) and weighings of the same pen add up
    run(c, "INSERT INTO talvo_pec.lote_abate_curral (id_item_recebimento_gado, numero_curral, quantidade, "
           "quantidade_morto,"
           " quantidade_rejeitado, quantidade_emergencia, situacao, rastreado) VALUES (4001, 5, 3, 0, 0, 0, 'C', 0)");
    val(c, pesar(4001, 5, 10, "V"));
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|13|0|0|0|C|0");
    // a second allocation of the same pen by hand is refused with a message
    std::string erro =
        fullErrorOf(c, "INSERT INTO talvo_pec.lote_abate_curral (id_item_recebimento_gado, numero_curral)"
                       " VALUES (4001, 5)");
    EXPECT_EQ(val(c, "SELECT talvo.pkg_erro__mensagem_erro(" + quote(erro) + ")"),
              "Registro duplicado! Este item do recebimento já possui uma alocação neste curral.");
}

TEST_F(Curral, PesagemInvalidaNaoMexeNaAlocacao) {
    val(c, pesar(4001, 5, 10, "V"));
    EXPECT_NE(errorOf(c, pesar(4001, 5, 0, "V")), "");
    EXPECT_NE(errorOf(c, pesar(4001, 5, 3, "X")), "");
    EXPECT_NE(errorOf(c, pesar(999999, 5, 3, "V")), "");
    EXPECT_EQ(rows(c, kAlocacoes), "4001|5|10|0|0|0|C|1");
}

// Two scales weighing animals of the same item into the same pen at the same time: both
// weighings count, in one allocation.
TEST(CurralConcorrencia, DuasBalancasNoMesmoCurral) {
    PGconn* a = testdb::connect();
    PGconn* b = testdb::connect();
    run(a, "BEGIN");
    criarPlanta(a);
    run(a, kItem);
    run(a, "COMMIT");

    run(a, "BEGIN");
    val(a, pesar(4001, 9, 10, "V"));
    // b's weighing of the same pen waits for a's transaction
    ASSERT_EQ(PQsendQuery(b, pesar(4001, 9, 7, "V").c_str()), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run(a, "COMMIT");
    bool ok = true;
    while (PGresult* r = PQgetResult(b)) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            ok = false;
            ADD_FAILURE() << PQresultErrorMessage(r);
        }
        PQclear(r);
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows(a, "SELECT numero_curral || '|' || quantidade FROM talvo_pec.lote_abate_curral"
                      " WHERE id_item_recebimento_gado = 4001"),
              "9|17");

    run(a, "DELETE FROM talvo_pec.lote_abate_pesagem; DELETE FROM talvo_pec.lote_abate_curral;"
           "DELETE FROM talvo_pec.item_recebimento_gado; DELETE FROM talvo_pec.recebimento_gado;"
           "DELETE FROM talvo_pec.item_ordem_compra_gado; DELETE FROM talvo_pec.ordem_compra_gado;"
           "DELETE FROM talvo_pec.propriedade_rural; DELETE FROM talvo_pec.raca; DELETE FROM talvo_pec.especie_gado;"
           "DELETE FROM talvo_ven.entidade; DELETE FROM talvo_pcp.linha_producao; DELETE FROM talvo_pec.parametros;"
           "DELETE FROM talvo_fis.empresa");
    PQfinish(a);
    PQfinish(b);
}

// A reception item with weighings cannot be deleted with one click: the weighings would be lost.
TEST_F(Curral, ItemComPesagemNaoEExcluido) {
    val(c, pesar(4001, 5, 10, "V"));
    std::string erro =
        fullErrorOf(c, "DELETE FROM talvo_pec.item_recebimento_gado WHERE id_item_recebimento_gado = 4001");
    ASSERT_NE(erro, "");
    EXPECT_EQ(val(c, "SELECT talvo.pkg_erro__mensagem_erro(" + quote(erro) + ")").rfind("Não é possível excluir", 0),
              0u);
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_pec.lote_abate_pesagem"), "1");
}

} // namespace

} // namespace CurralTest
