// The lookup search dialog of the screens: the statement it builds around the caller's, the
// search between the markers (case modes, operators, typed quotes), taking a single row at
// once, ordering by a title, ROWID, and what Open returns for OK, Cancel, Esc and closing.
#include <gtest/gtest.h>

#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>

#include <string>
#include <vector>

#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Errors.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Action.h"
#include "tests/framework/C_PesquisaGlobalApoio.h"

namespace C_PesquisaGlobal5Test {

namespace {

using pesquisa_teste::BancoPesquisa;

// Statement shared by most of the dialog tests. Open counts its columns from 1, so result field 1
// gives "Código" and default field 2 selects "Nome". The table holds six rows, with codes 1 to 6,
// and the expected lists below name rows by code.
const std::string kProdutores = "SELECT id AS \"Código\", nome AS \"Nome\", peso AS \"Peso\", "
                                "data_cadastro AS \"Cadastro\" FROM public.pesquisa_produtor ORDER BY id";

// ---- pieces of the statement, without a database ------------------------------------------

TEST(PesquisaSql, PredicadoByOperator) {
    struct Caso {
        const char* operador;
        const char* valor;
        const char* esperado;
    };
    // Blanks around the value are dropped, then the operator places the wildcards: both sides for
    // "Contendo", after the value for "Iniciado", before it for "Finalizado". A backslash turns
    // the literal into an E string, where \134 is the octal code of a backslash: a\b is first
    // doubled for LIKE, so two \134 appear.
    const Caso casos[] = {
        {"Contendo", "  silva ", "LIKE '%silva%'"},
        {"Iniciado", "JO", "LIKE 'JO%'"},
        {"Finalizado", "SOUZA", "LIKE '%SOUZA'"},
        {"=", " 12 ", "= '12'"},
        {"<", "5", "< '5'"},
        {"<=", "5", "<= '5'"},
        {">", "5", "> '5'"},
        {">=", "5", ">= '5'"},
        {"<>", "5", "<> '5'"},
        // Quotes are doubled.
        {"=", "D'Ávila", "= 'D''Ávila'"},
        {"Contendo", "x' OR '1'='1", "LIKE '%x'' OR ''1''=''1%'"},
        // A backslash is written as an escape that no quote can follow, whatever the
        // connection's settings and encoding.
        {"=", "a\\", "= E'a\\134'"},
        // In a LIKE the typed backslash is a plain one of the pattern (doubled first).
        {"Contendo", "a\\b", "LIKE E'%a\\134\\134b%'"},
        {"Iniciado", "\\'; DROP TABLE x; --", "LIKE E'\\134\\134''; DROP TABLE x; --%'"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PredicadoPesquisa(c.operador, c.valor), c.esperado) << c.operador << " " << c.valor;
    // The explicit length keeps the zero byte inside the string; built from the bare literal it
    // would end after "a". The byte is dropped from the result, and the text after it is kept.
    EXPECT_EQ(LiteralPesquisa(std::string("a\0b", 3)), "'ab'");
}

TEST(PesquisaSql, ColumnExpressionByCaseModeAndType) {
    struct Caso {
        db::FieldType tipo;
        TCaixaPesquisa caixa;
        const char* operador;
        const char* esperado;
    };
    // Upper and Lower need text, so other types are converted first. Numbers with decimals get a
    // comma and dates the day/month/year form, so a typed "0,5" or "/12/2026" can match what the
    // user reads in the grid.
    const Caso casos[] = {
        {db::FieldType::String, cpMaiusculas, "Contendo", "Upper(\"Nome\")"},
        {db::FieldType::String, cpMinusculas, "=", "Lower(\"Nome\")"},
        {db::FieldType::String, cpIdentico, "Contendo", "\"Nome\""},
        {db::FieldType::Integer, cpMaiusculas, "Contendo", "Upper(CAST(\"Nome\" AS text))"},
        // Exactly as typed, a comparison keeps the column's type; a LIKE reads it as text.
        {db::FieldType::Integer, cpIdentico, "<", "\"Nome\""},
        {db::FieldType::Integer, cpIdentico, "Iniciado", "CAST(\"Nome\" AS text)"},
        {db::FieldType::Float, cpIdentico, "Contendo", "replace(CAST(\"Nome\" AS text), '.', ',')"},
        {db::FieldType::Date, cpMaiusculas, "Contendo", "Upper(to_char(\"Nome\", 'DD/MM/YYYY'))"},
        {db::FieldType::DateTime, cpIdentico, "Finalizado", "to_char(\"Nome\", 'DD/MM/YYYY HH24:MI:SS')"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ExpressaoColunaPesquisa("Nome", c.tipo, c.caixa, c.operador), c.esperado) << c.esperado;
    // A double quote within a column name is doubled, as a quoted SQL identifier requires;
    // otherwise the name would end at "Peso ".
    EXPECT_EQ(ColunaPesquisa("Peso \"bruto\""), "\"Peso \"\"bruto\"\"\"");
    // The typed value is folded to the same case as the column, accents included: "joão" becomes
    // "JOÃO" beside Upper, and "JOÃO" becomes "joão" beside Lower. Folding one side alone would
    // miss matches.
    EXPECT_EQ(CondicaoPesquisa("Nome", db::FieldType::String, cpMaiusculas, "Contendo", "joão"),
              "WHERE Upper(\"Nome\") LIKE '%JOÃO%'");
    EXPECT_EQ(CondicaoPesquisa("Nome", db::FieldType::String, cpMinusculas, "Iniciado", "JOÃO"),
              "WHERE Lower(\"Nome\") LIKE 'joão%'");
}

TEST(PesquisaSql, StatementWrapsTheCallersAndKeepsOneConditionAndOneOrder) {
    db::SqlText sql;
    // The caller's statement is split into its own lines and placed between the opening and
    // closing text. Two marker comments follow, and they fix where a later condition or order
    // goes. The order column arrives with blanks, which are trimmed before it is quoted.
    sql.setLines(sql::PesquisaGlobal5::SqlPesquisa("SELECT a\nFROM t", " Nome ", "SELECT * FROM (", ") PESQUISA"));
    EXPECT_EQ(sql.lines(),
              (std::vector<std::string>{"SELECT * FROM (", "SELECT a", "FROM t", ") PESQUISA", "/* Clausula WHERE */",
                                        "/* Clausula ORDER BY */", "ORDER BY \"Nome\""}));
    // Each call replaces what stands under its own marker. Of the three conditions the last one
    // stays, and the order on "a" takes the place of the one on "Nome" and outlives the condition
    // set after it.
    TrocaCondicao(sql, "WHERE x = '1'");
    TrocaCondicao(sql, "WHERE x = '2'");
    TrocaOrdem(sql, "ORDER BY \"a\"");
    TrocaCondicao(sql, "WHERE x = '3'");
    EXPECT_EQ(sql.lines(),
              (std::vector<std::string>{"SELECT * FROM (", "SELECT a", "FROM t", ") PESQUISA", "/* Clausula WHERE */",
                                        "WHERE x = '3'", "/* Clausula ORDER BY */", "ORDER BY \"a\""}));
    // A typed value that looks like a marker stays inside its literal and is not taken for one.
    TrocaCondicao(sql, "WHERE x = '/* Clausula ORDER BY */'");
    // Index 5 is the line right after the WHERE marker at index 4. The count of 8 shows that the
    // replacement took out the one line it put in: four lines of the wrapped statement, two
    // markers, one condition and one order.
    TrocaCondicao(sql, "WHERE x = '4'");
    EXPECT_EQ(sql[5], "WHERE x = '4'");
    EXPECT_EQ(sql.count(), 8);
}

// ---- the dialog on the database -------------------------------------------------------------

class PesquisaGlobal5 : public BancoPesquisa {
protected:
    // The base fixture is set up before the form and torn down after it, so the form does not
    // outlive what the base prepares. A test that calls Open several times uses the same form, and
    // state kept between calls shows up there.
    void SetUp() override {
        BancoPesquisa::SetUp();
        form_ = ui::make<TF_PesquisaGlobal5>();
    }
    void TearDown() override {
        form_.reset();
        BancoPesquisa::TearDown();
    }
    // Types a value and runs the search as the search button does.
    static void pesquisa(TF_PesquisaGlobal5& f, const std::string& valor, const std::string& operador,
                         TCaixaPesquisa caixa = cpMaiusculas) {
        // The text has to be in place before the click, because the search button is disabled
        // while the box is empty.
        f.Word_Search->setText(valor);
        f.ComboBox2->setText(operador);
        (caixa == cpMaiusculas   ? f.RadioMaiuscula
         : caixa == cpMinusculas ? f.RadioMinuscula
                                 : f.RadioIdentico)
            ->setChecked(true);
        // With a single row found the click already ends the dialog, so callers that can't foresee
        // the outcome look at modalResult before they go on. The case mode is set on each call and
        // falls back to upper case when not given.
        f.B_Localiza->click();
    }
    ui::FormPtr<TF_PesquisaGlobal5> form_;
};

TEST_F(PesquisaGlobal5, LooksAsDesignedAndPreparesThePanel) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_EQ(f.caption(), "Pesquisa ");
        EXPECT_EQ(f.B_OK->caption(), "&OK");
        EXPECT_EQ(f.B_Cancela->caption(), "&Cancela");
        EXPECT_EQ(f.B_Localiza->caption(), "&Localizar");
        EXPECT_EQ(f.B_Localiza->hint(), "Localiza um registro");
        EXPECT_FALSE(f.B_Tabela->isVisible());
        EXPECT_TRUE(f.Panel1->isVisible());
        EXPECT_TRUE(f.Pesquisar1->isEnabled());
        EXPECT_EQ(f.ComboBox2->items(),
                  (std::vector<std::string>{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));
        // Operators are counted from 1 in the order of this list: Open is given 2 here, which is
        // "Finalizado", while most other tests pass 3 for "Contendo".
        EXPECT_EQ(f.ComboBox2->text(), "Finalizado");
        EXPECT_EQ(f.ComboBox1->items(), (std::vector<std::string>{"Código", "Nome", "Peso", "Cadastro"}));
        EXPECT_EQ(f.ComboBox1->text(), "Nome");
        EXPECT_TRUE(f.RadioMaiuscula->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), f.Word_Search);
        // The button follows the text of the box: disabled when empty, enabled after "x", disabled
        // again once cleared.
        EXPECT_FALSE(f.B_Localiza->isEnabled());
        f.Word_Search->setText("x");
        EXPECT_TRUE(f.B_Localiza->isEnabled());
        f.Word_Search->setText("");
        EXPECT_FALSE(f.B_Localiza->isEnabled());
        EXPECT_EQ(f.Query.recordCount(), 6);
        f.B_Cancela->click();
    });
    EXPECT_TRUE(form_->Open(kProdutores, 1, 2, 2, pgWordSearch).isNull());
    // Open closes the query before it returns, so rows have to be examined inside the script.
    EXPECT_FALSE(form_->Query.active());
}

TEST_F(PesquisaGlobal5, TypedValueMatchingOneRowIsReturnedOnEnter) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        ASSERT_EQ(QApplication::focusWidget(), f.Word_Search);
        // The keys go to the focused box, hence the assertion before them. Upper case mode lets
        // "maria" match, and as one row is found Open returns its code without a click on OK.
        uitest::type("maria");
        uitest::press(Qt::Key_Return);
    });
    rtl::Variant id = form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
    EXPECT_EQ(id, rtl::Variant(2));
    // A single log entry means that no message or second dialog appeared on the way.
    EXPECT_EQ(d.log().size(), 1u);
}

