// The module inside its host: start, DBSync with the session rows, the reception list modal
// (clock check) and not modal, and the release of everything by LibExit.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "data/U_DataModule_Library.h"
#include "module/FormulariosGlobais.h"
#include "module/U_Biblioteca.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Action.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Translation.h"
#include "tests/module/Apoio.h"
#include "tests/support/TestDb.h"

namespace CicloVidaTest {

namespace {

class Modulo : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::garanteAplicacao();
        IniciaBiblioteca();
        // The host: the clerk's login with the suite's role taken on.
        host_ = testdb::connectClerk();
        // The host writes its rows in a transaction of its own and commits after DBSync.
        apoio::executa(host_, "begin");
    }
    void TearDown() override {
        DefineRelogioLocal({});
        FinalizaBiblioteca();
        FinalizaAplicacaoModulo();
        apoio::executa(host_, "rollback");
        PQfinish(host_);
    }
    std::string valor(const std::string& sql) { return testdb::scalar(host_, sql); }
    std::vector<std::string> parametros() { return DataModule_Library->Database1.params(); }

    PGconn* host_ = nullptr;
};

TEST_F(Modulo, StartCreatesHiddenWindowsTheDataModuleAndTheDateFormat) {
    rtl::formatSettings().shortDateFormat = "yyyy-mm-dd";
    FinalizaBiblioteca();
    FinalizaAplicacaoModulo();
    EXPECT_FALSE(BibliotecaIniciada());
    IniciaBiblioteca();
    ASSERT_TRUE(BibliotecaIniciada());
    for (QWidget* w : std::initializer_list<QWidget*>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                                      F_PesquisaGlobal5Report, F_Erro}) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(DataModule_Library->Database1.databaseName(), "Data_Base");
    EXPECT_EQ(db::Database::find("data_base"), &DataModule_Library->Database1);
    EXPECT_FALSE(DataModule_Library->Database1.connected());
    EXPECT_EQ(DataModule_Library->Idioma(), 1);
    EXPECT_EQ(rtl::formatSettings().shortDateFormat, "dd/mm/yyyy");
    EXPECT_FALSE(ui::hasApplicationExceptionHandler());
}

TEST_F(Modulo, DBSyncImportsTheRowsInOrderAndConsumesThem) {
    apoio::linhaSessao(host_, "*BDE*USER NAME", "balanca", 2);
    apoio::linhaSessao(host_, "*BDE*SERVER NAME", "host=db1", 1);
    apoio::linhaSessao(host_, "*BDE*TAG*BDE*X", "dois", 3);
    apoio::linhaSessao(host_, "*BDE*PASSWORD", "s=e;nha", 4);
    apoio::linhaSessao(host_, "*BDE*OBS", "duas\nlinhas", 5);
    apoio::linhaSessao(host_, "OUTRA", "fica", 0);

    SincronizaBanco(host_);
    EXPECT_EQ(parametros(), (std::vector<std::string>{"SERVER NAME=host=db1", "USER NAME=balanca", "TAGX=dois",
                                                      "PASSWORD=s=e;nha", "OBS=duas\nlinhas"}));
    EXPECT_EQ(DataModule_Library->Database1.paramValue("PASSWORD"), "s=e;nha");
    EXPECT_EQ(valor("select count(*) from talvo.talvo_session where name like '*BDE*%'"), "0");
    EXPECT_EQ(valor("select c_value from talvo.talvo_session where name = 'OUTRA'"), "fica");
    EXPECT_EQ(DataModule_Library->Database1.handle(), host_);
    EXPECT_FALSE(DataModule_Library->Database1.ownsConnection());
    EXPECT_TRUE(ui::hasApplicationExceptionHandler());

    // Nothing left to import: the list becomes empty and the language falls back.
    SincronizaBanco(host_);
    EXPECT_TRUE(parametros().empty());
    EXPECT_EQ(DataModule_Library->Idioma(), 1);
}

