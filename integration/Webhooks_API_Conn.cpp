/*
 * Sends JSON documents to web services whose addresses, credentials and resources are configured
 * in the database, and logs attempts with their outcome. RequestJson is the centre: it finds the
 * address, reads what the log row will need, sends, judges the answer, logs it through GravaLog
 * and returns text or raises. The configuration is kept in maps that RecebeConfiguracao fills from
 * a single query; some lookup methods also fill them on a miss. FConexao carries the log rows,
 * which can be grouped between IniciaLote and ConcluiLote. FUltimaEntrega keeps what is known
 * about the last delivery, even when RequestJson raises.
 */
#include "integration/Webhooks_API_Conn.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "data/ConfiguracaoImplantacao.h"
#include "integration/SqlWebhooks.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/db/SqlParams.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Errors.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace sql::Webhooks;

namespace {

// Raised by RequestJson and logged as the message when an answer is not JSON naming both words.
const char* const kForaDoPadrao =
    "Atenção Json fora do padrão esperado pelo Morvanta ERP! Campos esperados: status e message, por favor verifique!";
const char* const kSequenciaLog = "talvo_mat.sq_integracao_log";
// The status logged for a refused connection: the socket layer's number for it.
constexpr int kConexaoRecusada = 10061;

// By the operation's code (RetornaCodigoOperacao).
const char* const kMetodos[] = {"POST", "PUT", nullptr, "DELETE", nullptr};
// Indexed by the same codes as kMetodos but chosen from AMetodoLog, so the logged word can differ
// from the HTTP operation. It must keep five entries, because RetornaCodigoOperacao returns 0 to
// 4.
const char* const kPalavrasLog[] = {"INCLUSÃO", "ALTERAÇÃO", "CONSULTA", "EXCLUSÃO", "PATCH"};

// The texts and the pending flag that a status gives to a log row; the flag is 1 while the attempt
// still has to be resolved.
struct Situacao {
    const char* situacao;
    const char* mensagemRecurso;
    int pendente; // RESOLVE_INTEGRACAO
};

// Only the 2xx range closes an attempt. 404 is pending on the client side and 503 on the server
// side, while a status outside the listed ranges, such as 100 or 600, is unknown but still
// pending.
Situacao SituacaoPorStatus(int status) {
    if (status >= 200 && status <= 299) return {"Integração Concluida", "Integração OK", 0};
    if (status >= 300 && status <= 414) return {"Integração Pendente (Cliente)", "Integração com pendências", 1};
    if (status >= 500 && status <= 511) return {"Integração Pendente (Servidor)", "Integração com pendências", 1};
    if (status == kConexaoRecusada) return {"Conexão Recusada (Servidor não está online)", "Não Houve Integração", 1};
    return {"ERRO DESCONHECIDO", "Integração com pendências", 1};
}

// A key or id as a JSON number: whole numbers as integers.
json::Json Numero(const std::string& texto) {
    double v = 0;
    // Text that is not a number raises instead of being sent as a string or as zero.
    if (!rtl::TryStrToFloatAny(rtl::Trim(texto), v)) throw rtl::ConvertError("'" + texto + "' is not a valid number");
    // The limit lies just below 2^53, up to which a double holds every whole number exactly. "12"
    // becomes 12 and "12.5" stays 12.5; larger whole numbers stay floating point.
    if (std::floor(v) == v && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
    return v;
}

// The prepared statements of the log row and of the configuration read on the logging
// connection.
const char* const kComandoLog = "talvo_integracao_grava_log";
const char* const kComandoConfiguracao = "talvo_integracao_configuracao";

// A failure to write the log row, as it is raised: the log's sequence gone (renamed,
// dropped) is named.
db::DatabaseError ErroDoLog(const db::DatabaseError& e) {
    // 42P01 is PostgreSQL's code for an undefined relation, which covers tables as well as
    // sequences. The name is therefore also looked for in the message, and other errors pass
    // through unchanged. The SQL state is kept either way.
    if (e.sqlState() == "42P01" && std::string(e.what()).find(kSequenciaLog) != std::string::npos)
        return db::DatabaseError(std::string("Sequence ") + kSequenciaLog + " não existe!", e.sqlState());
    return e;
}

// The message of a failure to get an answer, as the person closing the reception reads it.
// What happened is said first in words of the gate; the client's own text follows for support.
std::string MensagemFalha(const net::HttpError& e) {
    // The starting text is what remains for the kind Other, which has no wording of its own.
    const char* motivo = "Falha na comunicação com o servidor.";
    switch (e.kind()) {
    case net::HttpError::Kind::Tls: motivo = "Certificado do servidor não aceito; nada foi enviado."; break;
    case net::HttpError::Kind::Connect: motivo = "Não foi possível conectar ao servidor; nada foi enviado."; break;
    case net::HttpError::Kind::InvalidRequest: motivo = "Endereço do serviço inválido; nada foi enviado."; break;
    case net::HttpError::Kind::Timeout:
        motivo = "O servidor não respondeu a tempo; não se sabe se recebeu a nota.";
        break;
    case net::HttpError::Kind::Dropped:
        motivo = "A conexão caiu antes da resposta; não se sabe se o servidor recebeu a nota.";
        break;
    case net::HttpError::Kind::TooLarge: motivo = "A resposta do servidor passou do tamanho permitido."; break;
    case net::HttpError::Kind::Other: break;
    }
    return std::string(motivo) + " " + e.what();
}

} // namespace

TConexao::TConexao(db::Database& dataBase) : FDataBase(dataBase), FConexao(dataBase, "Conexao") {
    net::HttpSettings s;
    // Read at each creation: a CA file or a limit named in the workstation settings takes
    // effect at once.
    const TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
    s.caFile = c.arquivoCA;
    s.deadline = c.tempoLimiteRequisicao;
    s.maxAnswerBytes = c.tamanhoMaximoResposta;
    s.http11 = true;
    // One client serves all requests of this object; the credentials and the read timeout are
    // changed later through its settings.
    idHTTP = std::make_unique<net::HttpClient>(s);
    FConexao.Conexao();
}

TConexao::~TConexao() = default;

// The next lookups go back to the database. TDadosAPI and TIntegracaoRecurso return references
// into these maps, so this must not run while one of them is still in use.
void TConexao::EsqueceConfiguracao() {
    FDadosAPI.clear();
    FRecursos.clear();
    FNomesRecurso.clear();
    FHabilitados.clear();
    FNomesServico.clear();
}

// Does both halves at once. A caller that uses them separately can do other work between sending
// the query and reading its result.
void TConexao::CarregaConfiguracao(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    EnviaConfiguracao(ANomeApi, ANomeRecurso);
    RecebeConfiguracao();
}

// Sends the query without reading the result. The two names are remembered because
// RecebeConfiguracao needs them for the map keys, so each call must be matched by a
// RecebeConfiguracao before the next one overwrites them.
void TConexao::EnviaConfiguracao(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    // Parsed once; prepared once per logging connection.
    static const db::ParsedSql sql = [] {
        std::string texto;
        // The line break keeps the last word of one line from joining the first word of the next.
        for (const std::string& linha : SqlConfiguracaoEnvio()) texto += linha + "\n";
        return db::parseSqlParams(texto);
    }();
    db::Params p;
    for (const std::string& nome : sql.names) p.add(nome);
    p.paramByName("nome_api").setAsString(ANomeApi);
    p.paramByName("nome_recurso").setAsString(ANomeRecurso);
    // The address data are looked up by the upper-case name, as RequestJson does, while the
    // resource lookups use the name as given.
    p.paramByName("nome_api_maiusculo").setAsString(rtl::UpperCase(ANomeApi));
    FConfiguracaoApi = ANomeApi;
    FConfiguracaoRecurso = ANomeRecurso;
    FConexao.EnviaConsulta(kComandoConfiguracao, db::BoundStatement::fromParams(sql.text, sql.names, p));
}

// Must follow EnviaConfiguracao. Fills the maps under the keys the lookup methods build, so later
// calls for the same names need no query. Negative answers are stored too: a disabled resource, a
// missing one or an API without URL.
void TConexao::RecebeConfiguracao() {
    const db::PgResult r = FConexao.RecebeConsulta();
    const PGresult* res = r.get();
    // One row; a column missing or null reads as empty, false or absent.
    auto coluna = [res](const char* nome) {
        const int i = PQfnumber(res, nome);
        // A column that the statement does not return raises; only a null value or a result
        // without rows reads as empty.
        if (i < 0) throw db::DatabaseError(std::string("Field '") + nome + "' not found");
        return i;
    };
    auto nulo = [res](int i) { return PQntuples(res) < 1 || PQgetisnull(res, 0, i); };
    auto texto = [&](const char* nome) {
        const int i = coluna(nome);
        return nulo(i) ? std::string() : std::string(PQgetvalue(res, 0, i), PQgetlength(res, 0, i));
    };
    // PostgreSQL sends a true boolean as the text "t", so false, null and no row all count as
    // false.
    auto verdade = [&](const char* nome) { return texto(nome) == "t"; };
    const std::string& ANomeApi = FConfiguracaoApi;
    // The line break between the names keeps pairs apart: "AB" with "C" and "A" with "BC" would
    // otherwise share the key "ABC".
    const std::string chave = ANomeApi + '\n' + FConfiguracaoRecurso;
    const std::string servico = texto("servico");
    const std::string nomeRecurso = texto("nome_recurso");
    FHabilitados[chave] = verdade("habilitado");
    FNomesServico[chave] = servico;
    FNomesRecurso[ANomeApi + '\n' + servico] = nomeRecurso;
    Recurso r2;
    // A null id means the resource is not registered. The entry is stored with existe false, and
    // GravaLog then writes no row for it.
    if (const int i = coluna("id_integracao_recurso"); !nulo(i)) {
        r2.existe = true;
        if (!rtl::TryStrToFloatAny(PQgetvalue(res, 0, i), r2.id))
            throw db::DatabaseError(std::string("'") + PQgetvalue(res, 0, i) + "' is not a valid number");
    }
    FRecursos[nomeRecurso + '\n' + servico] = r2;
    DadosAPI d;
    // An API that exists but has a null URL is stored without one, and RequestJson answers that
    // with an error text.
    if (verdade("api_existe") && !nulo(coluna("url"))) {
        d.temUrl = true;
        d.url = texto("url");
        d.usuario = texto("usuario");
        d.senha = texto("senha");
    }
    FDadosAPI[rtl::UpperCase(ANomeApi)] = std::move(d);
}

// Changes the shared client, so it holds for every later request of this object.
void TConexao::DefineTempoLimiteLeitura(std::chrono::milliseconds tempo) { idHTTP->settings().readTimeout = tempo; }

// ---- small helpers ------------------------------------------------------------------------------

json::Json TConexao::RetornaErroJson(const std::string& mensagem) {
    // Has the "status" and "message" members expected of a service's answer, so a caller can read
    // both alike. The code is "404" whatever the error was.
    json::Json j = json::Json::object();
    j["errorCode"] = "404";
    j["status"] = "Erro";
    j["message"] = mensagem;
    return j;
}

int TConexao::RetornaCodigoOperacao(const std::string& letra) {
    // Only the first letter counts, in either case: "insert" gives 0, "u" gives 1, and an empty or
    // unknown text gives 4. The cast to unsigned char is needed because toupper is undefined for
    // negative values, which accented bytes can have.
    const char c = letra.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(letra[0])));
    switch (c) {
    case 'I': return 0;
    case 'U': return 1;
    case 'G': return 2;
    case 'D': return 3;
    default: return 4;
    }
}

