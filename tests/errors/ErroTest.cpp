// The error form on the test database: the message comes from the database's translation,
// the technical text goes to the clipboard in five lines, a silent abort shows nothing, and
// failures of the online accounting posting show the inconsistency list instead, always
// running both database blocks.
#include <gtest/gtest.h>

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/U_TALVO.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/ui/Action.h"
#include "platform/ui/InputError.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/TestDb.h"
#include "tests/support/QtAppEnv.h"

namespace ErroTest {

namespace {

// Makes an SQL string literal by doubling each single quote: a'b becomes 'a''b', and an empty text
// becomes ''. Backslashes pass unchanged, which suits a server with standard_conforming_strings
// on.
std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Pictures of the screens: drawn always (a window that cannot be drawn fails), written to
// TALVO_SCREENSHOT_DIR when it is set, for a person to look at.
void picture(QWidget* w, const std::string& name) {
    // The ASSERT leaves this function only, so the calling script goes on and can still close its
    // window.
    QImage img = ui::renderImage(w);
    ASSERT_FALSE(img.isNull()) << name;
    EXPECT_EQ(img.size(), w->size()) << name;
    if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(img.save(QString::fromStdString(std::string(d) + "/" + name + ".png"))) << name;
    }
}
// The same for an image already drawn, such as a report page; there is no widget whose size it
// could be compared with.
void picture(const QImage& img, const std::string& name) {
    ASSERT_FALSE(img.isNull()) << name;
    if (const char* d = std::getenv("TALVO_SCREENSHOT_DIR")) {
        EXPECT_TRUE(img.save(QString::fromStdString(std::string(d) + "/" + name + ".png"))) << name;
    }
}

// Sends exceptions the way the running program does: a test throws inside ui::runAction, the
// handler set in SetUp passes the exception to F_Erro->Translate, and a script given beforehand to
// ScriptedDialogs works the window that opens. The database object is shared by the whole suite,
// while the form, the handler and the trace table start anew for each test.
class ErrorForm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database = new db::Database("Data_Base");
        // The Database works over the very connection that the tests also use directly through
        // testdb::clerkConn(), so session settings made on one side are seen by the other.
        database->attach(testdb::clerkConn());
        PGconn* c = testdb::conn();
        // Each database block of the accounting path leaves a trace.
        testdb::exec(c, "CREATE TABLE IF NOT EXISTS erro_teste_log (n serial PRIMARY KEY, o text)");
        // The form works on the clerk's session: the trace is written with his rights.
        testdb::exec(c, "GRANT SELECT, INSERT, UPDATE, DELETE ON erro_teste_log TO talvo_user;"
                        "GRANT USAGE ON SEQUENCE erro_teste_log_n_seq TO talvo_user");
        // Both procedures step aside under a new name, and wrappers take the old names. Callers
        // reach the wrapper without knowing it; it writes its trace and then calls the real
        // procedure, so the behaviour under test stays the same.
        testdb::exec(
            c,
            "ALTER PROCEDURE talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RENAME TO grava_original");
        testdb::exec(
            c, "ALTER PROCEDURE talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RENAME TO zera_original");
        // The log table is named with its schema so that the insert finds it whatever search_path
        // the calling session has.
        testdb::exec(
            c,
            "CREATE PROCEDURE talvo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() LANGUAGE plpgsql AS "
            "$$ BEGIN INSERT INTO public.erro_teste_log(o) VALUES ('grava'); CALL talvo_fis.grava_original(); END $$");
        testdb::exec(
            c, "CREATE PROCEDURE talvo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() LANGUAGE plpgsql AS "
               "$$ BEGIN INSERT INTO public.erro_teste_log(o) VALUES ('zera'); CALL talvo_fis.zera_original(); END $$");
        // Emptying the table is a plain DELETE, with no procedure to wrap, so a trigger leaves the
        // trace. For an AFTER trigger the returned value is ignored, hence NULL.
        testdb::exec(c, "CREATE FUNCTION public.erro_teste_delete() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN INSERT INTO public.erro_teste_log(o) VALUES ('delete'); RETURN NULL; END $$");
        // FOR EACH STATEMENT fires once per DELETE even when no row is deleted. The test without
        // inconsistencies depends on this: a row trigger would leave no 'delete' trace on an empty
        // table.
        testdb::exec(c, "CREATE TRIGGER erro_teste_delete AFTER DELETE ON talvo_fis.inconsistencia_contabilizacao "
                        "FOR EACH STATEMENT EXECUTE FUNCTION public.erro_teste_delete()");
        // The list and the report show this company's name, in capitals, so company 1 must exist.
        // A row already there is kept as it is.
        testdb::exec(
            c, "INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorífico Modelo Ltda') "
               "ON CONFLICT DO NOTHING");
    }
    static void TearDownTestSuite() {
        // The connection belongs to testdb and is still used by others, so it is taken out of the
        // Database before the object goes.
        database->detach();
        delete database;
    }
    void SetUp() override {
        // Only the rows go; the serial goes on counting. That does no harm, because the traces are
        // compared by their order and not by their numbers.
        testdb::exec(testdb::conn(), "DELETE FROM erro_teste_log");
        // With false as the last argument the setting lasts for the session, not just the
        // transaction. It is made again for each test because one of them changes it to 'x'.
        testdb::exec(testdb::clerkConn(), "SELECT set_config('talvo.empresa', '1', false)");
        F_Erro = ui::create<TF_Erro>();
        // The handler reads the global F_Erro when it is called, not when it is set, so the form
        // must exist for as long as the handler is installed.
        ui::setApplicationExceptionHandler([](QObject* s, const std::exception& e) { F_Erro->Translate(s, e); });
    }
    void TearDown() override {
        // The handler goes first; otherwise an exception arriving after the release would be
        // passed to a form that is gone.
        ui::setApplicationExceptionHandler({});
        F_Erro->release();
        F_Erro = nullptr;
    }
    // The first block runs first; the second (reset, then empty the table) runs last.
    static void expectBothBlocks() {
        // With the shortest trace, grava, zera, delete, the checks look at positions 0, 1 and 2. A
        // longer trace may hold anything between the first and the last two. The size is asserted
        // first because b.size() - 2 would wrap round on a shorter list.
        std::vector<std::string> b = blocks();
        ASSERT_GE(b.size(), 3u);
        EXPECT_EQ(b.front(), "grava");
        EXPECT_EQ(b[b.size() - 2], "zera");
        EXPECT_EQ(b.back(), "delete");
    }
    static std::vector<std::string> blocks() {
        std::vector<std::string> out;
        // The result status is not looked at: a failed query has no rows, so the list comes back
        // empty and expectBothBlocks stops at its size check.
        PGresult* r = PQexec(testdb::conn(), "SELECT o FROM erro_teste_log ORDER BY n");
        for (int i = 0; i < PQntuples(r); ++i) out.push_back(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
    // Registers one inconsistency for company 1, the company SetUp gives the session; only the key
    // and the description vary between calls.
    static void registra(const std::string& chave, const std::string& descricao) {
        // The list is the session's own: registered on the clerk's session.
        testdb::exec(testdb::clerkConn(), "CALL talvo_fis.pkg_inconsistencia_contabil__registrar_inconsistencia(1, " +
                                         literal(chave) + ", 'NFP', '000123', " + literal(descricao) + ")");
    }
    // Being static, it can be used inside lambdas that capture nothing.
    static inline db::Database* database = nullptr;
};

TEST_F(ErrorForm, AMissingSequenceGoesToTheTranslationUnchangedAndItsAnswerIsShown) {
    std::string raw;
    // The first call is made outside runAction to get the raw text. If nothing were thrown, raw
    // would stay empty and the ASSERT below would stop the test. The blanks around the sequence
    // name do not appear in the message.
    try {
        ProximoSequencial("  talvo_pec.sq_que_nao_existe  ");
    } catch (const std::exception& e) {
        raw = e.what();
    }
    ASSERT_EQ(raw, "Sequence talvo_pec.sq_que_nao_existe não existe!");
    // The expected text is asked of the database itself, so the test holds whatever wording the
    // translation gives.
    const std::string expected =
        testdb::scalar(testdb::conn(), "SELECT talvo.pkg_erro__mensagem_erro(" + literal(raw) + ")");

    ui::ScriptedDialogs d;
    std::string shown, technical;
    // The script must be registered before the action starts, since the form is modal and the
    // action does not come back until the script closes it.
    d.modal<TF_Erro>([&](TF_Erro& f) {
        shown = f.Memo1->text();
        technical = f.sMensagemTecnica;
        f.SpeedButton1->click();
    });
    ui::runAction(nullptr, [] { ProximoSequencial("  talvo_pec.sq_que_nao_existe  "); });
    EXPECT_EQ(technical, raw);
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(d.log().size(), 1u);
    EXPECT_EQ(d.log()[0].formCaption, "Mensagem");
    EXPECT_EQ(d.log()[0].result, ui::mrOk);
}

TEST_F(ErrorForm, ADatabaseFailureIsShownInTheDatabasesWordsAndReadsWell) {
    // A duplicate key: the server's text names a constraint; the user reads the rule.
    testdb::exec(testdb::conn(),
                 "CREATE TABLE IF NOT EXISTS erro_teste_dup (id int CONSTRAINT pk_erro_teste_dup PRIMARY KEY)");
    // The table may be left from an earlier run. Emptying it and inserting 1 gives the same single
    // row each time, so the insert below is sure to collide.
    testdb::exec(testdb::conn(), "DELETE FROM erro_teste_dup");
    testdb::exec(testdb::conn(), "INSERT INTO erro_teste_dup VALUES (1)");
    // Without this right the clerk's insert would fail for lack of permission, not for the
    // duplicate key.
    testdb::exec(testdb::conn(), "GRANT SELECT, INSERT ON erro_teste_dup TO talvo_user");
    ui::ScriptedDialogs d;
    std::string shown, technical;
    d.modal<TF_Erro>([&](TF_Erro& f) {
        shown = f.Memo1->text();
        technical = f.sMensagemTecnica;
        picture(&f, "F_Erro");
        uitest::press(Qt::Key_Return); // Enter closes ("Fechar")
    });
    ui::runAction(nullptr, [] { database->execSQL("INSERT INTO erro_teste_dup VALUES (1)"); });
    EXPECT_NE(technical.find("duplicate key value violates unique constraint"), std::string::npos);
    // rfind with position 0 looks only at the start of the text, so this is a prefix check; what
    // follows the first words is free.
    EXPECT_EQ(shown.rfind("Registro duplicado!", 0), 0u) << shown;
    ASSERT_EQ(d.log().size(), 1u);
    EXPECT_EQ(d.log()[0].result, ui::mrOk);
}

TEST_F(ErrorForm, TechnicalInformationIsCopiedInFiveLinesWithTheThirdEmpty) {
    ui::ScriptedDialogs d;
    QString clip;
    d.modal<TF_Erro>([&](TF_Erro& f) {
        f.Copiarinformaestcnicas1->click();
        // The clipboard is read while the form is still open, after the copy command and before
        // the close.
        clip = QGuiApplication::clipboard()->text();
        f.Fechar1->click();
    });
    ui::runAction(nullptr, [] { throw std::runtime_error("ORA-00001: restrição exclusiva violada"); });
    // The empty third line counts, because split keeps empty parts: heading, shown message, empty
    // line, heading, technical text.
    const QStringList lines = clip.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << clip.toStdString();
    EXPECT_EQ(lines[0], "****** Mensagem Exibida ******");
    EXPECT_EQ(lines[1].toStdString(),
              testdb::scalar(testdb::conn(),
                             "SELECT talvo.pkg_erro__mensagem_erro('ORA-00001: restrição exclusiva violada')"));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "****** Mensagem Técnica ******");
    EXPECT_EQ(lines[4], "ORA-00001: restrição exclusiva violada");
}