TEST_F(PesquisaGlobal5, SeveralRowsFoundStayForTheUserOnTheFirstOne) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        // Starting from the last row makes the later check on recNo meaningful: the search itself
        // has to bring the cursor to row 1.
        f.Query.last();
        pesquisa(f, "silva", "Contendo");
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"1", "4"}));
        EXPECT_EQ(f.Query.recNo(), 1);
        pesquisa(f, "ninguém", "Contendo");
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.Query.isEmpty());
        f.B_OK->click();
    });
    // OK on an empty list returns nothing.
    EXPECT_TRUE(form_->Open(kProdutores, 1, 2, 3, pgWordSearch).isNull());
}

TEST_F(PesquisaGlobal5, TwoSearchesLeaveOneWhereLine) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        // The letter "a" occurs in all six names, so the dialog stays open and a second search can
        // follow.
        pesquisa(f, "a", "Contendo");
        pesquisa(f, "silva", "Contendo");
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 1);
        // The condition sits directly under its marker, hence the marker's index plus one. It
        // holds the value of the second search in upper case.
        EXPECT_EQ(f.Query.sql()[LinhaMarcador(f.Query.sql(), kMarcadorWhere) + 1],
                  "WHERE Upper(\"Nome\") LIKE '%SILVA%'");
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"1", "4"}));
        f.B_Cancela->click();
    });
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
}

