// The host program and the loaded library together: the session rows written and consumed in
// one transaction, a failing DBSync reported with a non-zero exit, the host ending when the
// list is left with "Sair" (after a walk through every screen of the demo for the pictures,
// which writes nothing), and a library loaded again after LibExit.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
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

namespace HostTest {

namespace {

// The host as a workstation runs it: the clerk's login (his password from the environment, as
// the client library takes it) and the suite's role enabled with its password.
std::string executaHost(const std::string& argumentos, int& rc, const std::string& maisConexao = {},
                        int limiteSegundos = 60, const std::string& ambiente = {}) {
    const std::string cmd = ambiente + " PGPASSWORD='" + testdb::clerkPassword() + "' TALVO_ROLE_PASSWORD='" +
                            testdb::rolePassword() + "' QT_QPA_PLATFORM=offscreen timeout " +
                            std::to_string(limiteSegundos) + " '" + testpaths::hostPath() + "' --conninfo '" +
                            testdb::conninfo() + " user=" + testdb::clerkLogin() + " " + maisConexao + "' " +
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
        // the triggers below run in the host's session, as the clerk
        apoio::executa(c_, "grant insert on public.sessao_consumida to talvo_user");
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
              "*BDE*LANGUAGE=3;*BDE*DEFAULT COMPANY=12;*BDE*USER NAME=" + testdb::clerkLogin() +
                  ";*BDE*PASSWORD=" + testdb::clerkPassword());
    EXPECT_NE(testdb::scalar(c_, "select c_value from public.sessao_consumida where name = '*BDE*SERVER NAME'")
                  .find("dbname='" + testdb::scalar(c_, "select current_database()") + "'"),
              std::string::npos);
    // The company was the session's current one while the module read the rows.
    EXPECT_EQ(
        testdb::scalar(c_, "select string_agg(distinct empresa_da_sessao::text, ',') from public.sessao_consumida"),
        "12");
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

// The scale's TCP port as the station finds it when the indicator is on: a socket listening on
// 127.0.0.1 (the screens connect; the picture needs no weight).
class PortaBalanca {
public:
    PortaBalanca() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), n) == 0 && ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            porta_ = ntohs(a.sin_port);
    }
    ~PortaBalanca() {
        if (fd_ >= 0) ::close(fd_);
    }
    int porta() const { return porta_; }

private:
    int fd_ = -1;
    int porta_ = 0;
};

// Every table a screen of the walk could write to, with its row count and a digest of its rows
// (a row saved again with other values changes the digest, not the count).
std::string retratoDasTabelas(PGconn* c) {
    std::string out;
    for (const char* t :
         {"talvo_pec.ordem_compra_gado", "talvo_pec.recebimento_gado", "talvo_pec.item_recebimento_gado",
          "talvo_pec.pesagem_gado", "talvo_pec.pesagem", "talvo_pec.lote_abate", "talvo_pec.lote_abate_curral",
          "talvo_pec.lote_abate_pesagem", "talvo_pec.nota_fiscal_produtor", "talvo_pec.item_nota_fiscal_produtor",
          "talvo_pec.atestado_sanitario", "talvo_pec.recebimento_gado_assinatura", "talvo.talvo_session"})
        out += std::string(t) + "=" +
               testdb::scalar(c, std::string("select count(*) || ' ' || coalesce(md5(string_agg(t::text, '|' order "
                                             "by t::text)), '') from ") +
                                     t + " t") +
               "\n";
    return out;
}

TEST_F(Host, SairEndsTheHostAfterTheScreensArePictured) {
    PortaBalanca balanca;
    ASSERT_NE(balanca.porta(), 0);
    ASSERT_EQ(testdb::loadDemo("-v balanca_porta=" + std::to_string(balanca.porta())), "");
    const std::string antes = retratoDasTabelas(c_);
    const std::string pasta = ::testing::TempDir() + "host_telas";
    QDir(QString::fromStdString(pasta)).removeRecursively();
    int rc = -1;
    // The host runs the list without a modal loop of its own: only the list's "Sair" (pressed
    // last by the picture walk) can end it; a host left running is killed by the timeout. The
    // demo's scale parameters belong to its workstation.
    const std::string out =
        executaHost("--screenshot '" + pasta + "'", rc, "application_name=host_sair", 120, "ClientName=DEMO");
    EXPECT_EQ(rc, 0) << out;
    for (const char* tela :
         {"F_RecebimentoGado", "F_FiltroGlobal2", "F_RecebimentoGadoDetalhe", "F_VisualizacaoRelatorio",
          "PrinterSetupDialog", "F_RecebimentoGadoDetalhe_Pesagem", "F_RecebimentoGadoDetalhe_NotasFiscais",
          "F_RecebimentoGadoDetalheRecebimento_Pesagem", "F_RecebimentoGadoDetalheRecebimento_Transporte",
          "F_RecebimentoGadoDetalheRecebimento_Itens", "F_RecebimentoGadoDetalheRecebimentoPesagem",
          "F_RecebimentoGadoDetalheRecebimentoDetalhe", "F_RecebimentoGadoDetalhePesagem", "F_OrdemCompraDetalheNFP",
          "F_OrdemCompraDetalheNFP_Atestados", "F_OrdemCompraDetalheNFPItem", "F_PesquisaGlobal5",
          "F_RecebimentoConferenciaDocumentacao", "F_LoginOrdemCompra"}) {
        const std::string png = pasta + "/" + tela + ".png";
        EXPECT_TRUE(QFileInfo(QString::fromStdString(png)).size() > 0) << png << "\n" << out;
        EXPECT_NE(out.find("screenshot: " + png), std::string::npos) << out;
    }
    EXPECT_EQ(out.find("skipped"), std::string::npos) << out;
    // Every window was left with its cancel or close: the walk wrote nothing.
    EXPECT_EQ(retratoDasTabelas(c_), antes);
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
}

TEST(Exports, StartAgainAfterLibExit) {
    apoio::garanteAplicacao();
    void* lib = dlopen(testpaths::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    ASSERT_TRUE(dbSync && libExit);
    PGconn* host = testdb::connectClerk();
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

} // namespace HostTest
