/*
 * Builds JSON documents from database rows and sends them over HTTP to a configured service, or in
 * contingency only stores them as log rows. The public operations first read the production line,
 * which decides whether anything goes out, in which mode and under which contingency id. The
 * request builders then look up the resource, run their queries and pass the document to enviar,
 * which sends it, reads the answer and logs the outcome. These steps hand results on through
 * members rather than arguments, so the mode, the contingency and buscarRecurso must come before
 * enviar. resolverIntegracao skips the line check and calls the builders directly.
 */
#include "integration/U_MorvantaAPI.h"

#include <QScopedValueRollback>
#include <QScopeGuard>

#include <stdexcept>

#include "data/ConfiguracaoImplantacao.h"
#include "data/U_TALVO.h"
#include "integration/SqlMorvantaAPI.h"
#include "integration/U_ConexaoLog.h"
#include "integration/U_DataModuleMorvantaAPI.h"
#include "platform/db/Query.h"
#include "platform/net/HttpClient.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace sql::MorvantaAPI;

namespace {

// The identifiers of the log rows, which also tell resolverIntegracao which request to send.
const char* const kIdEnviarRecebimento = "enviarRecebimento (Ordem Compra Gado)";
const char* const kIdExcluirRecebimento = "excluirRecebimento (Ordem Compra Gado)";
const char* const kIdEnviarEscala = "enviarEscalaAbate (Data Abate)";
const char* const kIdExcluirEscala = "excluirEscalaAbate (Data Abate)";
const char* const kIdEnviarPesagens = "enviarPesagensAbate (id_lote_abate)";
const char* const kIdExcluirPesagens = "excluirPesagensAbate (id_lote_abate)";

// The keys made here and in ChaveData are stored in the log row and parsed back by
// resolverIntegracao, so a change of format must be made on both sides.
std::string ChaveNumero(double id) { return rtl::FloatToStrPlain(id); }
std::string ChaveData(rtl::TDateTime data) { return rtl::FormatDateTime("dd/mm/yyyy", data); }
// In this format "nn" is minutes, because "mm" is already the month. 5 March 2024 gives
// "2024-03-05 00:00:00" here and "05/03/2024" in ChaveData.
std::string DataJson(rtl::TDateTime data) { return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", data); }

// The parameters must be set before the call: closing first makes the query run again with them
// instead of giving the rows of an earlier request. The query is left open.
json::Json Abre(db::Query& q) {
    q.close();
    q.open();
    return DataSetParaJson(q);
}

} // namespace

// ---- rows to JSON --------------------------------------------------------------------------------

json::Json DataSetParaJson(db::Query& q) {
    json::Json linhas = json::Json::array();
    // A query that is not open gives an empty array, the same as one without rows.
    if (!q.active()) return linhas;
    q.first();
    while (!q.eof()) {
        json::Json linha = json::Json::object();
        for (int i = 0; i < q.fieldCount(); ++i) {
            const db::Field& f = q.field(i);
            // Calculated fields are dropped along with nulls. A row with nothing left still adds
            // an empty object, so the array keeps one element per row.
            if (f.calculated() || f.isNull()) continue;
            const std::string nome = rtl::LowerCase(f.fieldName());
            switch (f.dataType()) {
            case db::FieldType::String: linha[nome] = f.asString(); break;
            case db::FieldType::Integer: linha[nome] = static_cast<std::int64_t>(f.asInteger()); break;
            case db::FieldType::Float: linha[nome] = f.asFloat(); break;
            case db::FieldType::Date:
            case db::FieldType::DateTime: linha[nome] = DataJson(f.asDateTime()); break;
            default: break; // other types are not sent
            }
        }
        linhas.push_back(std::move(linha));
        q.next();
    }
    return linhas;
}

// ---- the client -------------------------------------------------------------------------------------

tMorvantaApi::tMorvantaApi(db::Database& dataBase)
    : FDataBase(dataBase), FConfiguracao(LeConfiguracaoImplantacao()),
      FConexaoLog(std::make_unique<TConexaoLog>(dataBase)), FDM(std::make_unique<TDMMorvantaAPI>(dataBase)) {
    // The global pointer follows the client created last. It is set before the configuration is
    // read.
    DMMorvantaAPI = FDM.get();
    carregarConfiguracao();
    QBuscaRecurso = std::make_unique<db::Query>(FDataBase);
    QBuscaRecurso->setName("QBuscaRecurso");
    QBuscaRecurso->sql().setLines(SqlBuscaRecurso());
    FResolve = false;
}

tMorvantaApi::~tMorvantaApi() {
    // A client created later may have taken the pointer over, so it is cleared only while it still
    // refers to this one. The body runs before FDM is destroyed, so the pointer is reset while the
    // module still exists.
    if (DMMorvantaAPI == FDM.get()) DMMorvantaAPI = nullptr;
}

// Without a configuration row the host stays empty and the port 0, and no exception is raised, so
// a client can be created where the service is not set up. With a row, the port text is trimmed
// and checked: " 8080 " is taken as 8080, while "0", "70000" or "80a" raise.
void tMorvantaApi::carregarConfiguracao() {
    db::Query q(FDataBase);
    q.sql().setLines(SqlConfiguracaoMorvantaAPI());
    q.open();
    if (q.isEmpty()) return;
    FHost = q.fieldByName("host").asString();
    // A port is a whole number from 1 to 65535; anything else in the URL is a setup mistake.
    int porta = 0;
    if (!rtl::TryStrToInt(rtl::Trim(q.fieldByName("porta").asString()), porta) || porta < 1 || porta > 65535)
        throw std::runtime_error("Porta de comunicação não detectada na url MorvantaAPI\" Por favor verifique");
    FPorta = porta;
    FUsuario = q.fieldByName("usuario").asString();
    FSenha = q.fieldByName("senha").asString();
}

// Leaves the path, the full URL and the resource id in members, where executarRequisicao and
// gravarLog pick them up. When the resource is not found, a second query decides: if it has a row
// the missing resource raises, otherwise the answer is false and the builders return an empty
// result with nothing sent or logged.
bool tMorvantaApi::buscarRecurso(const std::string& nomeRecurso) {
    QBuscaRecurso->close();
    QBuscaRecurso->sql().setLines(SqlBuscaRecurso());
    QBuscaRecurso->paramByName("NOME_RECURSO").setAsString(nomeRecurso);
    QBuscaRecurso->open();
    if (!QBuscaRecurso->isEmpty()) {
        FServicoIdRecurso = static_cast<int>(QBuscaRecurso->fieldByName("ID_INTEGRACAO_RECURSO").asInteger());
        FServico = QBuscaRecurso->fieldByName("STORED_PROCEDURE").asString();
        FServicoHost = FHost + FServico;
        return true;
    }
    FServico.clear();
    db::Query servico(FDataBase);
    servico.sql().setLines(SqlBuscaServico());
    servico.open();
    if (!servico.isEmpty())
        throw std::runtime_error("Recurso " + nomeRecurso + " não parametrizado na MorvantaAPI! Por forvor verifique");
    return false;
}

// Only 0 means online; every other value puts the client in contingency.
void tMorvantaApi::setModoOperacao(int modo) { FModoOperacao = modo == 0 ? tonline : toffline; }

void tMorvantaApi::carregarContingencia(db::Query& linha) {
    db::Query& q = FDM->Q_MorvantaApi_Contingencia;
    q.close();
    q.paramByName("id_linha_producao").setValue(linha.fieldByName("ID_LINHA_PRODUCAO").value());
    q.open();
    // Kept as a variant because it may be null, which gravarLog writes as 0.
    FidMorvantaAPIContingencia = q.fieldByName("id_morvantaapi_contingencia").value();
}

std::string tMorvantaApi::gerarJson(const json::Json& documento) { return json::readableText(documento); }

// Turns transport failures into text instead of letting HttpError out, so that enviar can log them
// like any other answer. What is known about the delivery goes into FEntrega. FMetodo, FServico
// and FServicoHost must already be set.
std::string tMorvantaApi::executarRequisicao(const json::Json& documento) {
    if (FMetodo == Metodo::Nenhum) return {};
    net::HttpSettings s;
    s.user = FUsuario;
    s.password = FSenha;
    s.readTimeout = FTempoLimiteLeitura;
    s.deadline = FConfiguracao.tempoLimiteRequisicao;
    s.maxAnswerBytes = FConfiguracao.tamanhoMaximoResposta;
    s.caFile = FConfiguracao.arquivoCA;
    net::HttpRequest req;
    req.method = FMetodo == Metodo::Post ? "POST" : FMetodo == Metodo::Put ? "PUT" : "GET";
    // The comparison is done in upper case, so the scheme is recognised however it was typed in
    // the configuration.
    if (rtl::UpperCase(FHost).rfind("HTTPS://", 0) == 0) {
        // Over TLS there is no proxy form: the request goes straight to the host and port,
        // whose certificate is verified.
        req.url = FHost + ":" + std::to_string(FPorta) + FServico;
    } else {
        // The host and port are reached as a proxy, with the full URL in the request line.
        s.proxyHost = FHost;
        s.proxyPort = FPorta;
        req.url = FServicoHost;
    }
    net::HttpClient cliente(s);
    req.headers.emplace_back("Content-Type", "application/json");
    if (FMetodo != Metodo::Get) req.body = gerarJson(documento);
    try {
        net::HttpResponse resp = cliente.send(req);
        if (!resp.success()) {
            FEntrega = TEntrega::Recusada;
            // The words put in front keep this text from parsing as JSON. LerRetornoMorvanta
            // therefore reports a failure with the whole text as its message, even if the body of
            // the error answer contained a "result" of 1.
            return "Erro na requisição" + FServico + resp.body;
        }
        // Accepted or refused once the answer is read (enviar).
        FEntrega = TEntrega::Incerta;
        return resp.body;
    } catch (const net::HttpError& e) {
        // Nobody listening, or a certificate refused: the request never reached the service.
        // Anything else (no answer in time, a dropped connection) may have reached it.
        const bool naoChegou = (e.kind() == net::HttpError::Kind::Connect && e.curlCode() == 7) ||
                               e.kind() == net::HttpError::Kind::Tls ||
                               e.kind() == net::HttpError::Kind::InvalidRequest;
        // Only curl code 7 counts among the Connect failures; one with another code is left as
        // Incerta.
        FEntrega = naoChegou ? TEntrega::Recusada : TEntrega::Incerta;
        return "Erro na requisição" + FServico + e.what();
    }
}

// Only the two JSON texts of r are used; the other fields of the result are computed anew from the
// answer, the mode and the resolve flag.
TResultado tMorvantaApi::tratarRetorno(const TResultado& r) const {
    return LerRetornoMorvanta(r.jsonEnvio, r.jsonRetorno, FModoOperacao, FResolve);
}

void tMorvantaApi::gravarLog(const std::string& chave, const std::string& identificador, const TResultado& r,
                             int idRecurso) {
    db::Query& q = FDM->Q_InsereLog;
    q.paramByName("p_id_integracao_recurso").setAsFloat(idRecurso);
    q.paramByName("p_identificador").setAsString(identificador);
    q.paramByName("p_chave").setAsString(chave);
    q.paramByName("p_situacao").setAsString(r.situacaoIntegracao);
    q.paramByName("p_jsonenvio").setAsString(r.jsonEnvio);
    q.paramByName("p_jsonretorno").setAsString(r.jsonRetorno);
    q.paramByName("p_mensagemretorno").setAsString(r.mensagemRetorno);
    q.paramByName("p_resolve_pendencia").setAsFloat(0);
    q.paramByName("p_id_morvantaapi_contingencia")
        .setAsFloat(FidMorvantaAPIContingencia.isNull() ? 0 : FidMorvantaAPIContingencia.toDouble());
    // The choice rests on the text that LerRetornoMorvanta sets in contingency, so both spellings
    // must stay equal. Otherwise queued messages would go through the separate connection and
    // survive a rollback of the caller.
    if (r.situacaoIntegracao == "Offline") {
        // The queued message goes with the change it announces: the caller's transaction.
        q.setDatabase(&FDataBase);
        q.execSQL();
        return;
    }
    FConexaoLog->Executa(q);
}

// Runs the common sequence: send when online, read the answer, settle FEntrega, write the log row,
// then raise on refusal. In contingency no request is made, so FEntrega stays NaoEnviada and the
// empty answer is still read as accepted.
TResultado tMorvantaApi::enviar(const json::Json& documento, Metodo metodo, const std::string& chave,
                                const std::string& identificador) {
    TResultado r;
    FMetodo = metodo;
    FEntrega = TEntrega::NaoEnviada;
    if (FModoOperacao == tonline) r.jsonRetorno = executarRequisicao(documento);
    r.jsonEnvio = gerarJson(documento);
    r = tratarRetorno(r);
    if (FEntrega == TEntrega::Incerta && FModoOperacao == tonline) {
        // A success status: the answer says whether it was taken; one that cannot be read may
        // hide either.
        if (r.result)
            FEntrega = TEntrega::Aceita;
        else if (RetornoMorvantaRecusado(r.jsonRetorno))
            FEntrega = TEntrega::Recusada;
    }
    gravarLog(chave, identificador, r, FServicoIdRecurso);
    // The row is written before this point, so a refused attempt is on record when the exception
    // leaves. A failure without a message, such as an empty answer, does not raise: the caller
    // gets a result whose flag is false.
    if (!r.result && !r.mensagemRetorno.empty()) throw std::runtime_error(r.mensagemRetorno);
    return r;
}

// ---- the six requests ----------------------------------------------------------------------------------

TResultado tMorvantaApi::enviarRecebimento(double id_ordem_compra_gado) {
    if (!buscarRecurso("Recebimento")) return {};
    TDMMorvantaAPI& dm = *FDM;
    json::Json doc = json::Json::object();
    struct {
        const char* membro;
        db::Query& q;
    } const partes[] = {
        {"cnpj", dm.Q_recebimento_cnpj},
        {"recebimento", dm.q_recebimento_gado},
        {"recebimento_item", dm.q_recebimento_gado_item},
        {"recebimento_curral", dm.q_recebimento_curral},
        {"recebimento_pesagens", dm.q_recebimento_balancao},
        {"recebimento_npr", dm.q_recebimento_nota_produtor},
        {"recebimento_npr_item", dm.q_recebimento_nota_produtor_item},
    };
    for (const auto& p : partes) {
        p.q.close();
        p.q.paramByName("id_ordem_compra_gado").setAsFloat(id_ordem_compra_gado);
        // A part without rows becomes an empty array, so the document has the same seven members
        // whatever the order contains.
        doc[p.membro] = Abre(p.q);
    }
    return enviar(doc, Metodo::Put, ChaveNumero(id_ordem_compra_gado), kIdEnviarRecebimento);
}

// Uses the same resource path as enviarRecebimento; the POST method and the short document are
// what set a withdrawal apart from the PUT that sends data. The other two pairs of builders work
// the same way.
TResultado tMorvantaApi::excluirRecebimento(double id_ordem_compra_gado) {
    if (!buscarRecurso("Recebimento")) return {};
    db::Query& q = FDM->Q_OrdemCompraGado;
    q.close();
    q.paramByName("id_ordem_compra_gado").setAsFloat(id_ordem_compra_gado);
    q.open();
    json::Json doc = json::Json::object();
    // The service gets the integration id, while the log key stays the order's own id, which
    // resolverIntegracao needs to read the order again. Order 120 with integration id 87 sends 87
    // and logs "120".
    doc["id_ordem_compra_gado"] = q.fieldByName("ID_ORDEM_COMPRA_INTEGRACAO").asFloat();
    return enviar(doc, Metodo::Post, ChaveNumero(id_ordem_compra_gado), kIdExcluirRecebimento);
}

TResultado tMorvantaApi::enviarEscalaAbate(rtl::TDateTime data_abate) {
    if (!buscarRecurso("EscalaAbate")) return {};
    json::Json doc = json::Json::object();
    for (auto [membro, q] : {std::pair<const char*, db::Query*>{"lote_abate", &FDM->q_lote_abate},
                             std::pair<const char*, db::Query*>{"lote_abate_curral", &FDM->q_lote_abate_curral}}) {
        // Both queries take the same date, so the lots and their pens describe the same day.
        q->close();
        q->paramByName("data_abate").setAsDateTime(data_abate);
        doc[membro] = Abre(*q);
    }
    return enviar(doc, Metodo::Put, ChaveData(data_abate), kIdEnviarEscala);
}

TResultado tMorvantaApi::excluirEscalaAbate(rtl::TDateTime data_abate) {
    if (!buscarRecurso("EscalaAbate")) return {};
    json::Json doc = json::Json::object();
    // Written in the format DataSetParaJson uses for date columns, so sent and withdrawn dates
    // look alike to the service.
    doc["data_abate"] = DataJson(data_abate);
    return enviar(doc, Metodo::Post, ChaveData(data_abate), kIdExcluirEscala);
}

TResultado tMorvantaApi::enviarPesagensAbate(double id_lote_abate) {
    if (!buscarRecurso("PesagemAbate")) return {};
    json::Json doc = json::Json::object();
    for (auto [membro, q] : {std::pair<const char*, db::Query*>{"cnpj", &FDM->q_lote_abate_cnpj},
                             std::pair<const char*, db::Query*>{"lote_abate", &FDM->q_carcaca_pesagem_lote},
                             std::pair<const char*, db::Query*>{"carcaca_pesagem", &FDM->q_carcaca_pesagem}}) {
        q->close();
        // The lot id alone selects the rows; the slaughter date given to integrarPesagensAbate is
        // not part of the document's queries.
        q->paramByName("id_lote_abate").setAsFloat(id_lote_abate);
        doc[membro] = Abre(*q);
    }
    return enviar(doc, Metodo::Put, ChaveNumero(id_lote_abate), kIdEnviarPesagens);
}

TResultado tMorvantaApi::excluirPesagensAbate(double id_lote_abate) {
    if (!buscarRecurso("PesagemAbate")) return {};
    json::Json doc = json::Json::object();
    doc["id_lote_abate"] = id_lote_abate;
    return enviar(doc, Metodo::Post, ChaveNumero(id_lote_abate), kIdExcluirPesagens);
}

// ---- public operations -----------------------------------------------------------------------------

TResultado tMorvantaApi::integrarRecebimentoGado(double id_ordem_compra_gado, tOperacao operacao) {
    // Reset here because the checks below can return or raise before enviar does it, and
    // UltimaEntrega would then report an earlier request.
    FEntrega = TEntrega::NaoEnviada;
    db::Query& linha = FDM->Q_LinhaProducaoOrdemCompra;
    linha.close();
    linha.paramByName("id_ordem_compra_gado").setAsFloat(id_ordem_compra_gado);
    linha.open();
    // The empty result has its flag false and no message: the line is not integrated, which is
    // different from a failed request.
    if (linha.isEmpty() || !UtilizaIntegApiMorvanta(linha)) return {};
    // Checked for both operations before anything is built, since an order without this id cannot
    // be named to the service.
    if (linha.fieldByName("ID_ORDEM_COMPRA_INTEGRACAO").isNull())
        throw std::runtime_error("Ordem de Compra Integração não Informada!");
    // The mode and the contingency must be in place before the builder runs: enviar decides by the
    // mode, and gravarLog stores the contingency id.
    setModoOperacao(ModoOperacaoIntegracao(linha));
    carregarContingencia(linha);
    return operacao == tInsere ? enviarRecebimento(id_ordem_compra_gado) : excluirRecebimento(id_ordem_compra_gado);
}

bool tMorvantaApi::linhaDoAbate(rtl::TDateTime data_abate) {
    db::Query& linha = FDM->Q_LinhaProducao;
    linha.close();
    linha.paramByName("data_abate").setAsDateTime(data_abate);
    linha.open();
    // On false the mode and contingency of an earlier operation stay in the members, so callers
    // must stop there, as both do.
    if (linha.isEmpty() || !UtilizaIntegApiMorvanta(linha)) return false;
    setModoOperacao(ModoOperacaoIntegracao(linha));
    carregarContingencia(linha);
    return true;
}

TResultado tMorvantaApi::integrarEscalaAbate(rtl::TDateTime data_abate, tOperacao operacao) {
    if (!linhaDoAbate(data_abate)) return {};
    return operacao == tInsere ? enviarEscalaAbate(data_abate) : excluirEscalaAbate(data_abate);
}

TResultado tMorvantaApi::integrarPesagensAbate(double id_lote_abate, rtl::TDateTime data_abate, tOperacao operacao) {
    if (!linhaDoAbate(data_abate)) return {};
    return operacao == tInsere ? enviarPesagensAbate(id_lote_abate) : excluirPesagensAbate(id_lote_abate);
}

// Rebuilds the document from the data as it is now, using only the identifier and key of the log
// row; the stored JSON is not sent again. The request goes online whatever the line's mode, keeps
// the contingency id of the original row and adds a log row of its own.
TResultado tMorvantaApi::resolverIntegracao(double id_log) {
    db::Query& log = FDM->q_log_integracao;
    log.close();
    log.paramByName("id_integracao_log").setAsFloat(id_log);
    log.open();
    FidMorvantaAPIContingencia = log.fieldByName("ID_MORVANTAAPI_CONTINGENCIA").value();
    FModoOperacao = tonline;
    // While the flag is set, an accepted answer is logged as "Resolvido" instead of "Executada".
    // The rollback restores it on every exit, also when the request raises.
    QScopedValueRollback<bool> resolvendo(FResolve, true);
    auto reabre = qScopeGuard([&log] {
        // The guard runs in a destructor, possibly while another exception is on its way out, and
        // one escaping from here would end the program.
        try {
            log.close();
            log.open();
        } catch (...) {
            // Only a refresh of the row just read; the request's own outcome is what counts.
        }
    });

    if (rtl::UpperCase(log.fieldByName("nomeAPI").asString()) != "MORVANTAAPI") return {};
    const std::string identificador = log.fieldByName("IDENTIFICADOR").asString();
    const std::string chave = rtl::Trim(log.fieldByName("CHAVE").asString());
    // The key is a number or a date depending on the identifier, so neither conversion runs until
    // the matching branch calls it.
    auto numero = [&] {
        double v = 0;
        if (!rtl::TryStrToFloatAny(chave, v)) throw rtl::ConvertError("'" + chave + "' is not a valid number");
        return v;
    };
    // The day comes first, as ChaveData writes it: "05/03/2024" is 5 March, not 3 May.
    auto data = [&] { return rtl::StrToDate(chave, rtl::FormatSettings::ptBR()); };
    if (identificador == kIdEnviarRecebimento) return enviarRecebimento(numero());
    if (identificador == kIdExcluirRecebimento) return excluirRecebimento(numero());
    if (identificador == kIdEnviarEscala) return enviarEscalaAbate(data());
    if (identificador == kIdExcluirEscala) return excluirEscalaAbate(data());
    if (identificador == kIdEnviarPesagens) return enviarPesagensAbate(numero());
    if (identificador == kIdExcluirPesagens) return excluirPesagensAbate(numero());
    // Reached when the identifier equals none of the six constants. Rows already stored carry the
    // old text, so rewording a constant would make them end here with nothing sent.
    return {};
}
