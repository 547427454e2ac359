// Data-aware controls and the grid on a real query of the test database.
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/ui/Action.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"
#include "platform/ui/InputError.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/TestDb.h"

namespace DBControlsTest {

namespace {

// Gives each test a fresh form and an open query on three known records. The database object is
// shared by the suite; rows, form and error list are renewed per test. Controls reach the data
// through ds, which points to q.
class DataControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The name is the same one the queries are constructed with. The object uses the
        // connection of the test kit instead of opening one.
        database = new db::Database("Data_Base");
        database->attach(testdb::conn());
        testdb::exec(
            testdb::conn(),
            "CREATE TABLE IF NOT EXISTS ui_pesagem ("
            " id integer PRIMARY KEY, placa varchar(8), peso numeric(12,3), data date,"
            " rastreado numeric(1), situacao char(1), observacao varchar(200), linha integer, nota numeric(15))");
        testdb::exec(testdb::conn(),
                     "CREATE TABLE IF NOT EXISTS ui_linha (id_linha integer PRIMARY KEY, descricao varchar(40))");
    }
    static void TearDownTestSuite() {
        // Detached before it is deleted; the connection belongs to the test kit and is not closed
        // here.
        database->detach();
        delete database;
        database = nullptr;
    }
    void SetUp() override {
        // The tables outlast a run (CREATE TABLE IF NOT EXISTS), so the rows are deleted and
        // inserted again. This makes the values used below, such as 1234.5 in record 1, hold in
        // any test order.
        testdb::exec(testdb::conn(), "DELETE FROM ui_pesagem");
        testdb::exec(testdb::conn(), "INSERT INTO ui_pesagem VALUES"
                                     " (1, 'ABC1D23', 1234.5, '2026-12-15', 1, 'R', 'primeira', 10, 10010000077),"
                                     " (2, 'XYZ9876', 800, NULL, NULL, 'C', NULL, 20, NULL),"
                                     " (3, 'KLM4455', 15000.25, '2026-12-16', 0, 'R', 'terceira', 20, NULL)");
        testdb::exec(testdb::conn(), "DELETE FROM ui_linha");
        testdb::exec(testdb::conn(), "INSERT INTO ui_linha VALUES (10, 'Bovinos'), (20, 'Bubalinos'), (30, 'Ovinos')");
        q.setName("Q_Pesagem");
        q.sql().setLines({"select * from ui_pesagem order by id"});
        // Set before the query is opened. The tests can then edit and post, and posted changes are
        // kept as pending, as updatesPending() shows below.
        q.setCachedUpdates(true);
        q.open();
        ds.setDataSet(&q);
        form = ui::make<Host>();
        handled.clear();
        // Errors raised while Qt delivers an event, such as a focus change, end up here instead of
        // in the test body. The tests therefore read handled where an EXPECT_THROW would see
        // nothing.
        ui::setApplicationExceptionHandler([this](QObject*, const std::exception& e) { handled.push_back(e.what()); });
    }
    void TearDown() override {
        // The handler refers to this fixture, so it is removed first. The form goes next, while
        // the data source its controls point to still exists, and the query is unhooked last.
        ui::setApplicationExceptionHandler({});
        form.reset();
        ds.setDataSet(nullptr);
    }

    struct Host : ui::Form {
        Host() { resize(500, 300); }
    };

    static inline db::Database* database = nullptr;
    // Members are destroyed in reverse order, so query and data source have to be declared before
    // the form whose controls use them.
    db::Query q{"Data_Base"};
    db::DataSource ds;
    ui::FormPtr<Host> form;
    std::vector<std::string> handled;
};

