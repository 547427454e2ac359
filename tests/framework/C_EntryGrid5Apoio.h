#pragma once
// Support of the tests of the list, record, filter and listing forms: a Database "Data_Base"
// attached to this program's fresh database, a small cattle table, the user's rights, the
// scripted dialogs and the exceptions the application handler received.
#include <gtest/gtest.h>

#include <QtWidgets/QWidget>

#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/TestDb.h"

class FormulariosTest : public ::testing::Test {
protected:
    FormulariosTest();
    ~FormulariosTest() override;
    void SetUp() override;
    void TearDown() override;

    std::string scalar(const std::string& sql) { return testdb::scalar(conn, sql); }
    void exec(const std::string& sql) { testdb::exec(conn, sql); }
    // Rights of the clerk (the connected login), set by the administrator: 1 = may not.
    void direitos(int noInsert, int noUpdate, int noDelete);
    // A query over the cattle table with the two markers, on "Data_Base".
    void preparaLista(db::Query& q);
    // Types text into a control as the keyboard would.
    static void digita(QWidget* w, const std::string& texto);

    PGconn* conn = nullptr;
    db::Database banco{"Data_Base"};
    ui::ScriptedDialogs dialogos;
    std::vector<std::string> erros; // what the application exception handler received
};
