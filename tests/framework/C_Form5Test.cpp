// The simple base form: Esc closes it as the exit button does; Enter moves to the next control
// (wrapping), is left to memos and suite grids, and moves a data grid's column.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

#include <string>
#include <vector>

#include "framework/C_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/TestDb.h"

namespace C_Form5Test {

namespace {

// Creates its children in the order a, b, memo, c, which is also their order from top to bottom.
// The Enter tests depend on that sequence, with c as the last stop before the focus wraps to a.
class Simple : public TF_Single_Form5 {
public:
    Simple() {
        setCaption("Conferência");
        a = new ui::Edit(this, "a");
        ui::setBounds(a, 10, 50, 100, 24);
        b = new ui::Edit(this, "b");
        ui::setBounds(b, 10, 80, 100, 24);
        memo = new ui::Memo(this);
        ui::setBounds(memo, 10, 110, 200, 60);
        c = new ui::Edit(this, "c");
        ui::setBounds(c, 10, 180, 100, 24);
    }
    // The action is stored unchanged, so closing goes on as the base form decided; the number of
    // entries tells how many times a close was asked for.
    void FormClose(ui::CloseAction& a) override { closes.push_back(a); }
    ui::Edit *a, *b, *c;
    ui::Memo* memo;
    std::vector<ui::CloseAction> closes;
};

TEST(BaseForm, LooksAsDesigned) {
    auto f = ui::make<Simple>();
    EXPECT_EQ(f->B_Sair->caption(), "&Sair");
    EXPECT_EQ(f->B_Sair->hint(), "Fechar a tela");
    EXPECT_EQ(f->Sair1->caption(), "&Sair");
    EXPECT_EQ(ui::shortCutText(f->Sair1->shortCut()), "Esc");
    EXPECT_TRUE(f->keyPreview());
    EXPECT_EQ(f->B_Sair->width(), 70);
    EXPECT_EQ(f->B_Sair->height(), 26);
    // Simple sets its own caption in the constructor, so the placeholder caption can be seen only
    // on a plain base form.
    auto plain = ui::make<TF_Global_Form5>();
    EXPECT_EQ(plain->caption(), "<Inserir um Título>");
}

TEST(BaseForm, EscAnywhereClosesTheFormAsTheExitButtonDoes) {
    ui::ScriptedDialogs d;
    QWidget* focusedWhenEsc = nullptr;
    // The script has to be queued before ShowModal, which does not return until the form is
    // closed. The focused widget is noted inside it because the focus is lost with the form.
    d.modal<Simple>([&](Simple& f) {
        ui::setFocus(f.memo);
        focusedWhenEsc = QApplication::focusWidget();
        uitest::press(Qt::Key_Escape);
    });
    auto f = ui::make<Simple>();
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_EQ(focusedWhenEsc, f->memo);
    // One entry means that Esc went through the close path once, not once as a key and again as
    // the menu shortcut.
    EXPECT_EQ(f->closes.size(), 1u);

    // Shown without being modal, the exit button hides it.
    auto g = ui::make<Simple>();
    // The form is shown twice: Esc hides it with the focus in an edit, then the button does the
    // same. It is hidden and not destroyed, so g can be shown again.
    uitest::showActive(*g);
    ui::setFocus(g->b);
    uitest::press(Qt::Key_Escape);
    EXPECT_FALSE(g->isVisible());
    uitest::showActive(*g);
    g->B_Sair->click();
    EXPECT_FALSE(g->isVisible());
}

TEST(BaseForm, EnterMovesToTheNextControlAndWrapsButAMemoKeepsIt) {
    auto f = ui::make<Simple>();
    uitest::showActive(*f);
    ui::setFocus(f->a);
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->b);
    EXPECT_EQ(f->a->text(), "a");

    uitest::press(Qt::Key_Return); // into the memo
    // Both sides are compared as ControlEvents pointers, because controlOf maps the focused widget
    // to its control. A failure stops the test here, since the keys that follow go to whatever has
    // the focus.
    ASSERT_EQ(ui::controlOf(QApplication::focusWidget()), static_cast<ui::ControlEvents*>(f->memo));
    f->memo->setPlainText("linha 1");
    // setPlainText leaves the cursor at the start; without this move the line break would land
    // before "linha 1".
    f->memo->moveCursor(QTextCursor::End);
    uitest::press(Qt::Key_Return);
    uitest::type("linha 2");
    EXPECT_EQ(f->memo->text(), "linha 1\nlinha 2");
    EXPECT_EQ(ui::controlOf(QApplication::focusWidget()), static_cast<ui::ControlEvents*>(f->memo));

    ui::setFocus(f->c); // the last control: Enter goes back to the first
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->a);
    f->Hide();
}

class WithGrids : public ::testing::Test {
protected:
    // The name given here is the one the query below uses to find its connection.
    static void SetUpTestSuite() {
        database = new db::Database("Data_Base");
        database->attach(testdb::clerkConn());
    }
    static void TearDownTestSuite() {
        database->detach();
        delete database;
    }
    static inline db::Database* database = nullptr;
};

TEST_F(WithGrids, EnterMovesADataGridsColumnAndIsLeftToASuiteGrid) {
    db::Query q{"Data_Base"};
    q.sql().setLines({"select 1 as a, 2 as b, 3 as c union all select 4, 5, 6"});
    q.open();
    db::DataSource ds(&q);
    auto f = ui::make<Simple>();
    auto* grid = new ui::DBGrid(f.get(), ui::DBGrid::Kind::Plain);
    ui::setBounds(grid, 220, 50, 300, 150);
    grid->addColumn("a");
    // Hiding the middle column gives Enter something to skip: the index should go from 0 to 2, not
    // to 1.
    grid->addColumn("b").visible = false;
    grid->addColumn("c");
    grid->setDataSource(&ds);
    grid->setReadOnly(true);
    auto* suite = new ui::DBGrid(f.get(), ui::DBGrid::Kind::Suite);
    ui::setBounds(suite, 220, 210, 300, 100);
    suite->setDataSource(&ds);
    suite->setReadOnly(true);
    // The grids reach 520 across (220 + 300) and 310 down (210 + 100), so this size holds both.
    f->resize(560, 340);
    uitest::showActive(*f);

    ui::setFocus(grid);
    grid->setSelectedIndex(0);
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(grid->selectedIndex(), 2); // the hidden column is skipped
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(grid->selectedIndex(), 0); // from the last back to the first
    EXPECT_EQ(QApplication::focusWidget(), grid);

    ui::setFocus(suite);
    // The suite grid's column is read and not assumed, so the check holds whatever index it starts
    // on.
    int col = suite->selectedIndex();
    uitest::press(Qt::Key_Return);
    EXPECT_EQ(ui::controlOf(QApplication::focusWidget()), static_cast<ui::ControlEvents*>(suite));
    EXPECT_EQ(suite->selectedIndex(), col);
    f->Hide();
    // Both grids let go of the data source while it and its query still exist.
    grid->setDataSource(nullptr);
    suite->setDataSource(nullptr);
}

} // namespace

} // namespace C_Form5Test
