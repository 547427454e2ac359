// Reading the integration service's answers: kept apart from the client so that the reader,
// which takes text from outside, can be fuzzed on its own.
#include "integration/U_MorvantaAPI.h"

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

TResultado LerRetornoMorvanta(const std::string& jsonEnvio, const std::string& retorno, tModoOperacao modo,
                              bool resolve) {
    TResultado r;
    r.jsonEnvio = jsonEnvio;
    r.jsonRetorno = retorno;
    bool lido = false;
    if (!rtl::Trim(retorno).empty()) {
        const std::optional<json::Json> doc = json::parse(retorno);
        if (doc && doc->is_object()) {
            const auto resultado = doc->find("result");
            if (resultado != doc->end() && !resultado->is_null()) {
                double valor = 0;
                bool numero = true;
                if (resultado->is_number())
                    valor = resultado->get<double>();
                else if (resultado->is_string())
                    numero = rtl::TryStrToFloatAny(rtl::Trim(resultado->get<std::string>()), valor);
                else if (resultado->is_boolean())
                    valor = resultado->get<bool>() ? -1 : 0;
                else
                    numero = false;
                if (numero) {
                    lido = true;
                    r.result = valor == 1;
                    const auto status = doc->find("status");
                    if (status != doc->end() && !status->is_null()) r.mensagemRetorno = TextoDe(*status);
                }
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
