#pragma once
// Pieces of SQL text that the list, filter and search forms write into their statements.
//
// A statement that can be filtered or ordered from the screen carries two comment lines: the
// WHERE part of the screen stands after the first, its ordering after the second. Filtering
// replaces what is between them and keeps the ordering; ordering replaces what follows the
// second and keeps the filter.

inline constexpr const char* kMarcadorWhere = "/* Clausula WHERE */";
inline constexpr const char* kMarcadorOrderBy = "/* Clausula ORDER BY */";
