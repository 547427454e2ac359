// The integration service's answer as it comes off the wire: any bytes must be read into a
// result (accepted or not) without crashing, and a failure always carries a message or the
// whole answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "integration/U_MorvantaAPI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string retorno(reinterpret_cast<const char*>(data), size);
    const TResultado r = LerRetornoMorvanta("{}", retorno, tonline, size % 2 == 0);
    if (r.jsonRetorno != retorno) std::abort();
    if (!r.result && r.situacaoIntegracao != "Falha na Execução") std::abort();
    if (r.result && r.situacaoIntegracao != "Executada" && r.situacaoIntegracao != "Resolvido") std::abort();
    const TResultado o = LerRetornoMorvanta("{}", retorno, toffline, false);
    if (!o.result || o.situacaoIntegracao != "Offline") std::abort();
    return 0;
}