// Follows a typed text on its way: the first key puts the query in Edit, the text stays in the
// control, and leaving the control or posting moves it into the field.
TEST_F(DataControls, TypingEditsTheQueryAndTheTextReachesTheFieldOnExitOrPost) {
    auto* placa = new ui::DBEdit(form.get());
    ui::setBounds(placa, 10, 10, 120, 24);
    placa->setDataSource(&ds);
    // The column is named placa in the table; field names are found whatever their case.
    placa->setDataField("PLACA");
    auto* obs = new ui::DBEdit(form.get());
    ui::setBounds(obs, 10, 50, 200, 24);
    obs->setDataSource(&ds);
    obs->setDataField("observacao");
    uitest::showActive(*form);
    EXPECT_EQ(placa->text(), "ABC1D23");

    ui::setFocus(placa);
    placa->selectAll();
    uitest::type("QWE1234");
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("placa").asString(), "ABC1D23"); // not yet
    ui::setFocus(obs);
    EXPECT_EQ(q.fieldByName("placa").asString(), "QWE1234");

    // Posting asks the focused control for what was typed.
    obs->selectAll();
    uitest::type("nova");
    // obs still has the focus, so no exit has written its text. post() has to fetch it from the
    // control before it closes the edit.
    q.post();
    EXPECT_EQ(q.fieldByName("observacao").asString(), "nova");
    EXPECT_TRUE(q.updatesPending());

    // The query moving shows the new record.
    q.next();
    EXPECT_EQ(placa->text(), "XYZ9876");
    // observacao is null in record 2 and shows as an empty text.
    EXPECT_EQ(obs->text(), "");
    form->Hide();
}

// Two stages of refusal: a key that can never belong to a number is dropped while typing, while a
// text that is wrong as a whole is found on leaving. The field keeps its old value through both.
TEST_F(DataControls, ARefusedTextKeepsTheFocusAndReachesTheHandler) {
    auto* peso = new ui::DBEdit(form.get());
    ui::setBounds(peso, 10, 10, 120, 24);
    peso->setDataSource(&ds);
    peso->setDataField("peso");
    auto* other = new ui::DBEdit(form.get());
    ui::setBounds(other, 10, 50, 120, 24);
    other->setDataSource(&ds);
    other->setDataField("placa");
    uitest::showActive(*form);
    ui::setFocus(peso);
    peso->selectAll();
    uitest::type("1x2,5,3"); // the letter is refused by a number field; two commas are not a number
    EXPECT_EQ(peso->text(), "12,5,3");
    uitest::press(Qt::Key_Tab);
    // The refusal and the return of the focus are complete only after pending events have run, so
    // the checks wait for them.
    uitest::settle();
    // Exactly one error: giving the focus back must not check the text again and report it twice.
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), peso);
    EXPECT_DOUBLE_EQ(q.fieldByName("peso").asFloat(), 1234.5);
    // Esc brings the field's value back.
    uitest::press(Qt::Key_Escape);
    // The control still has the focus, so the value comes back in its editing form, without the
    // thousands separator.
    EXPECT_EQ(peso->text(), "1234,5");
    form->Hide();
}

TEST_F(DataControls, AQueryThatCannotBeEditedDropsTheKeys) {
    // Selects the same rows as q but without cached updates, and the control bound to it has to
    // behave as read-only.
    db::Query ro{"Data_Base"};
    ro.sql().setLines({"select * from ui_pesagem order by id"});
    ro.open();
    db::DataSource rods(&ro);
    auto* placa = new ui::DBEdit(form.get());
    placa->setDataSource(&rods);
    placa->setDataField("placa");
    uitest::showActive(*form);
    ui::setFocus(placa);
    uitest::type("Z");
    EXPECT_EQ(placa->text(), "ABC1D23");
    EXPECT_EQ(ro.state(), db::DataSetState::Browse);
    EXPECT_TRUE(placa->isReadOnly());
    // ro and rods end with this function, while the form lives until TearDown(), so the control
    // has to let go of them here.
    placa->setDataSource(nullptr);
    form->Hide();
}

// The format's comma and point stand for grouping and decimals, and the output uses the Brazilian
// signs: 1234.5 with "#,##0.000" shows "1.234,500". With the focus the plain "1234,5" appears,
// which can be typed over and read back.
TEST_F(DataControls, DisplayFormatWhileLeftEditTextWhileFocused) {
    q.fieldByName("peso").setDisplayFormat("#,##0.000");
    auto* peso = new ui::DBEdit(form.get());
    peso->setDataSource(&ds);
    peso->setDataField("peso");
    auto* other = new ui::Edit(form.get());
    ui::setBounds(other, 10, 50, 100, 24);
    EXPECT_EQ(peso->text(), "1.234,500");
    uitest::showActive(*form);
    ui::setFocus(peso);
    EXPECT_EQ(peso->text(), "1234,5");
    ui::setFocus(other);
    EXPECT_EQ(peso->text(), "1.234,500");
    form->Hide();
}

