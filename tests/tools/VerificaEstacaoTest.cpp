// The gate station's checks against real parts: the test database reached as a clerk's login
// that takes the suite's role, indicator simulators on a pseudo-terminal and on TCP, a private
// CUPS with a queue that accepts and one that refuses, the integration service on plain HTTP
// and the webhook on HTTPS with a certificate of a throw-away CA.
//
// Each failing case breaks one thing the usual way and expects that item's verdict and fix;
// the station as set up in the fixture is ready, on either way of reaching its indicator.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "tests/support/PrivateCups.h"
#include "tests/support/QtAppEnv.h"
#include "tests/support/TestDb.h"
#include "tools/stubs/HttpStub.h"
#include "tools/verifica/VerificaEstacao.h"

namespace VerificaEstacaoTest {

namespace {

using verifica::Veredito;

// It goes into CREATE ROLE without quotes, where PostgreSQL folds names to lower case, while the
// pg_roles lookup compares it literally. A name with capitals would never be found there and the
// CREATE would run again for an existing role.
const char* const kLogin = "verifica_balanceiro";
const char* const kSenhaLogin = "Balanceiro-Senha-31";
// Ambiente sets this password in the database and SetUp writes the same one to the settings file.
// The two have to agree or the "papel" item fails, which is what SenhaDoPapelErrada provokes by
// rewriting the file.
const char* const kSenhaPapel = "VERIFICA0ESTACAO0PAPEL7";
// Both station names are repeated as literals in the rows that Ambiente inserts, so a change here
// needs the same change in that SQL.
const char* const kRede = "VERIFICA-REDE";
const char* const kSerial = "VERIFICA-SERIAL";

// Port 0 lets the kernel choose a free loopback port, which getsockname then reads back. The
// socket never listens and is closed before the return, so a connection to that number finds
// nobody, as the unreachable-peer cases need. The number is not reserved afterwards, so take a new
// one right before each use. The result is 0 when bind or getsockname fails.
int portaLivre() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int porta = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        porta = ntohs(a.sin_port);
    ::close(fd);
    return porta;
}

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before chmod runs. Setting the mode explicitly makes it independent of the umask and
// also changes the mode of a file that already existed.
void escreve(const std::string& caminho, const std::string& texto, mode_t modo) {
    std::ofstream(caminho, std::ios::trunc) << texto;
    ::chmod(caminho.c_str(), modo);
}

// A statement committed at once, as the administrator.
void sql(const std::string& s) { testdb::exec(testdb::conn(), s); }

// What the whole program shares: the print server (CUPS_SERVER is read once), the CA and the
// peers, the clerk's login and the stations' rows.
struct Ambiente {
    // The queue "ticket" takes jobs and "fechada" refuses them. As a member it is built before the
    // constructor's body, which needs its server address for CUPS_SERVER.
    cups::PrivateCups impressao{{{"ticket"}, {"fechada", false}}};
    QTemporaryDir pasta;
    stubs::TestCertificates certificados;
    stubs::HttpStub integracao;
    stubs::HttpStub webhook;