TEST_F(ErrorForm, WhenTheMessageCannotBeTranslatedTheRawFailureIsStillShown) {
    // With the function renamed, the translation itself fails and the handling has to do without
    // it.
    testdb::exec(testdb::conn(), "ALTER FUNCTION talvo.pkg_erro__mensagem_erro(text) RENAME TO mensagem_erro_fora");
    ui::ScriptedDialogs d;
    d.answer(ui::mrOk);
    ui::runAction(nullptr, [] { throw std::runtime_error("Pesagem não gravada"); });
    // The name is put back before the first ASSERT, since a failed ASSERT leaves the test at once
    // and later tests would find no translation.
    testdb::exec(testdb::conn(), "ALTER FUNCTION talvo.mensagem_erro_fora(text) RENAME TO pkg_erro__mensagem_erro");
    ASSERT_EQ(d.log().size(), 1u); // no error window: a plain message
    ASSERT_EQ(d.messages().size(), 1u);
    // The raw failure comes first, then an empty line and, in parentheses, the reason the
    // translation failed, which names the function that was not found.
    EXPECT_EQ(d.messages()[0].text.rfind("Pesagem não gravada\n\n(", 0), 0u) << d.messages()[0].text;
    EXPECT_NE(d.messages()[0].text.find("pkg_erro__mensagem_erro"), std::string::npos);
}

