/*
 * Checks the handling of SQL text without a database: named parameters turned into numbered
 * positions, statements that hold nothing to run, names compared without case, and an editable
 * text that reports its changes. The parameter cases are rows of data that go through one
 * parameterised test, while the other tests call their functions directly. No state is shared
 * between the tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/db/SqlParams.h"
#include "platform/db/SqlText.h"

namespace SqlParamsTest {

using db::parseSqlParams;

namespace {

// One input and what parsing must give: the rewritten text and the names in order of position, so
// that names[0] belongs to $1.
struct ParamCase {
    const char* sql;
    const char* text;
    std::vector<std::string> names;
};

class ParamMapping : public ::testing::TestWithParam<ParamCase> {};

// In the second case :ID_PESAGEM takes $1, :id_pesagem finds that name and reuses $1, and :X takes
// $2 although it is the third marker. The list keeps the spelling met first.
TEST_P(ParamMapping, RewritesNamesToPositions) {
    const ParamCase& c = GetParam();
    db::ParsedSql p = parseSqlParams(c.sql);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.names, c.names);
}

// Several cases come in pairs that differ by a detail. A backslash hides the closing quote in an
// E'' literal but is plain text in an ordinary one, so the :YES after 'a\' is a parameter. A $x$
// inside $tag$ does not close it. An unclosed quoted name still counts as a parameter, while a
// lone colon stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamMapping,
    ::testing::Values(
        ParamCase{"select * from t where id = :ID", "select * from t where id = $1", {"ID"}},
        // the same name twice, in another letter case, is one parameter
        ParamCase{"where a = :ID_PESAGEM and (b = :id_pesagem or :X = 0)",
                  "where a = $1 and (b = $1 or $2 = 0)",
                  {"ID_PESAGEM", "X"}},
        // quoted names with blanks and accents; the same alias unquoted elsewhere
        ParamCase{"values (:\"Número Recebimento\", :\"OLD_Número Recebimento\", :\"número recebimento\")",
                  "values ($1, $2, $1)",
                  {"Número Recebimento", "OLD_Número Recebimento"}},
        ParamCase{"set x = :\"a\"\"b\"", "set x = $1", {"a\"b"}},
        // digits are names too
        ParamCase{"WHERE k = :1", "WHERE k = $1", {"1"}},
        // literals, quoted identifiers, comments and casts are left alone
        ParamCase{"select ':no', 'it''s :no', \"col:no\" from t where a = :YES",
                  "select ':no', 'it''s :no', \"col:no\" from t where a = $1",
                  {"YES"}},
        ParamCase{"select E'\\' :no', :YES", "select E'\\' :no', $1", {"YES"}},
        ParamCase{"select 'a\\' , :YES", "select 'a\\' , $1", {"YES"}},
        ParamCase{"select $$ :no $$, $tag$ :no $x$ $tag$, :YES", "select $$ :no $$, $tag$ :no $x$ $tag$, $1", {"YES"}},
        ParamCase{"select 1 -- :no\n, :YES /* :no /* nested :no */ :no */",
                  "select 1 -- :no\n, $1 /* :no /* nested :no */ :no */",
                  {"YES"}},
        ParamCase{"select :V::numeric, x::text, arr[1:2], :W", "select $1::numeric, x::text, arr[1:2], $2", {"V", "W"}},
        ParamCase{"select f(a := 1), :P", "select f(a := 1), $1", {"P"}},
        // markers and program tags stay as written
        ParamCase{"select /*PRG# 3413*/ 1\n/* Clausula WHERE */\nwhere a=:A\n/* Clausula ORDER BY */",
                  "select /*PRG# 3413*/ 1\n/* Clausula WHERE */\nwhere a=$1\n/* Clausula ORDER BY */",
                  {"A"}},
        // unterminated runs do not loop or read past the end
        ParamCase{"select 'open :no", "select 'open :no", {}}, ParamCase{"select :\"open", "select $1", {"open"}},
        ParamCase{"select 1 /* open :no", "select 1 /* open :no", {}}, ParamCase{"select :", "select :", {}},
        ParamCase{"", "", {}}));

// A semicolon counts as blank too, but a comment beside a real statement does not make that
// statement blank.
TEST(BlankSql, CommentsAndBlanksOnly) {
    EXPECT_TRUE(db::isBlankSql("/* inserido para permitir inserir */"));
    EXPECT_TRUE(db::isBlankSql("  \n-- nada\n /* a */ ; "));
    EXPECT_TRUE(db::isBlankSql(""));
    EXPECT_FALSE(db::isBlankSql("/* x */ select 1"));
    EXPECT_FALSE(db::isBlankSql("delete from t"));
}

TEST(Names, CompareWithoutCaseIncludingAccents) {
    EXPECT_TRUE(db::sameName("Número Recebimento", "NÚMERO RECEBIMENTO"));
    EXPECT_TRUE(db::sameName("Data_Base", "data_base"));
    EXPECT_FALSE(db::sameName("Peso Bruto", "Peso Liquido"));
    // Letter case is ignored but accents are not: ú equals Ú, while ó and o are different letters.
    EXPECT_FALSE(db::sameName("Pesó", "Peso"));
}

TEST(SqlText, EditsLinesAndReportsEachChange) {
    int changes = 0;
    db::SqlText t([&] { ++changes; });
    // The CR LF and the plain line feeds both end a line, giving five lines numbered from 0.
    // text() later joins them with line feeds alone.
    t.setText("select *\r\nfrom t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"a\"");
    EXPECT_EQ(t.count(), 5);
    EXPECT_EQ(t.lastIndexOfContaining("/* Clausula ORDER BY */"), 3);
    EXPECT_EQ(t.indexOfContaining("nothing"), -1);
    t.truncate(3);
    t.add("/* Clausula ORDER BY */");
    t.add("ORDER BY \"b\"");
    EXPECT_EQ(t.text(), "select *\nfrom t\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"b\"");
    // One change for setText, one for truncate and one for each of the two adds.
    EXPECT_EQ(changes, 4);
    // Edits between beginUpdate and endUpdate are reported once, at the end. The count goes from 4
    // to 5 although there are two edits and the second undoes the first.
    t.beginUpdate();
    t.insert(2, "where x = 1");
    t.remove(2);
    t.endUpdate();
    EXPECT_EQ(changes, 5);
}

} // namespace

} // namespace SqlParamsTest
