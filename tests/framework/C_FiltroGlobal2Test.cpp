// The filter dialog: the WHERE lines built from the criteria, the values written so that they
// cannot change the statement, and the dialog applied to a real list query.
#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/C_FiltroGlobal2.h"
#include "platform/db/Errors.h"
#include "platform/ui/Render.h"
#include "tests/framework/C_EntryGrid5Apoio.h"

namespace C_FiltroGlobal2Test {

namespace {

using Linhas = std::vector<std::string>;

// Stands in for the field types of a query, so the clause can be tested without a database. The
// name must match exactly, including case and spaces; an unknown one gives nullopt, which the
// builder must report as CriterioInvalido.
std::optional<db::FieldType> tipoDe(const std::string& campo) {
    static const std::map<std::string, db::FieldType> tipos = {
        {"Pecuarista", db::FieldType::String},    {"UF", db::FieldType::String},
        {"Peso", db::FieldType::Float},           {"id", db::FieldType::Integer},
        {"Data Abate", db::FieldType::Date},      {"Chegada", db::FieldType::DateTime},
        {"Nome \"curto\"", db::FieldType::String}};
    auto it = tipos.find(campo);
    if (it == tipos.end()) return std::nullopt;
    return it->second;
}

TClausulaFiltro monta(const std::vector<TCriterioFiltro>& c) { return MontaClausulaFiltro(c, tipoDe); }

TEST(ClausulaFiltro, TwoCriteriaJoinedByOu) {
    // The connector of the first criterion is dropped: its "E" becomes two spaces, and the "OU" of
    // the second becomes OR at the start of its own line.
    TClausulaFiltro r = monta({{"E", "Pecuarista", "CONTENDO", "silva", ""}, {"OU", "UF", "IGUAL", "MS", ""}});
    ASSERT_EQ(r.Resultado, TResultadoClausula::Ok);
    EXPECT_EQ(r.Linhas,
              (Linhas{"/* Clausula WHERE */", "WHERE ", "  \"Pecuarista\" LIKE '%silva%'", "OR  \"UF\" = 'MS'"}));
}

TEST(ClausulaFiltro, NoCriteriaGiveNoLines) {
    TClausulaFiltro r = monta({});
    // No criteria is a success with no lines, not even the marker. A failure has no lines either,
    // so callers must look at Resultado to tell the two apart.
    EXPECT_EQ(r.Resultado, TResultadoClausula::Ok);
    EXPECT_TRUE(r.Linhas.empty());
}

TEST(ClausulaFiltro, EachOperatorOnEachKindOfField) {
    struct Caso {
        TCriterioFiltro c;
        std::string linha;
    };
    // Values are normalised by field type: " MS " loses its spaces, 400,5 becomes 400.5, .5
    // becomes 0.5 and 1/2/2024 becomes 01/02/2024. Operators are accepted in lower case, field
    // names are trimmed before the lookup and NULO ignores the value. In the backslash cases \134
    // is the octal escape of one backslash, so a typed one appears twice in a LIKE pattern.
    const std::vector<Caso> casos = {
        {{"", "UF", "IGUAL", " MS ", ""}, "  \"UF\" = 'MS'"},
        {{"", "UF", "DIFERENTE", "MS", ""}, "  \"UF\" <> 'MS'"},
        {{"", "Peso", "MAIOR", "400", ""}, "  \"Peso\" > 400"},
        {{"", "Peso", "MAIOR IGUAL", "400,5", ""}, "  \"Peso\" >= 400.5"},
        {{"", "Peso", "MENOR", "-3", ""}, "  \"Peso\" < -3"},
        {{"", "Peso", "MENOR IGUAL", ".5", ""}, "  \"Peso\" <= 0.5"},
        {{"", "Pecuarista", "INICIADO", "Jo", ""}, "  \"Pecuarista\" LIKE 'Jo%'"},
        {{"", "Pecuarista", "FINALIZADO", "Silva", ""}, "  \"Pecuarista\" LIKE '%Silva'"},
        // LIKE reads a backslash as an escape: a typed one is doubled in the pattern.
        {{"", "Pecuarista", "CONTENDO", "a\\b", ""}, "  \"Pecuarista\" LIKE E'%a\\134\\134b%'"},
        {{"", "Pecuarista", "FINALIZADO", "x\\", ""}, "  \"Pecuarista\" LIKE E'%x\\134\\134'"},
        {{"", "Pecuarista", "NULO", "ignorado", ""}, "  \"Pecuarista\" IS NULL "},
        {{"", "id", "DENTRO", "1, 3,4", ""}, "  \"id\" IN (1, 3, 4)"},
        {{"", "UF", "DENTRO", "'MS','GO'", ""}, "  \"UF\" IN ('MS', 'GO')"},
        {{"", "id", "ENTRE", "2", "4"}, "  \"id\" BETWEEN 2 AND 4"},
        {{"", "Data Abate", "ENTRE", "01/02/2024", "10/02/2024"},
         "  \"Data Abate\" BETWEEN TO_DATE('01/02/2024', 'DD-MM-YYYY') AND TO_DATE('10/02/2024', 'DD-MM-YYYY')"},
        {{"", "Chegada", "MAIOR", "1/2/2024", ""}, "  \"Chegada\" > TO_DATE('01/02/2024', 'DD-MM-YYYY')"},
        {{"", "Pecuarista", "igual", "x", ""}, "  \"Pecuarista\" = 'x'"},
        {{"", " Nome \"curto\" ", "IGUAL", "x", ""}, "  \"Nome \"\"curto\"\"\" = 'x'"},
    };
    for (const Caso& k : casos) {
        TClausulaFiltro r = monta({k.c});
        ASSERT_EQ(r.Resultado, TResultadoClausula::Ok) << k.c.Operador << " " << k.c.Valor1;
        // One criterion gives three lines: the marker, "WHERE " and the condition at index 2. The
        // size is asserted first because the next line indexes without a check.
        ASSERT_EQ(r.Linhas.size(), 3u);
        EXPECT_EQ(r.Linhas[2], k.linha);
    }
}

TEST(ClausulaFiltro, ConnectorsAfterTheFirst) {
    TClausulaFiltro r = monta({{"OU", "UF", "IGUAL", "MS", ""},
                               {"E", "UF", "IGUAL", "GO", ""},
                               {"OU", "UF", "IGUAL", "MT", ""},
                               {"", "UF", "IGUAL", "SP", ""}});
    ASSERT_EQ(r.Linhas.size(), 6u);
    // Just the start of each line is compared. The first connector is ignored even when it is OU,
    // and an empty one later on counts as AND.
    EXPECT_EQ(r.Linhas[2].substr(0, 3), "  \"");
    EXPECT_EQ(r.Linhas[3].substr(0, 6), "AND  \"");
    EXPECT_EQ(r.Linhas[4].substr(0, 5), "OR  \"");
    EXPECT_EQ(r.Linhas[5].substr(0, 6), "AND  \"");
}

TEST(ClausulaFiltro, TextValuesAreLiteralsWhatever_they_hold) {
    struct Caso {
        std::string valor;
        std::string literal;
    };
    // A quote is doubled and stays inside the literal. With a backslash the literal takes the E''
    // form and the backslash becomes \134: a\' turns into a\134'', so the quote is preceded by a
    // digit and remains a doubled quote. Comment signs, semicolons and a parameter-like :ID_MIN
    // are kept as plain text.
    const std::vector<Caso> casos = {
        {"D'Ávila", "'D''Ávila'"},
        {"x' OR '1'='1", "'x'' OR ''1''=''1'"},
        // A backslash is written as an escape that no quote can follow, whatever the
        // connection's settings and encoding.
        {"a\\b", "E'a\\134b'"},
        {"a\\' OR 1=1 --", "E'a\\134'' OR 1=1 --'"},
        {"Á\\' OR 1=1 --", "E'Á\\134'' OR 1=1 --'"},
        {"*/ ; DROP TABLE fw_gado; --", "'*/ ; DROP TABLE fw_gado; --'"},
        {":ID_MIN", "':ID_MIN'"},
    };
    for (const Caso& k : casos) {
        TClausulaFiltro r = monta({{"", "UF", "IGUAL", k.valor, ""}});
        ASSERT_EQ(r.Resultado, TResultadoClausula::Ok) << k.valor;
        EXPECT_EQ(r.Linhas.at(2), "  \"UF\" = " + k.literal);
    }
}

TEST(ClausulaFiltro, ValuesThatCannotBeWrittenSafelyFail) {
    struct Caso {
        TCriterioFiltro c;
        TResultadoClausula esperado;
    };
    // Numbers must be complete, without a thousands separator, and do not take the LIKE operators.
    // In a DENTRO list an empty item, a missing comma, an open quote or an unquoted word fails the
    // whole criterion, and ENTRE checks its second value too. On date fields the result is
    // DataInvalida, also for an operator that does not fit, as in the last case. The value with a
    // zero byte needs its length given, or the string would end at "a".
    const std::vector<Caso> casos = {
        {{"", "Peso", "IGUAL", "12a", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Peso", "IGUAL", "1 OR 1=1", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Peso", "IGUAL", "", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Peso", "IGUAL", "1.000,5", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Peso", "CONTENDO", "5", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "id", "ENTRE", "1", "x"}, TResultadoClausula::CriterioInvalido},
        {{"", "id", "DENTRO", "", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "id", "DENTRO", "1,,2", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "id", "DENTRO", "1,", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "id", "DENTRO", "1) OR (1=1", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "UF", "DENTRO", "'MS', 'GO", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "UF", "DENTRO", "'MS' 'GO'", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "UF", "DENTRO", "MS", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "UF", "IGUAL", std::string("a\0b", 3), ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Inexistente", "IGUAL", "x", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "", "IGUAL", "x", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "UF", "PARECIDO", "x", ""}, TResultadoClausula::CriterioInvalido},
        {{"", "Data Abate", "IGUAL", "31/02/2024", ""}, TResultadoClausula::DataInvalida},
        {{"", "Data Abate", "IGUAL", "", ""}, TResultadoClausula::DataInvalida},
        {{"", "Chegada", "ENTRE", "01/02/2024", "2024-02-10"}, TResultadoClausula::DataInvalida},
        {{"", "Data Abate", "CONTENDO", "01/02/2024", ""}, TResultadoClausula::DataInvalida},
    };
    for (const Caso& k : casos) {
        TClausulaFiltro r = monta({k.c});
        EXPECT_EQ(r.Resultado, k.esperado) << k.c.Campo << " " << k.c.Operador << " [" << k.c.Valor1 << "]";
        // A failure must not leave part of a clause behind that a caller could write into the
        // statement.
        EXPECT_TRUE(r.Linhas.empty());
    }
}

TEST(ClausulaFiltro, AnInvalidDateWinsOverAnotherInvalidCriterion) {
    // The bad number comes first, yet the date decides the result, so the builder cannot stop at
    // the first invalid criterion. The difference reaches the user: the dialog shows another
    // message for dates and ends with EAbort.
    TClausulaFiltro r = monta({{"", "Peso", "IGUAL", "abc", ""}, {"E", "Data Abate", "IGUAL", "99/99/9999", ""}});
    EXPECT_EQ(r.Resultado, TResultadoClausula::DataInvalida);
}

TEST(ClausulaFiltro, DentroListIsRebuiltFromItsItems) {
    // Spaces around items go and commas inside quotes do not split: 'a,b' is one item. Doubled
    // quotes stay doubled.
    EXPECT_EQ(ListaDentroSql("  1 ,  -2.5,'a,b', 'c''d'  "), "(1, -2.5, 'a,b', 'c''d')");
    EXPECT_EQ(ListaDentroSql("'a\\'"), "(E'a\\134')");
    // This is one literal whose text is x')--, because the doubled quote does not end it. Without
    // the last quote, as in the next line, the literal is left open and no list is returned.
    EXPECT_EQ(ListaDentroSql("'x'')--'"), "('x'')--')");
    EXPECT_EQ(ListaDentroSql("'x'')--"), std::nullopt);
}

// ---- the dialog on the database ------------------------------------------------------------------

class FiltroGlobal2Test : public FormulariosTest {
protected:
    // The list is opened before the dialog is made, so a test starts from an active query with the
    // five animals ordered by id, and Filtro has real fields to look up.
    void SetUp() override {
        FormulariosTest::SetUp();
        lista.setName("MainTable");
        preparaLista(lista);
        lista.open();
        dlg = ui::make<TF_FiltroGlobal2>();
    }
    void TearDown() override {
        // The dialog is released while the base fixture's database is still there.
        dlg.reset();
        FormulariosTest::TearDown();
    }

    // The next filter dialog gets these criteria and is confirmed (or cancelled).
    void criterios(std::vector<TCriterioFiltro> cs, bool confirma = true) {
        // The script is only queued here and runs inside the next Filtro call, after this function
        // has returned; that is why the criteria are captured by copy. Calls go in pairs:
        // criterios first, then Filtro.
        dialogos.modal<TF_FiltroGlobal2>([cs, confirma](TF_FiltroGlobal2& f) {
            // Starts from an empty set. The same dialog object serves several Filtro calls and
            // would otherwise keep the previous criteria beside the new ones.
            f.AbreCriterios();
            for (const TCriterioFiltro& c : cs) {
                f.InsereCriterio();
                f.Q_Criterio.fieldByName("CONECTOR").setAsString(c.Conector);
                f.Q_Criterio.fieldByName("CAMPO").setAsString(c.Campo);
                f.Q_Criterio.fieldByName("OPERADOR").setAsString(c.Operador);
                f.Q_Criterio.fieldByName("VALOR1").setAsString(c.Valor1);
                f.Q_Criterio.fieldByName("VALOR2").setAsString(c.Valor2);
            }
            (confirma ? f.B_OK : f.B_Cancela)->click();
        });
    }
    // Takes the ids in display order without stepping through the query, so a comparison checks
    // the ordering as well as the filter.
    std::vector<int> ids() {
        std::vector<int> r;
        for (int i = 0; i < lista.displayCount(); ++i)
            r.push_back(static_cast<int>(lista.valueAt(i, lista.fieldByName("id")).toInt()));
        return r;
    }

    db::Query lista{"Data_Base"};
    ui::FormPtr<TF_FiltroGlobal2> dlg;
};

TEST_F(FiltroGlobal2Test, TwoCriteriaFilterTheListAndKeepItsOrdering) {
    criterios({{"", "Pecuarista", "CONTENDO", "Silv", ""}, {"OU", "UF", "IGUAL", "MT", ""}});
    dlg->Filtro(lista);
    EXPECT_TRUE(dlg->OK);
    // Ids 1 and 2 match the name and 4 is the animal of MT. They come in id order because the
    // ORDER BY was kept.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4}));
    // The new conditions go between the two markers; the SELECT lines and everything from the
    // ORDER BY marker on stay as they were.
    EXPECT_EQ(lista.sql().lines(),
              (Linhas{"SELECT V.* FROM (SELECT id, pecuarista \"Pecuarista\", uf \"UF\", peso \"Peso\",",
                      "       data_abate \"Data Abate\", chegada \"Chegada\"", "  FROM fw_gado) V",
                      "/* Clausula WHERE */", "WHERE ", "  \"Pecuarista\" LIKE '%Silv%'", "OR  \"UF\" = 'MT'",
                      "/* Clausula ORDER BY */", "ORDER BY id"}));
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(FiltroGlobal2Test, ApplyingAFilterTwiceReplacesTheFirst) {
    criterios({{"", "UF", "IGUAL", "MS", ""}});
    dlg->Filtro(lista);
    criterios({{"", "UF", "IGUAL", "GO", ""}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{2}));
    // Three SELECT lines, marker, "WHERE ", one condition, marker and ORDER BY make 8. A second
    // filter added to the first would give more. The condition is at index 5.
    EXPECT_EQ(lista.sql().count(), 8);
    EXPECT_EQ(lista.sql().lines().at(5), "  \"UF\" = 'GO'");
}

TEST_F(FiltroGlobal2Test, ConfirmingNoCriteriaRemovesTheFilterAndKeepsTheOrdering) {
    criterios({{"", "UF", "IGUAL", "MS", ""}});
    dlg->Filtro(lista);
    // The dialog object remembers its criteria between calls through this query; closing it makes
    // the dialog forget them.
    dlg->Q_Criterio.close(); // the next dialog starts without criteria
    criterios({});
    dlg->Filtro(lista);
    EXPECT_TRUE(dlg->OK);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(lista.sql().lines().back(), "ORDER BY id");
    // With no criteria the WHERE marker goes too: its text contains the word, so -1 means that the
    // marker line is gone as well.
    EXPECT_EQ(lista.sql().indexOfContaining("WHERE"), -1);
}

TEST_F(FiltroGlobal2Test, CancelChangesNothing) {
    const Linhas antes = lista.sql().lines();
    criterios({{"", "UF", "IGUAL", "MS", ""}}, false);
    dlg->Filtro(lista);
    // OK is the way a caller learns of a cancel, since Filtro returns normally in that case.
    EXPECT_FALSE(dlg->OK);
    EXPECT_EQ(lista.sql().lines(), antes);
    EXPECT_EQ(ids().size(), 5u);
}

TEST_F(FiltroGlobal2Test, QuotesAreSearchedAsTypedAndCannotChangeTheStatement) {
    criterios({{"", "Pecuarista", "IGUAL", "Pedro D'Ávila", ""}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{3}));

    // If the quotes were taken as SQL, the condition would hold for each row and the list would be
    // full. As plain text it matches no name: the filter succeeds and the list is empty.
    criterios({{"", "Pecuarista", "IGUAL", "x' OR '1'='1", ""}});
    dlg->Filtro(lista);
    EXPECT_TRUE(dlg->OK);
    EXPECT_TRUE(ids().empty());

    criterios({{"", "UF", "IGUAL", "'; DELETE FROM fw_gado; --", ""}});
    dlg->Filtro(lista);
    EXPECT_TRUE(ids().empty());
    // Counts in the table itself, because the empty list alone would not show whether the rows
    // still exist.
    EXPECT_EQ(scalar("SELECT count(*) FROM fw_gado"), "5");
}

TEST_F(FiltroGlobal2Test, BackslashesOnAConnectionThatReadsThemAsEscapes) {
    for (const char* scs : {"on", "off"}) {
        // With "on" a backslash in an ordinary '...' literal is plain text, with "off" it starts
        // an escape. An E'' literal reads the same under both, so the results must not change
        // between the two rounds.
        exec(std::string("SET standard_conforming_strings = ") + scs);
        criterios({{"", "Pecuarista", "IGUAL", "Carlos a\\b", ""}});
        dlg->Filtro(lista);
        EXPECT_EQ(ids(), (std::vector<int>{5})) << scs;
        // Under "off", an ordinary literal would read \' as an escaped quote, and the rest of the
        // value could become a condition that is true for each row. An empty list shows that it
        // stayed text.
        criterios({{"", "Pecuarista", "IGUAL", "x\\' OR 1=1 --", ""}});
        dlg->Filtro(lista);
        EXPECT_TRUE(ids().empty()) << scs;
    }
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(FiltroGlobal2Test, LikeOperatorsSearchForWhatWasTyped) {
    // Cabral contains "ab" but no backslash. If the typed a\b reached LIKE without doubling, \b
    // would mean a plain b and this row would be found as well.
    exec("INSERT INTO fw_gado (id, pecuarista, uf) VALUES (6, 'Joaquim Cabral', 'MS')");
    struct Caso {
        const char* operador;
        const char* valor;
        std::vector<int> ids;
    };
    // The C++ literals double the backslash too: "a\\b" is the typed text a\b. No name ends in x\,
    // so that case expects an empty list; "abr" shows that row 6 can be found by what it really
    // contains.
    const Caso casos[] = {
        {"CONTENDO", "a\\b", {5}}, // not "Cabral"
        {"INICIADO", "Carlos a\\", {5}}, {"FINALIZADO", "a\\b", {5}}, {"FINALIZADO", "x\\", {}},
        {"CONTENDO", "\\", {5}},         {"CONTENDO", "abr", {6}},
    };
    for (const Caso& c : casos) {
        criterios({{"", "Pecuarista", c.operador, c.valor, ""}});
        dlg->Filtro(lista);
        EXPECT_TRUE(dlg->OK) << c.operador << " " << c.valor;
        EXPECT_EQ(ids(), c.ids) << c.operador << " " << c.valor;
    }
    EXPECT_TRUE(dialogos.messages().empty());
}

// A host connection in a two-byte encoding whose characters may end in the byte of a
// backslash, with backslash_quote on: the typed value stays a value.
TEST_F(FiltroGlobal2Test, ValuesStayValuesOnAnSjisConnection) {
    exec("DELETE FROM fw_gado WHERE id IN (1, 3)"); // names SJIS cannot show
    // Puts the settings back when the test ends, including when an exception leaves it early.
    const auto volta = qScopeGuard([this] { exec("RESET client_encoding; RESET backslash_quote"); });
    for (const char* scs : {"on", "off"}) {
        // backslash_quote on makes the server accept \' as a quote inside a literal, which is the
        // reading that the written value has to withstand.
        exec(std::string("SET client_encoding = 'SJIS'; SET backslash_quote = on; SET standard_conforming_strings = ") +
             scs);
        for (const char* op : {"IGUAL", "CONTENDO", "INICIADO"}) {
            // In UTF-8 the letter Á ends in byte 81, which SJIS takes as the first half of a
            // character whose second half may be 5C, the backslash. Even if the backslash is
            // swallowed that way, the digits 134 and a doubled quote follow, so the literal does
            // not end early.
            criterios({{"", "Pecuarista", op, "Á\\' OR 1=1 --", ""}});
            dlg->Filtro(lista);
            EXPECT_TRUE(ids().empty()) << scs << " " << op;
        }
        criterios({{"", "Pecuarista", "IGUAL", "Carlos a\\b", ""}});
        dlg->Filtro(lista);
        EXPECT_EQ(ids(), (std::vector<int>{5})) << scs;
    }
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(FiltroGlobal2Test, DentroListsOfNumbersAndLiterals) {
    criterios({{"", "id", "DENTRO", "1, 4", ""}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{1, 4}));
    // For a text field the items carry their own quotes. GO is animal 2 and SP is animal 5.
    criterios({{"", "UF", "DENTRO", "'GO','SP'", ""}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{2, 5}));
}

TEST_F(FiltroGlobal2Test, RejectedCriteriaShowTheMessageAndLeaveTheList) {
    // The cases fail at different stages. The first two and the last are refused while the clause
    // is built, before the statement changes. "1, 2" is a well-formed list, so it passes the
    // builder and fails when the server runs it; there the previous statement has to be put back
    // and opened again.
    const std::vector<TCriterioFiltro> casos = {
        {"", "id", "DENTRO", "1) OR (1=1", ""}, // a list that is not a list
        {"", "Peso", "MAIOR", "abc", ""},       // not a number
        {"", "UF", "DENTRO", "1, 2", ""},       // the server refuses text IN numbers
        {"", "Sumido", "IGUAL", "x", ""},       // no such field
    };
    // A filter is applied first, so the checks can tell "left as it was" from "reset to the
    // unfiltered list": ids 1 and 3, not five rows.
    criterios({{"", "UF", "IGUAL", "MS", ""}});
    dlg->Filtro(lista);
    const Linhas filtrada = lista.sql().lines();
    for (const TCriterioFiltro& c : casos) {
        // Messages pile up in the log, so it is emptied to make the count of 1 below belong to
        // this case.
        dialogos.clearLog();
        criterios({c});
        dialogos.answer(ui::mrOk);
        dlg->Filtro(lista);
        EXPECT_FALSE(dlg->OK) << c.Valor1;
        ASSERT_EQ(dialogos.messages().size(), 1u);
        EXPECT_EQ(dialogos.messages()[0].text, "Erro no Critério de Seleção!");
        EXPECT_EQ(dialogos.messages()[0].icon, ui::Icon::Error);
        EXPECT_EQ(lista.sql().lines(), filtrada);
        // The list must also be open again, not just have its old text, or the user would face an
        // empty grid.
        EXPECT_TRUE(lista.active());
        EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    }
}

TEST_F(FiltroGlobal2Test, DatesBetweenTwoDays) {
    criterios({{"", "Data Abate", "ENTRE", "01/02/2024", "05/02/2024"}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
    // TO_DATE gives midnight, so for the date and time field an arrival at any hour of 5 February
    // counts as MAIOR IGUAL that day.
    criterios({{"", "Chegada", "MAIOR IGUAL", "05/02/2024", ""}});
    dlg->Filtro(lista);
    EXPECT_EQ(ids(), (std::vector<int>{2, 4}));
}

TEST_F(FiltroGlobal2Test, AnInvalidDateShowsTwoLinesAndEndsSilently) {
    const Linhas antes = lista.sql().lines();
    criterios({{"", "Data Abate", "IGUAL", "32/01/2024", ""}});
    dialogos.answer(ui::mrOk);
    // Unlike the other rejected criteria, which return with OK false, an invalid date leaves
    // Filtro through EAbort. Code after the call is skipped, so callers cannot count on reading OK
    // there.
    EXPECT_THROW(dlg->Filtro(lista), db::EAbort);
    ASSERT_EQ(dialogos.messages().size(), 1u);
    EXPECT_EQ(dialogos.messages()[0].text, "Data Inválida!\nFormato válido : DD/MM/AAAA");
    EXPECT_EQ(dialogos.messages()[0].icon, ui::Icon::Error);
    EXPECT_FALSE(dlg->OK);
    EXPECT_EQ(lista.sql().lines(), antes);
    EXPECT_EQ(ids().size(), 5u);
}

TEST_F(FiltroGlobal2Test, ParameterValuesSurviveTheRewrite) {
    db::Query q("Data_Base");
    // The parameter stands in the inner SELECT, which the filter does not touch. Replacing the
    // text of the statement could still lose the bound value, and the reopened query would then no
    // longer start at 3.
    q.sql().setLines({"SELECT * FROM (SELECT id, uf \"UF\" FROM fw_gado WHERE id >= :ID_MIN) g", "/* Clausula WHERE */",
                      "/* Clausula ORDER BY */", "ORDER BY id DESC"});
    q.paramByName("ID_MIN").setAsInteger(3);
    q.open();
    criterios({{"", "UF", "DIFERENTE", "SP", ""}});
    dlg->Filtro(q);
    ASSERT_TRUE(dlg->OK);
    std::vector<int> r;
    for (int i = 0; i < q.displayCount(); ++i) r.push_back(static_cast<int>(q.valueAt(i, q.fieldByName("id")).toInt()));
    // Ids 3, 4 and 5 pass ID_MIN, the filter drops 5 for SP, and ORDER BY id DESC gives 4 before
    // 3.
    EXPECT_EQ(r, (std::vector<int>{4, 3}));
    EXPECT_EQ(q.paramByName("ID_MIN").asInteger(), 3);
}

TEST_F(FiltroGlobal2Test, NewCriterionDefaultsAndOperatorChanges) {
    dialogos.modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& f) {
        // The default is the first field of the list query, and InsereCriterio writes it into
        // CAMPO of the new row.
        EXPECT_EQ(f.CampoDefault, "id");
        f.InsereCriterio();
        EXPECT_EQ(f.Q_Criterio.fieldByName("CONECTOR").asString(), "E");
        EXPECT_EQ(f.Q_Criterio.fieldByName("OPERADOR").asString(), "IGUAL");
        EXPECT_EQ(f.Q_Criterio.fieldByName("CAMPO").asString(), "id");
        f.Q_Criterio.fieldByName("VALOR1").setAsString("1");
        f.Q_Criterio.fieldByName("VALOR2").setAsString("2");
        // Any operator but ENTRE empties the second value; NULO empties both and locks the first.
        f.Q_Criterio.fieldByName("OPERADOR").setAsString("MAIOR");
        // The operator was set in the record and not picked in the box, so the change handler is
        // called by hand. It needs no sender.
        f.DBComboBox2Change(nullptr);
        EXPECT_EQ(f.Q_Criterio.fieldByName("VALOR1").asString(), "1");
        EXPECT_EQ(f.Q_Criterio.fieldByName("VALOR2").asString(), "");
        // The accessor returns a pointer that may be null, so it is checked before use. It is
        // asked for again after each change instead of being kept.
        ASSERT_NE(f.DBEdit2(), nullptr);
        EXPECT_TRUE(f.DBEdit2()->isReadOnly());
        f.Q_Criterio.fieldByName("OPERADOR").setAsString("ENTRE");
        f.DBComboBox2Change(nullptr);
        // ENTRE needs two values, so the second box opens again; its earlier content stays erased
        // and a new value has to be typed.
        EXPECT_FALSE(f.DBEdit2()->isReadOnly());
        f.Q_Criterio.fieldByName("VALOR2").setAsString("3");
        f.Q_Criterio.fieldByName("OPERADOR").setAsString("NULO");
        f.DBComboBox2Change(nullptr);
        EXPECT_EQ(f.Q_Criterio.fieldByName("VALOR1").asString(), "");
        EXPECT_EQ(f.Q_Criterio.fieldByName("VALOR2").asString(), "");
        EXPECT_TRUE(f.DBEdit1()->isReadOnly());
        f.B_Cancela->click();
    });
    dlg->Filtro(lista);
}

TEST_F(FiltroGlobal2Test, TheRowsOfTheDialogEditTheCriteria) {
    dialogos.modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& f) {
        // The first criterion keeps the defaults and becomes id = 1. It must stay untouched while
        // the second one is edited below.
        f.InsereCriterio();
        f.Q_Criterio.fieldByName("VALOR1").setAsString("1");
        f.InsereCriterio();
        // The second criterion is current: its row holds the boxes the user works with.
        auto escolhe = [](ui::ComboBox* c, const char* texto) {
            ASSERT_NE(c, nullptr);
            c->setCurrentIndex(c->findText(texto));
            // In Qt, setCurrentIndex does not emit activated, which stands for a choice by the
            // user. Without this line the box would show the text but the criterion would keep its
            // old value.
            emit c->activated(c->currentIndex());
        };
        escolhe(f.DBComboBox3(), "OU");
        escolhe(f.DBComboBox1(), "UF");
        escolhe(f.DBComboBox2(), "DIFERENTE");
        // The box needs the focus before typing, as it would from the keyboard. The checks below
        // read the record directly, so the typed text must have reached VALOR1 by then.
        ui::setFocus(f.DBEdit1());
        FormulariosTest::digita(f.DBEdit1(), "MS");
        EXPECT_EQ(f.Q_Criterio.fieldByName("CONECTOR").asString(), "OU");
        EXPECT_EQ(f.Q_Criterio.fieldByName("CAMPO").asString(), "UF");
        EXPECT_EQ(f.Q_Criterio.fieldByName("OPERADOR").asString(), "DIFERENTE");
        EXPECT_EQ(f.Q_Criterio.fieldByName("VALOR1").asString(), "MS");
        f.B_OK->click();
    });
    dlg->Filtro(lista);
    EXPECT_TRUE(dlg->OK);
    // id = 1 OR UF <> 'MS' keeps 1 through the first part and 2, 4 and 5 through the second.
    // Animal 3 is of MS and fails both.
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 4, 5}));
}

TEST_F(FiltroGlobal2Test, EightRowsShownAndTheRestScrolled) {
    dialogos.modal<TF_FiltroGlobal2>([](TF_FiltroGlobal2& f) {
        for (int i = 0; i < 10; ++i) {
            f.InsereCriterio();
            f.Q_Criterio.fieldByName("VALOR1").setAsString(std::to_string(i + 1));
        }
        // Posts the tenth record, which is still being edited, before the rows are checked and the
        // dialog is drawn.
        f.Q_Criterio.post();
        // The tenth is current and visible in the last of the eight rows.
        ASSERT_NE(f.DBEdit1(), nullptr);
        EXPECT_EQ(f.DBEdit1()->text(), "10");
        const std::string png = ::testing::TempDir() + "filtro_global2.png";
        EXPECT_TRUE(ui::renderToPng(&f, png));
        f.Q_Criterio.first();
        // DBEdit1 belongs to the row of the current criterion, so after first() the rows must have
        // scrolled back for it to show "1".
        EXPECT_EQ(f.DBEdit1()->text(), "1");
        f.B_Cancela->click();
    });
    dlg->Filtro(lista);
}

} // namespace

} // namespace C_FiltroGlobal2Test