// A null counts as unchecked when shown. A click by the user writes one of the two values, so
// after it the field is no longer null.
TEST_F(DataControls, CheckBoxesStoreTheirCheckedAndUncheckedValues) {
    auto* rastreado = new ui::DBCheckBox(form.get(), "Rastreado");
    rastreado->setDataSource(&ds);
    rastreado->setDataField("rastreado");
    auto* situacao = new ui::DBCheckBox(form.get(), "...");
    // Replaces the default pair, which the other box uses: 1 for checked and 0 for unchecked.
    situacao->setValues("R", "C");
    situacao->setDataSource(&ds);
    situacao->setDataField("situacao");
    std::vector<std::string> clicks;
    // Records the field and not the box, which proves that the new value is already stored when
    // onClick runs.
    situacao->onClick = [&](QObject*) { clicks.push_back(q.fieldByName("situacao").asString()); };

    EXPECT_TRUE(rastreado->checked());
    EXPECT_TRUE(situacao->checked());
    q.next(); // rastreado null, situacao 'C'
    EXPECT_FALSE(rastreado->checked());
    EXPECT_FALSE(situacao->checked());

    situacao->setCheckedByUser(true);
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("situacao").asString(), "R");
    // A single entry: the change of the box caused by q.next() did not count as a click.
    EXPECT_EQ(clicks, std::vector<std::string>{"R"});
    rastreado->setCheckedByUser(true);
    EXPECT_EQ(q.fieldByName("rastreado").asInteger(), 1);
    rastreado->setCheckedByUser(false);
    EXPECT_EQ(q.fieldByName("rastreado").asInteger(), 0);
}

// Two ways to choose a line differ in their effects. setKeyValue() changes the shown text alone,
// while a pick by the user also moves the list query, runs onClick and, on a bound combo, writes
// the key to the field.
TEST_F(DataControls, LookupComboMovesItsListQueryAndWritesTheKey) {
    db::Query linhas{"Data_Base"};
    linhas.sql().setLines({"select * from ui_linha order by id_linha"});
    linhas.open();
    db::DataSource dsLinhas(&linhas);
    auto* combo = new ui::DBLookupComboBox(form.get());
    combo->setListSource(&dsLinhas);
    combo->setKeyField("ID_LINHA");
    combo->setListField("DESCRICAO");
    int clicked = 0;
    combo->onClick = [&](QObject*) { ++clicked; };
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->text(), "");
    combo->setKeyValue(rtl::Variant(30));
    EXPECT_EQ(combo->text(), "Ovinos");
    EXPECT_EQ(clicked, 0);
    // The list query is still on its first record although the combo shows the third line.
    EXPECT_EQ(linhas.recNo(), 1);

    // The user picks the second line.
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(combo->keyValue().toInt(), 20);
    EXPECT_EQ(linhas.recNo(), 2);

    // Bound to a field, the key goes into it.
    auto* bound = new ui::DBLookupComboBox(form.get());
    bound->setListSource(&dsLinhas);
    bound->setKeyField("id_linha");
    bound->setListField("descricao");
    bound->setDataSource(&ds);
    bound->setDataField("linha");
    // Record 1 holds the key 10, which the list query translates to "Bovinos".
    EXPECT_EQ(bound->text(), "Bovinos");
    bound->setCurrentIndex(2);
    Q_EMIT bound->activated(2);
    EXPECT_EQ(q.fieldByName("linha").asInteger(), 30);
    // The list query and its source are local to this test and end before the form does, so both
    // combos are released from them.
    combo->setListSource(nullptr);
    bound->setListSource(nullptr);
}

