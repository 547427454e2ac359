// Helper routines that need no database: the workstation's name, names put into SQL, IIf,
// the installation's settings and the grid localizer's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QString>

#include "data/ConfiguracaoImplantacao.h"
#include "data/U_DataModule_Library.h"
#include "data/U_TALVO.h"
#include "tests/support/OtherUser.h"

namespace RotinasSemBancoTest {

namespace {

// The name is upper-cased because the expected names in the table are too: "Balanca01" must come
// back as "BALANCA01".
std::string nomeDaMaquina() {
    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed buffer is offered, so the text ends in a zero even if the name
    // is cut to fit.
    gethostname(host, sizeof host - 1);
    return QString::fromLocal8Bit(host).toUpper().toStdString();
}

// Sets an environment variable for one scope (unset when `valor` is null).
class Ambiente {
public:
    // A null `valor` unsets the variable, while "" leaves it set and empty; the settings tests use
    // both. `valor` is needed only during the constructor, since setenv copies it, but `nome` is
    // kept as a pointer and must outlive the object.
    Ambiente(const char* nome, const char* valor) : nome_(nome) {
        // The old value is copied before the change, because setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* v = std::getenv(nome)) antes_ = v, tinha_ = true;
        valor ? setenv(nome, valor, 1) : unsetenv(nome);
    }
    // Objects for the same variable may be stacked. They are destroyed in reverse order, so an
    // inner one brings back what the outer one set, and the outer one brings back the value from
    // before the test.
    ~Ambiente() { tinha_ ? setenv(nome_, antes_.c_str(), 1) : unsetenv(nome_); }

private:
    const char* nome_;
    std::string antes_;
    // Tells a variable that was set but empty from one that was not set; `antes_` is empty in both
    // cases.
    bool tinha_ = false;
};

// Blanks around the client name are dropped before it is judged, so "  PC1  " counts as three
// characters and gives way to the computer's name, while "  Portaria2 " is long enough and is
// used. A blank inside the name is kept, as in "PESAGEM SUL".
TEST(NomeComputadorCliente, TerminalClientOrTheComputerItself) {
    const std::string maquina = nomeDaMaquina();
    // With an empty computer name, the rows that expect the fallback could not tell it from an
    // empty answer, so the test stops here.
    ASSERT_FALSE(maquina.empty());
    struct {
        const char* clientName;
        std::string esperado;
    } casos[] = {
        {nullptr, maquina},
        {"", maquina},
        {"Console", maquina},
        {"MS Sans Serif", maquina},
        {"PC", maquina},
        {"  PC1  ", maquina},       // three characters once trimmed
        {"Balanca01", "BALANCA01"}, // nine letters, mixed case
        {"  Portaria2 ", "PORTARIA2"},
        {"Bal?nca01", maquina}, // a name the terminal could not convert
        {"Bal\xC3\xBFnca01", maquina},
        {"Pesagem Sul", "PESAGEM SUL"},
    };
    for (const auto& c : casos) {
        // Lives for one pass of the loop, so the variable is restored before the next row sets its
        // own value.
        Ambiente a("ClientName", c.clientName);
        EXPECT_EQ(NomeComputadorCliente(), c.esperado) << (c.clientName ? c.clientName : "(unset)");
    }
}

// A plain name has one or two parts joined by a dot unless the caller gives another limit. Each
// part starts with a letter or underscore; digits and "$" may only follow, so "a1$" passes and
// "$a" does not. Letters outside ASCII are refused, as in "raça", and so are blanks, line breaks,
// quotes and comment marks.
TEST(NomeSqlSimples, OnlyPlainNamesPass) {
    for (const char* bom : {"raca", "TALVO_PEC.RACA", "talvo_ven.transportadora", "_x", "a1$", "id_raca"})
        EXPECT_TRUE(NomeSqlSimples(bom)) << bom;
    for (const char* ruim : {"", ".", "a.", ".a", "a..b", "a.b.c", "1a", "$a", "a b", "a;drop table x", "a--", "\"a\"",
                             "a/*x*/", "count(*)", "a,b", "a'b", "raça", "a\nb"})
        EXPECT_FALSE(NomeSqlSimples(ruim)) << ruim;
    // The second argument is the greatest number of parts: three are accepted here, though "a.b.c"
    // fails above with the default, and two are too many for a limit of 1 below.
    EXPECT_TRUE(NomeSqlSimples("talvo_mat.pkg_x.proc", 3));
    EXPECT_FALSE(NomeSqlSimples("talvo_pec.raca", 1));
    // This variant reports a bad name by throwing, so a caller cannot overlook the result.
    EXPECT_THROW(ExigeNomeSqlSimples("raca where 1=1", "Nome de tabela"), std::runtime_error);
}

// The condition need not be a bool: 0 and a null Variant choose the second value, and the text
// "True" chooses the first. The chosen value comes back as a Variant, and a null one stays null.
TEST(IIf, ConditionChoosesTheValue) {
    EXPECT_EQ(IIf(true, "S", "N"), rtl::Variant("S"));
    EXPECT_EQ(IIf(0, 1, 2), rtl::Variant(2));
    EXPECT_EQ(IIf(rtl::Variant(), 1, 2), rtl::Variant(2));
    EXPECT_EQ(IIf("True", 1.5, 2.5), rtl::Variant(1.5));
    EXPECT_TRUE(IIf(false, 1, rtl::Variant()).isNull());
}

class Temporario : public ::testing::Test {
protected:
    // mkdtemp creates the folder with mode 0700. The settings tests depend on that, because a
    // settings file in a folder that others may change is refused.
    void SetUp() override {
        // Must be a writable array and not a pointer to a literal, since mkdtemp writes the final
        // name over the X's.
        char modelo[] = "/tmp/talvo_data_XXXXXX";
        pasta_ = mkdtemp(modelo);
    }
    void TearDown() override { std::system(("rm -rf '" + pasta_ + "'").c_str()); }
    // The new file's mode follows the process umask, so a test that depends on the mode calls
    // chmod afterwards.
    std::string escreve(const std::string& nome, const std::string& texto) {
        std::string caminho = pasta_ + "/" + nome;
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
        // the file closed before the path is handed out.
        std::ofstream(caminho) << texto;
        return caminho;
    }
    std::string pasta_;
};

using ConfiguracaoImplantacaoTest = Temporario;

// A line is split at its first "=", so the server value keeps its own "=" signs. Blanks around key
// and value and a carriage return at the end are dropped, while ";" and quotes inside a password
// stay. The password under [outra] must not be picked up.
TEST_F(ConfiguracaoImplantacaoTest, FileThenEnvironment) {
    const std::string arquivo = escreve("recebimento_gado.ini", "; installation settings\n"
                                                                "[outra]\npassword=nao\n"
                                                                "[database]\n"
                                                                "server_name = host=db1 dbname=talvo\n"
                                                                "user_name=balanca\r\n"
                                                                "password = a,b;\"c\"=d \n"
                                                                "role_password=ABCDEFGHIJKLMNOPQRSTUVWXYZ123\n");
    // The file holds passwords, so it would be refused if other users could read it.
    chmod(arquivo.c_str(), 0600);
    Ambiente s("TALVO_SETTINGS", arquivo.c_str());
    // The environment wins over the file, so these variables are unset to let the file's values
    // show.
    Ambiente u("TALVO_USER_NAME", nullptr);
    Ambiente p("TALVO_PASSWORD", nullptr);
    Ambiente r("TALVO_ROLE_PASSWORD", nullptr);
    Ambiente v("TALVO_SERVER_NAME", nullptr);
    TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
    EXPECT_EQ(c.arquivo, arquivo);
    EXPECT_EQ(c.servidor, "host=db1 dbname=talvo");
    EXPECT_EQ(c.usuario, "balanca");
    EXPECT_EQ(c.senha, "a,b;\"c\"=d");
    EXPECT_EQ(c.senhaPapel, "ABCDEFGHIJKLMNOPQRSTUVWXYZ123");

    Ambiente u2("TALVO_USER_NAME", "portaria");
    // An empty variable still counts as set here: it replaces the file's role password with "".
    // The password below has no variable and keeps the file's value.
    Ambiente r2("TALVO_ROLE_PASSWORD", "");
    c = LeConfiguracaoImplantacao();
    EXPECT_EQ(c.usuario, "portaria");
    EXPECT_EQ(c.senhaPapel, "");
    EXPECT_EQ(c.senha, "a,b;\"c\"=d");
}

TEST_F(ConfiguracaoImplantacaoTest, NothingConfiguredIsEmpty) {
    // The temporary path lasts until the end of this statement, which is enough because setenv
    // copies it. A settings file that does not exist is not an error: the result just has an empty
    // `arquivo`.
    Ambiente s("TALVO_SETTINGS", (pasta_ + "/nao_existe.ini").c_str());
    // Unset for this test only: other files of the program set them once at start (DataModuleTest).
    Ambiente e1("TALVO_SERVER_NAME", nullptr), e2("TALVO_USER_NAME", nullptr), e3("TALVO_PASSWORD", nullptr),
        e4("TALVO_ROLE_PASSWORD", nullptr);
    TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
    EXPECT_EQ(c.arquivo, "");
    // The joined text is empty only if each of the four values is.
    EXPECT_EQ(c.servidor + c.usuario + c.senha + c.senhaPapel, "");
}

// The limits of HTTP requests: defaults, the file's [http] section, the environment over it,
// and values that are not a whole number above zero keeping the default.
TEST_F(ConfiguracaoImplantacaoTest, HttpLimits) {
    Ambiente p("TALVO_HTTP_DEADLINE_SECONDS", nullptr);
    Ambiente t("TALVO_HTTP_MAX_ANSWER_BYTES", nullptr);
    struct {
        const char* conteudo;
        const char* prazoAmbiente; // nullptr: not set
        long long segundos;
        // The default in the rows below is 16u << 20, that is 16777216 bytes. "10MB" and "1.5"
        // must keep the defaults and not be read as 10 and 1, and a number too large for 64 bits
        // keeps the default as well.
        std::size_t bytes;
    } const casos[] = {
        {"", nullptr, 120, 16u << 20},
        {"[http]\ndeadline_seconds = 30\nmax_answer_bytes=65536\n", nullptr, 30, 65536},
        {"[http]\ndeadline_seconds=30\n", "5", 5, 16u << 20},
        {"[database]\ndeadline_seconds=30\n", nullptr, 120, 16u << 20},
        {"[http]\ndeadline_seconds=0\nmax_answer_bytes=-1\n", nullptr, 120, 16u << 20},
        {"[http]\ndeadline_seconds=1.5\nmax_answer_bytes=10MB\n", "", 120, 16u << 20},
        {"[http]\ndeadline_seconds=99999999999999999999\n", nullptr, 120, 16u << 20},
    };
    int n = 0;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.conteudo);
        const std::string arquivo = escreve("http" + std::to_string(n++) + ".ini", k.conteudo);
        Ambiente s("TALVO_SETTINGS", arquivo.c_str());
        Ambiente a("TALVO_HTTP_DEADLINE_SECONDS", k.prazoAmbiente);
        const TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
        // In the third row the file says 30 and the environment 5, so 5 seconds are expected. In
        // the sixth the variable is empty and the file's 1.5 is no whole number, so 120 remains.
        EXPECT_EQ(c.tempoLimiteRequisicao, std::chrono::seconds(k.segundos));
        EXPECT_EQ(c.tamanhoMaximoResposta, k.bytes);
    }
}

