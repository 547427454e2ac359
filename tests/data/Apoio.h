#pragma once
// Test support of the data folder: the shared database "Data_Base" on this program's test
// database, every test inside a transaction that is rolled back, and unexpected dialogs
// reported as failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDb.h"

namespace apoio {

class BancoCompartilhado : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(testdb::conn());
        banco_->startTransaction();
    }
    void TearDown() override {
        if (banco_->inTransaction()) banco_->rollback();
        banco_->detach();
        banco_.reset();
    }
    // One statement on the shared connection, inside the test's transaction.
    void sql(const std::string& texto) { banco_->execScript(texto); }
    std::string valor(const std::string& consulta) { return testdb::scalar(testdb::conn(), consulta); }

    std::unique_ptr<db::Database> banco_;
};

} // namespace apoio