// A null date shows the blank mask, and the blank mask is written back as null. The middle step
// writes a real date into record 2, whose date was null, so that the blanking afterwards has
// something to remove.
TEST_F(DataControls, DateEditWritesDatesAndBlankMakesTheFieldNull) {
    auto* data = new ui::DBDateTimeEdit(form.get());
    ui::setBounds(data, 10, 10, 100, 24);
    data->setDataSource(&ds);
    data->setDataField("data");
    auto* other = new ui::Edit(form.get());
    ui::setBounds(other, 10, 50, 100, 24);
    EXPECT_EQ(data->text(), "15/12/2026");
    q.next();
    EXPECT_EQ(data->text(), "  /  /    ");
    uitest::showActive(*form);
    ui::setFocus(data);
    data->setCursorPosition(0);
    uitest::type("01022027");
    ui::setFocus(other);
    EXPECT_EQ(q.fieldByName("data").asDateTime().value(), rtl::TDateTime::fromDate(2027, 2, 1).value());
    // Leaving and entering again is needed because the field is written on exit, not while typing.
    ui::setFocus(data);
    data->selectAll();
    uitest::press(Qt::Key_Backspace);
    ui::setFocus(other);
    EXPECT_TRUE(q.fieldByName("data").isNull());
    form->Hide();
}

// The focus changes both text and field: entering shows the plain number, leaving stores it and
// formats it again, so "2500,75" becomes 2500.75 and then "2.500,750". An emptied edit stores
// null, not zero.
TEST_F(DataControls, NumericEditShowsAndWritesNumbers) {
    auto* peso = new ui::DBNumEdit(form.get(), 3, true);
    ui::setBounds(peso, 10, 10, 120, 24);
    peso->setDataSource(&ds);
    peso->setDataField("peso");
    auto* other = new ui::Edit(form.get());
    ui::setBounds(other, 10, 50, 100, 24);
    EXPECT_EQ(peso->text(), "1.234,500");
    uitest::showActive(*form);
    ui::setFocus(peso);
    peso->selectAll();
    uitest::type("2500,75");
    ui::setFocus(other);
    EXPECT_DOUBLE_EQ(q.fieldByName("peso").asFloat(), 2500.75);
    EXPECT_EQ(peso->text(), "2.500,750");
    ui::setFocus(peso);
    peso->selectAll();
    uitest::press(Qt::Key_Backspace);
    ui::setFocus(other);
    EXPECT_TRUE(q.fieldByName("peso").isNull());
    form->Hide();
}

// A number laid into a digit mask keeps the zeros its value drops: the company's document
// mask shows invoice 10010000077 as "001-001-0000077", and what is typed there is stored as
// the number again.
TEST_F(DataControls, NumberInADigitMaskKeepsItsLeadingZeros) {
    const std::string mascara = "000-000-0000000;0;_";
    // The display format serves the control while it is left and the edit mask while it is
    // focused. With the same mask in both, the text does not change as the focus comes and goes.
    q.fieldByName("nota").setDisplayFormat(mascara);
    q.fieldByName("nota").setEditMask(mascara);
    auto* nota = new ui::DBEdit(form.get());
    ui::setBounds(nota, 10, 10, 140, 24);
    nota->setDataSource(&ds);
    nota->setDataField("nota");
    auto* other = new ui::Edit(form.get());
    ui::setBounds(other, 10, 50, 100, 24);
    EXPECT_EQ(nota->text(), "001-001-0000077");
    uitest::showActive(*form);
    ui::setFocus(nota);
    EXPECT_EQ(nota->text(), "001-001-0000077");
    nota->setCursorPosition(0);
    QTest::keyClicks(nota, "0020030000123");
    EXPECT_EQ(nota->text(), "002-003-0000123");
    ui::setFocus(other);
    // The 0 in the mask's middle part leaves the dashes out of the value, and storing a number
    // drops the two leading zeros of 0020030000123.
    EXPECT_EQ(q.fieldByName("nota").asString(), "20030000123");
    EXPECT_EQ(nota->text(), "002-003-0000123");
    EXPECT_EQ(q.fieldByName("nota").displayText(), "002-003-0000123");
    EXPECT_TRUE(ui::renderToPng(form.get(), ::testing::TempDir() + "masked_number.png"));
    q.next(); // no number yet
    // A null is not padded with zeros: the places stay open, so it cannot be taken for the number
    // 0.
    EXPECT_EQ(nota->text(), "___-___-_______");
    form->Hide();
}

