#pragma once
// Test support of the lookup search dialogs: "Data_Base" on this program's test database, a
// small table of ranchers with text, number, date and active columns, scripted dialogs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/TestDb.h"

namespace pesquisa_teste {

// id | nome | peso | data_cadastro | ativo
inline void criaTabela() {
    static bool criada = false;
    if (criada) return;
    testdb::exec(testdb::conn(), "create table if not exists public.pesquisa_produtor ("
                                 "  id integer primary key, nome varchar(60), peso numeric(10,2),"
                                 "  data_cadastro date, ativo numeric(1) not null default 1);"
                                 "delete from public.pesquisa_produtor;"
                                 "insert into public.pesquisa_produtor values"
                                 " (1, 'JOÃO DA SILVA', 450.50, '2026-12-01', 1),"
                                 " (2, 'Maria Souza', 380.00, '2026-12-02', 1),"
                                 " (3, 'Pedro D''Ávila', 512.25, '2026-11-30', 0),"
                                 " (4, 'José Silva', 300.00, '2026-12-10', 1),"
                                 " (5, 'Barra \\ Invertida', 275.75, '2026-12-11', 0),"
                                 " (6, 'Ana'' OR ''1''=''1', 100.00, '2026-12-12', 1);"
                                 "grant select on public.pesquisa_produtor to talvo_user;");
    criada = true;
}

// Every test: the dialogs' database is this program's database; unexpected dialogs fail (the
// program's Qt environment sees to that).
class BancoPesquisa : public ::testing::Test {
protected:
    void SetUp() override {
        criaTabela();
        banco_ = std::make_unique<db::Database>("Data_Base");
        banco_->attach(testdb::clerkConn());
    }
    void TearDown() override {
        banco_->detach();
        banco_.reset();
    }

    // Lines of a statement that start with a word ("WHERE", "ORDER BY").
    static int linhasCom(const db::SqlText& sql, const std::string& inicio) {
        int n = 0;
        for (const std::string& l : sql.lines())
            if (l.rfind(inicio, 0) == 0) ++n;
        return n;
    }
    // A column of every row of a query, as text.
    static std::vector<std::string> coluna(db::Query& q, const std::string& campo) {
        std::vector<std::string> out;
        db::Field& f = q.fieldByName(campo);
        for (int i = 0; i < q.displayCount(); ++i) out.push_back(q.valueAt(i, f).toString());
        return out;
    }

    std::unique_ptr<db::Database> banco_;
};

} // namespace pesquisa_teste
