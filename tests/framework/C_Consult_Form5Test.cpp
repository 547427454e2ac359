// The query form: its commands, the search step and title-click ordering.
#include <gtest/gtest.h>

#include "framework/C_Consult_Form5.h"
#include "platform/ui/Render.h"
#include "tests/framework/C_EntryGrid5Apoio.h"

namespace C_Consult_Form5Test {

namespace {

class Consult_Form5Test : public FormulariosTest {};

TEST_F(Consult_Form5Test, CommandsCaptionsAndHints) {
    auto f = ui::make<TF_Consult_Form5>();
    struct Caso {
        ui::SpeedButton* b;
        const char* legenda;
        const char* dica;
        bool visivel;
    };
    // The chart button is the one command expected to start hidden; the other four are expected on
    // view.
    for (Caso c : {Caso{f->B_Localiza, "&Localizar", "Localiza um registro", true},
                   Caso{f->b_detalhe, "&Detalhes", "Exibir detalhes do item selecionado", true},
                   Caso{f->b_imprime, "&Imprime", "Imprimir os dados da consulta", true},
                   Caso{f->b_grafico, "&Gráfico", "Exibir o gráfico da consulta", false},
                   Caso{f->B_Sair, "&Sair", "Fechar a janela", true}}) {
        EXPECT_EQ(c.b->caption(), c.legenda);
        EXPECT_EQ(c.b->hint(), c.dica);
        // The form is never shown in this test, and Qt reports the children of an unshown window
        // as not visible, so only the explicit hidden flag can tell the buttons apart.
        EXPECT_EQ(!c.b->isHidden(), c.visivel) << c.legenda;
    }
    // The query commands come before the exit button.
    const auto botoes = f->ToolBar1->buttons();
    // A fatal check, because front() and back() on an empty list would be undefined behaviour.
    ASSERT_GE(botoes.size(), 5u);
    EXPECT_EQ(botoes.front(), f->B_Localiza);
    EXPECT_EQ(botoes.back(), f->B_Sair);
    EXPECT_EQ(f->borderStyle(), ui::BorderStyle::bsSizeable);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(Consult_Form5Test, SearchFinishesTheEditAndTitleClickOrders) {
    auto f = ui::make<TF_Consult_Form5>();
    auto* edit = new ui::Edit(f.get());
    ui::setBounds(edit, 10, 50, 100, 22);
    int saidas = 0;
    edit->onExit = [&](QObject*) { ++saidas; };
    db::Query q("Data_Base");
    // The text brings a WHERE marker but no ORDER BY marker. The title click is expected to append
    // both, which is why the WHERE marker stands twice in the lines compared below.
    q.sql().setLines({"SELECT id, uf FROM fw_gado", "/* Clausula WHERE */"});
    q.open();
    db::DataSource ds(&q);
    auto* grade = new ui::DBGrid(f.get());
    grade->setDataSource(&ds);
    grade->addColumn("UF", "UF", 40);
    ui::setBounds(grade, 10, 80, 200, 120);
    f->Show();
    ui::setFocus(edit);
    f->B_Localiza->click();
    // Only the click on the button can have ended the edit, so one exit means that the search ran
    // its handler exactly once.
    EXPECT_EQ(saidas, 1);
    EXPECT_NE(f->activeControl(), edit);

    f->CliqueTitulo(*grade, grade->column(0));
    EXPECT_EQ(q.sql().lines(),
              (std::vector<std::string>{"SELECT id, uf FROM fw_gado", "/* Clausula WHERE */", "/* Clausula WHERE */",
                                        "/* Clausula ORDER BY */", "ORDER BY \"uf\""}));
    // GO sorts before MS, MT and SP, so finding it in the current row shows that the query ran
    // again in the new order.
    EXPECT_EQ(q.fieldByName("uf").asString(), "GO");
    EXPECT_TRUE(ui::renderToPng(f.get(), ::testing::TempDir() + "consult_form5.png"));
    f->Hide();
}

} // namespace

} // namespace C_Consult_Form5Test
