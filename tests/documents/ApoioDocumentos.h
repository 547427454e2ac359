#pragma once
// Test support of the document check: this program's database holds the demo plant (loaded
// once, as scripts/pg loads it), the suite's Database "Data_Base" is attached to it, and a
// few database logins are made for the program with passwords drawn at random (the
// supervisor's, and the ones that must not get in). Every test starts from the demo's own
// checks and lots of the orders it uses: what a confirmed check commits is removed first.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "platform/db/Database.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/TestDb.h"

namespace apoiodoc {

// Demo orders: 1002 (destination that requires the check and moves refused lots on), 1001
// (destination without the check), 1006 (rancher whose card expired).
constexpr int OC_EXIGE = 1002;
constexpr int OC_LIVRE = 1001;
constexpr int OC_SEM_CARTAO = 1006;
constexpr const char* kMsgNaoCombinam = "Senha e usuário não combinam !";

// A login made for this program: its role name and its password (lower case, as typed).
struct Login {
    std::string usuario;
    std::string senha;
};
// May log in and holds the supervisor's right.
const Login& supervisor();
// May log in, without the supervisor's right.
const Login& semDireito();
// Has a password but may not log in.
const Login& semLogin();
// Its password expired.
const Login& vencido();

// A random text of lower-case letters and digits.
std::string senhaAleatoria(std::size_t tamanho = 20);

class Documentos : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A statement on the shared connection (committed by itself).
    void sql(const std::string& texto) { banco_->execScript(texto); }
    std::string valor(const std::string& consulta) { return testdb::scalar(testdb::conn(), consulta); }

    std::unique_ptr<db::Database> banco_;
    std::unique_ptr<ui::ScriptedDialogs> dialogos_;
    // The waits of the supervisor's login before each try, instead of waiting.
    std::vector<std::chrono::milliseconds> esperas_;

private:
    std::function<void(std::chrono::milliseconds)> esperaReal_;
};

} // namespace apoiodoc