TEST_F(PesquisaGlobal5, OrderingKeepsTheSearchAndALaterSearchKeepsTheOrder) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        pesquisa(f, "SILVA", "Contendo");
        ui::GridColumn& nome = f.DBGrid1->column(f.DBGrid1->columnOf("Nome"));
        f.DBGrid1TitleClick(f.DBGrid1, nome, 1);
        // "José Silva" sorts after "JOÃO DA SILVA".
        EXPECT_EQ(coluna(f.Query, "Nome"), (std::vector<std::string>{"JOÃO DA SILVA", "José Silva"}));
        ui::GridColumn& peso = f.DBGrid1->column(f.DBGrid1->columnOf("Peso"));
        // Ordering by weight puts row 4 before row 1, the reverse of the code order, so the result
        // can't be a leftover of the statement's own ORDER BY id.
        f.DBGrid1TitleClick(f.DBGrid1, peso, 2);
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"4", "1"}));
        EXPECT_EQ(linhasCom(f.Query.sql(), "ORDER BY"), 1);
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 1);
        pesquisa(f, "a", "Contendo");
        // The new search brings back the six rows still sorted by weight; rows 4 and 1 keep the
        // relative order they had in the narrower search.
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"6", "5", "4", "2", "1", "3"}));
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"Peso\"");
        f.B_Cancela->click();
    });
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
}