// Passwords in a file that other users can read or change are not used: reading refuses the
// file and says why. The owner's group may read (the workstation's users can share one file).
TEST_F(ConfiguracaoImplantacaoTest, FileWithPasswordsOpenToOthersIsRefused) {
    Ambiente u("TALVO_USER_NAME", nullptr);
    Ambiente p("TALVO_PASSWORD", nullptr);
    Ambiente r("TALVO_ROLE_PASSWORD", nullptr);
    Ambiente v("TALVO_SERVER_NAME", nullptr);
    struct {
        const char* conteudo;
        mode_t modo;
        // True when the file must be read. With a password inside, the group may read (0640) but
        // not write (0620), and others may do neither (0604, 0602). Without one, 0644 is accepted.
        bool lido;
    } casos[] = {
        {"password=s3nha\n", 0600, true},      {"password=s3nha\n", 0400, true},
        {"role_password=PAPEL\n", 0640, true}, {"password=s3nha\n", 0644, false},
        {"password=s3nha\n", 0666, false},     {"role_password=PAPEL\n", 0604, false},
        {"password=s3nha\n", 0602, false},     {"role_password=PAPEL\n", 0620, false},
        {"user_name=balanca\n", 0644, true}, // nothing secret in it
    };
    int n = 0;
    for (const auto& k : casos) {
        const std::string arquivo =
            escreve("config" + std::to_string(n++) + ".ini", std::string("[database]\n") + k.conteudo);
        // chmod sets the exact mode, whatever the umask gave the file when it was created.
        chmod(arquivo.c_str(), k.modo);
        Ambiente s("TALVO_SETTINGS", arquivo.c_str());
        char modo[8];
        // Gives the mode as four octal digits, such as "0640", the form the error message must
        // contain.
        std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(k.modo));
        SCOPED_TRACE(std::string(k.conteudo) + " " + modo);
        if (k.lido) {
            // `arquivo` is filled only when a file was really read, so this also catches one that
            // was silently passed over.
            EXPECT_EQ(LeConfiguracaoImplantacao().arquivo, arquivo);
            continue;
        }
        try {
            LeConfiguracaoImplantacao();
            ADD_FAILURE() << "read a file with passwords open to others";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(arquivo), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(modo), std::string::npos) << e.what();
        }
    }
}