    // Any failure here throws. The static in instancia() then counts as not initialised, so the
    // next test's SetUp tries the whole construction again instead of working with half an
    // environment.
    Ambiente() {
        setenv("CUPS_SERVER", impressao.server().c_str(), 1);
        std::string erro;
        if (!stubs::makeTestCertificates(pasta.path().toStdString(), certificados, &erro))
            throw std::runtime_error(erro);
        // The certificate and key files must have been written before startTls reads them, so the
        // CA is made first. The integration service stays on plain HTTP.
        if (!integracao.start() || !webhook.startTls(certificados.certFile, certificados.keyFile))
            throw std::runtime_error("stubs not started");
        PGconn* c = testdb::conn();
        // Roles belong to the whole cluster and outlive this program's database, so the login may
        // be there from an earlier run. CREATE ROLE has no IF NOT EXISTS, hence the lookup in a DO
        // block, and the password is set separately so that it holds for an existing role too.
        testdb::exec(c, std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '") + kLogin +
                            "') THEN CREATE ROLE " + kLogin + " LOGIN IN ROLE talvo_user; END IF; END $$");
        testdb::exec(c, std::string("ALTER ROLE ") + kLogin + " PASSWORD '" + kSenhaLogin + "'");
        testdb::exec(c, std::string("CALL talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
        // Station 9311 reaches its indicator over the network ('I') and 9312 through COM4 ('S').
        // The ip_porta of 1 is a placeholder that SetUp replaces with the simulator's real port.
        // The parameter rows have no ON CONFLICT clause, so this script is meant to run once per
        // database, which the single instance of Ambiente ensures.
        testdb::exec(c, R"sql(
INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (93, 'Frigorífico da Verificação')
  ON CONFLICT DO NOTHING;
INSERT INTO talvo_pcp.balanca (id_balanca, nome_modelo_balanca, rotina) VALUES (9301, 'GENERICA', 'G')
  ON CONFLICT DO NOTHING;
INSERT INTO talvo_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, porta,
  inicio_string, fim_string, posicoes_peso, posicoes_estab, tamanho_string, numero_decimais, caracter_estab,
  mascara_string_peso, quantidade_verificacao_peso, variacao_verificacao_peso, bits_segundos, bits_dados,
  bits_parada, paridade, controle_fluxo, sleep, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao)
VALUES (9311, 93, 'VERIFICA-REDE', 'GENERICA', NULL, 2, 13, 3, 2, 6, 0, 'E', '#,##0', 0, 0, 9600, 8, 1, 'Nenhum',
        'Nenhum', 0, 1, 1),
       (9312, 93, 'VERIFICA-SERIAL', 'GENERICA', 'COM4', 2, 13, 3, 2, 6, 0, 'E', '#,##0', 0, 0, 9600, 8, 1,
        'Nenhum', 'Nenhum', 0, 1, 1);
INSERT INTO talvo_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, padrao,
  comunicacao, ip, ip_porta, detectar_porta_serial)
VALUES (9321, 9311, 9301, 1, 'I', '127.0.0.1', 1, 0),
       (9322, 9312, 9301, 1, 'S', NULL, NULL, 0);
)sql");
    }
    // Built on the first SetUp and shared by the tests that follow, so whatever a test changes in
    // it, such as finished print jobs or received requests, is still there for the next one.
    static Ambiente& instancia() {
        static Ambiente a;
        return a;
    }
};

// Sets up a complete, ready station around the shared Ambiente. The folder, the settings file and
// both simulators are new for each test, while the database rows are shared and committed, so
// SetUp puts back the values that an earlier case may have broken. A test changes one thing after
// SetUp and then calls verificar(). The members are public because the functions in kCasos reach
// them from outside the class.
class EstacaoDeTeste : public ::testing::Test {
public:
    void SetUp() override {
        Ambiente& a = Ambiente::instancia();
        ASSERT_TRUE(tmp_.isValid());
        // The user's folder is looked up under XDG_CACHE_HOME, so pointing it at the temporary
        // folder keeps the developer's own cache out of the test. MORVANTA is created with mode
        // 0700 because the "pasta_usuario" item fails for a folder open to others.
        setenv("XDG_CACHE_HOME", tmp_.path().toUtf8().constData(), 1);
        pastaUsuario_ = tmp_.path().toStdString() + "/MORVANTA";
        ASSERT_EQ(::mkdir(pastaUsuario_.c_str(), 0700), 0);
        // The pseudo-terminal has to be open before its path can be written to ESTACAO.INI. COM4
        // is the porta of the serial station's row, so the two names must stay equal.
        ASSERT_TRUE(serial.listenPty());
        ASSERT_TRUE(devices::mapPort("COM4", serial.ptyPath(), pastaUsuario_ + "/ESTACAO.INI"));
        ASSERT_TRUE(rede.listenTcp());
        // Both indicators send the same stable 32000, so the ready test can expect one result for
        // either station. The reading is set before start(), so the first frames already carry it.
        for (devices::IndicatorSimulator* s : {&serial, &rede}) {
            s->reading().weight = 32000;
            s->reading().stable = true;
            s->setRate(20);
            s->start();
        }
        configuracoes_ = tmp_.path().toStdString() + "/recebimento_gado.ini";
        configuracoes("[database]\nrole_password = " + std::string(kSenhaPapel) +
                      "\n[http]\nca_file = " + a.certificados.caFile + "\n");
        setenv("TALVO_SETTINGS", configuracoes_.c_str(), 1);
        // Values inherited from the shell that runs the tests could stand in for those of the
        // file, and SemSenhaDoPapel would then no longer lack a password.
        for (const char* v : {"TALVO_ROLE_PASSWORD", "TALVO_CA_FILE"}) unsetenv(v);
        // Each test's simulator listens on its own port, so the row must follow it. This also
        // undoes the dead port left by IndicadorDeRedeDesligado.
        sql("UPDATE talvo_pcp.parametro_balanca_item SET ip_porta = " + std::to_string(rede.tcpPort()) +
            " WHERE id_parametro_balanca_item = 9321");
        // Undoes PesoForaDaPosicao, which commits 2 for both stations. Any new case that changes a
        // database value needs its own reset among these statements.
        sql("UPDATE talvo_pcp.parametro_balanca SET posicoes_peso = 3");
        sql("UPDATE talvo.config_talvo SET arquivo_balancao = NULL");
        sql("DELETE FROM talvo_mat.integracao_recurso");
        sql("DELETE FROM talvo_mat.integracao_api");
        // The rows are rebuilt rather than kept, because ServicoDeIntegracaoFora commits another
        // url and the stubs' ports are known only at run time.
        sql("INSERT INTO talvo_mat.integracao_api (id_integracao_api, nome, url, usuario, senha) VALUES "
            "(1, 'MORVANTAAPI', 'http://127.0.0.1:" +
            std::to_string(a.integracao.port()) +
            "', 'api', 'Api-Senha-Secreta-5'), "
            "(2, 'MorvantaWebhooks', 'https://127.0.0.1:" +
            std::to_string(a.webhook.port()) + "', 'api', 'Api-Senha-Secreta-5')");
        // The stubs are shared by the whole program, so their records are emptied here.
        // NadaMudaNoBancoNosArquivosNemNosPares relies on finding them empty after its own run.
        a.integracao.clearReceived();
        a.webhook.clearReceived();

        // When a keyword appears twice in a connection string, libpq keeps the last value.
        // Appending user and password therefore replaces the superuser with the plain login, and
        // host and database stay as they were.
        opcoes.conninfo = testdb::conninfo() + " user=" + kLogin + " password=" + kSenhaLogin;
        opcoes.empresa = 93;
        opcoes.estacao = kRede;
        opcoes.tempoBalanca = std::chrono::milliseconds(1200);
        opcoes.tempoConexao = std::chrono::milliseconds(3000);
        opcoes.impressora = "ticket";
    }
    // PastaAbertaAOutros leaves the folder at 0777, so its mode is put back. The variables are
    // process-wide and would otherwise point at a temporary folder that is about to be deleted.
    void TearDown() override {
        ::chmod(pastaUsuario_.c_str(), 0700);
        unsetenv("XDG_CACHE_HOME");
        unsetenv("TALVO_SETTINGS");
    }

