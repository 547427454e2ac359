#pragma once
// The shared database of a test program's business tests: a Database named as the suite's on
// the clerk's session of this program's test database (a login of the suite that took the
// suite's role on, as the host hands it over), every test inside a transaction that is rolled
// back, and unexpected dialogs reported as failures. What the test sets up with sql() runs in
// that transaction with the clerk's rights; what only the administrator may write goes through
// comoAdministrador(), which commits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/BancoDados.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDb.h"

namespace testsupport {

class BancoCompartilhado : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        banco_ = std::make_unique<db::Database>(kNomeBanco);
        banco_->attach(testdb::clerkConn());
        banco_->startTransaction();
    }
    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
    }
    // Statements on the clerk's connection, inside the test's transaction.
    void sql(const std::string& texto) { banco_->execScript(texto); }
    // First column of the first row of a query on the clerk's connection, "" when there is no row.
    std::string valor(const std::string& consulta) { return testdb::scalar(testdb::clerkConn(), consulta); }
    // Statements of the administrator, committed at once (the test's transaction does not
    // see rows it has not committed, nor undo them).
    static void comoAdministrador(const std::string& texto) { testdb::exec(testdb::conn(), texto); }

    std::unique_ptr<db::Database> banco_;
};

} // namespace testsupport
