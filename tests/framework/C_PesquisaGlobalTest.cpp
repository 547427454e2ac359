// The oldest search dialog: the caller's query with :WordSearch, the typed text with % on the
// chosen side, every column of the chosen row kept, and title ordering ascending then
// descending, with the statement put back when the server refuses the new one.
#include <gtest/gtest.h>

#include "framework/C_PesquisaGlobal.h"
#include "platform/db/Errors.h"
#include "tests/framework/C_PesquisaGlobalApoio.h"

namespace C_PesquisaGlobalTest {

namespace {

using pesquisa_teste::BancoPesquisa;

// Each test gets a fresh form over the three-column query, ready to search by name. The scripted
// dialog handler runs while Open() is showing the form, so the checks on the open window sit
// inside the handler and the checks on the result come after Open() returns.
class PesquisaGlobal : public BancoPesquisa {
protected:
    void SetUp() override {
        // The base attaches "Data_Base" first, since the form's query runs on it; TearDown undoes
        // this in reverse order.
        BancoPesquisa::SetUp();
        form_ = ui::make<TF_PesquisaGlobal>();
        form_->Query.sql().setLines(
            {"SELECT id, nome, peso FROM public.pesquisa_produtor", "WHERE UPPER(nome) LIKE :WordSearch"});
        form_->WordSearch = true;
        // Result columns count from 1: here 1 is id, so Open() gives 4 for José Silva, while 2
        // would give the name.
        form_->ResultField = 1;
    }
    void TearDown() override {
        form_.reset();
        BancoPesquisa::TearDown();
    }
    ui::FormPtr<TF_PesquisaGlobal> form_;
};

TEST(PesquisaGlobalTexto, WordSearchValueByMode) {
    struct Caso {
        const char* texto;
        int modo;
        const char* esperado;
    };
    // The text is trimmed and upper-cased, accents included, then gets % on both sides (0), after
    // it (1) or before it (2). A typed % is kept as it is, so "%" becomes "%%%", and an empty text
    // still gives a pattern that matches any name.
    const Caso casos[] = {
        {" silva ", 0, "%SILVA%"}, {"joão", 1, "JOÃO%"}, {"souza", 2, "%SOUZA"}, {"%", 0, "%%%"}, {"", 0, "%%"},
    };
    for (const Caso& c : casos) EXPECT_EQ(TF_PesquisaGlobal::ValorWordSearch(c.texto, c.modo), c.esperado);
}

TEST_F(PesquisaGlobal, SearchFillsTheParameterAndTheChosenRowStaysForGetResults) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal& f) {
        EXPECT_EQ(f.Word_Search->text(), "%");
        EXPECT_EQ(f.Query.recordCount(), 6);
        EXPECT_EQ(f.ComboBox1->items(), (std::vector<std::string>{"Conteúdo", "Iniciado por", "Finalizado por"}));
        // The apostrophe travels as a parameter value, so it needs no doubling; only "Pedro
        // D'Ávila" contains the pattern.
        f.Word_Search->setText(" d'áv ");
        f.B_Localiza->click();
        EXPECT_EQ(f.Query.paramByName("WordSearch").asString(), "%D'ÁV%");
        EXPECT_EQ(f.Query.recordCount(), 1);
        f.Word_Search->setText("silva");
        // Item 2 is "Finalizado por": "%SILVA" keeps JOÃO DA SILVA and José Silva, the two names
        // that end with it.
        f.ComboBox1->setItemIndex(2);
        f.B_Localiza->click();
        EXPECT_EQ(coluna(f.Query, "id"), (std::vector<std::string>{"1", "4"}));
        f.Query.locate("id", rtl::Variant(4));
        f.B_OK->click();
    });
    EXPECT_EQ(form_->Open(), rtl::Variant(4));
    EXPECT_EQ(form_->GetResults(2), rtl::Variant("José Silva"));
    EXPECT_EQ(form_->GetResults(3).toDouble(), 300.0);
    EXPECT_THROW(form_->GetResults(4), std::out_of_range);

    // Reopening the same form and cancelling clears the row kept from the first search, so
    // GetResults gives null instead of José Silva.
    d.modal<TF_PesquisaGlobal>([](TF_PesquisaGlobal& f) { f.B_Cancela->click(); });
    EXPECT_TRUE(form_->Open().isNull());
    EXPECT_TRUE(form_->GetResults(2).isNull());
}

