// The supervisor's login: a real second connection to the test database with what was typed.
// Whatever keeps the login out gives the one message and leaves the dialog open; the password
// leaves no trace in the dialog once the attempt is over.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include <cstdlib>
#include <functional>

#include "documents/U_LoginOrdemCompra.h"
#include "platform/ui/Render.h"
#include "tests/documents/ApoioDocumentos.h"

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

TEST_F(Login, ProposesTheSessionUserAndWaitsForThePassword) {
    auto f = ui::make<TF_LoginOrdemCompra>();
    mostra(*f, [&](TF_LoginOrdemCompra& l) {
        EXPECT_EQ(l.caption(), "Login");
        EXPECT_EQ(l.Edit1->text(), valor("select current_user"));
        EXPECT_EQ(l.Edit2->text(), "");
        EXPECT_EQ(l.Edit2->echoMode(), QLineEdit::Password);
        EXPECT_EQ(l.activeControl(), l.Edit2);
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
        {"login the server does not ask a password of", valor("select current_user"), senhaAleatoria()},
    };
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