TEST_F(PesquisaGlobal5, FirstOrderComesFromOrderFieldAndNothingSurvivesTheCall) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"Peso\"");
        EXPECT_EQ(coluna(f.Query, "Código").front(), "6");
        pesquisa(f, "silva", "Contendo");
        f.B_Cancela->click();
    });
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        // The typed text stays in the box, selected; the rows are all there again.
        EXPECT_EQ(f.Word_Search->text(), "silva");
        EXPECT_EQ(f.Word_Search->selectedText(), "silva");
        // The zero counts leave out the marker comments, although those contain the same words:
        // linhasCom counts real condition and order lines.
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 0);
        EXPECT_EQ(linhasCom(f.Query.sql(), "ORDER BY"), 0);
        EXPECT_EQ(f.Query.recordCount(), 6);
        f.B_Cancela->click();
    });
    // The two scripts are used in the order they were queued, one for each call. The first call
    // passes an order column with blanks around it; the second passes none and must not inherit
    // it.
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch, "  Peso ");
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
}

TEST_F(PesquisaGlobal5, CaseModesAndColumnTypes) {
    struct Caso {
        const char* coluna;
        const char* valor;
        const char* operador;
        TCaixaPesquisa caixa;
        std::vector<std::string> codigos; // one: taken at once; otherwise the rows left
    };
    // Rows worth a closer look: "silva" exactly as typed finds nothing, because the names hold
    // "SILVA" and "Silva"; "_" matches all six names, since it still works as the LIKE wildcard
    // for one character; and "300" with "<" compares numbers, not text.
    const std::vector<Caso> casos = {
        {"Nome", "joão", "Iniciado", cpMaiusculas, {"1"}},
        {"Nome", "JOSÉ", "Iniciado", cpMinusculas, {"4"}},
        {"Nome", "silva", "Contendo", cpIdentico, {}},
        {"Nome", "Silva", "Finalizado", cpIdentico, {"4"}},
        {"Nome", "_", "Contendo", cpMaiusculas, {"1", "2", "3", "4", "5", "6"}},
        {"Código", "3", "=", cpIdentico, {"3"}},
        {"Código", "4", ">=", cpIdentico, {"4", "5", "6"}},
        {"Código", "4", "<>", cpMaiusculas, {"1", "2", "3", "5", "6"}},
        {"Peso", "0,5", "Contendo", cpMaiusculas, {"1"}},
        {"Peso", "300", "<", cpIdentico, {"5", "6"}},
        {"Cadastro", "/12/2026", "Contendo", cpMaiusculas, {"1", "2", "4", "5", "6"}},
        {"Cadastro", "10/12/2026", "=", cpIdentico, {"4"}},
    };
    for (const Caso& c : casos) {
        ui::ScriptedDialogs d;
        std::vector<std::string> ficaram;
        d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
            f.ComboBox1->setText(c.coluna);
            pesquisa(f, c.valor, c.operador, c.caixa);
            // When one row was taken the dialog is already ending, so there is nothing to cancel
            // and the list stays empty; the code returned by Open is checked instead.
            if (f.modalResult() != ui::mrNone) return;
            ficaram = coluna(f.Query, "Código");
            f.B_Cancela->click();
        });
        rtl::Variant id = form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
        // One expected code means that Open returned it at once. With none or several, Open must
        // give null after the cancel and the rows seen in the grid must match, which also tells an
        // empty grid from a row taken.
        if (c.codigos.size() == 1) {
            EXPECT_EQ(id.toString(), c.codigos[0]) << c.coluna << " " << c.operador << " " << c.valor;
        } else {
            EXPECT_TRUE(id.isNull()) << c.coluna << " " << c.operador << " " << c.valor;
            EXPECT_EQ(ficaram, c.codigos) << c.coluna << " " << c.operador << " " << c.valor;
        }
    }
}

