// The hand-over of the host's connection against what another workstation or an odd host
// leaves behind: only this session's rows are imported, rows of ended sessions go, the
// connection speaks UTF-8 afterwards, and a list that fails while opening leaves no window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include <chrono>
#include <thread>

#include "data/U_DataModule_Library.h"
#include "module/FormulariosGlobais.h"
#include "module/U_Biblioteca.h"
#include "platform/db/Errors.h"
#include "platform/db/Params.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/module/Apoio.h"
#include "tests/support/TestDb.h"

namespace SessaoHostTest {

namespace {

class SessaoHost : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::garanteAplicacao();
        IniciaBiblioteca();
        host_ = testdb::connect();
        apoio::executa(host_, "begin");
    }
    void TearDown() override {
        FinalizaBiblioteca();
        FinalizaAplicacaoModulo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::executa(host_, "rollback");
        PQfinish(host_);
        // Rows other connections committed (a workstation that stopped early) would reach the
        // next test's hand-over.
        apoio::executa(testdb::conn(), "delete from talvo.talvo_session");
    }
    std::vector<std::string> parametros() { return DataModule_Library->Database1.params(); }
    // Counted by the cluster's superuser, who sees every session's rows.
    static std::string comValor(const std::string& valor) {
        return testdb::scalar(testdb::conn(),
                              "select count(*) from talvo.talvo_session where c_value = '" + valor + "'");
    }

    PGconn* host_ = nullptr;
};

// The tests' host logs in as the superuser, whom the row policy does not hold back: the import
// still takes only the rows its own session wrote.
TEST_F(SessaoHost, ImportaSoAsLinhasDaPropriaSessao) {
    PGconn* outra = testdb::connect(); // another workstation, between writing and importing
    apoio::linhaSessao(outra, "*BDE*USER NAME", "outra_estacao", 1);
    apoio::linhaSessao(outra, "*BDE*PASSWORD", "senha-da-outra", 2);
    apoio::linhaSessao(host_, "*BDE*USER NAME", "esta_estacao", 1);

    SincronizaBanco(host_);
    EXPECT_EQ(parametros(), std::vector<std::string>{"USER NAME=esta_estacao"});
    EXPECT_EQ(comValor("senha-da-outra"), "1");
    EXPECT_EQ(comValor("outra_estacao"), "1");
    EXPECT_EQ(testdb::scalar(outra, "select string_agg(c_value, ',' order by n_value) from talvo.talvo_session"),
              "outra_estacao,senha-da-outra");
    apoio::executa(outra, "delete from talvo.talvo_session");
    PQfinish(outra);
}

// A host that stopped before the import left its password behind; the next hand-over of any
// workstation removes it, without anyone setting up the session formats.
TEST_F(SessaoHost, AEntregaRemoveAsLinhasDeSessoesEncerradas) {
    PGconn* encerrada = testdb::connect();
    apoio::linhaSessao(encerrada, "*BDE*PASSWORD", "senha-esquecida", 1);
    const std::string pid = testdb::scalar(encerrada, "select pg_backend_pid()");
    PQfinish(encerrada);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testdb::scalar(testdb::conn(), "select count(*) from pg_stat_activity where pid = " + pid) != "0" &&
           std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(comValor("senha-esquecida"), "1");

    apoio::linhaSessao(host_, "*BDE*LANGUAGE", "2", 1);
    SincronizaBanco(host_);
    EXPECT_EQ(parametros(), std::vector<std::string>{"LANGUAGE=2"});
    EXPECT_EQ(testdb::scalar(host_, "select count(*) from talvo.talvo_session where c_value = 'senha-esquecida'"), "0");
}

// A host whose connection speaks LATIN1: after the hand-over the connection speaks UTF-8, so a
// typed name is stored as typed.
TEST_F(SessaoHost, ConexaoDoHostPassaAUtf8) {
    ASSERT_EQ(PQsetClientEncoding(host_, "LATIN1"), 0);
    SincronizaBanco(host_);
    EXPECT_STREQ(PQparameterStatus(host_, "client_encoding"), "UTF8");
    const std::string nome = "JOÃO D'ÁVILA ç";
    std::string hex;
    for (unsigned char ch : nome) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", ch);
        hex += b;
    }
    db::Params p;
    p.add("nome").setAsString(nome);
    db::PgResult r =
        DataModule_Library->Database1.execSQL("select encode(convert_to(:nome, 'UTF8'), 'hex'), length(:nome)", &p);
    EXPECT_EQ(PQgetvalue(r.get(), 0, 0), hex);
    EXPECT_STREQ(PQgetvalue(r.get(), 0, 1), "14");
}

// The list opened without waiting (Ex_F_RecebimentoGado not modal) fails while it opens: the
// failure reaches the caller and no empty list stays on the screen.
TEST_F(SessaoHost, ListaQueFalhaAoAbrirNaoFicaNaTela) {
    SincronizaBanco(host_);
    // The host's transaction broke: every statement of the list fails from now on.
    PQclear(PQexec(host_, "select 1/0"));
    ui::ScriptedDialogs d;
    EXPECT_THROW(ExibeRecebimentoGado(false), db::DatabaseError);
    EXPECT_EQ(F_RecebimentoGado, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && qobject_cast<TF_RecebimentoGado*>(w)) << w->objectName().toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TF_RecebimentoGado*>(w), nullptr) << "a failed list is released";
}

} // namespace

} // namespace SessaoHostTest
