// The host program and the loaded library together: the session rows written and consumed in
// one transaction, a failing DBSync reported with a non-zero exit, the host ending when the
// list is left with "Sair" (after a walk through every screen for the pictures), and a
// library loaded again after LibExit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <cstdio>
#include <string>
#include <vector>

#include "module/ModuleApi.h"
#include "tests/module/Apoio.h"
#include "tests/support/TestDb.h"

namespace {

std::string executaHost(const std::string& argumentos, int& rc, const std::string& maisConexao = {},
                        int limiteSegundos = 60) {
    const std::string cmd = "QT_QPA_PLATFORM=offscreen timeout " + std::to_string(limiteSegundos) + " '" +
                            testpaths::hostPath() + "' --conninfo '" + testdb::conninfo() + " " + maisConexao + "' " +
                            argumentos + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = pclose(p);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        c_ = testdb::conn();
        apoio::executa(c_,
                       "create table if not exists public.sessao_consumida (name text, c_value text, n_value numeric, "
                       "empresa_da_sessao numeric default talvo.pkg_talvo__get_empresa())");
        apoio::executa(c_, "truncate public.sessao_consumida");
        apoio::executa(c_,
                       R"(create or replace function public.registra_consumo() returns trigger language plpgsql as $$
            begin insert into public.sessao_consumida values (old.name, old.c_value, old.n_value); return old; end $$)");
        apoio::executa(c_, R"(create or replace function public.recusa_consumo() returns trigger language plpgsql as $$
            begin raise exception 'sessao bloqueada para teste'; end $$)");
    }
    void TearDown() override {
        apoio::executa(c_, "drop trigger if exists t_consumo on talvo.talvo_session");
        apoio::executa(c_, "drop trigger if exists t_recusa on talvo.talvo_session");
    }
    PGconn* c_ = nullptr;
};

TEST_F(Host, WritesTheSessionRowsThatDBSyncConsumes) {
    apoio::executa(c_, "create trigger t_consumo after delete on talvo.talvo_session for each row "
                       "execute function public.registra_consumo()");
    int rc = -1;
    const std::string out = executaHost("--no-screen --language 3 --company 12", rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(testdb::scalar(c_, "select string_agg(name || '=' || coalesce(c_value, ''), ';' order by n_value) "
                                 "from public.sessao_consumida where name not like '*BDE*SERVER NAME'"),
              "*BDE*LANGUAGE=3;*BDE*DEFAULT COMPANY=12;*BDE*USER NAME=" + testdb::scalar(c_, "select session_user"));
    EXPECT_NE(testdb::scalar(c_, "select c_value from public.sessao_consumida where name = '*BDE*SERVER NAME'")
                  .find("dbname='" + testdb::scalar(c_, "select current_database()") + "'"),
              std::string::npos);
    // The company was the session's current one while the module read the rows.
    EXPECT_EQ(
        testdb::scalar(c_, "select string_agg(distinct empresa_da_sessao::text, ',') from public.sessao_consumida"),
        "12");
    // The login used no password, so none was written.
    EXPECT_EQ(testdb::scalar(c_, "select count(*) from public.sessao_consumida where name = '*BDE*PASSWORD'"), "0");
    EXPECT_EQ(testdb::scalar(c_, "select count(*) from talvo.talvo_session where name like '*BDE*%'"), "0");
}

TEST_F(Host, ReportsAFailingDBSyncAndLeavesNoRows) {
    apoio::executa(c_, "create trigger t_recusa before delete on talvo.talvo_session for each row "
                       "execute function public.recusa_consumo()");
    int rc = -1;
    const std::string out = executaHost("--no-screen", rc);
    EXPECT_EQ(rc, 6) << out;
    EXPECT_NE(out.find("DBSync failed"), std::string::npos) << out;
    EXPECT_NE(out.find("sessao bloqueada para teste"), std::string::npos) << out;
    EXPECT_EQ(testdb::scalar(c_, "select count(*) from talvo.talvo_session where name like '*BDE*%'"), "0");
}

// A line with one order due tomorrow, so that every screen of the list can be reached.
const char* const PlantaPequena = R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (91, 'Frigorífico do Teste');
INSERT INTO talvo_pec.parametros (codigo_empresa, balanca, aprovacao_ordem_compra) VALUES (91, 'toledo', 1);
INSERT INTO talvo_pec.parametro_ordem_compra_gado (codigo_empresa, exibicao_assessor_recebimento) VALUES (91, 'R');
INSERT INTO talvo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, tipo_processo,
                                      pesagem_item_recebimento) VALUES (9101, 91, 'Abate Teste', 1, 'M', 0);