// Failures of the connection and of concurrent work: the server words them in English and,
// once the connection is lost, cannot be asked for a message at all. The form says them in
// the module's words and keeps the server's text as the technical information.
TEST_F(ErrorForm, CommonFailuresAreSaidByTheModuleWithTheServersTextKept) {
    PGconn* outra = testdb::connect(); // another workstation holding the log table
    testdb::exec(outra, "BEGIN");
    // ACCESS EXCLUSIVE conflicts even with a plain SELECT, so while this transaction is open any
    // other session reading the table waits. The first two cases live on that wait.
    testdb::exec(outra, "LOCK TABLE erro_teste_log IN ACCESS EXCLUSIVE MODE");
    struct Caso {
        const char* nome;
        std::function<void()> provoca;
        const char* inicio;  // the message shown starts so
        const char* tecnica; // the server's text holds this
    } casos[] = {
        {"lock",
         [] {
             database->execSQL("SET lock_timeout = '50ms'");
             database->execSQL("SELECT * FROM erro_teste_log");
         },
         "O registro está em uso em outra estação", "lock timeout"},
        {"statement timeout",
         [] {
             // Waiting for a lock counts as statement time, so the same locked table serves here.
             // The lock_timeout of the case before must have been reset, or the two limits of 50
             // ms would compete.
             database->execSQL("SET statement_timeout = '50ms'");
             database->execSQL("SELECT * FROM erro_teste_log");
         },
         "A operação demorou mais que o tempo permitido", "statement timeout"},
        {"serialization",
         [] {
             // A real conflict would need two transactions in step. Raising the error by hand with
             // its ERRCODE gives the client the same SQLSTATE, and the deadlock case does
             // likewise.
             database->execSQL("DO $$ BEGIN RAISE EXCEPTION 'could not serialize access due to concurrent update'"
                               " USING ERRCODE = 'serialization_failure'; END $$");
         },
         "Outra estação alterou os mesmos dados", "could not serialize"},
        {"deadlock",
         [] {
             database->execSQL(
                 "DO $$ BEGIN RAISE EXCEPTION 'deadlock detected' USING ERRCODE = 'deadlock_detected'; END $$");
         },
         "Outra estação alterou os mesmos dados", "deadlock detected"},
        {"lost connection",
         [] {
             // A connection of its own is sacrificed, so that the clerk's shared session, with its
             // settings, survives the case.
             PGconn* perdida = testdb::connectClerk();
             database->detach();
             database->attach(perdida);
             const std::string pid = testdb::scalar(perdida, "SELECT pg_backend_pid()");
             // The second argument makes the call wait up to 5000 ms for the server process to
             // end, so that the UPDATE below does not run on a session still alive.
             testdb::exec(testdb::conn(), "SELECT pg_terminate_backend(" + pid + ", 5000)");
             try {
                 database->execSQL("UPDATE erro_teste_log SET o = o");
             } catch (...) {
                 // The live connection is put back before the exception goes on. By the time the
                 // form handles it, the Database works again, yet the message must still speak of
                 // the lost connection. The dead connection is closed only after it is detached,
                 // and the bare throw keeps the exception's own type.
                 database->detach();
                 database->attach(testdb::clerkConn());
                 PQfinish(perdida);
                 throw;
             }
         },
         "A conexão com o banco de dados foi perdida", ""},
    };
    for (const auto& k : casos) {
        ui::ScriptedDialogs d;
        std::string shown, technical;
        d.modal<TF_Erro>([&](TF_Erro& f) {
            shown = f.Memo1->text();
            technical = f.sMensagemTecnica;
            picture(&f, std::string("F_Erro_") + k.nome);
            f.SpeedButton1->click();
        });
        ui::runAction(nullptr, k.provoca);
        // SET lasts for the session and this session is shared, so both limits are lifted after
        // each case, before anything else runs on it.
        database->execSQL("RESET lock_timeout");
        database->execSQL("RESET statement_timeout");
        ASSERT_EQ(d.log().size(), 1u) << k.nome;
        EXPECT_EQ(d.log()[0].formCaption, "Mensagem") << k.nome;
        EXPECT_EQ(shown.rfind(k.inicio, 0), 0u) << k.nome << ": " << shown;
        EXPECT_NE(technical.find(k.tecnica), std::string::npos) << k.nome << ": " << technical;
        EXPECT_FALSE(technical.empty()) << k.nome;
    }
    // Ending the transaction gives up the table lock. The next SetUp deletes from this same table
    // and would otherwise wait for it.
    testdb::exec(outra, "ROLLBACK");
    PQfinish(outra);
}