std::string TConexao::RetornaOperacao(const std::string& AOperacao) {
    const std::string op = rtl::UpperCase(AOperacao);
    if (op.rfind('D', 0) == 0) return "delete";
    if (op.rfind('I', 0) == 0) return "insert";
    return "update";
}

json::Json TConexao::RetornaHeadJson(const std::string& ADocumento, const std::string& AOperacao,
                                     const std::string& Aid_integracao) {
    json::Json j = json::Json::object();
    j["documento"] = ADocumento;
    j["operacao"] = AOperacao;
    // Sent as a JSON number, so an id that is not numeric raises before a document exists.
    j["id_integracao"] = Numero(Aid_integracao);
    return j;
}

// ---- configuration ------------------------------------------------------------------------------

bool TConexao::RecursoHabilitado(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    // An answer found here comes from RecebeConfiguracao. A miss is asked on the caller's database
    // and not stored, so a later call asks again.
    if (auto it = FHabilitados.find(ANomeApi + '\n' + ANomeRecurso); it != FHabilitados.end()) return it->second;
    db::Query q(FDataBase);
    q.sql().setLines(SqlRecursoHabilitado());
    q.paramByName("nome_api").setAsString(ANomeApi);
    q.paramByName("nome_recurso").setAsString(ANomeRecurso);
    q.open();
    return !q.isEmpty();
}

