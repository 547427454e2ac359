#include "tests/documents/ApoioDocumentos.h"

#include <unistd.h>

#include <cstdio>
#include <random>

namespace apoiodoc {

namespace {

std::string aspasShell(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// Runs psql on a file of the sources against this program's database; "" when it went well.
std::string psql(const std::string& arquivo) {
    const std::string cmd = "psql " + aspasShell(testdb::conninfo()) + " -X -q -v ON_ERROR_STOP=1 -f " +
                            aspasShell(testpaths::sourceDir() + "/" + arquivo) + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "cannot run psql";
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    return pclose(p) == 0 ? "" : arquivo + ": " + out;
}

struct Logins {
    Login supervisor, semLogin, vencido;
};

// The demo and the logins, made once for the program and the logins dropped at its end.
class Ambiente : public ::testing::Environment {
public:
    static Logins& logins() {
        static Logins l;
        return l;
    }
    void SetUp() override {
        // The demo's logins belong to the whole cluster: another program loading the demo at the
        // same moment can make the first try fail. Loading again is harmless.
        for (const char* f : {"data/sql/demo/10_demo.sql", "data/sql/demo/60_conferencia.sql"}) {
            std::string erro = psql(f);
            for (int tentativa = 0; !erro.empty() && tentativa < 2; ++tentativa) erro = psql(f);
            ASSERT_EQ(erro, "");
        }
        const std::string sufixo = std::to_string(getpid());
        Logins& l = logins();
        l.supervisor = {"test_doc_supervisor_" + sufixo, senhaAleatoria()};
        l.semLogin = {"test_doc_sem_login_" + sufixo, senhaAleatoria()};
        l.vencido = {"test_doc_vencido_" + sufixo, senhaAleatoria()};
        PGconn* c = testdb::conn();
        // Names and passwords are letters, digits and underscores: nothing to quote.
        testdb::exec(c, "CREATE ROLE " + l.supervisor.usuario + " LOGIN PASSWORD '" + l.supervisor.senha + "'");
        testdb::exec(c, "CREATE ROLE " + l.semLogin.usuario + " NOLOGIN PASSWORD '" + l.semLogin.senha + "'");
        testdb::exec(c, "CREATE ROLE " + l.vencido.usuario + " LOGIN PASSWORD '" + l.vencido.senha +
                            "' VALID UNTIL '2001-01-01'");
    }
    void TearDown() override {
        // (This program's database may be gone already: the roles are the cluster's.)
        PGconn* c = PQconnectdb((testdb::clusterConninfo() + " dbname=postgres").c_str());
        const Logins& l = logins();
        for (const Login* r : {&l.supervisor, &l.semLogin, &l.vencido})
            if (!r->usuario.empty()) testdb::exec(c, "DROP ROLE IF EXISTS " + r->usuario);
        PQfinish(c);
    }
};

::testing::Environment* const ambiente = ::testing::AddGlobalTestEnvironment(new Ambiente);

// What the tests change in the demo, put back as the demo has it.
const char* const kRestaura = R"sql(
DROP TRIGGER IF EXISTS test_falha_conferencia ON talvo_pec.recebimento_gado_assinatura;
DELETE FROM talvo_pec.recebimento_gado WHERE id_recebimento_gado >= 990000;
DELETE FROM talvo_pec.recebimento_gado_assinatura WHERE id_ordem_compra_gado IN (1001, 1002, 1006);
UPDATE talvo_pec.lote_abate SET id_destino_abate = 1 WHERE id_ordem_compra_gado = 1002;
UPDATE talvo_pec.ordem_compra_gado SET id_destino_abate = 1 WHERE id_ordem_compra_gado = 1002;
UPDATE talvo_pec.pecuarista_assinatura
   SET cartao_assinatura_nome = 'cartao_santa_clara.png' WHERE id_pecuarista_assinatura = 2;
SELECT set_config('talvo.empresa', '1', false);
)sql";

} // namespace

const Login& supervisor() { return Ambiente::logins().supervisor; }
const Login& semLogin() { return Ambiente::logins().semLogin; }
const Login& vencido() { return Ambiente::logins().vencido; }

std::string senhaAleatoria(std::size_t tamanho) {
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::uniform_int_distribution<int> d(0, sizeof letras - 2);
    std::string s;
    for (std::size_t i = 0; i < tamanho; ++i) s += letras[d(rd)];
    return s;
}

void Documentos::SetUp() {
    banco_ = std::make_unique<db::Database>(kNomeBanco);
    banco_->attach(testdb::conn());
    sql(kRestaura);
    dialogos_ = std::make_unique<ui::ScriptedDialogs>();
}

void Documentos::TearDown() {
    dialogos_.reset();
    if (banco_->inTransaction()) banco_->rollback();
    banco_->detach();
    banco_.reset();
}

} // namespace apoiodoc
