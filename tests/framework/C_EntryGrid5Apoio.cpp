/*
 * Gives the form tests a known starting point and a few helpers. SetUp rebuilds two small tables
 * through the administrator's connection, clears the rights and collects into erros the exceptions
 * that reach the application handler, while the forms work on the clerk's connection. TearDown
 * removes that handler and ends a transaction left open. The helpers change the clerk's rights,
 * prepare a list query and type text into a control.
 */
#include "tests/framework/C_EntryGrid5Apoio.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

#include "platform/ui/Action.h"
#include "platform/ui/Translation.h"
#include "tests/support/QtAppEnv.h"

FormulariosTest::FormulariosTest() {
    // The forms work on the clerk's session; the tables and the rights are the administrator's.
    conn = testdb::clerkConn();
    banco.attach(conn);
}

FormulariosTest::~FormulariosTest() { banco.detach(); }

void FormulariosTest::SetUp() {
    // On its own: the statements below are read with the setting in force before they run, and
    // an earlier test may have left it off.
    exec("SET standard_conforming_strings = on");
    PGconn* adm = testdb::conn();
    // Keeps the notices about dropping tables that do not exist out of the test output.
    PQsetNoticeProcessor(
        adm, [](void*, const char*) {}, nullptr);
    // Needed on this connection too: with it off, the backslash in the name of row 5 would be read
    // as an escape.
    testdb::exec(adm, "SET standard_conforming_strings = on");
    testdb::exec(adm, R"(
        DROP TABLE IF EXISTS fw_lote, fw_gado CASCADE;
        CREATE TABLE fw_gado (
            id          integer PRIMARY KEY,
            pecuarista  varchar(60) NOT NULL,
            uf          varchar(2),
            peso        numeric(12,2) CONSTRAINT ck_fw_gado_peso CHECK (peso IS NULL OR peso >= 0),
            data_abate  date,
            chegada     timestamp);
        CREATE TABLE fw_lote (
            id       integer PRIMARY KEY,
            gado_id  integer NOT NULL REFERENCES fw_gado(id) DEFERRABLE INITIALLY DEFERRED);
        INSERT INTO fw_gado VALUES
            (1, 'João da Silva', 'MS', 450.5, '2024-02-01', '2024-02-01 05:10:00'),
            (2, 'Maria Silveira', 'GO', 380, '2024-02-05', '2024-02-05 06:00:00'),
            (3, 'Pedro D''Ávila', 'MS', NULL, '2024-02-10', NULL),
            (4, 'Ana Souza', 'MT', 512.25, '2024-03-01', '2024-03-01 04:45:00'),
            (5, 'Carlos a\b', 'SP', 300, NULL, NULL);
        GRANT SELECT, INSERT, UPDATE, DELETE ON fw_gado, fw_lote TO talvo_user;
        DELETE FROM talvo.usuario_direito;
    )");
    // The handler holds a pointer to this fixture, so TearDown has to remove it before the object
    // goes.
    ui::setApplicationExceptionHandler([this](QObject*, const std::exception& e) { erros.push_back(e.what()); });
    ui::LangDispatcher::instance().setActiveLanguage(1);
}

void FormulariosTest::TearDown() {
    ui::setApplicationExceptionHandler({});
    // Besides spoiling the next test, an open transaction could hold locks that make the
    // administrator's DROP TABLE wait.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE) exec("ROLLBACK");
    ui::LangDispatcher::instance().setActiveLanguage(1);
}

// A value of 1 takes the right away: (0, 1, 0) forbids only updating. Earlier rights are deleted
// first, so calls replace each other instead of adding up.
void FormulariosTest::direitos(int noInsert, int noUpdate, int noDelete) {
    PGconn* adm = testdb::conn();
    testdb::exec(adm, "DELETE FROM talvo.usuario_direito");
    testdb::exec(adm, "INSERT INTO talvo.usuario_direito VALUES ('" + testdb::clerkLogin() + "', " +
                          std::to_string(noInsert) + ", " + std::to_string(noUpdate) + ", " +
                          std::to_string(noDelete) + ")");
}

void FormulariosTest::preparaLista(db::Query& q) {
    q.sql().setLines({"SELECT V.* FROM (SELECT id, pecuarista \"Pecuarista\", uf \"UF\", peso \"Peso\",",
                      "       data_abate \"Data Abate\", chegada \"Chegada\"", "  FROM fw_gado) V",
                      "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY id"});
}

void FormulariosTest::digita(QWidget* w, const std::string& texto) {
    for (QChar c : QString::fromStdString(texto)) {
        // Qt's key code of a printable Latin-1 character is its upper-case code.
        const int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        // Sent straight to the control and handled before the call returns, so the text is in
        // place when digita ends. For "a" the key code is 65 while the text stays "a".
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}
