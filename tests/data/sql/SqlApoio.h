#pragma once
// Helpers of the suite database tests: statements on the test program's database, the text
// of a failure, and a small plant (two companies, a line, ranchers, an order with items and
// a reception) that the tests of the routines build on.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <vector>

#include "tests/support/TestDb.h"

namespace sqltest {

// Runs a statement; fails the test (and returns false) when it does not succeed.
bool run(PGconn* c, const std::string& sql);
// First column of the first row; "" for no row or NULL; fails the test on error.
std::string val(PGconn* c, const std::string& sql);
// True when the first column of the first row is NULL (or there is no row).
bool isNull(PGconn* c, const std::string& sql);
// All rows, columns joined by '|', rows by '\n'.
std::string rows(PGconn* c, const std::string& sql);
// The server's primary message when the statement fails, "" when it succeeds.
std::string errorOf(PGconn* c, const std::string& sql);
// The whole error text as the client library shows it ("ERROR:  ...\nDETAIL: ...").
std::string fullErrorOf(PGconn* c, const std::string& sql);
// A literal for SQL text.
std::string quote(const std::string& s);

// Companies 1 (receives approved orders) and 2 (receives orders closed by the buyer), line 1
// of company 1 and line 2 of company 2, ranchers 501/502, species 1 (bulls) and 2 (cows),
// breed 1, property 601 of rancher 501, order 1001 of company 1 ('AP', 20 bulls at 3000.00
// and 10 cows at 2500.00) with reception 2001, order 1002 of company 2 ('FE') without
// reception.
void criarPlanta(PGconn* c);

// A test whose statements run inside one transaction that is rolled back afterwards, on the
// shared connection of the test program.
class TransacaoTest : public ::testing::Test {
protected:
    PGconn* c = nullptr;
    void SetUp() override;
    void TearDown() override;
};

// The data/sql/*.sql files of the checkout, in loading order.
std::vector<std::string> arquivosBase();
std::string lerArquivo(const std::string& caminho);

} // namespace sqltest