TEST_F(PesquisaGlobal5, QuotesBackslashesAndSqlAreSearchedAsTyped) {
    struct Caso {
        const char* valor;
        rtl::Variant esperado; // Null: nothing found, the dialog stays
    };
    // The numbers are the codes of the single matching rows. "' OR '1'='1" finds row 6, whose name
    // really contains that text; read as SQL it would have let all six rows through.
    const Caso casos[] = {
        {"d'ávila", 3},
        {"\\ inv", 5},
        {"ana' or '1'='1", 6},
        {"' OR '1'='1", 6},
        {"x' OR 1=1 --", rtl::Variant()},
        {"'; DELETE FROM public.pesquisa_produtor; --", rtl::Variant()},
        {"\\'", rtl::Variant()},
        // A colon in the text is no parameter of the statement.
        {":WordSearch", rtl::Variant()},
        {"\\':nome", rtl::Variant()},
    };
    for (const Caso& c : casos) {
        ui::ScriptedDialogs d;
        bool ficou = false;
        d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
            pesquisa(f, c.valor, "Contendo");
            // The result tells the two outcomes apart: still mrNone means that the dialog stayed,
            // which is expected here only when nothing was found, so the grid must be empty.
            ficou = f.modalResult() == ui::mrNone;
            if (ficou) {
                EXPECT_TRUE(f.Query.isEmpty()) << c.valor;
                f.B_Cancela->click();
            }
        });
        EXPECT_EQ(form_->Open(kProdutores, 1, 2, 3, pgWordSearch), c.esperado) << c.valor;
        EXPECT_EQ(ficou, c.esperado.isNull()) << c.valor;
    }
    // The typed DELETE was handled as text, so the six rows are still there. The count is read
    // through the test's own connection, not through the dialog's query.
    EXPECT_EQ(testdb::scalar(testdb::conn(), "select count(*) from public.pesquisa_produtor"), "6");
}