std::string TConexao::RetornaNomeServico(const std::string& ANomeApi, const std::string& ANomeRecurso) {
    if (auto it = FNomesServico.find(ANomeApi + '\n' + ANomeRecurso); it != FNomesServico.end()) return it->second;
    db::Query q(FDataBase);
    q.sql().setLines(SqlNomeServico());
    q.paramByName("nome_api").setAsString(ANomeApi);
    q.paramByName("nome_recurso").setAsString(ANomeRecurso);
    q.open();
    // Without a configured service, the resource's own name serves as the path.
    return q.isEmpty() ? ANomeRecurso : q.fieldByName("stored_procedure").asString();
}

// The reverse of RetornaNomeServico, asked on the logging connection because GravaLog depends on
// it. The answer is stored, including the fallback to the service's name when no row is found.
std::string TConexao::RetornaNomeRecurso(const std::string& ANomeApi, const std::string& AServico) {
    const std::string chave = ANomeApi + '\n' + AServico;
    if (auto it = FNomesRecurso.find(chave); it != FNomesRecurso.end()) return it->second;
    db::Query q(FConexao.Conexao());
    q.sql().setLines(SqlNomeRecurso());
    q.paramByName("nome_api").setAsString(ANomeApi);
    q.paramByName("servico").setAsString(AServico);
    FConexao.Consulta(q);
    return FNomesRecurso[chave] = q.isEmpty() ? AServico : q.fieldByName("nome_recurso").asString();
}

