// ProcessarLeituraBalanca on any bytes, both models, with and without the accumulating
// buffer: the first bytes choose the parameters, the rest is cut into strings at 0xFF bytes.
// The buffer must never pass its limit and an accepted weight must be a number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "weighing/Rotinas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 0;
    auto byte = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    auto numero = [&]() { return static_cast<int>(byte() % 40) - 4; };

    TParametrizacaoPeriferico params;
    params.Parametrizado = true;
    params.Balanca = (byte() & 1) ? "LIDER" : "TOLEDO";
    params.ArmazenaBuffer = byte() & 1;
    params.CaracterInicio = byte();
    params.CaracterFim = byte();
    params.PosicoesInicioPeso = numero();
    params.PosicoesInicioEstab = numero();
    params.TamanhoString = numero();
    params.NumeroDecimais = numero();
    params.QuantidadeVerificacaoPeso = byte() % 4;
    params.VariacaoVerificacaoPeso = byte() % 20;
    params.CaracterEstab = std::string(1, static_cast<char>(byte()));
    static const char* mascaras[] = {"", "#,##0", "#,##0.00", "0", "0.000;-0.000;zero"};
    params.MascaraStringPeso = mascaras[byte() % 5];

    TPesagem p;
    std::string_view resto(reinterpret_cast<const char*>(data) + i, size - i);
    while (true) {
        const std::size_t corte = resto.find('\xFF');
        ProcessarLeituraBalanca(p, params, resto.substr(0, corte));
        if (p.StringLida.size() > TamanhoMaximoBufferLeitura) __builtin_trap();
        if (p.LeuString && !std::isfinite(p.Peso)) __builtin_trap();
        if (corte == std::string_view::npos) break;
        resto.remove_prefix(corte + 1);
    }
    return 0;
}
