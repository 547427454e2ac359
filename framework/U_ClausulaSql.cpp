/*
 * Escapes typed text and names for SQL; a LIKE pattern goes through PadraoLike first and
 * LiteralSql second, because LIKE and the literal each read backslashes.
 */
#include "framework/U_ClausulaSql.h"

#include "platform/rtl/Strings.h"

std::optional<std::string> LiteralSql(std::string_view texto) {
    if (texto.find('\0') != std::string_view::npos) return std::nullopt;
    const bool barra = texto.find('\\') != std::string_view::npos;
    std::string r;
    r.reserve(texto.size() + 8);
    if (barra) r += 'E';
    r += '\'';
    for (char c : texto) {
        if (c == '\\') {
            r += "\\134";
            continue;
        }
        if (c == '\'') r += '\'';
        r += c;
    }
    r += '\'';
    return r;
}

std::string IdentificadorSql(std::string_view nome) { return rtl::QuotedStr(nome, '"'); }

// For a\b this gives a\\b, which LiteralSql then writes as E'a\134\134b'.
std::string PadraoLike(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        if (c == '\\') r += '\\';
        r += c;
    }
    return r;
}
