#pragma once
// A database connection of the integration's own for the integration log.
//
// Every attempt at an outside service stays recorded whatever happens to the operation that
// made it: when closing a reception fails after the integration service has already taken
// the reception, the screen's transaction is rolled back, but the log row of that request
// must remain. So log rows are not written on the shared connection but on this one, opened
// from the shared database's parameters (SERVER NAME, USER NAME, PASSWORD, DEFAULT COMPANY)
// with the role and session settings of every connection the module opens itself, and used
// without transactions: each statement is committed at once.
//
// The connection opens at first use. A connection lost since (server restarted, session
// ended by an administrator) is opened again, and the statement that found it lost is sent
// once more. A lock held by the screen's own open transaction can never stall the screen for
// good: waits for locks end after a few seconds with an error.
#include <string>

#include "platform/db/Database.h"

namespace db {
class Query;
}

class TConexaoLog {
public:
    explicit TConexaoLog(db::Database& compartilhado, std::string nome = "Conexao_Log");
    ~TConexaoLog();
    TConexaoLog(const TConexaoLog&) = delete;
    TConexaoLog& operator=(const TConexaoLog&) = delete;

    // The connection, open (opened or opened again now when needed).
    db::Database& Conexao();
    // Runs the statement of `q` on this connection, committed at once. Throws DatabaseError.
    void Executa(db::Query& q);
    // Opens the query `q` on this connection, the same way.
    void Consulta(db::Query& q);

private:
    void Abre();
    template <typename Fn>
    void Repete(db::Query& q, Fn&& passo);

    db::Database& compartilhado_;
    db::Database conexao_;
};