// The name must come in upper case to match what RecebeConfiguracao stored. An API without a row
// or URL is stored as well, so it is asked for only once until the maps are cleared.
const TConexao::DadosAPI& TConexao::TDadosAPI(const std::string& nomeApi) {
    if (auto it = FDadosAPI.find(nomeApi); it != FDadosAPI.end()) return it->second;
    db::Query q(FConexao.Conexao());
    q.sql().setLines(SqlDadosAPI());
    q.paramByName("nome_api").setAsString(nomeApi);
    FConexao.Consulta(q);
    DadosAPI d;
    if (!q.isEmpty() && !q.fieldByName("url").isNull()) {
        d.temUrl = true;
        d.url = q.fieldByName("url").asString();
        d.usuario = q.fieldByName("usuario").asString();
        d.senha = q.fieldByName("senha").asString();
    }
    return FDadosAPI[nomeApi] = std::move(d);
}

// Looks up the id that a log row refers to; both the resource's name and its service take part in
// the key. A missing resource is stored with existe false instead of raising.
const TConexao::Recurso& TConexao::TIntegracaoRecurso(const std::string& nomeRecurso, const std::string& servico) {
    const std::string chave = nomeRecurso + '\n' + servico;
    if (auto it = FRecursos.find(chave); it != FRecursos.end()) return it->second;
    db::Query q(FConexao.Conexao());
    q.sql().setLines(SqlIntegracaoRecurso());
    q.paramByName("nome_recurso").setAsString(nomeRecurso);
    q.paramByName("stored_procedure").setAsString(servico);
    FConexao.Consulta(q);
    Recurso r;
    if (!q.isEmpty()) {
        r.existe = true;
        r.id = q.fieldByName("id_integracao_recurso").asFloat();
    }
    return FRecursos[chave] = r;
}

// ---- the log ------------------------------------------------------------------------------------

