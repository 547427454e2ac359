#pragma once
// The client of the suite's integration service: sends a purchase order's receptions, a
// day's slaughter schedule and a lot's carcass weighings as JSON documents, or withdraws
// them, and records every attempt in the integration log.
//
// Per production line the client decides whether anything is sent at all (the line's
// integration flag) and whether it is sent now (online) or only recorded for the service to
// fetch later (contingency). The service's address and credentials, and the path of each
// resource, come from the integration tables (API "MORVANTAAPI"). An http service is reached
// through the host and port of its configured URL, with the full URL in the request line; an
// https one directly at that host and port, its certificate verified against the system's CAs
// or the CA file of the workstation settings. Every request keeps to the settings' limits
// (the deadline of the whole request, the largest answer taken).
//
// A refused request raises an exception with the service's message after it was logged. The
// log row of a request sent online is written through a connection of the client's own and
// committed at once, so it stays even when the operation that made the request is rolled back.
// In contingency the log row is the message itself, queued for the service to fetch later: it
// is written in the caller's transaction, so a change that is rolled back queues nothing.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "data/ConfiguracaoImplantacao.h"
#include "integration/Entrega.h"
#include "platform/json/JsonText.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

namespace db {
class Database;
class Query;
} // namespace db
class TConexaoLog;
class TDMMorvantaAPI;

enum tOperacao { tInsere, tDelete };
enum tModoOperacao { tonline, toffline };

struct TResultado {
    bool result = false;
    std::string jsonEnvio;          // the document sent (readable text)
    std::string jsonRetorno;        // the answer, or the text of the failed request
    std::string mensagemRetorno;    // the answer's "status", or the whole answer when unreadable
    std::string situacaoIntegracao; // "Executada", "Resolvido", "Falha na Execução", "Offline"
};

// The rows of a query as a JSON array, one object per row in the query's order: a member per
// column that is not null, named in lower case; text as strings, integers as integers, other
// numbers as numbers, dates as "yyyy-mm-dd hh:nn:ss". Columns of other types are left out.
json::Json DataSetParaJson(db::Query& q);

// Reads the service's answer to the document `jsonEnvio`: accepted when its member "result"
// is 1; the message is its "status", or the whole answer when it has no "result" or cannot be
// read. In contingency the result is accepted and "Offline" whatever the answer.
TResultado LerRetornoMorvanta(const std::string& jsonEnvio, const std::string& retorno, tModoOperacao modo,
                              bool resolve);
// The answer is readable and says the request was not taken ("result" other than 1).
bool RetornoMorvantaRecusado(const std::string& retorno);

class tMorvantaApi {
public:
    // Reads the service's configuration. Throws when the configured URL's port is not a port
    // number.
    explicit tMorvantaApi(db::Database& dataBase);
    ~tMorvantaApi();
    tMorvantaApi(const tMorvantaApi&) = delete;
    tMorvantaApi& operator=(const tMorvantaApi&) = delete;

    TResultado integrarRecebimentoGado(double id_ordem_compra_gado, tOperacao operacao);
    TResultado integrarEscalaAbate(rtl::TDateTime data_abate, tOperacao operacao);
    TResultado integrarPesagensAbate(double id_lote_abate, rtl::TDateTime data_abate, tOperacao operacao);
    // Sends again the request of a log row (ID_INTEGRACAO_LOG).
    TResultado resolverIntegracao(double id_log);

    // The longest wait for the service's answer (120 s).
    void DefineTempoLimiteLeitura(std::chrono::milliseconds tempo) { FTempoLimiteLeitura = tempo; }
    // What became of the last request of the last operation (NaoEnviada when nothing was sent:
    // line not integrated, contingency, no resource).
    TEntrega UltimaEntrega() const { return FEntrega; }

private:
    enum class Metodo { Nenhum, Get, Post, Put };

    void carregarConfiguracao();
    bool buscarRecurso(const std::string& nomeRecurso);
    void setModoOperacao(int modo);
    void carregarContingencia(db::Query& linha);
    // The lines slaughtering integrated orders on the date: false when not integrated;
    // otherwise their mode and open contingency are taken.
    bool linhaDoAbate(rtl::TDateTime data_abate);
    static std::string gerarJson(const json::Json& documento);
    std::string executarRequisicao(const json::Json& documento);
    TResultado tratarRetorno(const TResultado& r) const;
    void gravarLog(const std::string& chave, const std::string& identificador, const TResultado& r, int idRecurso);
    // The part every builder shares once its document is built.
    TResultado enviar(const json::Json& documento, Metodo metodo, const std::string& chave,
                      const std::string& identificador);

    TResultado enviarRecebimento(double id_ordem_compra_gado);
    TResultado excluirRecebimento(double id_ordem_compra_gado);
    TResultado enviarEscalaAbate(rtl::TDateTime data_abate);
    TResultado excluirEscalaAbate(rtl::TDateTime data_abate);
    TResultado enviarPesagensAbate(double id_lote_abate);
    TResultado excluirPesagensAbate(double id_lote_abate);

    tModoOperacao FModoOperacao = tonline;
    db::Database& FDataBase;
    std::string FHost;
    int FPorta = 0;
    std::string FUsuario;
    std::string FSenha;
    std::string FServico;
    std::string FServicoHost;
    int FServicoIdRecurso = 0;
    bool FResolve = false;
    rtl::Variant FidMorvantaAPIContingencia;
    Metodo FMetodo = Metodo::Nenhum;
    // The workstation's CA file and HTTP limits, read at creation.
    TConfiguracaoImplantacao FConfiguracao;
    std::chrono::milliseconds FTempoLimiteLeitura{120000};
    TEntrega FEntrega = TEntrega::NaoEnviada;
    std::unique_ptr<TConexaoLog> FConexaoLog;
    // Declared after the logging connection: its queries go first.
    std::unique_ptr<TDMMorvantaAPI> FDM;
    std::unique_ptr<db::Query> QBuscaRecurso;
};
