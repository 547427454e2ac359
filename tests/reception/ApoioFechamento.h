#pragma once
// Support of the close and reopening tests: a clerk's session as the host opens it, and one
// workstation (its session, its list of tomorrow's orders and its record form).
//
// A clerk logs in with a login of his own (NOINHERIT, member of talvo_user, no rights by
// himself), enables the suite's role with its password and takes it on, as the host does;
// the superuser only sets up the data. Every workstation's Database is known by a name of its
// own; the one in front is named "Data_Base", which is the one the screens find.
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "data/U_DataModule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "reception/U_RecebimentoGadoDetalhe.h"
#include "tests/support/OrdensDeAmanha.h"
#include "tests/support/TestDb.h"

namespace apoiofechamento {

inline const char* const kConferente = "conferente_fechamento";
inline const char* const kSenhaConferente = "Conferente-Fechamento-75";

// The clerk's login, once per program (logins belong to the whole cluster).
inline void CriaLoginConferente() {
    static bool criado = false;
    if (criado) return;
    criado = true;
    testdb::exec(testdb::conn(), std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '") +
                                     kConferente + "') THEN CREATE ROLE " + kConferente +
                                     " LOGIN NOINHERIT IN ROLE talvo_user; END IF; END $$");
    testdb::exec(testdb::conn(), std::string("ALTER ROLE ") + kConferente + " NOINHERIT PASSWORD '" +
                                     kSenhaConferente + "'");
}

// A clerk's session on the test database: logged in, the role enabled and taken on, the
// session's formats and `empresa` set. `banco` gets the connection and the parameters the
// module's own connections are opened with.
// `conninfo`: the database (this program's test database when empty; the login then made).
inline PGconn* AbreSessaoConferente(db::Database& banco, int empresa, int esperaTravaMs,
                                    std::string conninfo = {}) {
    if (conninfo.empty()) {
        CriaLoginConferente();
        conninfo = testdb::conninfo();
    }
    PGconn* c = PQconnectdb((conninfo + " user=" + kConferente + " password=" + kSenhaConferente).c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        ADD_FAILURE() << PQerrorMessage(c);
        return c;
    }
    banco.setParams({"SERVER NAME=" + conninfo, std::string("USER NAME=") + kConferente,
                     std::string("PASSWORD=") + kSenhaConferente, "DEFAULT COMPANY=" + std::to_string(empresa),
                     "LOCK TIMEOUT=" + std::to_string(esperaTravaMs)});
    banco.attach(c);
    PreparaConexaoPropria(banco);
    return c;
}

// One workstation with the record form of the order list it opened.
struct Estacao {
    std::string nome;
    PGconn* conexao = nullptr;
    std::unique_ptr<db::Database> banco;
    std::unique_ptr<db::Query> ordens;
    TF_RecebimentoGadoDetalhe* form = nullptr;

    Estacao(std::string nomeProprio, int empresa, int linha, int esperaTravaMs) : nome(std::move(nomeProprio)) {
        banco = std::make_unique<db::Database>(nome);
        conexao = AbreSessaoConferente(*banco, empresa, esperaTravaMs);
        frente(nullptr);
        ordens = OrdensDeAmanha(linha);
        form = ui::create<TF_RecebimentoGadoDetalhe>();
    }
    ~Estacao() {
        if (form) form->release();
        ordens.reset();
        if (banco->inTransaction()) banco->rollback();
        banco->detach();
        banco.reset();
        PQfinish(conexao);
    }
    // This workstation is the one being used: its database is the one the screens find.
    void frente(Estacao* outra) {
        if (outra) outra->banco->setDatabaseName(outra->nome);
        banco->setDatabaseName("Data_Base");
        F_RecebimentoGadoDetalhe = form;
    }
    int pid() const { return PQbackendPID(conexao); }
};

} // namespace apoiofechamento
