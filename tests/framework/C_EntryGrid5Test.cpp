// The list form: commands by rights and rows, menu items and shortcuts, title-click ordering
// with the markers, the remembered filter criteria, the printed listing, the three languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/C_EntryGrid5.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/U_Relatorio_Default5.h"
#include "platform/db/Errors.h"
#include "platform/ui/Render.h"
#include "tests/framework/C_EntryGrid5Apoio.h"

namespace C_EntryGrid5Test {

namespace {

using Linhas = std::vector<std::string>;

// A list screen over the cattle table, as a descendant builds one.
class TF_ListaTeste : public TF_EntryGrid5 {
public:
    TF_ListaTeste() {
        setCaption("Lista de Gado");
        // The grid reads MainTable through DS_MainTable, so it has no rows until that query is
        // prepared and opened. The inherited Grid pointer is not set here; the printing tests
        // depend on this, as one leaves it empty and the other points it at DBGrid1.
        DBGrid1 = new ui::DBGrid(this);
        DBGrid1->setName("DBGrid1");
        DBGrid1->setDataSource(&DS_MainTable);
        DBGrid1->addColumn("id", "Código", 60);
        // Column positions count from 0 and the tests address them by number: 1 is pecuarista, 2
        // is UF and 3, Peso, is the last one, where Enter wraps. Inserting or moving a column
        // shifts those numbers.
        DBGrid1->addColumn("pecuarista", "Pecuarista", 220);
        DBGrid1->addColumn("UF", "UF", 40);
        DBGrid1->addColumn("Peso", "Peso", 90);
        DBGrid1->onTitleClick = [this](QObject*, ui::GridColumn& c, int) { CliqueTitulo(*DBGrid1, c); };
        ui::setAlign(DBGrid1, ui::Align::alClient);
        B_Novo->onClick = [this](QObject*) { ++novos; };
    }
    // The inherited handler runs first, so the counter goes up only when that handler returns
    // normally. B_ExcluiClick counts in the same way.
    void B_AlteraClick(QObject* s) override {
        TF_EntryGrid5::B_AlteraClick(s);
        ++alteracoes;
    }
    void B_ExcluiClick(QObject* s) override {
        TF_EntryGrid5::B_ExcluiClick(s);
        ++exclusoes;
    }
    ui::DBGrid* DBGrid1;
    int novos = 0, alteracoes = 0, exclusoes = 0;
};

// Gives each test a new list form whose query is prepared but not yet shown. The database side is
// set up before the form and taken down after it, because the form's queries work on "Data_Base".
// Tests queue the scripted dialog first and click the button afterwards.
class EntryGrid5Test : public FormulariosTest {
protected:
    void SetUp() override {
        FormulariosTest::SetUp();
        f = ui::make<TF_ListaTeste>();
        preparaLista(f->MainTable);
    }
    void TearDown() override {
        // f may still be empty here if SetUp stopped before the form was made. A visible form is
        // hidden before it is released, and both happen while the base fixture's database is still
        // there.
        if (f) f->Hide();
        f.reset();
        FormulariosTest::TearDown();
    }
    // Reads the ids by display position instead of stepping through the query, so the result shows
    // both which rows passed the filter and their order. An empty list gives an empty vector.
    std::vector<int> ids() {
        std::vector<int> r;
        db::Query& q = f->MainTable;
        for (int i = 0; i < q.displayCount(); ++i)
            r.push_back(static_cast<int>(q.valueAt(i, q.fieldByName("id")).toInt()));
        return r;
    }
    // The next filter dialog: checks what it starts with, then gets `novos` and is
    // confirmed, or is cancelled when `confirma` is false.
    void filtro(std::vector<TCriterioFiltro> novos, bool confirma, std::vector<TCriterioFiltro>* inicio = nullptr) {
        // The script runs later, when the button click opens the dialog, so the criteria are
        // captured by copy. Only the pointer `inicio` is copied: the vector it points to must
        // still exist at that click.
        dialogos.modal<TF_FiltroGlobal2>([=](TF_FiltroGlobal2& d) {
            // Must be read before AbreCriterios, which leaves an empty set for the new rows;
            // afterwards the criteria the dialog was opened with could no longer be seen.
            if (inicio) *inicio = d.Criterios();
            d.AbreCriterios();
            for (const TCriterioFiltro& c : novos) {
                d.InsereCriterio();
                d.Q_Criterio.fieldByName("CONECTOR").setAsString(c.Conector);
                d.Q_Criterio.fieldByName("CAMPO").setAsString(c.Campo);
                d.Q_Criterio.fieldByName("OPERADOR").setAsString(c.Operador);
                d.Q_Criterio.fieldByName("VALOR1").setAsString(c.Valor1);
                d.Q_Criterio.fieldByName("VALOR2").setAsString(c.Valor2);
            }
            (confirma ? d.B_OK : d.B_Cancela)->click();
        });
    }
    // Gives one text per remembered criterion, such as "UF IGUAL MS"; the connector and the second
    // value are left out. An inactive query means nothing is remembered and gives an empty vector,
    // so the fields are not looked up on a closed query.
    std::vector<std::string> lembrados() {
        std::vector<std::string> r;
        db::Query& q = f->Q_Criterio_Filtro2;
        if (!q.active()) return r;
        for (int i = 0; i < q.displayCount(); ++i)
            r.push_back(q.valueAt(i, q.fieldByName("CAMPO")).toString() + " " +
                        q.valueAt(i, q.fieldByName("OPERADOR")).toString() + " " +
                        q.valueAt(i, q.fieldByName("VALOR1")).toString());
        return r;
    }