    // Replaces the whole file, so a case breaks a setting by writing a text that omits it. The
    // default mode 0600 keeps the "configuracoes" item passing unless a case asks for another,
    // such as 0644.
    void configuracoes(const std::string& texto, mode_t modo = 0600) { escreve(configuracoes_, texto, modo); }

    // Tests that check the station within this process go through here rather than calling
    // Verificar directly, so the search for leaked passwords covers both the text and the JSON
    // form, in ready and failing results alike.
    verifica::Resultado verificar() {
        verifica::Resultado r = verifica::Verificar(opcoes);
        const std::string t = r.texto() + r.json();
        // no password, of any kind, in anything it says
        for (const char* segredo : {kSenhaLogin, kSenhaPapel, "Api-Senha-Secreta-5"})
            EXPECT_EQ(t.find(segredo), std::string::npos) << t;
        return r;
    }

    devices::IndicatorSimulator serial;
    devices::IndicatorSimulator rede;
    verifica::Opcoes opcoes;
    std::string pastaUsuario_;
    std::string configuracoes_;
    QTemporaryDir tmp_;
};

// googletest requires one fixture class per test suite. This empty subclass gives the plain tests
// their own suite while FalhaDeUmItem shares the same setup with parameters.
class VerificaEstacao : public EstacaoDeTeste {};

std::string descreve(const verifica::Resultado& r) { return r.texto(); }

// ---- the station as set up: ready --------------------------------------------------------------

TEST_F(VerificaEstacao, EstacaoCertaEstaPronta_NaRedeENaSerial) {
    for (const char* estacao : {kRede, kSerial}) {
        SCOPED_TRACE(estacao);
        opcoes.estacao = estacao;
        const verifica::Resultado r = verificar();
        EXPECT_TRUE(r.pronta()) << descreve(r);
        for (const char* chave : {"configuracoes", "banco", "papel", "relogio", "parametros", "pasta_usuario", "porta",
                                  "leitura", "impressora", "integracao", "webhook"}) {
            // ASSERT and not EXPECT, since the next line dereferences the item and a missing key
            // would crash the program instead of failing the test.
            ASSERT_NE(r.item(chave), nullptr) << chave;
            EXPECT_EQ(r.item(chave)->veredito, Veredito::Ok) << chave << "\n" << descreve(r);
        }
        EXPECT_EQ(r.item("arquivo_peso")->veredito, Veredito::NaoSeAplica);
        const auto& dados = r.item("leitura")->dados;
        // A name that is not among the data gives "", and std::stoi then throws, so a missing
        // "quadros" or "estaveis" also fails the test.
        auto valor = [&](const std::string& k) {
            for (const auto& [n, v] : dados)
                if (n == k) return v;
            return std::string();
        };
        EXPECT_GT(std::stoi(valor("quadros")), 0);
        EXPECT_GT(std::stoi(valor("estaveis")), 0);
        EXPECT_EQ(valor("peso"), "32000");
        EXPECT_NE(r.item("leitura")->achado.find("32.000 kg"), std::string::npos) << r.item("leitura")->achado;
        EXPECT_NE(r.item("webhook")->achado.find("certificado verificado"), std::string::npos);
        EXPECT_NE(r.resumo().find("PRONTA"), std::string::npos);
        // "PRONTA" is part of "NÃO PRONTA", so the line above would pass for a station that is not
        // ready. This second search tells the two apart.
        EXPECT_EQ(r.resumo().find("NÃO PRONTA"), std::string::npos);
    }
}

TEST_F(VerificaEstacao, NadaMudaNoBancoNosArquivosNemNosPares) {
    // The serial station is the one that uses a COM name, so it is the run that could leave a
    // PORT.INI in the user's folder.
    opcoes.estacao = kSerial;
    // The print server keeps its count across tests and another test does print, so the number
    // before the run is compared, not zero.
    const int jobsAntes = Ambiente::instancia().impressao.jobsDone("ticket");
    const verifica::Resultado r = verificar();
    ASSERT_TRUE(r.pronta()) << descreve(r);
    // the role's mark went with the rolled-back transaction; the port's settings were not stored
    EXPECT_EQ(testdb::scalar(testdb::conn(), "SELECT count(*) FROM talvo.papel_habilitado_sessao"), "0");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pastaUsuario_ + "/PORT.INI")));
    EXPECT_EQ(QDir(QString::fromStdString(pastaUsuario_)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"ESTACAO.INI"});
    // the peers saw a connection, never a request; nothing went to paper
    EXPECT_TRUE(Ambiente::instancia().integracao.received().empty());
    EXPECT_TRUE(Ambiente::instancia().webhook.received().empty());
    EXPECT_EQ(Ambiente::instancia().impressao.jobsDone("ticket"), jobsAntes);
}

