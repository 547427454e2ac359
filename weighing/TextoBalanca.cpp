/*
 * Finds, cuts, trims and converts pieces of raw indicator text, and compares single bytes with
 * configured characters. Positions are 1-based outside and turned into 0-based indexes inside,
 * with 0 meaning not found. The cutting routines return views into the caller's text, which must
 * outlive them.
 */
#include "weighing/TextoBalanca.h"

#include <charconv>
#include <cmath>

namespace balanca_texto {

// A result can be passed back as `depois` to find the next match: in "A;B;C" the first ';' is at
// 2, and searching after 2 gives 4.
std::size_t posicao(std::string_view s, char c, std::size_t depois) {
    if (depois >= s.size()) return 0;
    std::size_t i = s.find(c, depois);
    return i == std::string_view::npos ? 0 : i + 1;
}

// For "12345", position 4 and count 10 give "45".
std::string_view copiar(std::string_view s, long long indice, long long contagem) {
    if (indice < 1) indice = 1;
    if (contagem < 1 || indice > static_cast<long long>(s.size())) return {};
    std::size_t inicio = static_cast<std::size_t>(indice - 1);
    std::size_t n = static_cast<std::size_t>(contagem);
    return s.substr(inicio, n);
}

std::string_view aparar(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return s.substr(a, b - a);
}

bool lerDigitos(std::string_view digitos, double& valor) {
    if (digitos.empty()) return false;
    for (char c : digitos)
        if (c < '0' || c > '9') return false;
    double v = 0;
    // The conversion ignores the locale, and `valor` is written only on success.
    auto [ptr, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), v, std::chars_format::fixed);
    if (ec != std::errc() || ptr != digitos.data() + digitos.size() || !std::isfinite(v)) return false;
    valor = v;
    return true;
}

bool byteConfigurado(std::string_view configurado, unsigned char& byte) {
    if (configurado.empty()) return false;
    auto cont = [&](std::size_t i) {
        return i < configurado.size() && (static_cast<unsigned char>(configurado[i]) & 0xC0) == 0x80;
    };
    unsigned char c0 = static_cast<unsigned char>(configurado[0]);
    // For example, the bytes C3 A7 combine to E7, which fits one byte; C4 80 gives 100 hexadecimal
    // and is refused.
    if (c0 >= 0xC2 && c0 <= 0xDF && cont(1)) {
        // U+0080..U+07FF: only up to U+00FF does the character have a byte of its own
        unsigned codigo = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(configurado[1]) & 0x3Fu);
        if (codigo > 0xFF) return false;
        byte = static_cast<unsigned char>(codigo);
        return true;
    }
    if ((c0 >= 0xE0 && c0 <= 0xEF && cont(1) && cont(2)) || (c0 >= 0xF0 && c0 <= 0xF4 && cont(1) && cont(2) && cont(3)))
        return false; // a character no indicator byte can carry
    byte = c0;        // ASCII, or text that is not UTF-8: the byte as it is
    return true;
}

bool caracterEm(std::string_view s, long long pos, std::string_view configurado) {
    unsigned char b = 0;
    if (!byteConfigurado(configurado, b)) return false;
    if (pos < 1 || pos > static_cast<long long>(s.size())) return false;
    return static_cast<unsigned char>(s[static_cast<std::size_t>(pos - 1)]) == b;
}

} // namespace balanca_texto