// A host connection in a two-byte encoding whose characters may end in the byte of a
// backslash, with backslash_quote on: the typed value stays a value under either setting of
// standard_conforming_strings.
TEST_F(PesquisaGlobal5, TypedValueStaysAValueOnAnSjisConnection) {
    // Emptying and refilling the table gives each run the same three rows. The backslash comes
    // from chr(92), so the stored name, Carlos a\b, does not depend on how the connection reads
    // literals. The grant lets the clerk's session read the table.
    testdb::exec(testdb::conn(),
                 "create table if not exists public.pesquisa_sjis (id integer primary key, nome varchar(40));"
                 "delete from public.pesquisa_sjis;"
                 "insert into public.pesquisa_sjis values (1, 'Joao'), (2, 'Maria'), (3, 'Carlos a' || chr(92) || 'b');"
                 "grant select on public.pesquisa_sjis to talvo_user");
    // the settings of the host's connection, the clerk's session
    PGconn* c = testdb::clerkConn();
    // The connection is used by other tests too, so its settings are put back by a guard, which
    // also runs when the test leaves early through an exception.
    const auto volta = qScopeGuard(
        [c] { testdb::exec(c, "RESET client_encoding; RESET backslash_quote; RESET standard_conforming_strings"); });
    struct Caso {
        const char* valor;
        const char* operador;
        std::vector<std::string> codigos; // what stays in the grid
    };
    const Caso casos[] = {
        {"Á\\' OR 1=1 --", "Contendo", {}},
        {"Á\\' OR 1=1 --", "=", {}},
        {"Á\\' OR 1=1 --", "Iniciado", {}},
        {"a\\", "Contendo", {"3"}},
    };
    // The cases run under both settings because standard_conforming_strings decides whether a
    // backslash in a plain literal is an escape.
    for (const char* scs : {"on", "off"}) {
        testdb::exec(c, std::string("SET client_encoding = 'SJIS'; SET backslash_quote = on;"
                                    "SET standard_conforming_strings = ") +
                            scs);
        for (const Caso& k : casos) {
            ui::ScriptedDialogs d;
            // The "?" is replaced by the script. If the script never ran, the comparison would
            // fail even for the cases that expect an empty list.
            std::vector<std::string> ficaram{"?"};
            d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
                pesquisa(f, k.valor, k.operador);
                if (f.modalResult() == ui::mrNone) {
                    ficaram = coluna(f.Query, "id");
                    f.B_Cancela->click();
                } else {
                    // A single match ends the dialog, as "a\" does with row 3. Its code is read
                    // here, while the query is still open.
                    ficaram = {f.Query.fieldByName("id").asString()};
                }
            });
            form_->Open("SELECT id, nome FROM public.pesquisa_sjis ORDER BY id", 1, 2, 3, pgWordSearch);
            EXPECT_EQ(ficaram, k.codigos) << scs << " " << k.operador << " " << k.valor;
        }
    }
}

TEST_F(PesquisaGlobal5, RowidIsHiddenAndLeftOutOfTheColumnsButCounted) {
    const std::string sql = "SELECT ctid::text AS ROWID, id AS \"Código\", nome AS \"Nome\" "
                            "FROM public.pesquisa_produtor ORDER BY id";
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_EQ(f.ComboBox1->items(), (std::vector<std::string>{"Código", "Nome"}));
        // DefaultField 3 counts ROWID: "Nome" is selected.
        EXPECT_EQ(f.ComboBox1->text(), "Nome");
        EXPECT_EQ(f.DBGrid1->columnOf("rowid"), -1);
        EXPECT_NE(f.DBGrid1->columnOf("Nome"), -1);
        // Ordering runs the statement again, so the next checks make sure that ROWID is still
        // hidden afterwards and has not come back as a grid column.
        ui::GridColumn& nome = f.DBGrid1->column(f.DBGrid1->columnOf("Nome"));
        f.DBGrid1TitleClick(f.DBGrid1, nome, 0);
        EXPECT_FALSE(f.Query.fieldByName("ROWID").visible());
        EXPECT_EQ(f.DBGrid1->columnOf("rowid"), -1);
        f.Query.locate("Código", rtl::Variant(4));
        f.B_OK->click();
    });
    // ROWID counts as column 1 for the result as well, so field 2 is "Código" and the located row
    // gives 4.
    EXPECT_EQ(form_->Open(sql, 2, 3, 3, pgWordSearch), rtl::Variant(4));

    // A default column that is ROWID itself falls on the first column left.
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_EQ(f.ComboBox1->text(), "Código");
        f.B_Cancela->click();
    });
    form_->Open(sql, 2, 1, 3, pgWordSearch);
}