// The cell editor the grid has open, if any.
QLineEdit* openCellEditor(ui::DBGrid* grid) {
    // Searches all descendants of the grid and skips hidden ones, since an editor that was closed
    // may not be deleted yet. The grid owns the result, so the tests ask again each time they open
    // a cell.
    for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

// Text still being typed in a grid cell reaches the record whichever way the form saves it,
// and a text the field refuses stops the save.
TEST_F(DataControls, GridCellBeingTypedIsWrittenByEverySave) {
    auto* grid = new ui::DBGrid(form.get());
    ui::setBounds(grid, 0, 0, 480, 200);
    grid->addColumn("placa", "Placa", 90);
    grid->addColumn("observacao", "Observação", 150);
    grid->addColumn("peso", "Peso", 90);
    grid->setDataSource(&ds);
    uitest::showActive(*form);
    struct Case {
        const char* how;
        std::function<void()> save;
    };
    // post() ends the edit, updateRecord() writes the typed text and leaves the record in Edit,
    // and making the grid read-only has to write the text as well, not discard it.
    const Case cases[] = {
        {"post", [&] { q.post(); }},
        {"updateRecord", [&] { q.updateRecord(); }},
        {"grid made read-only", [&] { grid->setReadOnly(true); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Numbered, so a value left by the case before cannot pass for this one.
        const std::string typed = "anotada " + std::to_string(++n);
        grid->setReadOnly(false);
        ui::setFocus(grid);
        grid->selectCell(1, 1);
        // F2 opens the editor of the current cell, which selectCell() has just set to observacao
        // of record 2.
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* cell = openCellEditor(grid);
        ASSERT_TRUE(cell);
        // Selects the old text, so the typed one replaces it: after the first case the cell
        // already holds "anotada 1".
        QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cell, QString::fromStdString(typed));
        EXPECT_EQ(q.state(), db::DataSetState::Edit); // typing in a cell edits the record
        if (n == 1) {
            EXPECT_TRUE(ui::renderToPng(form.get(), ::testing::TempDir() + "grid_cell_typed.png"));
        }
        c.save();
        EXPECT_EQ(q.fieldByName("observacao").asString(), typed);
        // Some of these saves leave the record in Edit; cancelling gives the next case the same
        // starting state.
        if (q.state() != db::DataSetState::Browse) q.cancel();
    }

    grid->setReadOnly(false);
    ui::setFocus(grid);
    grid->selectCell(0, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* cell = openCellEditor(grid);
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, "12,5,3");
    // The test calls post() directly, so the error comes out here and not in the application
    // handler. The record stays in Edit, and the cancel below brings 1234.5 back.
    EXPECT_ANY_THROW(q.post());
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    q.cancel();
    EXPECT_DOUBLE_EQ(q.fieldByName("peso").asFloat(), 1234.5);
    form->Hide();
}

// The selected index is the column of the current cell (what Enter moves); the row is the
// query's current record.
TEST_F(DataControls, GridSelectedIndexIsTheColumnOfTheCurrentCell) {
    auto* grid = new ui::DBGrid(form.get());
    grid->addColumn("placa", "Placa");
    grid->addColumn("peso", "Peso");
    grid->addColumn("data", "Data");
    grid->setDataSource(&ds);
    EXPECT_EQ(grid->selectedIndex(), 0);
    // Row and column differ in the first two cells, so an index that returned the row by mistake
    // would fail.
    const std::pair<int, int> cells[] = {{2, 0}, {0, 2}, {1, 1}};
    for (auto [row, col] : cells) {
        grid->selectCell(row, col);
        EXPECT_EQ(grid->selectedIndex(), col) << row << "," << col;
        EXPECT_EQ(q.recNo(), row + 1);
    }
    grid->setSelectedIndex(2);
    EXPECT_EQ(grid->selectedIndex(), 2);
    EXPECT_EQ(q.recNo(), 2); // another column, the same record
}

// Checks the link in both directions: moving the query moves the grid's current row, and selecting
// a cell moves the query. A change of row also ends an edit in progress.
TEST_F(DataControls, GridFollowsTheQueryAndTheQueryFollowsTheGrid) {
    auto* grid = new ui::DBGrid(form.get());
    ui::setBounds(grid, 0, 0, 480, 200);
    grid->addColumn("PLACA", "Placa", 90);
    grid->addColumn("peso", "Peso", 90);
    // A hidden column keeps its place, so indexes do not shift; visibleColumns() leaves it out.
    grid->addColumn("situacao", "Situação", 60).visible = false;
    grid->setDataSource(&ds);
    // Set after the grid is connected, and still used for the cell text: 15000.25 with "#,0" shows
    // as "15.000".
    q.fieldByName("peso").setDisplayFormat("#,0");
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->cellText(2, 1), "15.000");
    EXPECT_EQ(grid->cellText(0, 0), "ABC1D23");
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->visibleColumns(), (std::vector<int>{0, 1}));

    q.last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    grid->selectCell(1, 0);
    EXPECT_EQ(q.recNo(), 2);

    // An edit in progress is posted when the grid moves to another row.
    q.edit();
    q.fieldByName("placa").setAsString("NEW0001");
    // The edit belongs to record 2. It has to be posted before the query moves to record 1, and
    // the cell of the row left behind then shows the new value.
    grid->selectCell(0, 0);
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
    EXPECT_TRUE(q.updatesPending());
    EXPECT_EQ(grid->cellText(1, 0), "NEW0001");

    std::vector<std::string> titles;
    grid->onTitleClick = [&](QObject*, ui::GridColumn& c, int) { titles.push_back(c.fieldName); };
    // Sends the header's own signal in place of a mouse click. The handler receives the column
    // object, so it can read the field name without knowing the position.
    Q_EMIT grid->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(titles, std::vector<std::string>{"peso"});
}