// The file names the server, the account and the certificate authorities trusted for the
// peers: without any password in it, one that others may change is refused all the same, and so
// is one in a folder others may change. The message names the file, its owner and mode and the fix.
TEST_F(ConfiguracaoImplantacaoTest, AFileOthersCanChangeIsRefusedWithOrWithoutPasswords) {
    Ambiente u("TALVO_USER_NAME", nullptr);
    Ambiente p("TALVO_PASSWORD", nullptr);
    Ambiente r("TALVO_ROLE_PASSWORD", nullptr);
    Ambiente v("TALVO_SERVER_NAME", nullptr);
    // The file also names a certificate file, so its variable is cleared along with the others.
    Ambiente a("TALVO_CA_FILE", nullptr);
    const std::string semSenha = "[database]\nserver_name=host=outro.exemplo\n[http]\nca_file=/tmp/ca.pem\n";
    struct {
        const char* caso;
        mode_t modo, modoPasta;
        const char* diz;
    } casos[] = {
        {"open to all", 0666, 0700, "alterado por outros"},
        {"open to the group", 0660, 0700, "alterado por outros"},
        {"private, in a folder anyone may change", 0600, 0777, "chmod go-w"},
        {"private, in a folder the group may change", 0600, 0770, "chmod go-w"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        // A folder for each case, as the folder's mode is part of the case. The modes are printed
        // in decimal, so 0666 with 0700 gives "438_448".
        const std::string pasta = pasta_ + "/" + std::to_string(k.modo) + "_" + std::to_string(k.modoPasta);
        ASSERT_EQ(mkdir(pasta.c_str(), 0700), 0);
        const std::string arquivo = pasta + "/recebimento_gado.ini";
        std::ofstream(arquivo) << semSenha;
        // Modes are set last, after the file is written and closed. mkdir's mode is reduced by the
        // umask, but chmod's is not, so 0777 and 0770 are applied in full.
        chmod(arquivo.c_str(), k.modo);
        chmod(pasta.c_str(), k.modoPasta);
        Ambiente s("TALVO_SETTINGS", arquivo.c_str());
        try {
            LeConfiguracaoImplantacao();
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(arquivo), std::string::npos) << m;
            EXPECT_NE(m.find(k.diz), std::string::npos) << m;
            EXPECT_NE(m.find("chmod 600 " + arquivo), std::string::npos) << m;
            char modo[8];
            std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(k.modo));
            // In the folder cases the file itself is already 0600, so the message need not quote
            // its mode.
            if (k.modoPasta == 0700) {
                EXPECT_NE(m.find(modo), std::string::npos) << m;
            }
        }
    }
    // the clerk's own: read
    const std::string proprio = escreve("proprio.ini", semSenha);
    // Others may read this file but not change it, and it holds no password; the folder at 0755
    // can likewise be changed only by its owner.
    chmod(proprio.c_str(), 0644);
    chmod(pasta_.c_str(), 0755);
    Ambiente s("TALVO_SETTINGS", proprio.c_str());
    const TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
    EXPECT_EQ(c.servidor, "host=outro.exemplo");
    EXPECT_EQ(c.arquivoCA, "/tmp/ca.pem");
}

