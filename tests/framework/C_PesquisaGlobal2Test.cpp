// The second search dialog: its own operator order and search button, ROWID shown, a single
// row found left for the user, Enter in the grid confirming.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include "framework/C_PesquisaGlobal2.h"
#include "tests/framework/C_PesquisaGlobalApoio.h"

namespace C_PesquisaGlobal2Test {

namespace {

using pesquisa_teste::BancoPesquisa;

class PesquisaGlobal2 : public BancoPesquisa {};

TEST_F(PesquisaGlobal2, DiffersFromTheScreensDialogWhereItShould) {
    auto form = ui::make<TF_PesquisaGlobal2>();
    const std::string sql = "SELECT ctid::text AS ROWID, id AS \"Código\", nome AS \"Nome\" "
                            "FROM public.pesquisa_produtor ORDER BY id";
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2& f) {
        EXPECT_EQ(f.B_Pesquisa->caption(), "&Pesquisar");
        EXPECT_EQ(f.ComboBox2->items(),
                  (std::vector<std::string>{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
        EXPECT_EQ(f.ComboBox2->text(), "Contendo");
        EXPECT_EQ(f.ComboBox1->items(), (std::vector<std::string>{"rowid", "Código", "Nome"}));
        EXPECT_EQ(f.ComboBox1->text(), "Nome");
        EXPECT_NE(f.DBGrid1->columnOf("rowid"), -1);
        EXPECT_EQ(QApplication::focusWidget(), f.Word_Search);
        // One row found: the dialog stays.
        f.Word_Search->setText("maria");
        f.B_Pesquisa->click();
        EXPECT_EQ(f.Query.recordCount(), 1);
        EXPECT_EQ(f.modalResult(), ui::mrNone);
        // Two searches, then an order: one condition, one order.
        f.Word_Search->setText("silva");
        uitest::press(Qt::Key_Return);
        EXPECT_EQ(linhasCom(f.Query.sql(), "WHERE"), 1);
        ui::GridColumn& nome = f.DBGrid1->column(f.DBGrid1->columnOf("Nome"));
        f.DBGrid1TitleClick(f.DBGrid1, nome, 2);
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"1", "4"}));
        f.Query.last();
        ui::setFocus(f.DBGrid1);
        uitest::press(Qt::Key_Return);
    });
    EXPECT_EQ(form->Open(sql, 3, 3, 1, pgWordSearch), rtl::Variant("José Silva"));

    d.modal<TF_PesquisaGlobal2>([&](TF_PesquisaGlobal2& f) {
        EXPECT_FALSE(f.Panel1->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), f.DBGrid1);
        uitest::press(Qt::Key_Escape);
    });
    EXPECT_TRUE(form->Open(sql, 2, 1, 1, pgSingle).isNull());
}

} // namespace

} // namespace C_PesquisaGlobal2Test