// The hook gets the values of the row being drawn, which need not be the query's current record:
// row 2 is blue for its own 'R' while the query stays on record 1. It may also read another
// column, as column 0 does here.
TEST_F(DataControls, GridDrawingHookSeesTheRowItDraws) {
    auto* grid = new ui::DBGrid(form.get());
    grid->addColumn("placa", "Placa");
    grid->addColumn("situacao", "Situação");
    grid->setDataSource(&ds);
    grid->onDrawColumnCell = [](ui::DrawCellArgs& a) {
        if (a.selected && a.gridFocused)
            a.fontColor = ui::clWhite;
        else if (a.value("situacao").toString() == "R")
            a.fontColor = ui::clBlue;
    };
    EXPECT_EQ(grid->drawArgs(0, 0).fontColor, ui::clBlue); // current row, grid without focus
    EXPECT_EQ(grid->drawArgs(1, 0).fontColor, ui::clDefault);
    EXPECT_EQ(grid->drawArgs(2, 1).fontColor, ui::clBlue);
    uitest::showActive(*form);
    ui::setFocus(grid);
    // Row 0 is the current row in both checks. With the focus in the grid the first branch of the
    // hook wins, and the colour goes from blue to white.
    EXPECT_EQ(grid->drawArgs(0, 0).fontColor, ui::clWhite);
    form->Hide();
}

// The sum follows the records: 1234.5 + 800 + 15000.25 = 17034.75, and after the first weight
// becomes 1000 it is 16800.25. The text in front of a format is kept, so a count of 3 gives
// "Total:3".
TEST_F(DataControls, GridFooterSumsAndCounts) {
    auto* grid = new ui::DBGrid(form.get(), ui::DBGrid::Kind::Suite);
    grid->addColumn("id", "Empresa");
    grid->addColumn("peso", "Peso");
    grid->column(0).footerKind = ui::FooterKind::Count;
    grid->column(0).footerFormat = "Total:,0";
    grid->column(1).footerKind = ui::FooterKind::Sum;
    grid->column(1).footerFormat = "#,##0.000";
    // The footer settings are plain fields of the column, so the grid has to be told that they
    // changed.
    grid->columnsChanged();
    grid->setFooterVisible(true);
    grid->setDataSource(&ds);
    EXPECT_EQ(grid->footerText(0), "Total:3");
    EXPECT_EQ(grid->footerText(1), "17.034,750");
    q.edit();
    q.fieldByName("peso").setAsFloat(1000);
    q.post();
    EXPECT_EQ(grid->footerText(1), "16.800,250");
    q.close();
    // A closed query has no records to count, and the footer is then empty instead of "Total:0".
    EXPECT_EQ(grid->footerText(0), "");
}

