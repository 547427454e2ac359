// The search dialog driven by a parameter record: its statement, the grid of up to ten
// columns, the row returned whole, several rows chosen through SEL, and the active / inactive
// boxes on the column that marks rows in use.
#include <gtest/gtest.h>

#include <QtWidgets/QTableView>

#include "framework/C_PesquisaGlobal5Report.h"
#include "tests/framework/C_PesquisaGlobalApoio.h"

namespace C_PesquisaGlobal5ReportTest {

namespace {

using pesquisa_teste::BancoPesquisa;

class PesquisaReport : public BancoPesquisa {
protected:
    void SetUp() override {
        BancoPesquisa::SetUp();
        form_ = ui::make<TF_PesquisaGlobal5Report>();
        p_.Sql = "SELECT id AS \"Código\", nome AS \"Nome\", ativo FROM public.pesquisa_produtor ORDER BY id";
        p_.ResultField = 1;
        p_.DefaultField = 2;
        p_.DefaultOperator = 3;
    }
    void TearDown() override {
        form_.reset();
        BancoPesquisa::TearDown();
    }
    ui::FormPtr<TF_PesquisaGlobal5Report> form_;
    TParametrosPesquisa p_;
};

TEST_F(PesquisaReport, ActiveRowsAtStartAndTheChosenRowComesBackWhole) {
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report& f) {
        EXPECT_EQ(f.Query.sql()[0], "SELECT T.*  FROM (");
        EXPECT_EQ(f.CampoAtivo(), "ativo");
        EXPECT_TRUE(f.CheckAtivo->isVisible());
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"1", "2", "4", "6"}));
        f.CheckInativo->setCheckedByUser(true);
        EXPECT_EQ(f.Query.recordCount(), 6);
        f.CheckAtivo->setCheckedByUser(false);
        EXPECT_EQ(coluna(f.Query, "Código"), (std::vector<std::string>{"3", "5"}));
        // The search and the boxes together.
        f.Word_Search->setText("ávila");
        f.B_Localiza->click();
    });
    EXPECT_EQ(form_->Open(p_), (std::vector<std::string>{"3", "Pedro D'Ávila", "0"}));

    // The boxes keep their state; hidden on request, no filter at all.
    p_.EscondeCheckAtivoInativo = true;
    d.modal<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report& f) {
        EXPECT_FALSE(f.CheckAtivo->isVisible());
        EXPECT_EQ(f.Query.recordCount(), 6);
        f.B_Cancela->click();
    });
    EXPECT_TRUE(form_->Open(p_).empty());
}

TEST_F(PesquisaReport, SeveralRowsChosenThroughSel) {
    p_.utilizaMultiplasSelecao = true;
    p_.nomeCampoAtivo = "ATIVO";
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report& f) {
        f.CheckInativo->setCheckedByUser(true);
        EXPECT_EQ(f.cxGrid1->model()->headerData(0, Qt::Horizontal).toString(), "SEL");
        f.SelecionarTodos1Click(nullptr);
        EXPECT_EQ(f.Marcadas(), 6);
        f.DesmarcarTodos1Click(nullptr);
        EXPECT_EQ(f.Marcadas(), 0);
        f.Marca(1, true);
        f.Marca(4, true);
        f.InverterSelecao1Click(nullptr);
        f.InverterSelecao1Click(nullptr);
        // A search that finds one row leaves the choice to the user and starts it again.
        f.Word_Search->setText("silva");
        f.ComboBox2->setText("Finalizado");
        f.B_Localiza->click();
        EXPECT_EQ(f.modalResult(), ui::mrNone);
        EXPECT_EQ(f.Marcadas(), 0);
        f.Word_Search->setText("");
        f.ComboBox2->setText("Contendo");
        f.B_Localiza->click();
        f.Marca(1, true);
        f.Marca(4, true);
        // The check column of the grid is the same choice.
        QAbstractItemModel* m = f.cxGrid1->model();
        m->setData(m->index(5, 0), Qt::Checked, Qt::CheckStateRole);
        EXPECT_EQ(m->data(m->index(4, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        f.B_OK->click();
    });
    EXPECT_EQ(form_->Open(p_), (std::vector<std::string>{"2", "5", "6"}));
}

TEST_F(PesquisaReport, GridShowsTenColumnsAndNoRowid) {
    p_.Sql = "SELECT ctid::text AS ROWID, id AS c1, 2 AS c2, 3 AS c3, 4 AS c4, 5 AS c5, 6 AS c6, 7 AS c7, "
             "8 AS c8, 9 AS c9, 10 AS c10, 11 AS c11 FROM public.pesquisa_produtor WHERE id = 2";
    p_.Style = pgSingle;
    ui::ScriptedDialogs d;
    d.modal<TF_PesquisaGlobal5Report>([&](TF_PesquisaGlobal5Report& f) {
        EXPECT_EQ(f.ColunasGrade(),
                  (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"}));
        EXPECT_FALSE(f.CheckAtivo->isVisible());
        EXPECT_FALSE(f.Panel1->isVisible());
        f.B_OK->click();
    });
    auto linha = form_->Open(p_);
    ASSERT_EQ(linha.size(), 12u);
    EXPECT_EQ(linha[1], "2");
    EXPECT_EQ(linha[11], "11");
}

} // namespace

} // namespace C_PesquisaGlobal5ReportTest
