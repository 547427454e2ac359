#pragma once
// The sender behind the suite's webhooks: given an API name, a service path, an operation
// and a JSON document, it finds the API's address and credentials in the integration tables,
// posts the document over HTTP(S) with Basic authentication, checks that the answer has the
// shape the suite expects (JSON naming "status" and "message"), and records every attempt in
// the integration log, marking the earlier failed attempts of the same key as resolved by it.
//
// The log is written through a database connection of its own (the shared database's server,
// user, password and company, with the suite's role), each row committed by itself: every
// attempt stays recorded whatever happens to the transaction of the screen that asked for it.
// What the log needs (the API's row, the resource) is read through that connection too, never
// through the screen's: a screen whose connection was lost after a document left still logs it.
//
// One HTTP client serves every request of the connection's life, so the posts of one
// operation share one kept-alive connection and one TLS session. An https address is always
// verified (the system's CAs, or the CA file of the workstation settings); a certificate that
// is not trusted, is for another host or has expired is refused and logged, and nothing is
// ever sent in the clear instead. Every request keeps to the limits of the workstation
// settings (the deadline of the whole request, the largest answer taken).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "integration/Entrega.h"
#include "integration/U_ConexaoLog.h"
#include "platform/json/JsonText.h"

namespace db {
class Database;
}
namespace net {
class HttpClient;
}

class TConexao {
public:
    explicit TConexao(db::Database& dataBase);
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // Sends `AJson` to the API's URL + "/" + `AServico` by the method of `AOperacao`'s first
    // letter (I POST, U PUT, D DELETE, anything else: nothing sent) and logs the attempt under
    // the word of `AMetodoLog` with the key `Aid_integracao`. `AStatusCode` receives the
    // answer's status. With `AJsonRetorno` "N" the answer's "status" is the result ("OK");
    // otherwise the whole answer. An HTTP error answer is the result (no exception); an
    // answer of another shape (not JSON, or without those names), a refused "status", a
    // connection or certificate failure, an answer too late or too large raise an exception
    // with their message after they were logged.
    std::string RequestJson(const std::string& ANomeApi, const std::string& AOperacao, const std::string& AServico,
                            const std::string& Aid_integracao, const json::Json& AJson, int& AStatusCode,
                            const std::string& AMetodoLog, const std::string& AJsonRetorno);
    // A resource of that name (any case) exists for an API whose name contains `ANomeApi`
    // (any case) and that has a URL.
    bool RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso);
    // That resource's service path; `ANomeRecurso` itself when it has none.
    std::string RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso);
    // "delete" for "D...", "insert" for "I...", otherwise "update".
    static std::string RetornaOperacao(const std::string& AOperacao);
    // {"documento", "operacao", "id_integracao" (as a number)}.
    static json::Json RetornaHeadJson(const std::string& ADocumento, const std::string& AOperacao,
                                      const std::string& Aid_integracao);

    // The log rows written between these two calls (one operation's) are not waited for one
    // by one: ConcluiLote waits for all of them and raises the first failure to write one.
    // An operation calls it before it reports its end. VerificaLote raises a failure among
    // the rows whose outcome has come back so far, without waiting.
    void IniciaLote();
    void VerificaLote();
    void ConcluiLote();

    // Forgets the configuration read so far (API rows, resources): the next request reads it
    // again. The connections stay open.
    void EsqueceConfiguracao();
    // Reads, in one round trip, everything the posts of the resource `ANomeRecurso` of the
    // API `ANomeApi` look up (RecursoHabilitado, RetornaNomeServico, the API row, the log's
    // resource), kept until EsqueceConfiguracao.
    void CarregaConfiguracao(const std::string& ANomeApi, const std::string& ANomeRecurso);
    // The same in two steps: the read is sent on the logging connection and the caller goes
    // on (with its own reads on the shared connection) until it needs the answer, which
    // RecebeConfiguracao waits for and keeps. Nothing else goes through this connection in
    // between.
    void EnviaConfiguracao(const std::string& ANomeApi, const std::string& ANomeRecurso);
    void RecebeConfiguracao();
    // The longest wait for an answer (120 s).
    void DefineTempoLimiteLeitura(std::chrono::milliseconds tempo);
    // The logging connection (opened at creation).
    TConexaoLog& Conexao() { return FConexao; }
    // What became of the document of the last RequestJson.
    TEntrega UltimaEntrega() const { return FUltimaEntrega; }

private:
    struct DadosAPI {
        bool temUrl = false;
        std::string url, usuario, senha;
    };
    struct Recurso {
        bool existe = false;
        double id = 0;
    };

    static json::Json RetornaErroJson(const std::string& mensagem);
    static int RetornaCodigoOperacao(const std::string& letra);
    std::string RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico);
    void GravaLog(const std::string& AServico, int codigoLog, const std::string& mensagem, const std::string& ANomeApi,
                  const std::string& retorno, const std::string& documento, const std::string& chave, int status);
    const DadosAPI& TDadosAPI(const std::string& nomeApi);
    const Recurso& TIntegracaoRecurso(const std::string& nomeRecurso, const std::string& servico);

    db::Database& FDataBase;
    TConexaoLog FConexao;
    std::unique_ptr<net::HttpClient> idHTTP;
    // The configuration read once per connection: one operation posts many documents to the
    // same API and resource.
    std::map<std::string, DadosAPI> FDadosAPI;
    std::map<std::string, Recurso> FRecursos;
    std::map<std::string, std::string> FNomesRecurso;
    TEntrega FUltimaEntrega = TEntrega::NaoEnviada;
    std::map<std::string, bool> FHabilitados;         // API and resource name
    std::map<std::string, std::string> FNomesServico; // API and resource name
    // The API and resource of the configuration read sent and not yet received.
    std::string FConfiguracaoApi, FConfiguracaoRecurso;
};