void TConexao::GravaLog(const std::string& AServico, int codigoLog, const std::string& mensagem,
                        const std::string& ANomeApi, const std::string& retorno, const std::string& documento,
                        const std::string& chave, int status) {
    const Situacao s = SituacaoPorStatus(status);
    // RequestJson has already made these lookups before sending, so here they are normally
    // answered from the maps without a query.
    const Recurso& recurso = TIntegracaoRecurso(RetornaNomeRecurso(ANomeApi, AServico), AServico);
    // A log row needs the resource's id, so without a registered resource the attempt leaves no
    // row and no error.
    if (!recurso.existe) return;

    // Parsed once; prepared once per logging connection.
    static const db::ParsedSql sql = [] {
        std::string texto;
        for (const std::string& linha : SqlGravaLog()) texto += linha + "\n";
        return db::parseSqlParams(texto);
    }();
    db::Params p;
    for (const std::string& nome : sql.names) p.add(nome);
    // The sequence travels as a value: the server looks it up by name.
    p.paramByName("sequence").setAsString(kSequenciaLog);
    p.paramByName("id_integracao_recurso").setAsFloat(recurso.id);
    p.paramByName("identificador").setAsString(kPalavrasLog[codigoLog]);
    p.paramByName("chave").setAsString(rtl::Trim(chave));
    p.paramByName("situacao").setAsString(s.situacao);
    p.paramByName("json_envio").setAsString(documento);
    p.paramByName("json_retorno").setAsString(retorno);
    // With no message of its own, the row repeats the whole answer in the message column.
    p.paramByName("mensagem_retorno").setAsString(mensagem.empty() ? retorno : mensagem);
    p.paramByName("resolve_integracao").setAsInteger(s.pendente);
    p.paramByName("ultima_mensagem").setAsString(s.mensagemRecurso);
    try {
        // The error passes through ErroDoLog here and in both batch methods below, so a missing
        // sequence reads the same wherever it shows up.
        FConexao.ExecutaPreparado(kComandoLog, db::BoundStatement::fromParams(sql.text, sql.names, p));
    } catch (const db::DatabaseError& e) {
        throw ErroDoLog(e);
    }
}

void TConexao::IniciaLote() { FConexao.IniciaLote(); }

void TConexao::VerificaLote() {
    try {
        FConexao.VerificaLote();
    } catch (const db::DatabaseError& e) {
        throw ErroDoLog(e);
    }
}

// Ends what IniciaLote began; a log row that fails within the group can raise here instead of in
// GravaLog.
void TConexao::ConcluiLote() {
    try {
        FConexao.ConcluiLote();
    } catch (const db::DatabaseError& e) {
        throw ErroDoLog(e);
    }
}

// ---- the request --------------------------------------------------------------------------------