TEST_F(PesquisaGlobal, TitleClickOrdersAscendingThenDescending) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal& f) {
        ui::GridColumn& peso = f.DBGrid1->column(f.DBGrid1->columnOf("peso"));
        f.DBGrid1TitleClick(f.DBGrid1, peso, 2);
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"peso\"");
        // Id 6 has the lowest weight, 100.00; the descending order below starts with id 3, at
        // 512.25.
        EXPECT_EQ(coluna(f.Query, "id").front(), "6");
        f.DBGrid1TitleClick(f.DBGrid1, peso, 2);
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"peso\" DESC");
        EXPECT_EQ(coluna(f.Query, "id").front(), "3");
        f.DBGrid1TitleClick(f.DBGrid1, peso, 2);
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"peso\"");
        ui::GridColumn& nome = f.DBGrid1->column(f.DBGrid1->columnOf("nome"));
        f.DBGrid1TitleClick(f.DBGrid1, nome, 1);
        // The new ordering replaces the old one: two lines of the query plus a single ORDER BY,
        // ascending again because the column changed.
        EXPECT_EQ(f.Query.sql().count(), 3);
        EXPECT_EQ(f.Query.sql().lines().back(), "ORDER BY \"nome\"");
        f.B_Cancela->click();
    });
    form_->Open();
}

TEST_F(PesquisaGlobal, StatementTheServerRefusesIsPutBackWithAMessage) {
    // PostgreSQL accepts no ORDER BY after LIMIT, so the line added by a title click makes this
    // statement fail.
    form_->Query.sql().setLines(
        {"SELECT id, nome FROM public.pesquisa_produtor", "WHERE UPPER(nome) LIKE :WordSearch ORDER BY id", "LIMIT 3"});
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal& f) {
        const auto antes = f.Query.sql().lines();
        ui::GridColumn& nome = f.DBGrid1->column(f.DBGrid1->columnOf("nome"));
        f.DBGrid1TitleClick(f.DBGrid1, nome, 1);
        EXPECT_EQ(f.Query.sql().lines(), antes);
        // The list is open again with the restored statement, so OK can still return its first
        // row.
        EXPECT_EQ(coluna(f.Query, "id"), (std::vector<std::string>{"1", "2", "3"}));
        f.B_OK->click();
    });
    d.answer(ui::mrOk);
    EXPECT_EQ(form_->Open(), rtl::Variant(1));
    ASSERT_EQ(d.messageTexts().size(), 1u);
    EXPECT_EQ(d.messageTexts()[0], "Erro no filtro!");
}

TEST_F(PesquisaGlobal, WithoutTheSearchPanelTheQueryIsOpenedAsPrepared) {
    form_->WordSearch = false;
    form_->ResultField = 2;
    form_->Query.sql().setLines({"SELECT id, nome FROM public.pesquisa_produtor WHERE id = 2"});
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal>([&](TF_PesquisaGlobal& f) {
        EXPECT_FALSE(f.Panel1->isVisible());
        // A double click on the grid accepts the current row, as B_OK does.
        f.DBGrid1DblClick(f.DBGrid1);
    });
    EXPECT_EQ(form_->Open(), rtl::Variant("Maria Souza"));
    EXPECT_THROW(
        {
            form_->Query.sql().setLines({"SELECT x FROM public.nao_existe"});
            form_->Open();
        },
        db::DatabaseError);
    // Still one entry after two Open() calls: the failed one passed its error to the caller
    // without a dialog.
    EXPECT_EQ(d.log().size(), 1u);
}

} // namespace

} // namespace C_PesquisaGlobalTest
