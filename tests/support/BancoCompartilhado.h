#pragma once
// The shared database of a test program's business tests: a Database named as the suite's on
// this program's test database, every test inside a transaction that is rolled back, and
// unexpected dialogs reported as failures.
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
        banco_->attach(testdb::conn());
        banco_->startTransaction();
    }
    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
    }
    // Statements on the shared connection, inside the test's transaction.
    void sql(const std::string& texto) { banco_->execScript(texto); }
    // First column of the first row of a query, "" when there is no row.
    std::string valor(const std::string& consulta) { return testdb::scalar(testdb::conn(), consulta); }

    std::unique_ptr<db::Database> banco_;
};

} // namespace testsupport