TEST_F(Modulo, DBSyncMakesLanguageActive) {
    struct {
        const char* valor;
        int idioma;
    } casos[] = {{"3", 3}, {"2", 2}, {"1", 1}, {" 3 ", 3}, {"x", 1}, {"", 1}, {"7", 1}, {nullptr, 1}};
    // An open form's text table follows each change.
    QObject dono;
    auto* tabela = new ui::TextTable(&dono, DataModule_Library->siLangDispatcher_Main);
    std::string legenda;
    tabela->add([&](const std::string& t) { legenda = t; }, {"Gravar", "Grabar", "Save"});
    for (const auto& c : casos) {
        DataModule_Library->DefineIdioma(2);
        if (c.valor) apoio::linhaSessao(host_, "*BDE*LANGUAGE", c.valor, 1);
        SincronizaBanco(host_);
        EXPECT_EQ(DataModule_Library->Idioma(), c.idioma) << (c.valor ? c.valor : "(no row)");
        const char* const legendas[] = {"Gravar", "Grabar", "Save"};
        EXPECT_EQ(legenda, legendas[c.idioma - 1]);
    }
}

TEST_F(Modulo, AttachingTheHostConnectionRunsNoConnectStatement) {
    apoio::linhaSessao(host_, "*BDE*DEFAULT COMPANY", "12", 1);
    const std::string empresa = valor("select coalesce(current_setting('talvo.empresa', true), '<none>')");
    const std::string papel = valor("select current_user");
    db::Database& banco = DataModule_Library->Database1;
    const long long antes = banco.statementCount();
    SincronizaBanco(host_);
    // The clean-up of ended sessions, the import's select and delete, nothing else.
    EXPECT_EQ(banco.statementCount() - antes, 3);
    EXPECT_EQ(valor("select coalesce(current_setting('talvo.empresa', true), '<none>')"), empresa);
    EXPECT_EQ(valor("select current_user"), papel);
}

TEST_F(Modulo, DBSyncFailureReachesTheCallerAndKeepsThePreviousList) {
    apoio::linhaSessao(host_, "*BDE*LANGUAGE", "3", 1);
    SincronizaBanco(host_);
    ASSERT_EQ(parametros(), std::vector<std::string>{"LANGUAGE=3"});
    // The host gave the role up (inside its transaction, which the test rolls back): the
    // session table is closed to the bare login.
    apoio::executa(host_, "reset role");
    EXPECT_THROW(SincronizaBanco(host_), db::DatabaseError);
    EXPECT_EQ(parametros(), std::vector<std::string>{"LANGUAGE=3"});
    EXPECT_EQ(DataModule_Library->Database1.handle(), host_);
    EXPECT_EQ(DataModule_Library->Idioma(), 3);

    // No connection from the host: refused before Database1 could log in by itself.
    EXPECT_THROW(SincronizaBanco(nullptr), db::DatabaseError);
    EXPECT_EQ(DataModule_Library->Database1.handle(), host_);
    EXPECT_EQ(parametros(), std::vector<std::string>{"LANGUAGE=3"});
}

TEST_F(Modulo, ImportaParametrosSessaoAsText) {
    SincronizaBanco(host_);
    apoio::linhaSessao(host_, "*BDE*B", "2", 2);
    apoio::linhaSessao(host_, "*BDE*A", "1", 1);
    std::string texto = "x";
    ImportaParametrosSessao(texto);
    EXPECT_EQ(texto, "A=1\nB=2\n");
    ImportaParametrosSessao(texto);
    EXPECT_EQ(texto, "");
}

TEST(RelogioServidorAceitavel, ThreeHoursEitherWay) {
    const rtl::TDateTime s = rtl::TDateTime::fromDateTime(2026, 12, 15, 5, 30, 0);
    const double segundo = 1.0 / 86400;
    EXPECT_TRUE(RelogioServidorAceitavel(s, s));
    EXPECT_TRUE(RelogioServidorAceitavel(s, s - 0.125));
    EXPECT_TRUE(RelogioServidorAceitavel(s, s + 0.125));
    EXPECT_FALSE(RelogioServidorAceitavel(s, s - 0.125 - segundo));
    EXPECT_FALSE(RelogioServidorAceitavel(s, s + 0.125 + segundo));
}