INSERT INTO talvo_ven.entidade (id_entidade, codigo_entidade, nome) VALUES (9110, 99110, 'Pecuarista do Teste');
INSERT INTO talvo_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, id_linha_producao, data_abate,
                                         id_entidade_proprietario, situacao)
  VALUES (910001, 91, 9101, current_date + 1, 9110, 'AP');
)sql";

TEST_F(Host, SairEndsTheHostAfterTheScreensArePictured) {
    testdb::exec(c_, PlantaPequena);
    const std::string pasta = ::testing::TempDir() + "host_telas";
    QDir(QString::fromStdString(pasta)).removeRecursively();
    int rc = -1;
    // The host runs the list without a modal loop of its own: only the list's "Sair" (pressed
    // last by the picture walk) can end it; a host left running is killed by the timeout.
    const std::string out = executaHost("--screenshot '" + pasta + "'", rc, "application_name=host_sair", 120);
    EXPECT_EQ(rc, 0) << out;
    for (const char* tela : {"F_RecebimentoGado", "F_FiltroGlobal2", "F_RecebimentoGadoDetalhe",
                             "F_VisualizacaoRelatorio", "PrinterSetupDialog"}) {
        const std::string png = pasta + "/" + tela + ".png";
        EXPECT_TRUE(QFileInfo(QString::fromStdString(png)).size() > 0) << png << "\n" << out;
        EXPECT_NE(out.find("screenshot: " + png), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
    // Its connection went with it (the server lets a closed session go shortly after).
    std::string sessoes;
    QElapsedTimer espera;
    espera.start();
    do {
        sessoes = testdb::scalar(c_, "select count(*) from pg_stat_activity where application_name = 'host_sair'");
        if (sessoes == "0") break;
        QThread::msleep(20);
    } while (espera.elapsed() < 5000);
    EXPECT_EQ(sessoes, "0");
    testdb::exec(c_, "DELETE FROM talvo_pec.ordem_compra_gado WHERE id_ordem_compra_gado = 910001;"
                     "DELETE FROM talvo_ven.entidade WHERE id_entidade = 9110;"
                     "DELETE FROM talvo_pcp.linha_producao WHERE id_linha_producao = 9101;"
                     "DELETE FROM talvo_pec.parametro_ordem_compra_gado WHERE codigo_empresa = 91;"
                     "DELETE FROM talvo_pec.parametros WHERE codigo_empresa = 91;"
                     "DELETE FROM talvo_fis.empresa WHERE codigo_empresa = 91;");
}

TEST(Exports, StartAgainAfterLibExit) {
    apoio::garanteAplicacao();
    void* lib = dlopen(testpaths::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    ASSERT_TRUE(dbSync && libExit);
    PGconn* host = testdb::connect();
    apoio::executa(host, "begin");
    apoio::linhaSessao(host, "*BDE*LANGUAGE", "3", 1);
    EXPECT_NO_THROW(dbSync(nullptr, host, nullptr));
    EXPECT_EQ(testdb::scalar(host, "select count(*) from talvo.talvo_session"), "0");
    libExit();
    dlclose(lib);

    // Loaded again (the code stayed mapped): the first export starts a fresh module.
    lib = dlopen(testpaths::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    apoio::linhaSessao(host, "*BDE*LANGUAGE", "2", 1);
    EXPECT_NO_THROW(dbSync(nullptr, host, nullptr));
    EXPECT_EQ(testdb::scalar(host, "select count(*) from talvo.talvo_session"), "0");
    libExit();
    libExit(); // a second LibExit finds nothing to release
    dlclose(lib);
    apoio::executa(host, "rollback");
    EXPECT_EQ(PQstatus(host), CONNECTION_OK);
    PQfinish(host);
}

} // namespace