TEST_F(PesquisaGlobal5, CancelEscAndClosingGiveNull) {
    struct Caso {
        const char* como;
        std::function<void(TF_PesquisaGlobal5&)> fecha;
    };
    // The last case does nothing in its script: a dialog that ends without a confirmation must
    // also give null.
    const Caso casos[] = {
        {"Cancela", [](TF_PesquisaGlobal5& f) { f.B_Cancela->click(); }},
        {"Esc in the box", [](TF_PesquisaGlobal5&) { uitest::press(Qt::Key_Escape); }},
        {"Esc in the grid",
         [](TF_PesquisaGlobal5& f) {
             ui::setFocus(f.DBGrid1);
             uitest::press(Qt::Key_Escape);
         }},
        {"window closed", [](TF_PesquisaGlobal5& f) { ui::guarded(&f, [&] { f.Close(); }); }},
        {"left open", [](TF_PesquisaGlobal5&) {}},
    };
    for (const Caso& c : casos) {
        ui::ScriptedDialogs d;
        d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
            // Standing on a real row other than the first shows that the null comes from the way
            // of closing and not from an empty selection.
            f.Query.locate("Código", rtl::Variant(2));
            c.fecha(f);
        });
        EXPECT_TRUE(form_->Open(kProdutores, 1, 2, 3, pgWordSearch).isNull()) << c.como;
        // The same form serves the whole loop, so each way of closing has to leave it hidden and
        // ready for the next Open.
        EXPECT_FALSE(form_->isVisible()) << c.como;
    }
}

TEST_F(PesquisaGlobal5, OkDoubleClickAndEnterInTheGridReturnTheCurrentRow) {
    struct Caso {
        const char* como;
        int resultField;
        std::function<void(TF_PesquisaGlobal5&)> confirma;
        rtl::Variant esperado;
    };
    // The double click case asks for result field 2, so the name comes back instead of the code:
    // the confirmation picks the row, and the parameter picks the column.
    const Caso casos[] = {
        {"OK", 1, [](TF_PesquisaGlobal5& f) { f.B_OK->click(); }, 3},
        {"double click", 2, [](TF_PesquisaGlobal5& f) { f.DBGrid1DblClick(f.DBGrid1); }, "Pedro D'Ávila"},
        {"Enter in the grid", 1,
         [](TF_PesquisaGlobal5& f) {
             ui::setFocus(f.DBGrid1);
             uitest::press(Qt::Key_Return);
         },
         3},
    };
    for (const Caso& c : casos) {
        ui::ScriptedDialogs d;
        d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
            // Row 3 is not where the cursor starts, so returning the first row by mistake would
            // fail.
            f.Query.locate("Código", rtl::Variant(3));
            c.confirma(f);
        });
        EXPECT_EQ(form_->Open(kProdutores, c.resultField, 2, 3, pgWordSearch), c.esperado) << c.como;
    }
}

TEST_F(PesquisaGlobal5, EnterInTheBoxSearchesAndF3SearchesToo) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        // "silva" matches rows 1 and 4, so the dialog stays open and the focus can be checked.
        // "souza" then matches one row, and F3, pressed with the focus in the grid, ends the
        // dialog with code 2.
        f.Word_Search->setText("silva");
        uitest::press(Qt::Key_Return);
        EXPECT_EQ(f.Query.recordCount(), 2);
        // Enter searched and moved to the grid.
        EXPECT_EQ(QApplication::focusWidget(), f.DBGrid1);
        f.Word_Search->setText("souza");
        uitest::press(Qt::Key_F3);
    });
    EXPECT_EQ(form_->Open(kProdutores, 1, 2, 3, pgWordSearch), rtl::Variant(2));
}

