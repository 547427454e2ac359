// Reading the integration service's answers: kept apart from the client so that the reader,
// which takes text from outside, can be fuzzed on its own.
#include "integration/U_MorvantaAPI.h"

#include <optional>

#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

const char* const kExecutada = "Executada";
const char* const kResolvido = "Resolvido";
const char* const kFalha = "Falha na Execução";
const char* const kOffline = "Offline";

// The value of a member as text, the way a message shows it.
std::string TextoDe(const json::Json& v) {
    if (v.is_string()) return v.get<std::string>();
    return json::compactText(v);
}

} // namespace

namespace {

// The answer's "result" as a number, when the answer is a JSON object that has one.
std::optional<double> ResultadoDe(const json::Json& doc) {
    const auto resultado = doc.find("result");
    if (resultado == doc.end() || resultado->is_null()) return std::nullopt;
    double valor = 0;
    if (resultado->is_number()) return resultado->get<double>();
    if (resultado->is_string()) {
        if (rtl::TryStrToFloatAny(rtl::Trim(resultado->get<std::string>()), valor)) return valor;
        return std::nullopt;
    }
    if (resultado->is_boolean()) return resultado->get<bool>() ? -1.0 : 0.0;
    return std::nullopt;
}

} // namespace

bool RetornoMorvantaRecusado(const std::string& retorno) {
    if (rtl::Trim(retorno).empty()) return false;
    const std::optional<json::Json> doc = json::parse(retorno);
    if (!doc || !doc->is_object()) return false;
    const std::optional<double> valor = ResultadoDe(*doc);
    return valor && *valor != 1;
}

TResultado LerRetornoMorvanta(const std::string& jsonEnvio, const std::string& retorno, tModoOperacao modo,
                              bool resolve) {
    TResultado r;
    r.jsonEnvio = jsonEnvio;
    r.jsonRetorno = retorno;
    bool lido = false;
    if (!rtl::Trim(retorno).empty()) {
        const std::optional<json::Json> doc = json::parse(retorno);
        if (doc && doc->is_object()) {
            if (const std::optional<double> valor = ResultadoDe(*doc)) {
                lido = true;
                r.result = *valor == 1;
                const auto status = doc->find("status");
                if (status != doc->end() && !status->is_null()) r.mensagemRetorno = TextoDe(*status);
            }
        }
    }
    if (!lido) {
        r.result = false;
        r.mensagemRetorno = retorno;
    }
    r.situacaoIntegracao = r.result ? (resolve ? kResolvido : kExecutada) : kFalha;
    if (modo == toffline) {
        r.result = true;
        r.situacaoIntegracao = kOffline;
    }
    return r;
}
