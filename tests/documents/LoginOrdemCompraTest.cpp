// The supervisor's login: a real second connection to the test database with what was typed.
// Only a login with the supervisor's right, other than the station's own, gets in; whatever
// keeps the login out gives the one message and leaves the dialog open, and after a few
// failures in a row each try waits longer; the password leaves no trace in the dialog once
// the attempt is over.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <QtCore/QScopeGuard>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "documents/U_LoginOrdemCompra.h"
#include "platform/ui/Render.h"
#include "tests/documents/ApoioDocumentos.h"

namespace LoginOrdemCompraTest {

namespace {

using namespace apoiodoc;

class Login : public Documentos {
protected:
    // Shows the dialog; `script` works it while it is on screen.
    void mostra(TF_LoginOrdemCompra& f, const std::function<void(TF_LoginOrdemCompra&)>& script) {
        bool mostrou = false;
        dialogos_->modal<TF_LoginOrdemCompra>([&](TF_LoginOrdemCompra& l) {
            mostrou = true;
            script(l);
        });
        f.ShowModal();
        EXPECT_TRUE(mostrou);
    }
    static void digita(TF_LoginOrdemCompra& f, const std::string& usuario, const std::string& senha) {
        f.Edit1->SetFocus();
        f.Edit1->selectAll();
        QTest::keyClick(f.Edit1, Qt::Key_Delete);
        QTest::keyClicks(f.Edit1, QString::fromStdString(usuario));
        f.Edit2->SetFocus();
        QTest::keyClicks(f.Edit2, QString::fromStdString(senha));
    }
    // Nothing of the attempt is left in the dialog.
    static void semRastro(TF_LoginOrdemCompra& f) {
        EXPECT_EQ(f.Edit2->text(), "");
        EXPECT_FALSE(f.Database_Login.connected());
        EXPECT_TRUE(f.Database_Login.params().empty());
    }
};

// The person at the station is not the one who authorizes: no name is proposed.
TEST_F(Login, ProposesNoNameAndWaitsForTheSupervisors) {
    auto f = ui::make<TF_LoginOrdemCompra>();
    mostra(*f, [&](TF_LoginOrdemCompra& l) {
        EXPECT_EQ(l.caption(), "Login");
        EXPECT_EQ(l.Edit1->text(), "");
        EXPECT_EQ(l.Edit2->text(), "");
        EXPECT_EQ(l.Edit2->echoMode(), QLineEdit::Password);
        EXPECT_EQ(l.activeControl(), l.Edit1);
        QTest::keyClick(l.Edit2, Qt::Key_Escape);
    });
    EXPECT_FALSE(f->conectou);
    EXPECT_EQ(f->current_user, "");
    EXPECT_EQ(f->modalResult(), ui::mrCancel);
}

// Every way of not getting in reads the same, and the dialog stays for another try.
TEST_F(Login, EveryFailedLoginGivesTheOneMessageAndKeepsTheDialogOpen) {
    struct Caso {
        const char* nome;
        std::string usuario;
        std::string senha;
        bool senhaNoAmbiente = false; // the supervisor's password offered to the client library
    };
    const std::vector<Caso> casos = {
        {"wrong password", supervisor().usuario, senhaAleatoria()},
        {"unknown role", "test_doc_ninguem_" + senhaAleatoria(6), senhaAleatoria()},
        {"role that may not log in", semLogin().usuario, semLogin().senha},
        {"expired password", vencido().usuario, vencido().senha},
        // The client library would take a password from the environment or a password file.
        {"empty password", supervisor().usuario, "", true},
        // The cluster lets its superuser in by the operating-system user, without a password.
        {"login the server does not ask a password of", testdb::scalar(testdb::conn(), "select current_user"),
         senhaAleatoria()},
        // The right password of a login that is no supervisor.
        {"login without the supervisor's right", semDireito().usuario, semDireito().senha},
        // The station's own login, even holding the right, does not authorize its own work.
        {"the session's own login", testdb::clerkLogin(), testdb::clerkPassword()},
    };
    testdb::exec(testdb::conn(), "GRANT talvo_supervisor TO " + testdb::clerkLogin());
    const auto devolve =
        qScopeGuard([] { testdb::exec(testdb::conn(), "REVOKE talvo_supervisor FROM " + testdb::clerkLogin()); });
    auto f = ui::make<TF_LoginOrdemCompra>();
    mostra(*f, [&](TF_LoginOrdemCompra& l) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            if (c.senhaNoAmbiente) setenv("PGPASSWORD", supervisor().senha.c_str(), 1);
            dialogos_->answer(ui::mrOk);
            digita(l, c.usuario, c.senha);
            l.B_Ok->click();
            unsetenv("PGPASSWORD");
            ASSERT_EQ(dialogos_->messages().size(), 1u);
            EXPECT_EQ(dialogos_->messages()[0].text, kMsgNaoCombinam);
            EXPECT_EQ(dialogos_->messages()[0].icon, ui::Icon::Error);
            dialogos_->clearLog();
            EXPECT_FALSE(l.conectou);
            EXPECT_EQ(l.current_user, "");
            EXPECT_EQ(l.modalResult(), ui::mrNone);
            EXPECT_EQ(l.activeControl(), l.Edit2);
            semRastro(l);
        }
        l.B_Cancel->click();
    });
    EXPECT_FALSE(f->conectou);
}

