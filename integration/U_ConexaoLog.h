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
//
// The log row, written many times on one connection, is a prepared statement: parsed and
// planned once per connection, then only its values travel. Within a batch (IniciaLote ...
// ConcluiLote: the rows of one click) the rows are not waited for one by one: each is sent
// through libpq's pipeline mode and committed by itself when the server reaches it, in the
// order sent, while the caller goes on with its next request to a peer. ConcluiLote waits for
// every outcome and raises the first failure, so the operation knows every row is written
// before it reports its end. A connection lost with rows in flight is opened again and the
// rows without an outcome are sent once more: a row may then be written twice, none is lost.
//
// A read the caller needs only later (the configuration of a post, while the caller reads
// its own rows on the shared connection) can be sent without waiting (EnviaConsulta) and
// its rows taken when needed (RecebeConsulta): both connections work at the same time, and
// the caller waits once instead of twice. It is a prepared statement too.
#include <deque>
#include <exception>
#include <optional>
#include <set>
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

    // Runs `st` (SQL with $n parameters) as the prepared statement `nome` of this connection,
    // prepared at its first use on the connection. Outside a batch: at once, committed, like
    // Executa. Inside one: sent without waiting; its failure is raised by ConcluiLote.
    void ExecutaPreparado(const std::string& nome, const db::BoundStatement& st);
    void IniciaLote();
    // Reads the outcomes that have come back so far, without waiting, and throws the first
    // failure among them (once).
    void VerificaLote();
    // Waits for the outcome of every statement of the batch and ends it. Throws the first
    // failure (DatabaseError).
    void ConcluiLote();

    // Sends the read `st` (SQL with $n parameters) as the prepared statement `nome` of this
    // connection, prepared along with its first run there, and returns without waiting.
    // One read at a time, outside a batch; anything else done on the connection before
    // RecebeConsulta first waits for it (and drops it).
    void EnviaConsulta(const std::string& nome, const db::BoundStatement& st);
    // The rows of the read sent last. A connection lost since is opened again and the read
    // sent once more. Throws DatabaseError.
    db::PgResult RecebeConsulta();

private:
    struct EmVoo {
        std::string nome;
        db::BoundStatement st;
    };

    void Abre();
    template <typename Fn>
    void Repete(db::Query& q, Fn&& passo);
    void Prepara(const std::string& nome, const std::string& sql);
    db::PgResult ExecutaJa(const std::string& nome, const db::BoundStatement& st);
    // Drops a read sent and not taken, waiting for it.
    void DescartaConsulta();
    void Envia(const std::string& nome, const db::BoundStatement& st);
    // Reads what came back for the statements in flight: all of it (espera), or only what
    // has arrived.
    void Le(bool espera);
    // Waits for every statement in flight and leaves pipeline mode; the ones a lost
    // connection left without an outcome are sent again at once.
    void Esvazia();
    void GuardaFalha(const db::DatabaseError& e);

    db::Database& compartilhado_;
    db::Database conexao_;
    std::set<std::string> preparados_; // on the connection open now
    bool lote_ = false;
    bool pipeline_ = false;
    bool perdida_ = false;          // lost with statements in flight
    std::deque<EmVoo> emVoo_;       // sent, outcome not yet read, in the order sent
    int etapa_ = 0;                 // of the first in flight: 0 its result, 1 its end, 2 its sync
    std::exception_ptr falha_;      // the batch's first failure
    std::optional<EmVoo> consulta_; // the read of EnviaConsulta, not yet taken
    bool consultaEnviada_ = false;  // it is on the connection (otherwise it runs when taken)
    bool consultaPrepara_ = false;  // its statement is prepared along with it
};
