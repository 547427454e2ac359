// TBalanca::processarString and geraStringLeitura on any bytes: the first bytes choose the
// reader's options, the rest is cut into strings at 0xFF bytes and fed in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "weighing/U_RotinaBalanca.h"

namespace {

struct Leitor {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // small signed values around the useful range, with an occasional extreme one
    int numero() {
        std::uint8_t b = byte();
        if (b == 0xFF) return 32767;
        if (b == 0xFE) return -32768;
        return static_cast<int>(b % 40) - 4;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Leitor l{data, size};
    TBalanca b;
    b.setPosicaoCaracterEstabilizacao(l.numero());
    b.setCaracterPesoEstavel(std::string(1, static_cast<char>(l.byte())));
    b.setPosicaoInicioPeso(l.numero());
    b.setTamanhoPeso(l.numero());
    b.setCasasDecimaisPeso(l.numero());
    b.setUtilizaEstabilizacaoBalanca(l.byte() % 3);
    b.setQuantidadeVerificacoesPeso(l.byte() % 4);
    b.setUtilizaProtocoloPrt1(l.byte() % 8 == 0);
    b.setProtocoloCapturaPeso(l.byte() % 3);
    b.setTamanhoBuffer(l.numero());
    b.setFormaEnvioPeso(l.byte() % 2);
    b.setPosicaoInicioIndicadorPesagem(l.numero());
    b.setCaracterInicioString(l.byte());

    std::string_view resto(reinterpret_cast<const char*>(l.p), l.n);
    const std::size_t n = b.TamanhoBuffer() > 0 ? static_cast<std::size_t>(b.TamanhoBuffer()) : 25;
    while (true) {
        const std::size_t corte = resto.find('\xFF');
        const std::string_view pedaco = resto.substr(0, corte);
        b.processarString(std::string(pedaco));
        if (!std::isfinite(b.Peso())) __builtin_trap();
        const std::string quadro = b.geraStringLeitura(pedaco);
        if (!quadro.empty() && quadro.size() != n) __builtin_trap();
        if (corte == std::string_view::npos) break;
        resto.remove_prefix(corte + 1);
    }
    return 0;
}
