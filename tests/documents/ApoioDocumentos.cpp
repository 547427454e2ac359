/*
 * Gives the document tests their database logins and a known starting state. A global environment
 * loads the demo and creates four roles before the first test, and drops them after the last; the
 * accessors hand out references to that one shared set. Around each test, the fixture attaches a
 * Database to the shared clerk connection, restores the demo rows and replaces the wait of the
 * supervisor's login with a recorder. Teardown undoes this in an order that leaves the connection
 * and the global login brake ready for the next test.
 */
#include "tests/documents/ApoioDocumentos.h"

#include <unistd.h>

#include <random>

#include "documents/U_LoginOrdemCompra.h"

namespace apoiodoc {

namespace {

struct Logins {
    Login supervisor, semDireito, semLogin, vencido;
};

// The demo and the logins, made once for the program and the logins dropped at its end.
class Ambiente : public ::testing::Environment {
public:
    // Built on first use and kept until the program ends, so references to it stay valid; the
    // names are empty until SetUp fills them.
    static Logins& logins() {
        static Logins l;
        return l;
    }
    void SetUp() override {
        ASSERT_EQ(testdb::loadDemo(), "");
        // Roles belong to the whole cluster, so the process id keeps the names of simultaneous
        // runs apart.
        const std::string sufixo = std::to_string(getpid());
        Logins& l = logins();
        l.supervisor = {"test_doc_supervisor_" + sufixo, senhaAleatoria()};
        l.semDireito = {"test_doc_sem_direito_" + sufixo, senhaAleatoria()};
        l.semLogin = {"test_doc_sem_login_" + sufixo, senhaAleatoria()};
        l.vencido = {"test_doc_vencido_" + sufixo, senhaAleatoria()};
        PGconn* c = testdb::conn();
        // Names and passwords are letters, digits and underscores: nothing to quote.
        testdb::exec(c, "CREATE ROLE " + l.supervisor.usuario + " LOGIN PASSWORD '" + l.supervisor.senha +
                            "' IN ROLE talvo_supervisor");
        testdb::exec(c, "CREATE ROLE " + l.semDireito.usuario + " LOGIN PASSWORD '" + l.semDireito.senha + "'");
        testdb::exec(c, "CREATE ROLE " + l.semLogin.usuario + " NOLOGIN PASSWORD '" + l.semLogin.senha + "'");
        testdb::exec(c, "CREATE ROLE " + l.vencido.usuario + " LOGIN PASSWORD '" + l.vencido.senha +
                            "' VALID UNTIL '2001-01-01'");
    }
    void TearDown() override {
        // (This program's database may be gone already: the roles are the cluster's.)
        PGconn* c = PQconnectdb((testdb::clusterConninfo() + " dbname=postgres").c_str());
        const Logins& l = logins();
        // A name is still empty when loading the demo failed, since the assertion leaves SetUp
        // before any role is made.
        for (const Login* r : {&l.supervisor, &l.semDireito, &l.semLogin, &l.vencido})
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
)sql";

} // namespace

const Login& supervisor() { return Ambiente::logins().supervisor; }
const Login& semDireito() { return Ambiente::logins().semDireito; }
const Login& semLogin() { return Ambiente::logins().semLogin; }
const Login& vencido() { return Ambiente::logins().vencido; }

std::string senhaAleatoria(std::size_t tamanho) {
    static const char letras[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    // Both bounds are inclusive: 36 characters plus the terminating NUL make 37, and 37 - 2 = 35
    // is the last usable index.
    std::uniform_int_distribution<int> d(0, sizeof letras - 2);
    std::string s;
    for (std::size_t i = 0; i < tamanho; ++i) s += letras[d(rd)];
    return s;
}

void Documentos::SetUp() {
    banco_ = std::make_unique<db::Database>(kNomeBanco);
    banco_->attach(testdb::clerkConn());
    // Restoring before the test, not after it, also covers leftovers of a test that stopped
    // halfway.
    testdb::exec(testdb::conn(), kRestaura);
    sql("SELECT set_config('talvo.empresa', '1', false)");
    dialogos_ = std::make_unique<ui::ScriptedDialogs>();
    TFreioTentativas& freio = FreioLoginSupervisor();
    freio.falhas = 0;
    esperaReal_ = freio.espera;
    // The recorder captures this fixture, so TearDown must put the saved function back before the
    // fixture is destroyed.
    freio.espera = [this](std::chrono::milliseconds atraso) { esperas_.push_back(atraso); };
}

void Documentos::TearDown() {
    TFreioTentativas& freio = FreioLoginSupervisor();
    freio.espera = esperaReal_;
    freio.falhas = 0;
    dialogos_.reset();
    // The connection outlives the test; a transaction left open would carry over into the next
    // one.
    if (banco_->inTransaction()) banco_->rollback();
    banco_->detach();
    banco_.reset();
}

} // namespace apoiodoc