// Three failures in a row go at once; from then on each try waits, twice as long as the one
// before, up to half a minute, also in a dialog opened again. The supervisor getting in
// starts over.
TEST_F(Login, AfterAFewFailuresEachTryWaitsLonger) {
    using std::chrono::milliseconds;
    const milliseconds esperadas[] = {milliseconds(0),    milliseconds(0),    milliseconds(0),
                                      milliseconds(1000), milliseconds(2000), milliseconds(4000),
                                      milliseconds(8000), milliseconds(16000), milliseconds(30000),
                                      milliseconds(30000)};
    std::vector<milliseconds> feitas;
    auto tentativa = [&](const std::string& senha) {
        auto f = ui::make<TF_LoginOrdemCompra>();
        mostra(*f, [&](TF_LoginOrdemCompra& l) {
            esperas_.clear();
            if (senha != supervisor().senha) dialogos_->answer(ui::mrOk);
            digita(l, supervisor().usuario, senha);
            l.B_Ok->click();
            feitas.push_back(esperas_.empty() ? milliseconds(0) : esperas_.front());
            EXPECT_LE(esperas_.size(), 1u);
            if (l.modalResult() == ui::mrNone) l.B_Cancel->click();
        });
        return f->conectou;
    };
    for (size_t i = 0; i < std::size(esperadas); ++i) EXPECT_FALSE(tentativa(senhaAleatoria()));
    EXPECT_EQ(feitas, std::vector<milliseconds>(std::begin(esperadas), std::end(esperadas)));
    // The right password still waits its turn, then gets in; the next failure goes at once.
    feitas.clear();
    EXPECT_TRUE(tentativa(supervisor().senha));
    EXPECT_FALSE(tentativa(senhaAleatoria()));
    EXPECT_EQ(feitas, (std::vector<milliseconds>{milliseconds(30000), milliseconds(0)}));
    EXPECT_EQ(dialogos_->messageTexts(), std::vector<std::string>(std::size(esperadas) + 1, kMsgNaoCombinam));
}

// The password is typed lower-cased (the accounts' passwords are kept so); Enter confirms.
TEST_F(Login, TheSupervisorGetsInWithThePasswordTypedInCapitals) {
    auto f = ui::make<TF_LoginOrdemCompra>();
    std::string maiusculas;
    for (char c : supervisor().senha) maiusculas += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    mostra(*f, [&](TF_LoginOrdemCompra& l) {
        digita(l, supervisor().usuario, maiusculas);
        if (const char* dir = std::getenv("TALVO_SCREENSHOT_DIR"))
            ui::renderToPng(&l, std::string(dir) + "/login_ordem_compra.png");
        EXPECT_EQ(l.Edit2->QLineEdit::text().toStdString(), supervisor().senha);
        QTest::keyClick(l.Edit2, Qt::Key_Return);
    });
    EXPECT_TRUE(f->conectou);
    EXPECT_EQ(f->current_user, supervisor().usuario);
    EXPECT_EQ(std::to_string(f->codigo_user),
              valor("select oid from pg_roles where rolname = '" + supervisor().usuario + "'"));
    EXPECT_EQ(f->modalResult(), ui::mrOk);
    semRastro(*f);
    EXPECT_TRUE(dialogos_->messages().empty());
}

} // namespace

} // namespace LoginOrdemCompraTest
