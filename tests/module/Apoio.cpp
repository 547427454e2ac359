/*
 * Gives the module tests one Qt application, offscreen unless the environment names a platform,
 * and runs SQL on the caller's connection, recording a failed statement without stopping the test.
 */
#include "tests/module/Apoio.h"

#include <QApplication>

#include <cstdlib>
#include <vector>

#include "platform/ui/ScriptedDialogs.h"

namespace apoio {

void garanteAplicacao() {
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char nome[] = "test_module";
    static char* argv[] = {nome, nullptr};
    if (QApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    ui::ScriptedDialogs::setDefaultFailureHook([](const std::string& w) { ADD_FAILURE() << w; });
}

void executa(PGconn* c, const std::string& sql, std::initializer_list<const char*> params) {
    std::vector<const char*> v(params);
    PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
    const auto st = PQresultStatus(r);
    // Copied before PQclear, which frees the message along with the result.
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    EXPECT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << "\n" << msg;
}

void linhaSessao(PGconn* c, const std::string& nome, const char* valor, int ordem) {
    const std::string n = std::to_string(ordem);
    // A null valor is stored as SQL NULL, which is how libpq reads a null parameter pointer.
    executa(c, "insert into talvo.talvo_session (name, c_value, n_value) values ($1, $2, $3)",
            {nome.c_str(), valor, n.c_str()});
}

} // namespace apoio
