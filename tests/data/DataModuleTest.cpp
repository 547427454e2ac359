// The shared data module: what Database1 holds at creation, the connect handler of a
// connection of its own (role, session formats, company), attaching without it, SetEmpresa,
// and the grid localizer's file beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "data/ConfiguracaoImplantacao.h"
#include "data/U_DataModule_Library.h"
#include "data/U_TALVO.h"
#include "platform/db/Query.h"
#include "tests/support/TestDb.h"

namespace DataModuleTest {

namespace {

// The installation's settings of this test program, in place before anything reads them.
const char* const kSenhaPapel = "TALVO0USER0TESTE0SENHA0PAPEL1";
const bool kAmbiente = [] {
    setenv("TALVO_SETTINGS", "/nonexistent/recebimento_gado.ini", 1);
    setenv("TALVO_SERVER_NAME", "host=/nonexistent dbname=talvo", 1);
    setenv("TALVO_USER_NAME", "portaria", 1);
    setenv("TALVO_PASSWORD", "segredo de teste", 1);
    setenv("TALVO_ROLE_PASSWORD", kSenhaPapel, 1);
    return true;
}();

class DataModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kAmbiente);
        ASSERT_EQ(std::string(kSenhaPapel).size(), 29u);
        testdb::exec(testdb::conn(),
                     std::string("call talvo.definir_senha_papel('TALVO_USER', '") + kSenhaPapel + "')");
        dm_ = std::make_unique<TDataModule_Library>();
    }
    void TearDown() override {
        dm_.reset();
        for (PGconn* c : abertas_) PQfinish(c);
    }
    // Points Database1 at this program's database with these extra lines.
    void parametros(std::vector<std::string> extras) {
        // the clerk's login, as a workstation's settings name it
        extras.insert(extras.begin(), "SERVER NAME=" + testdb::clerkConninfo());
        dm_->Database1.setParams(extras);
    }
    std::string naConexao(const std::string& sql) { return testdb::scalar(dm_->Database1.handle(), sql); }

    std::unique_ptr<TDataModule_Library> dm_;
    std::vector<PGconn*> abertas_;
};

TEST_F(DataModule, CreationParametersComeFromTheInstallation) {
    const auto& p = dm_->Database1.params();
    auto tem = [&](const std::string& linha) { return std::find(p.begin(), p.end(), linha) != p.end(); };
    EXPECT_EQ(dm_->Database1.databaseName(), "Data_Base");
    EXPECT_TRUE(tem("SERVER NAME=host=/nonexistent dbname=talvo"));
    EXPECT_TRUE(tem("USER NAME=portaria"));
    EXPECT_TRUE(tem("PASSWORD=segredo de teste"));
    EXPECT_TRUE(tem("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"));
    EXPECT_TRUE(tem("DEFAULT COMPANY=1"));
    EXPECT_EQ(p.size(), 21u);
    EXPECT_EQ(dm_->Idioma(), 1);
    EXPECT_FALSE(dm_->Database1.connected());
}

TEST_F(DataModule, OwnConnectionEnablesTheRoleFormatsAndDefaultCompany) {
    struct {
        const char* linha;
        const char* empresa;
    } casos[] = {{"DEFAULT COMPANY=12", "12"},
                 {"DEFAULT COMPANY=", "1"},
                 {"DEFAULT COMPANY=abc", "1"},
                 {nullptr, "1"},
                 {"DEFAULT COMPANY= 7 ", "7"}};
    for (const auto& c : casos) {
        dm_->Database1.close();
        parametros(c.linha ? std::vector<std::string>{c.linha} : std::vector<std::string>{});
        dm_->Database1.connect();
        ASSERT_TRUE(dm_->Database1.ownsConnection());
        SCOPED_TRACE(c.linha ? c.linha : "(no line)");
        EXPECT_EQ(naConexao("select talvo.pkg_talvo__get_empresa()"), c.empresa);
        EXPECT_EQ(naConexao("select current_user"), "talvo_user");
        EXPECT_EQ(naConexao("select talvo.papel_habilitado()"), "TALVO_USER");
        EXPECT_EQ(naConexao("select current_setting('datestyle')"), "ISO, DMY");
        EXPECT_EQ(naConexao("select current_setting('talvo.nls_numeric_characters', true)"), ",.");
        // The screens' questions work under the role.
        EXPECT_EQ(RetornaEmpresa(), std::atoi(c.empresa));
        EXPECT_EQ(RetornaUsuario(), testdb::clerkLogin());
    }
}

TEST_F(DataModule, WrongRolePasswordStopsTheConnectHandler) {
    testdb::exec(testdb::conn(), "call talvo.definir_senha_papel('TALVO_USER', 'OUTRASENHA')");
    parametros({"DEFAULT COMPANY=12"});
    try {
        dm_->Database1.connect();
        ADD_FAILURE() << "connected with a wrong role password";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "28P01") << e.what();
    }
    // The connection stays open without the role and without what came after it.
    ASSERT_TRUE(dm_->Database1.connected());
    EXPECT_NE(naConexao("select current_user"), "talvo_user");
    EXPECT_EQ(naConexao("select coalesce(current_setting('talvo.empresa', true), '')"), "");
    EXPECT_EQ(naConexao("select coalesce(current_setting('talvo.nls_numeric_characters', true), '')"), "");
}

TEST_F(DataModule, AttachingRunsNoConnectStatementAndSetEmpresaSetsTheCompany) {
    // The host's connection: the clerk's login, with the role taken on by the host itself.
    PGconn* host = testdb::connectClerk();
    abertas_.push_back(host);
    parametros({"DEFAULT COMPANY=12"});
    dm_->Database1.attach(host);
    EXPECT_EQ(dm_->Database1.statementCount(), 0);
    EXPECT_FALSE(dm_->Database1.ownsConnection());
    EXPECT_EQ(testdb::scalar(host, "select coalesce(current_setting('talvo.empresa', true), '')"), "");
    EXPECT_EQ(testdb::scalar(host, "select coalesce(current_setting('talvo.nls_numeric_characters', true), '')"), "");

    dm_->SetEmpresa(33);
    EXPECT_EQ(testdb::scalar(host, "select talvo.pkg_talvo__get_empresa()"), "33");
    // Destroying the data module lets go of the host's connection without closing it.
    dm_.reset();
    EXPECT_EQ(PQstatus(host), CONNECTION_OK);
    EXPECT_EQ(testdb::scalar(host, "select 1"), "1");
}

TEST_F(DataModule, LocalizerActiveOnlyWithTheFileBesideTheProgram) {
    const std::string arquivo = TDataModule_Library::PastaPrograma() + "/traducaodevexpress.ini";
    ASSERT_FALSE(TDataModule_Library::PastaPrograma().empty());
    std::remove(arquivo.c_str());
    EXPECT_FALSE(TDataModule_Library().cxLocalizer.Ativo());
    std::ofstream(arquivo) << "[English]\nsMenuSortAsc=Sort Ascending\n[Portugues]\nsMenuSortAsc=Crescente\n";
    TDataModule_Library comArquivo;
    std::remove(arquivo.c_str());
    EXPECT_TRUE(comArquivo.cxLocalizer.Ativo());
    EXPECT_EQ(comArquivo.cxLocalizer.IdiomaSelecionado(), 1);
    EXPECT_EQ(comArquivo.cxLocalizer.Traduz("sMenuSortAsc", "Sort Ascending"), "Crescente");
}

} // namespace

} // namespace DataModuleTest