TEST_F(Modulo, ModalListChecksTheServerClockFirst) {
    SincronizaBanco(host_);
    // In the host's transaction the server's clock stands still: the check reads this moment.
    const rtl::TDateTime servidor = rtl::TDateTime::fromSql(valor("select localtimestamp(0)"));
    const double segundo = 1.0 / 86400;
    struct {
        double diferenca; // local minus server, days
        bool mostra;
    } casos[] = {{0, true}, {0.125, true}, {-0.125, true}, {0.125 + segundo, false}, {-0.125 - segundo, false}};
    for (const auto& c : casos) {
        DefineRelogioLocal([&] { return servidor + c.diferenca; });
        ui::ScriptedDialogs d;
        QPointer<QWidget> lista;
        if (c.mostra)
            d.modal<TF_RecebimentoGado>([&](TF_RecebimentoGado& f) {
                lista = &f;
                EXPECT_EQ(F_RecebimentoGado, &f);
                f.setModalResult(ui::mrCancel);
            });
        else
            d.answer(ui::mrOk);
        ExibeRecebimentoGado(true);
        ASSERT_EQ(d.log().size(), 1u) << c.diferenca;
        if (c.mostra) {
            EXPECT_EQ(d.log()[0].kind, ui::ScriptedDialogs::Kind::Modal);
        } else {
            const ui::Message& m = d.log()[0].message;
            EXPECT_EQ(m.text, "Data/hora do servidor é muito diferente do computador local.");
            EXPECT_EQ(m.icon, ui::Icon::Warning);
            EXPECT_EQ(m.buttons, ui::mbOK);
        }
        // Shown or not, the list is gone when the call returns.
        EXPECT_EQ(F_RecebimentoGado, nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(lista.isNull());
    }
}

TEST_F(Modulo, NotModalReturnsWithTheListOpen) {
    SincronizaBanco(host_);
    ui::ScriptedDialogs d;
    DefineRelogioLocal([] { return rtl::TDateTime::fromDate(1990, 1, 1); }); // never consulted
    ExibeRecebimentoGado(false);
    QPointer<TF_RecebimentoGado> primeira = F_RecebimentoGado;
    ASSERT_FALSE(primeira.isNull());
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(d.log().empty());

    primeira->Close();
    EXPECT_FALSE(primeira->isVisible());
    EXPECT_FALSE(primeira.isNull()); // hidden, not destroyed

    ExibeRecebimentoGado(false);
    EXPECT_NE(F_RecebimentoGado, primeira.data());
    EXPECT_TRUE(F_RecebimentoGado->isVisible());

    // Both go when the library is unloaded.
    QPointer<TF_RecebimentoGado> segunda = F_RecebimentoGado;
    FinalizaBiblioteca();
    EXPECT_FALSE(primeira.isNull());
    FinalizaAplicacaoModulo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(primeira.isNull());
    EXPECT_TRUE(segunda.isNull());
}

TEST_F(Modulo, LibExitReleasesTheGlobalsAndLeavesTheHostConnectionOpen) {
    SincronizaBanco(host_);
    QPointer<QWidget> relatorio = F_PesquisaGlobal5Report.data();
    QPointer<QWidget> erro = F_Erro.data();
    FinalizaBiblioteca();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_TRUE(erro.isNull());
    // The report search dialog stays until the library is unloaded.
    EXPECT_FALSE(relatorio.isNull());
    EXPECT_FALSE(ui::hasApplicationExceptionHandler());
    EXPECT_EQ(PQstatus(host_), CONNECTION_OK);
    EXPECT_EQ(valor("select 1"), "1");
}

// What a window made by the loaded library shows that one made by this program does not:
// each named control's place and size, caption, text and list items.
std::string diferencas(const QWidget& esperada, const QWidget& carregada) {
    std::string d;
    const std::string janela = carregada.objectName().toStdString();
    for (const QWidget* c : carregada.findChildren<QWidget*>()) {
        // Our controls; Qt's own parts (qt_...) place themselves when first shown.
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
        const std::string nome = janela + "." + c->objectName().toStdString();
        const QWidget* e = esperada.findChild<QWidget*>(c->objectName());
        if (!e) {
            d += nome + ": not in the window made later\n";
            continue;
        }
        auto difere = [&](const char* o, const QString& a, const QString& b) {
            if (a != b) d += nome + " " + o + ": " + a.toStdString() + " instead of " + b.toStdString() + "\n";
        };
        const auto geometria = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        difere("bounds", geometria(c->geometry()), geometria(e->geometry()));
        // The same class in both (made by the same code): a control of another kind is a difference.
        const auto* b = qobject_cast<const QAbstractButton*>(c);
        const auto* l = qobject_cast<const QLineEdit*>(c);
        const auto* cb = qobject_cast<const QComboBox*>(c);
        if (bool(b) != bool(qobject_cast<const QAbstractButton*>(e)) ||
            bool(l) != bool(qobject_cast<const QLineEdit*>(e)) || bool(cb) != bool(qobject_cast<const QComboBox*>(e))) {
            d += nome + ": another kind of control\n";
            continue;
        }
        if (b) difere("caption", b->text(), qobject_cast<const QAbstractButton*>(e)->text());
        if (l) difere("text", l->text(), qobject_cast<const QLineEdit*>(e)->text());
        if (cb) {
            QStringList itens, esperados;
            for (int i = 0; i < cb->count(); ++i) itens << cb->itemText(i);
            const auto* eb = qobject_cast<const QComboBox*>(e);
            for (int i = 0; i < eb->count(); ++i) esperados << eb->itemText(i);
            difere("items", itens.join('|'), esperados.join('|'));
        }
    }
    return d;
}

// In a process of its own: this program's windows made after its start, then the library
// loaded as the host loads it (the QApplication running), which makes its own while it is
// being loaded. Exits 0 when they match, else 1 with the differences on stderr.
[[noreturn]] void comparaJanelasDaCarga() {
    apoio::garanteAplicacao();
    IniciaBiblioteca();
    std::map<QString, QWidget*> feitasDepois;
    for (QWidget* w : std::initializer_list<QWidget*>{F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5,
                                                      F_PesquisaGlobal5Report, F_Erro})
        feitasDepois[w->objectName()] = w;
    const QWidgetList antes = QApplication::topLevelWidgets();
    const std::set<QWidget*> jaHavia(antes.begin(), antes.end());
    if (!dlopen(testpaths::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL)) {
        std::fprintf(stderr, "dlopen: %s\n", dlerror());
        std::_Exit(2);
    }
    std::string d;
    size_t comparadas = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const auto e = feitasDepois.find(w->objectName());
        if (jaHavia.count(w) || e == feitasDepois.end()) continue;
        ++comparadas;
        d += diferencas(*e->second, *w);
    }
    if (comparadas != feitasDepois.size())
        d += "the library made " + std::to_string(comparadas) + " of its windows while loading\n";
    std::fputs(d.c_str(), stderr);
    std::_Exit(d.empty() ? 0 : 1);
}

// The library starts while it is being loaded (the host's QApplication runs), before the
// initialisers of some of its own files may have run: the windows it makes then are laid out
// and filled as those made later.
TEST(CargaBiblioteca, WindowsMadeWhileTheLibraryLoadsMatchThoseMadeLater) {
    // A fresh process: the library is not loaded yet, and stays loaded once it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(comparaJanelasDaCarga(), ::testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace CicloVidaTest