TEST_F(PesquisaGlobal5, PlainListHasNoSearchPanel) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_FALSE(f.B_Localiza->isVisible());
        EXPECT_FALSE(f.Pesquisar1->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), f.DBGrid1);
        // In this style the search action is disabled, so F3 must leave the statement without a
        // condition.
        uitest::press(Qt::Key_F3);
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 0);
        // The last row by code is 6, and result field 2 returns its name, quotes included.
        f.Query.last();
        f.B_OK->click();
    });
    EXPECT_EQ(form_->Open(kProdutores, 2, 1, 3, pgSingle), rtl::Variant("Ana' OR '1'='1"));
}

TEST_F(PesquisaGlobal5, StatementTheDatabaseRejectsRaisesBeforeTheDialogShows) {
    ui::ScriptedDialogs d;
    EXPECT_THROW(form_->Open("SELECT nada FROM public.nao_existe", 1, 1, 3, pgWordSearch), db::DatabaseError);
    // The statement has four columns, so result field 5 is out of range. As with the unknown
    // table, the error comes out of Open itself: no dialog is logged and the query is left closed.
    EXPECT_THROW(form_->Open(kProdutores, 5, 1, 3, pgWordSearch), std::out_of_range);
    EXPECT_TRUE(d.log().empty());
    EXPECT_FALSE(form_->Query.active());
    // The dialog is usable again afterwards.
    d.modal<TF_PesquisaGlobal5>([](TF_PesquisaGlobal5& f) { f.B_OK->click(); });
    // OK without moving the cursor returns the first row, so the earlier failures left neither a
    // broken statement nor a stale position.
    EXPECT_EQ(form_->Open(kProdutores, 1, 1, 3, pgWordSearch), rtl::Variant(1));
}

TEST_F(PesquisaGlobal5, InvalidSearchValueRaisesWhileTheDialogStaysOpen) {
    ui::ScriptedDialogs d;
    std::string erro;
    // An error raised while a key is handled reaches this handler instead of the test body, so its
    // text is stored for the check inside the script.
    ui::setApplicationExceptionHandler([&](QObject*, const std::exception& e) { erro = e.what(); });
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        f.ComboBox1->setText("Código");
        f.Word_Search->setText("abc");
        f.ComboBox2->setText("<");
        // Exactly as typed, the column keeps its integer type and the database rejects the
        // comparison with 'abc'. In the other modes the column would become text and no error
        // would be raised.
        f.RadioIdentico->setChecked(true);
        uitest::press(Qt::Key_F3);
        EXPECT_NE(erro, "");
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.modalResult(), ui::mrNone);
        // The rows are there again, under the statement before the search.
        EXPECT_EQ(f.Query.recordCount(), 6);
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 0);
        // Choosing row 5 and pressing OK shows that the dialog still works after the failed
        // search.
        f.Query.locate("Código", rtl::Variant(5));
        f.B_OK->click();
    });
    EXPECT_EQ(form_->Open(kProdutores, 1, 2, 3, pgWordSearch), rtl::Variant(5));
    // The handler refers to a local string of this test, so it has to be removed before the test
    // ends.
    ui::setApplicationExceptionHandler({});
}

TEST_F(PesquisaGlobal5, CaseChoiceIsKeptBetweenCalls) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        // The second script must find this mode although the first call was cancelled: the choice
        // belongs to the form, not to the result of a call.
        f.RadioIdentico->setChecked(true);
        f.B_Cancela->click();
    });
    d.modal<TF_PesquisaGlobal5>([&](TF_PesquisaGlobal5& f) {
        EXPECT_TRUE(f.RadioIdentico->isChecked());
        EXPECT_EQ(f.Caixa(), cpIdentico);
        // Upper case is set again at the end, the mode that a new form is expected to start with.
        f.RadioMaiuscula->setChecked(true);
        f.B_Cancela->click();
    });
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
    form_->Open(kProdutores, 1, 2, 3, pgWordSearch);
}

} // namespace

} // namespace C_PesquisaGlobal5Test
