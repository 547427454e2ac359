// Who gets into the private cluster and what a login of the suite may do there: the cluster's
// superuser only for its owner, the demo's passwords never on a command line, logins without
// rights until the role is taken on, the enabled mark written by talvo.set_role alone, session
// rows found also in a parallel plan, and the integration's configuration read-only.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

#include "tests/data/sql/SqlApoio.h"

namespace SegurancaTest {

using namespace sqltest;

namespace {

struct Saida {
    int rc = -1;
    std::string texto;
};

Saida comando(const std::string& cmd) {
    Saida s;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return s;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) s.texto.append(buf, n);
    s.rc = pclose(p);
    return s;
}

std::string aspas(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// One key of a libpq connection string ("port=55432 ..." gives "55432").
std::string chave(const std::string& conninfo, const std::string& nome) {
    std::smatch m;
    std::regex re("(^|\\s)" + nome + "=(\\S+)");
    return std::regex_search(conninfo, m, re) ? m[2].str() : std::string();
}

std::string scriptPg() { return testpaths::sourceDir() + "/scripts/pg"; }

// The demo's logins, made as the demo makes them (its first block).
void criarLoginsDoDemo(PGconn* c) {
    const std::string demo = lerArquivo(testpaths::sourceDir() + "/data/sql/demo/10_demo.sql");
    const auto ini = demo.find("DO $$");
    const auto fim = demo.find("$$;", ini + 5);
    ASSERT_NE(fim, std::string::npos);
    run(c, demo.substr(ini, fim + 3 - ini));
}

// The checks below talk to the cluster of this checkout's scripts/pg; another cluster (named
// by TALVO_PG_CONNINFO) is not ours to judge.
bool clusterDoCheckout() {
    Saida url = comando(scriptPg() + " url");
    while (!url.texto.empty() && url.texto.back() == '\n') url.texto.pop_back();
    return url.rc == 0 && url.texto == testdb::clusterConninfo();
}

TEST(Cluster, OutroUsuarioDoSistemaNaoEntraComoSuperusuario) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second OS user";
    if (!clusterDoCheckout()) GTEST_SKIP() << "the tests run on a cluster of their own";
    const std::string info = testdb::clusterConninfo();
    // The socket folder is closed to other users, and the TCP listener wants a password.
    struct {
        const char* caso;
        std::string conexao;
    } casos[] = {
        {"socket", info + " dbname=postgres"},
        {"tcp", "host=127.0.0.1 port=" + chave(info, "port") + " user=postgres dbname=postgres"},
    };
    for (const auto& k : casos) {
        Saida s = comando("cd / && runuser -u nobody -- env -u PGPASSWORD psql -X -w -At " + aspas(k.conexao) +
                          " -c 'select current_user'");
        EXPECT_NE(s.rc, 0) << k.caso << ": " << s.texto;
        EXPECT_EQ(s.texto.find("postgres\n"), std::string::npos) << k.caso << ": " << s.texto;
    }
    // The same connection string still serves this OS user (the tests' own connection).
    EXPECT_EQ(comando("psql -X -w -At " + aspas(info + " dbname=postgres") + " -c 'select current_user'").texto,
              "postgres\n");
    // No login is trusted without proof; the superuser's proof is who the OS says the caller is.
    PGconn* c = testdb::conn();
    EXPECT_EQ(val(c, "SELECT count(*) FROM pg_hba_file_rules WHERE auth_method = 'trust'"), "0");
    EXPECT_EQ(rows(c, "SELECT auth_method FROM pg_hba_file_rules WHERE 'postgres' = ANY (user_name)"), "peer");
    struct stat st {};
    ASSERT_EQ(stat(chave(info, "host").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// The demo's passwords reach psql through its standard input: a command line is readable by
// every user of the machine (/proc/<pid>/cmdline).
TEST(Cluster, CarregadorDoDemoNaoPoeSenhasNaLinhaDeComando) {
    if (!clusterDoCheckout()) GTEST_SKIP() << "the tests run on a cluster of their own";
    char modelo[] = "/tmp/talvo_pg_argv_XXXXXX";
    const std::string pasta = mkdtemp(modelo);
    const std::string registro = pasta + "/argv.log";
    Saida real = comando("command -v psql");
    ASSERT_EQ(real.rc, 0);
    real.texto.pop_back();
    {
        std::ofstream w(pasta + "/psql");
        w << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " << aspas(registro) << "\nexec " << aspas(real.texto) << " \"$@\"\n";
    }
    chmod((pasta + "/psql").c_str(), 0755);
    const std::string banco = "test_data_sql_demo_carregador";
    Saida carga =
        comando("PATH=" + aspas(pasta) + ":\"$PATH\" TALVO_PG_DEMO_DB=" + banco + " " + scriptPg() + " start --demo");
    ASSERT_EQ(carga.rc, 0) << carga.texto;

    Saida env = comando(scriptPg() + " demo-env");
    ASSERT_EQ(env.rc, 0);
    const std::string senhaPapel = chave(env.texto, "TALVO_ROLE_PASSWORD");
    const std::string senhaDemo = chave(env.texto, "TALVO_DEMO_PASSWORD");
    const std::string senhaSupervisor = chave(env.texto, "TALVO_SUPERVISOR_PASSWORD");
    ASSERT_GE(senhaPapel.size(), 16u);
    ASSERT_GE(senhaDemo.size(), 16u);
    ASSERT_GE(senhaSupervisor.size(), 16u);
    // The supervisor's password is typed into a window that lower-cases what is typed.
    EXPECT_EQ(senhaSupervisor.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    std::ifstream in(registro);
    const std::string linhas((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(linhas.find("dbname=" + banco), std::string::npos) << "the demo was not loaded through psql:\n" << linhas;
    EXPECT_EQ(linhas.find(senhaPapel), std::string::npos) << linhas;
    EXPECT_EQ(linhas.find(senhaDemo), std::string::npos) << linhas;
    EXPECT_EQ(linhas.find(senhaSupervisor), std::string::npos) << linhas;

    // And the passwords did arrive: the role opens with its own, a demo login with the other.
    PGconn* demo = PQconnectdb((testdb::clusterConninfo() + " dbname=" + banco).c_str());
    ASSERT_EQ(PQstatus(demo), CONNECTION_OK) << PQerrorMessage(demo);
    EXPECT_EQ(errorOf(demo, "CALL talvo.set_role('TALVO_USER', " + quote(senhaPapel) + ")"), "");
    PQfinish(demo);
    const std::string login = "host=127.0.0.1 port=" + chave(testdb::clusterConninfo(), "port") +
                              " user=demo_operador dbname=" + banco + " password=" + senhaDemo;
    PGconn* operador = PQconnectdb(login.c_str());
    EXPECT_EQ(PQstatus(operador), CONNECTION_OK) << PQerrorMessage(operador);
    PQfinish(operador);
    // The supervisor has a password of his own, which the operator's does not open.
    for (const auto& [senha, entra] : {std::pair{senhaSupervisor, true}, std::pair{senhaDemo, false}}) {
        const std::string sup = "host=127.0.0.1 port=" + chave(testdb::clusterConninfo(), "port") +
                                " user=demo_supervisor dbname=" + banco + " password=" + senha;
        PGconn* supervisor = PQconnectdb(sup.c_str());
        EXPECT_EQ(PQstatus(supervisor) == CONNECTION_OK, entra) << PQerrorMessage(supervisor);
        PQfinish(supervisor);
    }

    PGconn* adm = PQconnectdb((testdb::clusterConninfo() + " dbname=postgres").c_str());
    run(adm, "DROP DATABASE IF EXISTS " + banco + " WITH (FORCE)");
    PQfinish(adm);
    std::system(("rm -rf " + aspas(pasta)).c_str());
}

// A login of the suite has no rights until it takes the role on, and the "enabled" mark comes
// only from talvo.set_role with the right password.
TEST(Papel, LoginSemDireitosAteAssumirOPapelEMarcaSoPeloCaminhoDoModulo) {
    PGconn* c = testdb::connect();
    const char* const senha = "SENHA0DO0PAPEL0TESTE0NOINHERIT";
    run(c, std::string("CALL talvo.definir_senha_papel('TALVO_USER', '") + senha + "')");
    criarLoginsDoDemo(c);
    EXPECT_EQ(val(c, "SELECT string_agg(rolname || ':' || rolinherit, ' ' ORDER BY rolname) FROM pg_roles"
                     " WHERE rolname IN ('demo_operador', 'demo_consulta', 'demo_supervisor')"),
              "demo_consulta:false demo_operador:false demo_supervisor:false");

    run(c, "SET SESSION AUTHORIZATION demo_operador");
    EXPECT_NE(errorOf(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = situacao"), "");
    EXPECT_NE(errorOf(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado"), "");
    // A custom setting is no mark, and the mark's table is closed even under the role.
    run(c, "SELECT set_config('talvo.papel', 'TALVO_USER', false)");
    EXPECT_TRUE(isNull(c, "SELECT talvo.papel_habilitado()"));
    run(c, "SET ROLE talvo_user");
    EXPECT_NE(errorOf(c, "INSERT INTO talvo.papel_habilitado_sessao VALUES (talvo.id_sessao(), 'TALVO_USER')"), "");
    EXPECT_TRUE(isNull(c, "SELECT talvo.papel_habilitado()"));
    run(c, "RESET ROLE");
    EXPECT_NE(errorOf(c, "CALL talvo.set_role('TALVO_USER', 'errada')"), "");
    EXPECT_TRUE(isNull(c, "SELECT talvo.papel_habilitado()"));
    // The module's path: the password, then the role.
    EXPECT_EQ(errorOf(c, std::string("CALL talvo.set_role('TALVO_USER', '") + senha + "')"), "");
    EXPECT_EQ(val(c, "SELECT talvo.papel_habilitado()"), "TALVO_USER");
    run(c, "SET ROLE talvo_user");
    EXPECT_EQ(errorOf(c, "UPDATE talvo_pec.ordem_compra_gado SET situacao = situacao WHERE false"), "");
    run(c, "RESET SESSION AUTHORIZATION");
    // The mark belongs to that session only.
    PGconn* outra = testdb::connect();
    EXPECT_TRUE(isNull(outra, "SELECT talvo.papel_habilitado()"));
    PQfinish(outra);
    PQfinish(c);
}

// What each demo login may do: the operator works the screens (the suite's role), the
// read-only login and the supervisor read and change nothing, whatever role they try; only
// the supervisor holds the right to authorize.
TEST(Papel, CadaLoginDoDemoFazSoOQueLheCabe) {
    PGconn* c = testdb::connect();
    const char* const senha = "SENHA0DO0PAPEL0TESTE0CONSULTA";
    run(c, std::string("CALL talvo.definir_senha_papel('TALVO_USER', '") + senha + "')");
    // A cluster whose read-only login was once a member of the suite's role: loading the
    // demo again takes that away.
    run(c, "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo_consulta') THEN"
           " CREATE ROLE demo_consulta LOGIN NOINHERIT; END IF; END $$; GRANT talvo_user TO demo_consulta");
    criarLoginsDoDemo(c);
    const std::string escreve[] = {
        "UPDATE talvo_pec.ordem_compra_gado SET situacao = situacao WHERE false",
        "INSERT INTO talvo_pec.motivo_recusa_documentacao (id_motivo_recusa_documentacao, motivo)"
        " VALUES (987654, 'x')",
        "DELETE FROM talvo_pec.recebimento_gado WHERE false",
        "SELECT nextval('talvo_pec.sq_recebimento_gado')",
    };
    struct Caso {
        const char* login;
        bool trabalha;   // takes the suite's role on and writes
        bool le;         // reads through talvo_consulta
        bool supervisor; // holds the right to authorize
    } casos[] = {
        {"demo_operador", true, false, false},
        {"demo_consulta", false, true, false},
        {"demo_supervisor", false, true, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.login);
        run(c, std::string("SET SESSION AUTHORIZATION ") + k.login);
        EXPECT_EQ(val(c, "SELECT pg_has_role(session_user, 'talvo_supervisor', 'MEMBER')"),
                  k.supervisor ? "t" : "f");
        EXPECT_EQ(errorOf(c, std::string("CALL talvo.set_role('TALVO_USER', '") + senha + "')").empty(), k.trabalha);
        EXPECT_EQ(errorOf(c, "SET ROLE talvo_user").empty(), k.trabalha);
        if (k.trabalha) {
            for (const std::string& sql : escreve) EXPECT_EQ(errorOf(c, "BEGIN; " + sql + "; ROLLBACK"), "") << sql;
        }
        run(c, "RESET ROLE");
        EXPECT_EQ(errorOf(c, "SET ROLE talvo_consulta").empty(), k.le);
        if (k.le) {
            EXPECT_EQ(errorOf(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado"), "");
            EXPECT_EQ(errorOf(c, "SELECT talvo.pkg_talvo__get_empresa()"), "");
            for (const std::string& sql : escreve)
                EXPECT_NE(errorOf(c, sql).find("permission denied"), std::string::npos) << sql;
            EXPECT_NE(errorOf(c, "SELECT count(*) FROM talvo.papel_senha"), "");
        }
        run(c, "RESET ROLE");
        // Without a role taken on, nothing at all.
        EXPECT_NE(errorOf(c, "SELECT count(*) FROM talvo_pec.ordem_compra_gado"), "");
        run(c, "RESET SESSION AUTHORIZATION");
    }
    PQfinish(c);
}

// In a parallel plan the session's identity is still the session's, not a worker's.
TEST(SessaoHost, LinhasDaSessaoTambemNumPlanoParalelo) {
    PGconn* c = testdb::connect();
    run(c, "SET ROLE talvo_user");
    run(c,
        "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ('A', '1', 1), ('B', '2', 2), ('C', '3', 3)");
    for (const char* s : {"SET force_parallel_mode = on", "SET parallel_setup_cost = 0", "SET parallel_tuple_cost = 0",
                          "SET min_parallel_table_scan_size = 0", "SET max_parallel_workers_per_gather = 2"})
        run(c, s);
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo.talvo_session"), "3");
    EXPECT_EQ(val(c, "SELECT string_agg(name, '') FROM talvo.talvo_session WHERE n_value > 0"), "ABC");
    EXPECT_EQ(val(c, "SELECT proparallel FROM pg_proc WHERE oid = 'talvo.id_sessao'::regproc"), "r");
    run(c, "DELETE FROM talvo.talvo_session");
    PQfinish(c);
}

class Integracao : public TransacaoTest {};

// The integration's configuration names services and the routine the module calls for each
// resource: the suite's users read it, only the administrator changes it. Its log stays
// writable.
TEST_F(Integracao, ConfiguracaoSoLeituraParaOPapelDaSuite) {
    run(c, "INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome) VALUES (1, 'MORVANTAAPI')");
    run(c, "INSERT INTO talvo_mat.integracao_recurso (id_integracao_recurso, id_integracao_api, nome_recurso)"
           " VALUES (7, 1, 'R')");
    run(c, "SET ROLE talvo_user");
    EXPECT_EQ(val(c, "SELECT count(*) FROM talvo_mat.integracao_recurso r JOIN talvo_mat.integracao_api a"
                     " USING (id_integracao_api)"),
              "1");
    for (const char* sql : {"UPDATE talvo_mat.integracao_recurso SET stored_procedure = 'public.qualquer'",
                            "UPDATE talvo_mat.integracao_api SET url = 'http://outro'",
                            "INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome) VALUES (2, 'X')",
                            "DELETE FROM talvo_mat.integracao_recurso"})
        EXPECT_NE(errorOf(c, sql).find("permission denied"), std::string::npos) << sql;
    EXPECT_EQ(val(c, "SELECT has_table_privilege('talvo_mat.integracao_log', 'INSERT')"), "t");
}

} // namespace

} // namespace SegurancaTest