std::string TConexao::RequestJson(const std::string& ANomeApi, const std::string& AOperacao,
                                  const std::string& AServico, const std::string& Aid_integracao,
                                  const json::Json& AJson, int& AStatusCode, const std::string& AMetodoLog,
                                  const std::string& AJsonRetorno) {
    const std::string corpo = json::compactText(AJson);
    // The two codes are independent: "I" as operation with "U" as log method sends a POST and logs
    // ALTERAÇÃO.
    const int codigoHttp = RetornaCodigoOperacao(AOperacao);
    const int codigoLog = RetornaCodigoOperacao(AMetodoLog);

    // Reset before the first return, so an attempt without a URL is not taken for the delivery of
    // an earlier one.
    FUltimaEntrega = TEntrega::NaoEnviada;
    const DadosAPI& api = TDadosAPI(rtl::UpperCase(ANomeApi));
    // The one early exit before anything is sent: the caller gets an error text, with no exception
    // and no log row.
    if (!api.temUrl) return json::compactText(RetornaErroJson("URL API não informado."));
    // What the log of this attempt needs, read before anything leaves.
    TIntegracaoRecurso(RetornaNomeRecurso(ANomeApi, AServico), AServico);

    auto grava = [&](const std::string& mensagem, const std::string& retorno, int status) {
        GravaLog(AServico, codigoLog, mensagem, ANomeApi, retorno, corpo, Aid_integracao, status);
    };

    bool foraDoPadrao = false;
    std::string retorno;
    try {
        // Codes 2 and 4 have no HTTP method. Nothing is sent, the answer stays empty and the call
        // ends with the kForaDoPadrao exception.
        if (const char* metodo = kMetodos[codigoHttp]) {
            net::HttpSettings& s = idHTTP->settings();
            // Set before each request, because the client is shared and the previous call may have
            // been for another API.
            s.user = api.usuario;
            s.password = api.senha;
            net::HttpRequest req;
            req.method = metodo;
            req.url = api.url + "/" + AServico;
            req.headers = {{"Content-Type", "application/json"},
                           {"Content-Encoding", "UTF-8"},
                           {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"},
                           {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
            req.body = corpo;
            net::HttpResponse resp = idHTTP->send(req);
            AStatusCode = static_cast<int>(resp.status);
            // Taken or refused once the answer is read below.
            FUltimaEntrega = resp.success() ? TEntrega::Incerta : TEntrega::Recusada;
            if (!resp.success()) {
                // An error answer is the result; the attempt is logged with its status and
                // what was answered.
                const std::string resultado = resp.status == 403 && rtl::Trim(resp.body).empty()
                                                  ? json::compactText(RetornaErroJson("403 : Permissão negada"))
                                                  : resp.body;
                // The empty message makes GravaLog copy the answer into the message column. An
                // error status is returned, not raised, so the caller has to look at AStatusCode;
                // an empty 403 is given a text of its own first.
                grava({}, resultado, AStatusCode);
                return resultado;
            }
            retorno = std::move(resp.body);
        }

        // Renames the first "mensagem" member so that answers using that word pass the check
        // below; 10 is the length of the word with its quotes. The changed text is also what gets
        // logged and returned.
        if (const auto p = retorno.find("\"mensagem\""); p != std::string::npos) retorno.replace(p, 10, "\"message\"");

        // The expected shape: JSON that names "status" and "message". An answer that is not
        // JSON (cut short, nested too deep) is outside it, whatever words it carries.
        const auto doc = retorno.find("status") != std::string::npos && retorno.find("message") != std::string::npos
                             ? json::parse(retorno)
                             : std::nullopt;
        if (doc) {
            // If this row cannot be written, the catch below handles it like other failures: it
            // tries to log again and raises, and the delivery stays Incerta.
            grava({}, retorno, AStatusCode);
            // Only "N" asks for the answer to be judged here. Otherwise the caller gets the raw
            // text and FUltimaEntrega stays Incerta, although the service has answered.
            if (AJsonRetorno != "N") return retorno;
            // The search above finds "status" anywhere in the text, for example in a nested
            // object. Without it at the top level there is nothing to judge, so the text goes back
            // as it is.
            if (!doc->is_object() || !doc->contains("status")) return retorno;
            const json::Json& status = (*doc)["status"];
            FUltimaEntrega = status.is_string() && status.get<std::string>() == "OK" ? TEntrega::Aceita
                                                                                      : TEntrega::Recusada;
            // Only the exact text "OK" is acceptance; "ok" or the number 200 counts as refused.
            // The exception raised here is caught below, which adds a second log row, with status
            // 404, to the one just written.
            if (!(status.is_string() && status.get<std::string>() == "OK")) {
                const json::Json* m = doc->contains("message") ? &(*doc)["message"] : nullptr;
                throw std::runtime_error(!m               ? std::string()
                                         : m->is_string() ? m->get<std::string>()
                                                          : json::compactText(*m));
            }
            return "OK";
        }
        // Tells the catch to log the answer as it came, with the error beside it, instead of
        // wrapping the error in a JSON text.
        foraDoPadrao = true;
        throw std::runtime_error(kForaDoPadrao);
    } catch (const std::exception& e) {
        // Separates a failure of the transport from the exceptions raised above. For the latter,
        // FUltimaEntrega keeps what was already decided from the answer.
        const auto* http = dynamic_cast<const net::HttpError*>(&e);
        const std::string mensagem = http ? MensagemFalha(*http) : std::string(e.what());
        // Nobody listening at the address (libcurl's "couldn't connect"), not a name that
        // does not resolve.
        const bool recusada = http && http->kind() == net::HttpError::Kind::Connect && http->curlCode() == 7;
        // Other transport failures leave AStatusCode as the caller passed it, so it is no proof
        // that an answer came.
        if (recusada) AStatusCode = kConexaoRecusada;
        // A document that never reached the endpoint (nobody listening, certificate refused).
        if (http && (recusada || http->kind() == net::HttpError::Kind::Tls ||
                     http->kind() == net::HttpError::Kind::InvalidRequest))
            FUltimaEntrega = TEntrega::Recusada;
        else if (http)
            FUltimaEntrega = TEntrega::Incerta;
        const std::string resultado = foraDoPadrao ? retorno : json::compactText(RetornaErroJson(mensagem));
        try {
            // Both statuses give a pending row: 10061 is logged as a refused connection and 404 as
            // pending on the client side.
            grava(foraDoPadrao ? mensagem : std::string(), resultado, recusada ? kConexaoRecusada : 404);
        } catch (const std::exception&) {
            // The failure itself is what the caller must hear about.
        }
        // The original exception type is lost here, so a caller that must know whether the
        // document may have arrived has to use FUltimaEntrega.
        throw std::runtime_error(mensagem);
    }
}
