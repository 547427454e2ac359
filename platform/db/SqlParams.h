#pragma once
// Named parameters in SQL text.
//
// The screens write parameters as :NAME or :"Quoted Name" (the quoted form allows blanks
// and accents: :"Número Recebimento"). parseSqlParams rewrites them into PostgreSQL's
// positional $1, $2... and lists the distinct names in the order of their first
// appearance; the same name written twice (in any letter case) becomes the same $n.
//
// Nothing inside a string literal ('...', E'...', $$...$$, $tag$...$tag$), a quoted
// identifier ("..."), a comment (-- ... and /* ... */, nested) or a cast (::type) is
// taken for a parameter; all of that text is kept exactly as written.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {

struct ParsedSql {
    std::string text;               // the statement with $n in place of each parameter
    std::vector<std::string> names; // distinct names (as first written), index n-1 for $n
};

ParsedSql parseSqlParams(std::string_view sql);

// True when the text holds nothing but blanks and comments (an update statement written
// only as a comment does nothing).
bool isBlankSql(std::string_view sql);

// The shape of "UPDATE table SET col = $1, other = f($2) WHERE condition" (text as
// parseSqlParams gives it): where the condition starts and ends, and the columns set
// straight from one parameter (column as written, parameter number). Nothing for any other
// statement, or for an UPDATE with FROM, RETURNING or WITH, whose condition cannot simply
// be extended.
struct UpdateShape {
    size_t conditionBegin = 0;
    size_t conditionEnd = 0;
    std::vector<std::pair<std::string, int>> columns;
    std::string table; // the table written, as written (blanks and letter case aside)
};
std::optional<UpdateShape> updateShape(std::string_view parsedText);
// "DELETE FROM table WHERE condition": where the condition starts and ends (no columns).
// Nothing for a DELETE with USING, RETURNING or WITH.
std::optional<UpdateShape> deleteShape(std::string_view parsedText);
// "INSERT INTO table (col, ...) VALUES ($1, f($2), ...)": the columns given straight one
// parameter, and the end of the statement (conditionBegin = conditionEnd = where a clause
// may be added). Nothing for several rows, a SELECT, ON CONFLICT, RETURNING or WITH.
std::optional<UpdateShape> insertShape(std::string_view parsedText);

// Names of fields and parameters are compared without regard to letter case: ASCII letters
// and the accented Latin letters (UTF-8) fold to lower case.
std::string foldName(std::string_view name);
bool sameName(std::string_view a, std::string_view b);

} // namespace db