    ui::FormPtr<TF_ListaTeste> f;
};

TEST_F(EntryGrid5Test, CommandsFollowRightsAndRows) {
    // The first two members are the rights, 1 meaning forbidden; `linhas` says whether the table
    // has rows; the last four are the expected enabled states. Insert depends on its right alone,
    // while change and print need a row. Delete needs a row and its right, except that a hidden
    // button is left enabled.
    struct Caso {
        int noInsert, noDelete;
        bool linhas;
        bool novoOculto, excluiOculto;
        bool novo, altera, exclui, imprime;
    };
    const std::vector<Caso> casos = {
        {0, 0, true, false, false, true, true, true, true},
        {0, 1, true, false, false, true, true, false, true}, // NO_DELETE with rows
        {1, 0, true, true, false, false, true, true, true},  // NO_INSERT, button hidden
        {0, 1, true, false, true, true, true, true, true},   // a hidden delete keeps its state
        // from here on the list is empty
        {1, 1, false, false, false, false, false, false, false},
        {0, 0, false, false, false, true, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << c.noInsert << c.noDelete << c.linhas << c.novoOculto << c.excluiOculto);
        direitos(c.noInsert, 0, c.noDelete);
        // The DELETE is not undone between cases, so cases with rows must come before those
        // without. "SELECT 1" merely gives the other cases a statement without effect.
        exec(c.linhas ? "SELECT 1" : "DELETE FROM fw_gado");
        f = ui::make<TF_ListaTeste>();
        preparaLista(f->MainTable);
        // Hidden before Show, so that the form already finds them hidden when it opens. In the
        // fourth case B_Exclui is hidden and stays enabled although noDelete is 1; the second case
        // has the same right with a visible button and expects it disabled.
        if (c.novoOculto) f->B_Novo->hide();
        if (c.excluiOculto) f->B_Exclui->hide();
        f->Show();
        EXPECT_EQ(f->NO_Insert, c.noInsert == 1);
        EXPECT_EQ(f->NO_Delete, c.noDelete == 1);
        EXPECT_EQ(f->B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(f->B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(f->B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(f->B_Print->isEnabled(), c.imprime);
        // The menu items must repeat the state of their buttons, also for hidden buttons;
        // otherwise a shortcut could reach a command that its button refuses.
        EXPECT_EQ(f->Novo1->isEnabled(), c.novo);
        EXPECT_EQ(f->Altera1->isEnabled(), c.altera);
        EXPECT_EQ(f->Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(f->Imprime1->isEnabled(), c.imprime);
        f->Hide();
    }
}

TEST_F(EntryGrid5Test, MenuItemsCarryTheShortcutsAndClickTheirButtons) {
    f->Show();
    struct Caso {
        ui::MenuItem* item;
        const char* atalho;
    };
    // Both sides go through shortCutText, so the comparison does not depend on how the key names
    // are spelled in the table, and a failure prints readable keys.
    for (Caso c : {Caso{f->Novo1, "Ins"}, Caso{f->Altera1, "Alt+Enter"}, Caso{f->Exclui1, "Ctrl+Del"},
                   Caso{f->Filtro1, "Ctrl+F"}, Caso{f->Imprime1, "Ctrl+P"}, Caso{f->Sair1, "Alt+F4"}})
        EXPECT_EQ(ui::shortCutText(c.item->shortCut()), ui::shortCutText(ui::shortCut(c.atalho)))
            << c.item->objectName().toStdString();
    // The items must end in the handlers of the buttons. A count of exactly 1 also shows that a
    // click is not delivered twice.
    f->Novo1->click();
    f->Altera1->click();
    f->Exclui1->click();
    EXPECT_EQ(f->novos, 1);
    EXPECT_EQ(f->alteracoes, 1);
    EXPECT_EQ(f->exclusoes, 1);
    // The return value says that the popup menu recognised the keys, and the counter going from 1
    // to 2 says that it ran the command.
    EXPECT_TRUE(f->PopupMenu1->handleShortCut(ui::shortCut("Alt+Enter")));
    EXPECT_EQ(f->alteracoes, 2);
    f->Sair1->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->Q_Criterio_Filtro2.active()); // the remembered criteria went with the window
}

TEST_F(EntryGrid5Test, TitleClicksLeaveOneOrderByAndKeepTheFilter) {
    f->Show();
    f->CliqueTitulo(*f->DBGrid1, f->DBGrid1->column(1));
    // The second click must replace the ordering of the first: after columns 1 and 2 only ORDER BY
    // "UF" is left under the marker, not both names.
    f->CliqueTitulo(*f->DBGrid1, f->DBGrid1->column(2));
    EXPECT_EQ(f->MainTable.sql().lines(),
              (Linhas{"SELECT V.* FROM (SELECT id, pecuarista \"Pecuarista\", uf \"UF\", peso \"Peso\",",
                      "       data_abate \"Data Abate\", chegada \"Chegada\"", "  FROM fw_gado) V",
                      "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"UF\""}));
    // The current record is the first of the new order: GO sorts before MS, MT and SP.
    EXPECT_EQ(f->MainTable.fieldByName("UF").asString(), "GO");

    filtro({{"", "UF", "DIFERENTE", "GO", ""}}, true);
    f->B_Filtro->click();
    // Five animals less the one of GO leave four; the filter must not disturb the ORDER BY at the
    // end.
    EXPECT_EQ(ids().size(), 4u);
    EXPECT_EQ(f->MainTable.sql().lines().back(), "ORDER BY \"UF\"");

    // The column names its field in another case than the server: the server's name is used.
    f->CliqueTitulo(*f->DBGrid1, f->DBGrid1->column(1));
    const Linhas sql = f->MainTable.sql().lines();
    // Skips the three lines of the SELECT and compares what the filter and the ordering wrote. The
    // WHERE lines must survive the new ordering.
    EXPECT_EQ(std::vector<std::string>(sql.begin() + 3, sql.end()),
              (Linhas{"/* Clausula WHERE */", "WHERE ", "  \"UF\" <> 'GO'", "/* Clausula ORDER BY */",
                      "ORDER BY \"Pecuarista\""}));
    EXPECT_EQ(ids(), (std::vector<int>{4, 5, 1, 3}));
    EXPECT_TRUE(erros.empty());
}

TEST_F(EntryGrid5Test, OrderingAStatementWithoutMarkers) {
    // `whereSoSemMarcador` is the third argument of OrdenaQuery. With true, the WHERE marker is
    // added only if the statement has none; with false, it is added whenever the ORDER BY marker
    // is absent, so the third case ends with two. In the fourth case both markers exist and just
    // the old ORDER BY id is replaced.
    struct Caso {
        Linhas sql;
        bool whereSoSemMarcador;
        Linhas esperado;
    };
    const std::vector<Caso> casos = {
        {{"SELECT * FROM fw_gado"},
         true,
         {"SELECT * FROM fw_gado", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"uf\""}},
        {{"SELECT * FROM fw_gado", "/* Clausula WHERE */"},
         true,
         {"SELECT * FROM fw_gado", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"uf\""}},
        // The record form adds the WHERE marker whenever there was no ORDER BY marker.
        {{"SELECT * FROM fw_gado", "/* Clausula WHERE */"},
         false,
         {"SELECT * FROM fw_gado", "/* Clausula WHERE */", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
          "ORDER BY \"uf\""}},
        {{"SELECT * FROM fw_gado", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY id"},
         false,
         {"SELECT * FROM fw_gado", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"uf\""}},
    };
    for (const Caso& c : casos) {
        db::Query q("Data_Base");
        q.sql().setLines(c.sql);
        q.open();
        // "UF" is asked for but "uf" is written: PostgreSQL folds unquoted names to lower case,
        // and a quoted "UF" would not find that column.
        OrdenaQuery(q, "UF", c.whereSoSemMarcador);
        EXPECT_EQ(q.sql().lines(), c.esperado);
        EXPECT_TRUE(q.active());
    }
    db::Query q("Data_Base");
    // The column is called Nome "x", and inside a quoted identifier each quote is doubled. The
    // same doubling is expected in the ORDER BY, followed by the direction; descending order puts
    // id 5 first.
    q.sql().setLines({"SELECT id \"Nome \"\"x\"\"\" FROM fw_gado"});
    q.open();
    OrdenaQuery(q, "Nome \"x\"", true, "DESC");
    EXPECT_EQ(q.sql().lines().back(), "ORDER BY \"Nome \"\"x\"\"\" DESC");
    EXPECT_EQ(q.field(0).asInteger(), 5);
}

TEST_F(EntryGrid5Test, FilterCriteriaAreRememberedOnlyWhenApplied) {
    f->Show();
    filtro({{"", "UF", "IGUAL", "MS", ""}}, true);
    f->B_Filtro->click();
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(lembrados(), (std::vector<std::string>{"UF IGUAL MS"}));
    // The dialog is gone after use, so what is remembered must come from the form's own
    // Q_Criterio_Filtro2.
    EXPECT_EQ(f->F_FiltroGlobal2, nullptr);

    // A cancelled dialog started with them and leaves them, and the list, unchanged.
    std::vector<TCriterioFiltro> inicio;
    filtro({{"", "UF", "IGUAL", "GO", ""}}, false, &inicio);
    f->B_Filtro->click();
    // Stops the test here if the size is wrong, since the next lines index the vector.
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0].Campo, "UF");
    EXPECT_EQ(inicio[0].Valor1, "MS");
    EXPECT_EQ(lembrados(), (std::vector<std::string>{"UF IGUAL MS"}));
    EXPECT_EQ(ids(), (std::vector<int>{1, 3}));

    // Neither does one with an invalid date.
    filtro({{"", "Data Abate", "IGUAL", "amanhã", ""}}, true);
    // Answers the message box that the invalid date brings up. It has to be queued before the
    // click, because the box opens while the click is still being handled.
    dialogos.answer(ui::mrOk);
    f->B_Filtro->click();
    EXPECT_EQ(lembrados(), (std::vector<std::string>{"UF IGUAL MS"}));
    EXPECT_TRUE(erros.empty()); // the silent abort reaches nobody

    // The new pair replaces the remembered MS instead of joining it: GO or SP gives ids 2 and 5.
    filtro({{"", "UF", "IGUAL", "GO", ""}, {"OU", "UF", "IGUAL", "SP", ""}}, true);
    f->B_Filtro->click();
    EXPECT_EQ(lembrados(), (std::vector<std::string>{"UF IGUAL GO", "UF IGUAL SP"}));
    EXPECT_EQ(ids(), (std::vector<int>{2, 5}));
}

TEST_F(EntryGrid5Test, PrintingWithoutAGridDoesNothing) {
    f->Show();
    // Grid is still empty, so neither a preview nor a message may open; the log would show either
    // one.
    f->B_Print->click();
    EXPECT_TRUE(dialogos.log().empty());
}

TEST_F(EntryGrid5Test, PrintingPreviewsTheListingOfTheGrid) {
    f->Show();
    f->Grid = f->DBGrid1;
    std::string titulo, legenda;
    int desenhadas = 0;
    std::vector<std::string> textos;
    // Captures by reference, which works because the script runs inside the click below, while
    // these locals exist. The values are copied out so that they can be checked after the preview
    // has closed.
    dialogos.modal<TF_VisualizacaoRelatorio>([&](TF_VisualizacaoRelatorio& v) {
        legenda = v.caption();
        titulo = v.Relatorio.QRLabel1->caption;
        desenhadas = v.PaginasDesenhadas;
        textos = v.Relatorio.Paginas().at(0).texts();
        ui::renderToPng(&v, ::testing::TempDir() + "visualizacao_listagem.png");
    });
    f->B_Print->click();
    EXPECT_EQ(legenda, "Visualização");
    // The title is TextoListagem, "Listagem " with its trailing space, followed by the form's
    // caption.
    EXPECT_EQ(titulo, "Listagem Lista de Gado");
    EXPECT_GT(desenhadas, 0);
    for (const char* t : {"Código", "Pecuarista", "Pedro D'Ávila", "512,25"})
        EXPECT_NE(std::find(textos.begin(), textos.end(), t), textos.end()) << t;
    EXPECT_TRUE(erros.empty());
}

TEST_F(EntryGrid5Test, TextsInTheThreeLanguages) {
    struct Caso {
        int idioma;
        const char* novo;
        const char* altera;
        const char* localiza;
        const char* sair;
        const char* listagem;
    };
    for (Caso c : {Caso{1, "&Novo", "&Altera", "&Localiza", "&Sair", "Listagem "},
                   Caso{2, "&Nuevo", "&Edita", "En&contra", "&Salir", "Listado"},
                   Caso{3, "&New", "&Edit", "&Find", "E&xit", "Report"}}) {
        // The language changes after the form was built and without showing it, so the captions
        // must follow the dispatcher at once. The menu item is checked along with its button.
        ui::LangDispatcher::instance().setActiveLanguage(c.idioma);
        EXPECT_EQ(f->B_Novo->caption(), c.novo);
        EXPECT_EQ(f->Novo1->caption(), c.novo);
        EXPECT_EQ(f->B_Altera->caption(), c.altera);
        EXPECT_EQ(f->B_Localiza->caption(), c.localiza);
        EXPECT_EQ(f->B_Sair->caption(), c.sair);
        EXPECT_EQ(f->TextoListagem(), c.listagem);
    }
}

TEST_F(EntryGrid5Test, EnterMovesToTheNextColumnAndWraps) {
    f->Show();
    ui::setFocus(f->DBGrid1);
    f->DBGrid1->setSelectedIndex(2);
    char16_t k = u'\r';
    f->FormKeyPress(k);
    // The key is passed by reference and set to 0 once it is used, so it is not processed a second
    // time. Focus on the grid comes first, as Enter moves the column there: 2 goes to 3, and from
    // 3, the last of four, back to 0.
    EXPECT_EQ(k, 0);
    EXPECT_EQ(f->DBGrid1->selectedIndex(), 3);
    k = u'\r';
    f->FormKeyPress(k);
    EXPECT_EQ(f->DBGrid1->selectedIndex(), 0);
}

} // namespace

} // namespace C_EntryGrid5Test
