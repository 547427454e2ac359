/*
 * Runs SQL through libpq for the tests and turns results into plain strings that expectations can
 * compare. The helpers that expect success record a test failure themselves when a statement
 * fails, while errorOf and fullErrorOf hand the error text back, empty on success. TransacaoTest
 * wraps a test in a transaction that is rolled back, and the error helpers set a savepoint so that
 * an expected failure does not abort it.
 */
#include "tests/data/sql/SqlApoio.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sqltest {

bool run(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
    EXPECT_TRUE(ok) << sql << "\n" << msg;
    return ok;
}

// The caller owns a non-null result and must PQclear it; null means the failure is already
// recorded. A statement that returns no row set, such as a plain INSERT, counts as a failure here.
static PGresult* query(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        ADD_FAILURE() << sql << "\n" << PQresultErrorMessage(r);
        PQclear(r);
        return nullptr;
    }
    return r;
}

// An empty string can mean a failed query, no rows, SQL NULL or an empty value.
std::string val(PGconn* c, const std::string& sql) {
    PGresult* r = query(c, sql);
    if (!r) return "";
    std::string out;
    if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) out = PQgetvalue(r, 0, 0);
    PQclear(r);
    return out;
}

// No rows counts as null too, but a failed query gives false.
bool isNull(PGconn* c, const std::string& sql) {
    PGresult* r = query(c, sql);
    if (!r) return false;
    bool n = PQntuples(r) == 0 || PQgetisnull(r, 0, 0);
    PQclear(r);
    return n;
}

// Two rows (1, NULL) and (2, x) come out as "1|<null>\n2|x", with no trailing newline.
std::string rows(PGconn* c, const std::string& sql) {
    PGresult* r = query(c, sql);
    if (!r) return "";
    std::string out;
    for (int i = 0; i < PQntuples(r); ++i) {
        if (i) out += "\n";
        for (int j = 0; j < PQnfields(r); ++j) {
            if (j) out += "|";
            out += PQgetisnull(r, i, j) ? "<null>" : PQgetvalue(r, i, j);
        }
    }
    PQclear(r);
    return out;
}

static std::string failure(PGconn* c, const std::string& sql, bool full) {
    // A savepoint keeps an enclosing transaction usable after the expected failure.
    bool inTx = PQtransactionStatus(c) == PQTRANS_INTRANS;
    if (inTx) PQclear(PQexec(c, "SAVEPOINT sqltest_falha"));
    PGresult* r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    std::string msg;
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        if (full) {
            msg = PQresultErrorMessage(r);
        } else {
            const char* p = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            msg = p ? p : PQresultErrorMessage(r);
        }
    }
    PQclear(r);
    // On success the statement's effects stay in the enclosing transaction; on failure only the
    // work since the savepoint is undone.
    if (inTx)
        PQclear(PQexec(c, msg.empty() ? "RELEASE SAVEPOINT sqltest_falha" : "ROLLBACK TO SAVEPOINT sqltest_falha"));
    return msg;
}

std::string errorOf(PGconn* c, const std::string& sql) { return failure(c, sql, false); }
std::string fullErrorOf(PGconn* c, const std::string& sql) { return failure(c, sql, true); }

// Doubles single quotes, so d'agua becomes 'd''agua'. Backslashes pass unchanged.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'') out += '\'';
        out += ch;
    }
    return out + "'";
}

// The ids are fixed and later rows refer to earlier ones, so keep the order of the inserts.
// Company 2 is the contrast case: approval 0, and an order without property or price.
void criarPlanta(PGconn* c) {
    run(c, R"SQL(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social, cgc, uf) VALUES
  (1, 'Frigorífico Alfa', '12.345.678/0001-90', 'MS'),
  (2, 'Frigorífico Beta', '98.765.432/0001-10', 'MT');
INSERT INTO talvo_pec.parametros (codigo_empresa, aprovacao_ordem_compra) VALUES (1, 1), (2, 0);
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, tipo_processo) VALUES
  (1, 1, 'Abate Bovinos', 'M'), (2, 2, 'Abate Bovinos', 'M');
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome) VALUES
  (501, 501, 'João Pecuarista'), (502, 502, 'Maria Pecuarista');
INSERT INTO talvo_pec.especie_gado (id_especie_gado, descricao, sexo) VALUES (1, 'Boi', 'M'), (2, 'Vaca', 'F');
INSERT INTO talvo_pec.raca (id_raca, codigo_raca, descricao) VALUES (1, 'NEL', 'Nelore');
INSERT INTO talvo_pec.propriedade_rural (id_propriedade_rural, id_entidade, descricao) VALUES (601, 501, 'Fazenda Boa Vista');
INSERT INTO talvo_pec.ordem_compra_gado
  (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_abate, id_entidade_proprietario,
   id_propriedade_rural, situacao, rastreado) VALUES
  (1001, 1, 1, CURRENT_DATE + 1, 501, 601, 'AP', 1),
  (1002, 2, 2, CURRENT_DATE + 1, 502, NULL, 'FE', NULL);
INSERT INTO talvo_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade, valor_unitario) VALUES
  (1001, 1, 20, 3000.00), (1001, 2, 10, 2500.00), (1002, 2, 15, NULL);
INSERT INTO talvo_pec.recebimento_gado (id_recebimento_gado, id_ordem_compra_gado, id_propriedade_rural, id_entidade_proprietario)
  VALUES (2001, 1001, 601, 501);
)SQL");
}

void TransacaoTest::SetUp() {
    c = testdb::conn();
    ASSERT_TRUE(run(c, "BEGIN"));
}

void TransacaoTest::TearDown() {
    PQclear(PQexec(c, "ROLLBACK"));
    // Must follow the ROLLBACK, since an aborted transaction refuses other commands.
    PQclear(PQexec(c, "RESET ALL"));
}

std::vector<std::string> arquivosBase() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(testpaths::sourceDir() + "/data/sql")) {
        if (e.is_regular_file() && e.path().extension() == ".sql") out.push_back(e.path().string());
    }
    // Directory iteration has no defined order, so sorting makes it repeatable. Subfolders such as
    // demo are not entered.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be opened yields an empty string, not an error.
std::string lerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace sqltest