// Esc and Enter in a cell being typed belong to the cell: Esc drops that typing alone (not the
// form's "Sair" on Esc), Enter writes it (not the grid's "Modifica" on Enter, which would throw
// it away). With no cell open the menus have the keys as before.
TEST_F(DataControls, AnOpenCellKeepsEscAndEnterFromTheMenus) {
    int sair = 0, modifica = 0;
    auto* menuForm = new ui::PopupMenu(form.get(), "PopupMenu1");
    menuForm->addItem("Sair1", "&Sair", "Esc", [&](QObject*) { ++sair; });
    form->setPopupMenu(menuForm);
    auto* grid = new ui::DBGrid(form.get(), ui::DBGrid::Kind::Suite);
    ui::setBounds(grid, 0, 0, 480, 200);
    grid->addColumn("placa", "Placa", 90);
    grid->addColumn("observacao", "Observação", 150);
    grid->setDataSource(&ds);
    auto* menuGrade = new ui::PopupMenu(grid, "PopupMenu2");
    menuGrade->addItem("Modifica1", "&Modifica", "Enter", [&](QObject*) {
        ++modifica;
        grid->setReadOnly(false);
    });
    grid->setPopupMenu(menuGrade);
    uitest::showActive(*form);
    // Opens observacao of record 2 and returns its editor, or null if none opened.
    const auto abreCelula = [&] {
        ui::setFocus(grid);
        grid->selectCell(1, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        return openCellEditor(grid);
    };

    QLineEdit* cell = abreCelula();
    ASSERT_TRUE(cell);
    // The field is null in this record, so there is no old text to select first.
    QTest::keyClicks(cell, "2 mancando");
    QTest::keyClick(cell, Qt::Key_Escape);
    uitest::settle();
    EXPECT_EQ(sair, 0) << "Esc in the cell is not the form's";
    EXPECT_EQ(openCellEditor(grid), nullptr);
    // Since the typing in the cell was the sole reason for the edit, dropping it also ends the
    // edit.
    EXPECT_EQ(q.state(), db::DataSetState::Browse) << "only opening the cell had put the row in edit";
    EXPECT_TRUE(q.fieldByName("observacao").isNull());
    EXPECT_TRUE(form->isVisible());

    cell = abreCelula();
    ASSERT_TRUE(cell);
    QTest::keyClicks(cell, "ABC123");
    QTest::keyClick(cell, Qt::Key_Return);
    uitest::settle();
    EXPECT_EQ(modifica, 0) << "Enter in the cell is not the grid's menu";
    EXPECT_EQ(q.fieldByName("observacao").asString(), "ABC123");
    EXPECT_EQ(openCellEditor(grid), nullptr);

    // an edit made before the cell was opened stays when Esc drops the cell's typing
    q.edit();
    q.fieldByName("placa").setAsString("NEW0002");
    cell = abreCelula();
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, "outra");
    QTest::keyClick(cell, Qt::Key_Escape);
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    EXPECT_EQ(q.fieldByName("placa").asString(), "NEW0002");
    EXPECT_EQ(q.fieldByName("observacao").asString(), "ABC123");
    q.post();

    // no cell open: the menus answer
    ui::setFocus(grid);
    // The same two keys go to the grid itself this time, and each counter goes up by exactly one.
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(modifica, 1);
    EXPECT_EQ(sair, 1);
    form->Hide();
}