TEST_F(VerificaEstacao, ImprimirMandaUmTicketDeUmaLinha) {
    opcoes.imprimir = true;
    const int jobsAntes = Ambiente::instancia().impressao.jobsDone("ticket");
    const verifica::Resultado r = verificar();
    EXPECT_EQ(r.item("impressora")->veredito, Veredito::Ok) << descreve(r);
    // Printing ends some time after verificar() returns, so the test waits for the count to pass
    // its starting value: with 3 jobs done before, it waits for the fourth.
    const std::string bytes = Ambiente::instancia().impressao.waitForJobs("ticket", jobsAntes + 1);
    EXPECT_NE(bytes.find("TESTE DE IMPRESSAO - estacao VERIFICA-REDE"), std::string::npos);
}

TEST_F(VerificaEstacao, PastaAusenteFalhaECriarPastaACriaSoParaOUsuario) {
    // rmdir removes only an empty folder, so the port map goes first. The test can do without it
    // because the default station reaches its indicator over TCP and still ends up ready.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(pastaUsuario_ + "/ESTACAO.INI")));
    ASSERT_EQ(::rmdir(pastaUsuario_.c_str()), 0);
    verifica::Resultado r = verificar();
    EXPECT_EQ(r.item("pasta_usuario")->veredito, Veredito::Falha);
    EXPECT_NE(r.item("pasta_usuario")->correcao.find("--criar-pasta"), std::string::npos);
    EXPECT_FALSE(r.pronta());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pastaUsuario_))) << "sem a opção, nada é criado";

    opcoes.criarPasta = true;
    r = verificar();
    EXPECT_EQ(r.item("pasta_usuario")->veredito, Veredito::Ok) << descreve(r);
    struct stat st {};
    // lstat does not follow a symbolic link, so S_ISDIR holds only for a real directory. The mask
    // 07777 also brings in the setuid, setgid and sticky bits, which must be clear.
    ASSERT_EQ(::lstat(pastaUsuario_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(r.pronta()) << descreve(r);
}

TEST_F(VerificaEstacao, ComArquivoDePesoOIndicadorNaoSeAplica) {
    const std::string pasta = tmp_.path().toStdString() + "/balanca";
    ASSERT_EQ(::mkdir(pasta.c_str(), 0700), 0);
    sql("UPDATE talvo.config_talvo SET arquivo_balancao = '" + pasta + "/peso.txt'");
    // With the indicator silent, the station can be ready only if the weight file really takes the
    // place of the port and reading checks. The folder exists but peso.txt does not, which is
    // accepted; PastaDoArquivoDePesoAusente covers the missing folder.
    rede.stop();
    const verifica::Resultado r = verificar();
    EXPECT_TRUE(r.pronta()) << descreve(r);
    EXPECT_EQ(r.item("arquivo_peso")->veredito, Veredito::Ok) << descreve(r);
    EXPECT_NE(r.item("arquivo_peso")->achado.find("ainda não existe"), std::string::npos);
    EXPECT_EQ(r.item("porta")->veredito, Veredito::NaoSeAplica);
    EXPECT_EQ(r.item("leitura")->veredito, Veredito::NaoSeAplica);
    EXPECT_NE(r.resumo().find("arquivo de peso " + pasta + "/peso.txt"), std::string::npos) << r.resumo();
}

TEST_F(VerificaEstacao, ImpressoraAindaNaoEscolhidaEhSoUmAviso) {
    opcoes.impressora.clear(); // and nothing remembered in the user's folder
    const verifica::Resultado r = verificar();
    const verifica::Item& i = *r.item("impressora");
    EXPECT_EQ(i.veredito, Veredito::Aviso) << descreve(r);
    // The finding names the queues of the server, including the one that refuses jobs, so the
    // operator can choose from them.
    EXPECT_NE(i.achado.find("ticket"), std::string::npos) << i.achado;
    EXPECT_NE(i.achado.find("fechada"), std::string::npos) << i.achado;
    EXPECT_TRUE(r.pronta()) << descreve(r);
    EXPECT_NE(r.resumo().find("1 aviso"), std::string::npos) << r.resumo();
}

// A station that shows its tickets on the screen prints none: a warning that says so.
TEST_F(VerificaEstacao, TicketsNaTelaSaoUmAviso) {
    // This text is a choice of its own and not a queue: an unknown queue name such as matricial9
    // is a failure, while this one is a warning and leaves the station ready.
    opcoes.impressora = "Visualizar na tela";
    const verifica::Resultado r = verificar();
    const verifica::Item& i = *r.item("impressora");
    EXPECT_EQ(i.veredito, Veredito::Aviso) << descreve(r);
    EXPECT_NE(i.achado.find("mostrados na tela, não impressos"), std::string::npos) << i.achado;
    EXPECT_NE(i.correcao.find("fila da impressora"), std::string::npos) << i.correcao;
    EXPECT_TRUE(r.pronta()) << descreve(r);
}

// ---- each item failing for its usual cause -----------------------------------------------------------

struct Caso {
    // Becomes the last part of the test's name, so it must be unique in kCasos and hold only
    // letters, digits or underscores, as googletest demands.
    const char* nome;
    const char* item; // the item that fails
    // Runs after SetUp and just before verificar(), so it starts from a ready station and may
    // change options, files, simulators or committed rows.
    std::function<void(EstacaoDeTeste&)> quebra;
    const char* achado;   // part of what it found
    const char* correcao; // part of the fix it gives
};

class FalhaDeUmItem : public EstacaoDeTeste, public ::testing::WithParamInterface<Caso> {};

TEST_P(FalhaDeUmItem, DizOQueAchouEOQueFazer) {
    const Caso& c = GetParam();
    c.quebra(*this);
    const verifica::Resultado r = verificar();
    ASSERT_NE(r.item(c.item), nullptr);
    const verifica::Item& i = *r.item(c.item);
    EXPECT_EQ(i.veredito, Veredito::Falha) << descreve(r);
    EXPECT_NE(i.achado.find(c.achado), std::string::npos) << i.achado;
    EXPECT_NE(i.correcao.find(c.correcao), std::string::npos) << i.correcao;
    EXPECT_FALSE(r.pronta());
    EXPECT_NE(r.resumo().find("NÃO PRONTA"), std::string::npos) << r.resumo();
    EXPECT_NE(r.resumo().find(i.titulo), std::string::npos) << r.resumo();
    // the items before it, which it does not depend on, still pass
    for (const verifica::Item& antes : r.itens) {
        // The loop stops at the failing item because later ones may fail in its wake: without a
        // database, for example, there is no role to take. For IndicadorMudo it still proves that
        // "porta" passed before "leitura" failed.
        if (antes.chave == c.item) break;
        EXPECT_NE(antes.veredito, Veredito::Falha) << antes.chave << ": " << antes.achado;
    }
}

// The work of a case sits inside its function, so ports are picked and SQL is run when that test
// executes, not while the table is built. The clock cases shift desvioRelogio instead of the
// machine's clock: plus 10 minutes must read as "10 min 0 s adiantado", minus 10 as "atrasado".
const Caso kCasos[] = {
    {"SenhaNoArquivoAbertoAOutros", "configuracoes",
     [](EstacaoDeTeste& t) { t.configuracoes("[database]\nrole_password = " + std::string(kSenhaPapel) + "\n", 0644); },
     "guarda senhas e pode ser lido por outros usuários", "chmod 600"},
    {"BancoFora", "banco",
     [](EstacaoDeTeste& t) {
         t.opcoes.conninfo = "host=127.0.0.1 port=" + std::to_string(portaLivre()) + " dbname=talvo user=" + kLogin +
                             " password=" + kSenhaLogin;
     },
     "sem conexão (--conninfo, 127.0.0.1:", "pg_isready"},
    {"SenhaDoLoginErrada", "banco",
     [](EstacaoDeTeste& t) { t.opcoes.conninfo = testdb::conninfo() + " user=" + kLogin + " password=Outra-Senha"; },
     "password authentication failed", "o login ou a senha do banco foram recusados"},
    {"SenhaDoPapelErrada", "papel",
     [](EstacaoDeTeste& t) { t.configuracoes("[database]\nrole_password = nao-e-esta\n"); },
     "Senha inválida para o papel TALVO_USER", "corrija role_password"},
    {"SemSenhaDoPapel", "papel", [](EstacaoDeTeste& t) { t.configuracoes("[http]\n"); }, "não está nas configurações",
     "TALVO_ROLE_PASSWORD"},
    {"RelogioDezMinutosAdiantado", "relogio",
     [](EstacaoDeTeste& t) { t.opcoes.desvioRelogio = std::chrono::minutes(10); }, "10 min 0 s adiantado",
     "timedatectl set-ntp true"},
    {"RelogioDezMinutosAtrasado", "relogio",
     [](EstacaoDeTeste& t) { t.opcoes.desvioRelogio = -std::chrono::minutes(10); }, "10 min 0 s atrasado",
     "timedatectl set-ntp true"},
    {"EstacaoSemParametros", "parametros", [](EstacaoDeTeste& t) { t.opcoes.estacao = "ESTACAO-NOVA"; },
     "nenhum parâmetro de balança para a estação ESTACAO-NOVA, empresa 93", "Parâmetros da Produção"},
    {"PastaAbertaAOutros", "pasta_usuario",
     [](EstacaoDeTeste& t) {
         t.opcoes.estacao = kSerial;
         ::chmod(t.pastaUsuario_.c_str(), 0777);
     },
     "está aberta a outros usuários (dono ", "chmod 700"},
    {"PortaSerialSemDispositivo", "porta",
     [](EstacaoDeTeste& t) {
         t.opcoes.estacao = kSerial;
         // Overwrites the COM4 entry that SetUp made with a path inside the test's own folder
         // where nothing is ever created.
         devices::mapPort("COM4", t.tmp_.path().toStdString() + "/nenhum-dispositivo",
                          t.pastaUsuario_ + "/ESTACAO.INI");
     },
     "nenhum-dispositivo) não existe", "[SerialPorts] COM4="},
    {"IndicadorDeRedeDesligado", "porta",
     [](EstacaoDeTeste&) {
         sql("UPDATE talvo_pcp.parametro_balanca_item SET ip_porta = " + std::to_string(portaLivre()) +
             " WHERE id_parametro_balanca_item = 9321");
     },
     "sem conexão com o indicador em 127.0.0.1:", "IP_PORTA"},
    {"IndicadorMudo", "leitura", [](EstacaoDeTeste& t) { t.rede.stop(); }, "nada chegou do indicador",
     "transmitir continuamente"},
    {"QuadrosSemOFimDosParametros", "leitura",
     [](EstacaoDeTeste& t) {
         // The serial row waits for byte 13 as the end of a frame, but this format ends with ETX,
         // byte 3. Bytes do arrive, so the finding must differ from that of a silent indicator.
         t.opcoes.estacao = kSerial;
         t.serial.setFormat(devices::FrameFormat::Lider); // ends with ETX, the parameters wait for CR
     },
     "não formam quadros com início 2 e fim 13", "INICIO_STRING e FIM_STRING"},
    {"PesoForaDaPosicao", "leitura",
     [](EstacaoDeTeste&) { sql("UPDATE talvo_pcp.parametro_balanca SET posicoes_peso = 2"); },
     "nenhum quadro dá um peso com estes parâmetros", "POSICOES_PESO e TAMANHO_STRING"},
    {"PesoQueNuncaEstabiliza", "leitura", [](EstacaoDeTeste& t) { t.rede.reading().stable = false; },
     "nunca ficou estável", "CARACTER_ESTAB e POSICOES_ESTAB"},
    {"PastaDoArquivoDePesoAusente", "arquivo_peso",
     [](EstacaoDeTeste&) {
         sql("UPDATE talvo.config_talvo SET arquivo_balancao = '/nenhuma-pasta-de-balanca/peso.txt'");
     },
     "a pasta /nenhuma-pasta-de-balanca do arquivo de peso não existe", "arquivo_balancao"},
    {"FilaQueRecusaTrabalhos", "impressora", [](EstacaoDeTeste& t) { t.opcoes.impressora = "fechada"; },
     "não está aceitando trabalhos", "cupsaccept fechada"},
    {"FilaQueNaoExiste", "impressora", [](EstacaoDeTeste& t) { t.opcoes.impressora = "matricial9"; },
     "não existe no servidor de impressão", "lpadmin -p matricial9"},
    {"ServicoDeIntegracaoFora", "integracao",
     [](EstacaoDeTeste&) {
         // The WHERE clause leaves the webhook's row alone, so only the integration service loses
         // its peer.
         sql("UPDATE talvo_mat.integracao_api SET url = 'http://127.0.0.1:" + std::to_string(portaLivre()) +
             "' WHERE nome = 'MORVANTAAPI'");
     },
     "Could not connect", "se o serviço está no ar"},
    {"WebhookComCertificadoNaoConfiavel", "webhook",
     [](EstacaoDeTeste& t) { t.configuracoes("[database]\nrole_password = " + std::string(kSenhaPapel) + "\n"); },
     "Secure connection refused", "ca_file"},
};

// The generator replaces the numeric suffix with the case's name, so one case can be run alone, as
// in Verificacao/FalhaDeUmItem.DizOQueAchouEOQueFazer/BancoFora.
INSTANTIATE_TEST_SUITE_P(Verificacao, FalhaDeUmItem, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// ---- the program itself --------------------------------------------------------------------------------

struct Saida {
    // Stays apart from the program's own codes checked below: 0 for ready, 1 for not ready and 2
    // for arguments it cannot use. A run that is killed or crashes gives -1.
    int status = -1;
    std::string texto;
};

Saida roda(const QStringList& argumentos) {
    QProcess p;
    // The copy carries over what SetUp and Ambiente set with setenv, so the child process finds
    // the same settings file, user's folder and print server as the tests in this process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // the login's password as the workstation gives it: never on the command line
    env.insert("PGPASSWORD", kSenhaLogin);
    p.setProcessEnvironment(env);
    p.start(TALVO_VERIFICA_PATH, argumentos);
    // the simulators of this process send their frames meanwhile
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        // Waiting after the kill lets QProcess record the abnormal end, which the return statement
        // turns into -1.
        p.kill();
        p.waitForFinished();
    }
    // Error output is appended to standard output, so a run with --json parses only if the program
    // writes nothing besides the JSON document. Any stray message would make fromJson return an
    // empty document.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            (p.readAllStandardOutput() + p.readAllStandardError()).toStdString()};
}

TEST_F(VerificaEstacao, OProgramaSaiComZeroSoQuandoPronta_ETambemEmJson) {
    const QStringList base = {"--conninfo",      QString::fromStdString(testdb::conninfo() + " user=" + kLogin),
                              "--estacao",       kRede,
                              "--empresa",       "93",
                              "--tempo-balanca", "1",
                              "--impressora",    "ticket"};
    Saida s = roda(base);
    EXPECT_EQ(s.status, 0) << s.texto;
    EXPECT_NE(s.texto.find("[ OK  ] Leitura da balança"), std::string::npos) << s.texto;
    EXPECT_NE(s.texto.find("RESUMO: estação VERIFICA-REDE"), std::string::npos) << s.texto;

    s = roda(base + QStringList{"--json"});
    EXPECT_EQ(s.status, 0) << s.texto;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(s.texto)).object();
    EXPECT_TRUE(j.value("pronta").toBool()) << s.texto;
    // These are the eleven items that the ready test expects to be Ok plus "arquivo_peso", which
    // does not apply here. A new check in the program changes this number.
    EXPECT_EQ(j.value("itens").toArray().size(), 12);
    EXPECT_EQ(j.value("itens").toArray().at(1).toObject().value("item").toString(), "banco");

    configuracoes("[database]\nrole_password = nao-e-esta\n");
    s = roda(base + QStringList{"--json"});
    EXPECT_EQ(s.status, 1) << s.texto;
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(s.texto)).object().value("pronta").toBool());
    // roda() bypasses verificar(), so the search for passwords is repeated on the program's
    // output. It includes the wrong role password, which an error message might otherwise echo.
    for (const char* segredo : {kSenhaLogin, kSenhaPapel, "nao-e-esta"})
        EXPECT_EQ(s.texto.find(segredo), std::string::npos);

    EXPECT_EQ(roda({"--tempo-balanca", "nada"}).status, 2);
}

} // namespace

} // namespace VerificaEstacaoTest