// The probe's attack, as nobody: a settings file of his (0640) is refused; a clerk's private
// file in a folder nobody may change is swapped for one of his, and the swap is refused too.
TEST_F(ConfiguracaoImplantacaoTest, AFileOfAnotherUserOrSwappedByHimIsRefused) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    Ambiente u("TALVO_USER_NAME", nullptr);
    Ambiente p("TALVO_PASSWORD", nullptr);
    Ambiente r("TALVO_ROLE_PASSWORD", nullptr);
    Ambiente v("TALVO_SERVER_NAME", nullptr);
    // Without the sticky bit, anyone who can write to the folder may rename over a file that
    // belongs to someone else, which the second half needs.
    otheruser::SharedFolder compartilhada(/*sticky=*/false);
    const std::string dele = compartilhada.path() + "/dele.ini";
    // Created as the other user so that he owns the file; the message is then expected to name him
    // as "nobody".
    ASSERT_TRUE(otheruser::run([&] {
        std::ofstream(dele) << "[database]\nserver_name=host=dele\n";
        return chmod(dele.c_str(), 0640) == 0;
    }));
    chmod(compartilhada.path().c_str(), 0755); // his file in a folder no one else may change
    {
        Ambiente s("TALVO_SETTINGS", dele.c_str());
        try {
            LeConfiguracaoImplantacao();
            ADD_FAILURE() << "read his file";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(dele), std::string::npos) << m;
            EXPECT_NE(m.find("nobody"), std::string::npos) << m;
            EXPECT_NE(m.find("0640"), std::string::npos) << m;
            EXPECT_NE(m.find("chmod 600"), std::string::npos) << m;
        }
    }
    // Opened again because creating and renaming files need write permission on the folder.
    chmod(compartilhada.path().c_str(), 0777);
    const std::string do_balconista = compartilhada.path() + "/recebimento_gado.ini";
    std::ofstream(do_balconista) << "[database]\npassword=s3nha\n";
    chmod(do_balconista.c_str(), 0600);
    // Replacing a file by rename depends on the folder's permissions and not on the old file's
    // 0600, so it succeeds although he could not write to that file.
    ASSERT_TRUE(otheruser::run([&] {
        std::ofstream(compartilhada.path() + "/troca.ini") << "[database]\npassword=dele\n";
        return rename((compartilhada.path() + "/troca.ini").c_str(), do_balconista.c_str()) == 0;
    }));
    Ambiente s("TALVO_SETTINGS", do_balconista.c_str());
    EXPECT_THROW(LeConfiguracaoImplantacao(), std::runtime_error);
}