// A text its field cannot take, typed into a data control or a grid cell, says which field,
// what was typed and what kind of value the field wants; the control keeps the focus.
TEST_F(DataControls, ATypingSlipNamesTheFieldTheTextAndTheKind) {
    std::vector<ui::InputError> erros;
    // Replaces the fixture's handler for this test. Errors of other types still go to handled, so
    // a failed count below can print what arrived instead.
    ui::setApplicationExceptionHandler([&](QObject*, const std::exception& e) {
        if (const auto* ie = dynamic_cast<const ui::InputError*>(&e)) erros.push_back(*ie);
        handled.push_back(e.what());
    });
    // The data control reports this label as the field's name, while the grid cell further down
    // reports its column title, "Peso Líquido".
    q.fieldByName("data").setDisplayLabel("Data Abate");
    auto* data = new ui::DBDateTimeEdit(form.get());
    ui::setBounds(data, 10, 10, 100, 24);
    data->setDataSource(&ds);
    data->setDataField("data");
    auto* other = new ui::Edit(form.get());
    ui::setBounds(other, 10, 50, 100, 24);
    auto* grid = new ui::DBGrid(form.get());
    ui::setBounds(grid, 0, 90, 480, 150);
    grid->addColumn("peso", "Peso Líquido", 90);
    grid->setDataSource(&ds);
    uitest::showActive(*form);

    ui::setFocus(data);
    data->setCursorPosition(0);
    // The mask is completely filled, but February has no day 31, so the text is refused as a date
    // and not as an incomplete mask.
    QTest::keyClicks(data, "31022026");
    ui::setFocus(other);
    uitest::settle();
    ASSERT_EQ(erros.size(), 1u) << (handled.empty() ? "" : handled.back());
    EXPECT_EQ(erros[0].field(), "Data Abate");
    EXPECT_EQ(erros[0].text(), "31/02/2026");
    EXPECT_EQ(erros[0].kind(), ui::InputKind::Date);
    EXPECT_EQ(form->activeControl(), data) << "the focus goes back to the field";
    // The edit has to be emptied before it can be left, because the bad date would be refused
    // again. The blank writes a null, which the cancel then takes back.
    data->selectAll();
    QTest::keyClick(data, Qt::Key_Backspace);
    ui::setFocus(other);
    q.cancel();
    // Cleared so that the count of one below belongs to the grid cell alone.
    erros.clear();

    ui::setFocus(grid);
    grid->selectCell(0, 0);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* cell = openCellEditor(grid);
    ASSERT_TRUE(cell);
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    // The text is reported just as it was typed, letter included, so the cell takes the x and the
    // refusal comes with Enter.
    QTest::keyClicks(cell, "x-3");
    QTest::keyClick(cell, Qt::Key_Return);
    uitest::settle();
    ASSERT_EQ(erros.size(), 1u) << (handled.empty() ? "" : handled.back());
    EXPECT_EQ(erros[0].field(), "Peso Líquido");
    EXPECT_EQ(erros[0].text(), "x-3");
    EXPECT_EQ(erros[0].kind(), ui::InputKind::Number);
    EXPECT_DOUBLE_EQ(q.fieldByName("peso").asFloat(), 1234.5);
    form->Hide();
}

// A column can show a stored value as a box. Ticking it is an edit like any other: it moves the
// query to that row, writes the checked value and leaves the record in Edit, where Esc can still
// undo it.
TEST_F(DataControls, GridCheckBoxColumnAndEscape) {
    auto* grid = new ui::DBGrid(form.get(), ui::DBGrid::Kind::Suite);
    grid->addColumn("placa", "Placa");
    // addColumn() returns the column itself, so these settings change the grid's own column;
    // columnsChanged() then makes the grid take them up.
    ui::GridColumn& s = grid->addColumn("situacao", "...");
    s.checkBox = true;
    s.valueChecked = "R";
    s.valueUnchecked = "C";
    grid->columnsChanged();
    grid->setDataSource(&ds);
    QModelIndex second = grid->model()->index(1, 1);
    EXPECT_EQ(second.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid->drawArgs(0, 1).text, "") << "the box alone, not the value it stores";
    // Goes through the model's check state as the view does on a click. The query is still on
    // record 1, so the model has to move it to record 2 before it writes.
    EXPECT_TRUE(grid->model()->setData(second, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_EQ(q.fieldByName("situacao").asString(), "R");
    EXPECT_EQ(q.state(), db::DataSetState::Edit);
    int key = Qt::Key_Escape;
    // True means that the grid used the key. The edit is cancelled and the box is back at its
    // stored 'C'.
    EXPECT_TRUE(grid->controlKeyDown(key, Qt::NoModifier));
    EXPECT_EQ(q.state(), db::DataSetState::Browse);
    EXPECT_EQ(q.fieldByName("situacao").asString(), "C");

    grid->setReadOnly(true);
    // In a read-only grid the cell loses the flag that lets a user tick it.
    EXPECT_FALSE(grid->model()->flags(second) & Qt::ItemIsUserCheckable);
}

} // namespace

} // namespace DBControlsTest
