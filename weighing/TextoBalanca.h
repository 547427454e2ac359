#pragma once
// Small text routines shared by the two indicator parsers. Indicator text is bytes; positions
// are 1-based as the scale parameters give them.
#include <cstddef>
#include <string>
#include <string_view>

namespace balanca_texto {

// 1-based position of the first `c` after the first `depois` bytes; 0 when absent.
std::size_t posicao(std::string_view s, char c, std::size_t depois = 0);

// `contagem` bytes from the 1-based position `indice` (a position below 1 counts from the
// first byte); shorter at the end of the text, empty past it or for a count below 1.
std::string_view copiar(std::string_view s, long long indice, long long contagem);

// Without leading and trailing blanks and control characters.
std::string_view aparar(std::string_view s);

// Reads a non-empty run of decimal digits as a number; false when it does not fit a double.
bool lerDigitos(std::string_view digitos, double& valor);

// True when the byte at the 1-based position `pos` of `s` is the configured character. The
// configured character comes from the database as UTF-8: its first character stands for the
// byte of the same code (Latin-1). An empty configuration or a position outside the text is
// never a match.
bool caracterEm(std::string_view s, long long pos, std::string_view configurado);

// The byte that a configured character stands for; false when it is empty or above 255.
bool byteConfigurado(std::string_view configurado, unsigned char& byte);

} // namespace balanca_texto