using LocalizadorGradeTest = Temporario;

// The language index counts the file's sections from 0, so 1 is the second. The byte order mark
// before [English] must not hide the first section, or the indexes would shift.
TEST_F(LocalizadorGradeTest, SecondLanguageOfTheFile) {
    const std::string arquivo =
        escreve("traducaodevexpress.ini", "\xEF\xBB\xBF[English]\r\nsMenuSortAsc=Sort Ascending\r\n"
                                          "[Portugues (Brasil)]\r\nsMenuSortAsc=Classificar em ordem crescente\r\n"
                                          "sMenuSortDesc=\r\n"
                                          "[Espanol]\r\nsMenuSortAsc=Orden ascendente\r\n");
    TLocalizadorGrade l;
    ASSERT_TRUE(l.Carrega(arquivo, 1));
    EXPECT_EQ(l.Idiomas(), (std::vector<std::string>{"English", "Portugues (Brasil)", "Espanol"}));
    EXPECT_EQ(l.IdiomaSelecionado(), 1);
    EXPECT_EQ(l.Traduz("sMenuSortAsc", "Sort Ascending"), "Sort Ascending"); // not active yet
    // Loading alone changes nothing: texts are translated only once the localizer is made active.
    l.DefineAtivo(true);
    EXPECT_EQ(l.Traduz("sMenuSortAsc", "Sort Ascending"), "Classificar em ordem crescente");
    // The key is in the file with an empty value, which falls back to the given text just as a
    // missing key does.
    EXPECT_EQ(l.Traduz("sMenuSortDesc", "Sort Descending"), "Sort Descending");
    EXPECT_EQ(l.Traduz("sNaoTem", "x"), "x");

    TLocalizadorGrade so1;
    // The only section has index 0, so asking for 1 fails, as does a file that does not exist.
    EXPECT_FALSE(so1.Carrega(escreve("um.ini", "[English]\na=b\n"), 1));
    EXPECT_FALSE(so1.Carrega(pasta_ + "/nao_existe.ini", 1));
    EXPECT_FALSE(so1.Ativo());
}

} // namespace

} // namespace RotinasSemBancoTest
