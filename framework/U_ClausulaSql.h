#pragma once
// Pieces of SQL text that the list, filter and search forms write into their statements.
//
// A statement that can be filtered or ordered from the screen carries two comment lines: the
// WHERE part of the screen stands after the first, its ordering after the second. Filtering
// replaces what is between them and keeps the ordering; ordering replaces what follows the
// second and keeps the filter.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kMarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcadorOrderBy = "/* Clausula ORDER BY */";

// A typed text as an SQL string literal that reads back as exactly that text on any
// connection: quotes doubled and, when the text holds a backslash, the escape form E'...' with
// each backslash written as the octal escape \134. No backslash of such a literal is ever
// followed by a quote, so nothing depends on the connection: not standard_conforming_strings,
// not backslash_quote, and not a client encoding (SJIS, GBK, BIG5...) whose two-byte
// characters may end in the byte of a backslash but never in that of a quote. Nullopt for a
// text holding a NUL character, which no statement can carry.
std::optional<std::string> LiteralSql(std::string_view texto);
// A name in double quotes, inner double quotes doubled.
std::string IdentificadorSql(std::string_view nome);
// A typed text as a LIKE pattern that finds what was typed: backslashes doubled, since LIKE
// reads a backslash as the escape of the next character. "%" and "_" keep their meaning.
std::string PadraoLike(std::string_view texto);