// A text typed into a field that cannot take it is no failure of the system: a warning in
// Portuguese names the field and what was typed, without the error form.
TEST_F(ErrorForm, ATypingSlipIsAWarningNamingTheField) {
    // Each row holds the field, the typed text, the kind of value expected and the full message.
    // The mask case shows that trailing blanks are dropped from the quoted text: "ABC 1   " is
    // shown as 'ABC 1'. The integer case uses 1,5, whose fraction is what makes it invalid there.
    const struct {
        const char* campo;
        const char* digitado;
        ui::InputKind tipo;
        const char* mensagem;
    } casos[] = {
        {"Chegada", "32/13/2026 25:61:00", ui::InputKind::DateTime,
         "Campo \"Chegada\": '32/13/2026 25:61:00' não é uma data e hora válida. Corrija o valor digitado."},
        {"Data Emissão", "31/02/2026", ui::InputKind::Date,
         "Campo \"Data Emissão\": '31/02/2026' não é uma data válida. Corrija o valor digitado."},
        {"Peso Líquido", "x-3", ui::InputKind::Number,
         "Campo \"Peso Líquido\": 'x-3' não é um número válido. Corrija o valor digitado."},
        {"Quantidade", "1,5", ui::InputKind::Integer,
         "Campo \"Quantidade\": '1,5' não é um número inteiro válido. Corrija o valor digitado."},
        {"Placa", "ABC 1   ", ui::InputKind::Mask,
         "Campo \"Placa\": 'ABC 1' está incompleto. Corrija o valor digitado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        ui::ScriptedDialogs d;
        d.answer(ui::mrOk);
        ui::runAction(nullptr, [&] {
            // The inner conversion error carries an English text; comparing the whole message
            // below proves that none of it reaches the user.
            throw ui::InputError(rtl::ConvertError("'x' is not a valid value"), c.campo, c.digitado, c.tipo);
        });
        ASSERT_EQ(d.messages().size(), 1u);
        EXPECT_EQ(d.messages()[0].text, c.mensagem);
        EXPECT_EQ(d.messages()[0].caption, "Atenção");
        EXPECT_EQ(d.messages()[0].icon, ui::Icon::Warning);
    }
}

TEST_F(ErrorForm, ASilentAbortShowsNothing) {
    ui::ScriptedDialogs d; // any window would fail the test
    ui::runAction(nullptr, [] { db::Abort(); });
    EXPECT_TRUE(d.log().empty());
}

TEST_F(ErrorForm, AccountingFailureWithoutInconsistenciesShowsNoWindowButRunsBothBlocks) {
    ui::ScriptedDialogs d;
    // The tests of the accounting path all throw a DatabaseError whose text begins with
    // CTB_ONLINE. Nothing was registered here, so the list stays closed, but the trace must still
    // show both blocks.
    ui::runAction(nullptr, [] { throw db::DatabaseError("CTB_ONLINE: lançamento não contabilizado"); });
    EXPECT_TRUE(d.log().empty());
    expectBothBlocks();
}

TEST_F(ErrorForm, AccountingFailureListsTheInconsistenciesPrintsThemAndEmptiesTheList) {
    registra("35261212345678000199550010000001231000001230", "Conta contábil não encontrada para a natureza 1.101");
    registra("35261212345678000199550010000001241000001241",
             "Centro de custo inativo no período. " + std::string(60, 'x') +
                 " Verifique o cadastro de centros de custo "
                 "e a parametrização contábil da natureza de operação antes de contabilizar novamente.");
    ui::ScriptedDialogs d;
    // Starting at -1 keeps a script that never ran apart from a list that came up empty.
    int rows = -1;
    std::string footer, empresa, periodo, pdf, caption;
    d.modal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia& f) {
         caption = f.caption();
         rows = f.cxGrid1->model()->rowCount();
         footer = f.cxGrid1->footerText(0);
         empresa = f.sEmpresaContabil;
         periodo = f.sPeriodoContabil;
         picture(&f, "F_ProcessarContabilizacaoInconsistencia");
         // Printing opens a message on top of the list, so the answer queued after the modal
         // script is used while that script is still running. The report's file name is read only
         // after the click.
         f.B_Imprime->click();
         pdf = f.arquivoRelatorio;
         auto pages = f.Relatorio.renderImages(96);
         EXPECT_EQ(pages.size(), 1u);
         if (!pages.empty()) picture(pages.front(), "Relatorio_Inconsistencias");
         uitest::press(Qt::Key_Escape);
     }).answer(ui::mrOk); // "Nenhuma impressora configurada..."
    ui::runAction(nullptr, [] { throw db::DatabaseError("CTB_ONLINE: lançamento não contabilizado"); });

    EXPECT_EQ(caption, "Inconsistências Contábeis");
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(footer, "Total:2");
    EXPECT_EQ(empresa, "FRIGORÍFICO MODELO LTDA");
    // The period begins and ends on the server's date, not the workstation's, in the form "date a
    // date".
    const std::string hoje = rtl::DateToStr(DataHoraServidor());
    EXPECT_EQ(periodo, hoje + " a " + hoje);
    ASSERT_FALSE(pdf.empty());
    // The size check only shows that the file has real content; what the report says is tested
    // separately below.
    EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 1000);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_NE(d.messages()[0].text.find(pdf), std::string::npos);
    std::remove(pdf.c_str());
    expectBothBlocks();
    // Counted on the clerk's session, because the list belongs to the session and another
    // connection could not tell whether it was emptied.
    EXPECT_EQ(testdb::scalar(testdb::clerkConn(), "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "0");
}

TEST_F(ErrorForm, ReportPrintsEveryRecordWithItsFullDescription) {
    // The text has 15 + 300 + 17 = 332 characters, so its closing words lie well beyond position
    // 250 and are found only if the whole description is printed.
    const std::string longa = "Inconsistência " + std::string(300, 'y') + " fim da descrição";
    registra("chave-1", longa);
    registra("chave-2", "curta");
    // The renamed original is called directly, which fills the table as the first block would but
    // leaves no trace.
    testdb::exec(testdb::clerkConn(), "CALL talvo_fis.grava_original()");
    auto f = ui::make<TF_ProcessarContabilizacaoInconsistencia>();
    std::vector<print::Page> pages = f->Relatorio.paginate();
    ASSERT_FALSE(pages.empty());
    std::string all;
    // The bar after each text keeps neighbours apart, so a phrase is found only when it stands
    // whole within one printed text.
    for (const auto& p : pages)
        for (const std::string& t : p.texts()) all += t + "|";
    EXPECT_NE(all.find("Relação Inconsistências Contabilização"), std::string::npos);
    EXPECT_NE(all.find("FRIGORÍFICO MODELO LTDA"), std::string::npos);
    EXPECT_NE(all.find("fim da descrição"), std::string::npos); // the memo is not cut at 250
    EXPECT_NE(all.find("chave-2"), std::string::npos);
    EXPECT_NE(all.find("Talvo - Sistemas Corporativos - RB"), std::string::npos);
    EXPECT_NE(all.find("Pag.: 1"), std::string::npos);
    // The form goes before its rows do. No accounting failure is raised in this test, so nothing
    // else empties the table, and rows left behind would be counted by later tests on this
    // session.
    f.reset();
    testdb::exec(testdb::clerkConn(), "DELETE FROM talvo_fis.inconsistencia_contabilizacao");
}

TEST_F(ErrorForm, BothBlocksRunAlsoWhenTheListCannotBeShown) {
    registra("chave", "qualquer");
    // The company of the session cannot be read: the list fails while it is being created.
    testdb::exec(testdb::clerkConn(), "SELECT set_config('talvo.empresa', 'x', false)");
    ui::ScriptedDialogs d;
    bool failed = false;
    try {
        // Translate is called directly, without runAction, so that the failure of the list comes
        // out to the test and can be caught here.
        F_Erro->Translate(nullptr, db::DatabaseError("CTB_ONLINE: falha"));
    } catch (const std::exception&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(d.log().empty());
    // The exception left Translate, yet the trace is complete and the table is empty: the second
    // block has to run on the failing path too, or old inconsistencies would stay in the session.
    expectBothBlocks();
    EXPECT_EQ(testdb::scalar(testdb::clerkConn(), "SELECT count(*) FROM talvo_fis.inconsistencia_contabilizacao"), "0");
}

} // namespace

} // namespace ErroTest
