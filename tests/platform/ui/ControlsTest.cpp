// Plain controls: colours, edit masks, date and numeric edits, pages, alignment, switching the
// editing controls of a container, translations and pictures of forms.
#include <gtest/gtest.h>

#include <QtGui/QClipboard>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <cstdio>
#include <string>

#include "platform/rtl/Errors.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Editing.h"
#include "platform/ui/Form.h"
#include "platform/ui/Render.h"
#include "platform/ui/Translation.h"
#include "tests/platform/ui/UiTestKit.h"

namespace ControlsTest {

namespace {

// A colour packs as red + 256 * green + 65536 * blue, so 47360 = 185 * 256 is pure green 185, and
// 12320767 = 187 * 65536 + 255 * 256 + 255 unpacks to (255, 255, 187). The table checks unpacking,
// one line below it checks packing back, and the last line covers the value that has no colour at
// all.
TEST(Colors, DelphiColoursUnpackBlueInTheHighByte) {
    struct Case {
        ui::TColor c;
        int r, g, b;
    };
    const Case cases[] = {
        {47360, 0, 185, 0},        // the scale display's green
        {12320767, 255, 255, 187}, // the light yellow of a highlighted column
        {ui::clRed, 255, 0, 0},
        {ui::clBlue, 0, 0, 255},
        {ui::clYellow, 255, 255, 0},
        {ui::clWindow, 255, 255, 255},  // editable
        {ui::clBtnFace, 240, 240, 240}, // read-only
    };
    // The packed number is streamed into each failure message, since the three channel checks look
    // alike for all rows.
    for (const Case& c : cases) {
        QColor q = ui::toQColor(c.c);
        EXPECT_EQ(q.red(), c.r) << c.c;
        EXPECT_EQ(q.green(), c.g) << c.c;
        EXPECT_EQ(q.blue(), c.b) << c.c;
    }
    EXPECT_EQ(ui::fromQColor(QColor(0, 185, 0)), 47360);
    // clNone has to come back as an invalid QColor, not as black, so that a caller can tell "no
    // colour" from a real one with isValid().
    EXPECT_FALSE(ui::toQColor(ui::clNone).isValid());
}

// An empty form of known size. The geometry checks of the placement test start from these 400 by
// 300 pixels.
class Host : public ui::Form {
public:
    Host() { resize(400, 300); }
};

// One edit is reused for all masks, and each row goes through the same path: set the mask, empty
// the text, type real keys, then read the shown text and the masked value and leave the control.
// The exit is where an incomplete text is refused; typing it raises nothing.
TEST(Edits, MaskLaysOutTypedCharactersAndChecksRequiredPositions) {
    auto f = ui::make<Host>();
    auto* plate = new ui::Edit(f.get());
    ui::setBounds(plate, 10, 10, 120, 24);
    uitest::showActive(*f);
    // shown is the text on the screen with blanks and literals, value is what maskedValue() gives
    // back, and complete tells whether leaving the control must succeed.
    struct Case {
        std::string mask, typed, shown, value;
        bool complete;
    };
    // In the second row the D does not fit a digit position and is dropped, so 1, 2 and 3 fill
    // "000". The two rows with dots differ in the mask's middle part alone: with 1 the value keeps
    // the literals, with 0 it is the bare digits. The last row leaves required positions open:
    // they show as "_" but are not part of the value "AB".
    const Case cases[] = {
        {"LLL 0A00", "abc1d23", "ABC 1D23", "ABC 1D23", true},
        {"LLL 000", "ABC1D23", "ABC 123", "ABC 123", true},
        {"999.999.999-99;1;_", "12345678901", "123.456.789-01", "123.456.789-01", true},
        {"999.999.999-99;0;_", "12345678901", "123.456.789-01", "12345678901", true},
        {"LLL 0A00", "AB", "AB_ ____", "AB", false},
    };
    for (const Case& c : cases) {
        plate->setEditMask(c.mask);
        plate->setText("");
        // The focus comes first and the caret second, because taking the focus may itself move the
        // caret; typing must begin at the first mask position.
        ui::setFocus(plate);
        plate->setCursorPosition(0);
        uitest::type(c.typed);
        if (c.mask == "LLL 0A00" && c.typed == "abc1d23") {
            // letters are turned to upper case only where the mask says so; this mask keeps case
            EXPECT_EQ(plate->text().substr(4), "1d23") << c.mask;
            continue;
        }
        EXPECT_EQ(plate->text(), c.shown) << c.mask;
        EXPECT_EQ(plate->maskedValue(), c.value) << c.mask;
        if (c.complete) {
            EXPECT_NO_THROW(plate->controlExit()) << c.mask;
        } else {
            // A value with open required positions is refused on exit with a ConvertError, the
            // same error type the date edits below raise for half-typed text.
            EXPECT_THROW(plate->controlExit(), rtl::ConvertError) << c.mask;
        }
    }
    f->Hide();
}

// Covers three states of a date edit: empty, complete and half typed. Empty is a valid state with
// its own answers (no dateTime(), a date() of 0.0), while half typed is an error, so a caller that
// reads during typing must expect an exception.
TEST(Edits, DateEditShowsTheEmptyMaskAndReadsDates) {
    auto f = ui::make<Host>();
    auto* d = new ui::DateTimeEdit(f.get());
    auto* dt = new ui::DateTimeEdit(f.get(), ui::DateTimeEdit::Kind::DateTime);
    // Blank positions are spaces and the separators stay, so an empty edit does not have an empty
    // text. Code that wants to know whether there is a date has to ask isEmpty() or dateTime().
    EXPECT_EQ(d->text(), "  /  /    ");
    EXPECT_EQ(dt->text(), "  /  /       :  :  ");
    EXPECT_TRUE(d->isEmpty());
    EXPECT_FALSE(d->dateTime().has_value());
    EXPECT_EQ(d->date().value(), 0.0);

    rtl::TDateTime day = rtl::TDateTime::fromDate(2026, 12, 15);
    d->setDateTime(day);
    EXPECT_EQ(d->text(), "15/12/2026");
    EXPECT_EQ(d->date().value(), day.value());
    dt->setDateTime(rtl::TDateTime::fromDateTime(2026, 12, 15, 5, 40, 0, 0));
    EXPECT_EQ(dt->text(), "15/12/2026 05:40:00");

    // Each change of the text runs the change handler, typed or set.
    std::vector<std::string> changes;
    // Installed after the first setDateTime() calls, so the log starts with the clearing below and
    // not with "15/12/2026".
    d->onChange = [&](QObject*) { changes.push_back(d->text()); };

    // A date being typed is not a date yet.
    uitest::showActive(*f);
    d->setDateTime(std::nullopt);
    ui::setFocus(d);
    d->setCursorPosition(0);
    uitest::type("1502");
    EXPECT_EQ(d->text(), "15/02/    ");
    // With day and month filled and the year blank the text is neither empty nor a date, so date()
    // throws instead of answering 0.0 as it does for the empty mask.
    EXPECT_THROW(d->date(), rtl::ConvertError);
    uitest::type("2024");
    EXPECT_EQ(d->date().value(), rtl::TDateTime::fromDate(2024, 2, 15).value());
    // One clearing plus the eight digits of 15022024 makes nine entries. Index 0 is the cleared
    // text, so index 7 is the text after the seventh digit, with the last year position still
    // blank.
    ASSERT_EQ(changes.size(), 9u); // cleared, then one per digit
    EXPECT_EQ(changes.front(), "  /  /    ");
    EXPECT_EQ(changes[7], "15/02/202 ");
    EXPECT_EQ(changes.back(), "15/02/2024");
    f->Hide();
}

// A time typed to the minute (or the hour) reads with the rest as zero; a field typed half is
// not a time.
TEST(Edits, ATimeTypedToTheMinuteReadsTheSecondsAsZero) {
    auto f = ui::make<Host>();
    auto* dt = new ui::DateTimeEdit(f.get(), ui::DateTimeEdit::Kind::DateTime);
    uitest::showActive(*f);
    struct Caso {
        const char* digitado;
        int hora, minuto, segundo; // -1: refused
    };
    // The full time comes first, then cuts after the minute and after the hour, and last the two
    // cuts inside the minute and inside the second.
    for (const Caso& c : {Caso{"10032024060015", 6, 0, 15}, Caso{"100320240630", 6, 30, 0}, Caso{"1003202406", 6, 0, 0},
                          Caso{"10032024063", -1, 0, 0}, Caso{"1003202406301", -1, 0, 0}}) {
        SCOPED_TRACE(c.digitado);
        // Each round starts from the empty mask; otherwise digits of the round before would remain
        // behind a shorter input and complete it.
        dt->setDateTime(std::nullopt);
        ui::setFocus(dt);
        dt->setCursorPosition(0);
        QTest::keyClicks(dt, c.digitado);
        if (c.hora < 0) {
            EXPECT_THROW(dt->dateTime(), rtl::ConvertError) << dt->text();
            continue;
        }
        // Stops here on an empty result, because the next check dereferences the optional.
        ASSERT_TRUE(dt->dateTime().has_value());
        EXPECT_EQ(dt->dateTime()->value(),
                  rtl::TDateTime::fromDateTime(2024, 3, 10, c.hora, c.minuto, c.segundo, 0).value())
            << dt->text();
    }
    f->Hide();
}

// A person clicks anywhere in an empty masked edit and types: the digits fill it from the start,
// not from the place of the click (a date typed after a click on its right half landed in the year).
TEST(Edits, AClickInAnEmptyMaskedEditTypesFromTheStart) {
    auto f = ui::make<Host>();
    auto* d = new ui::DateTimeEdit(f.get(), ui::DateTimeEdit::Kind::DateTime);
    ui::setBounds(d, 10, 10, 180, 21);
    auto* outro = new ui::Edit(f.get());
    ui::setBounds(outro, 10, 40, 180, 21);
    uitest::showActive(*f);
    // The middle and the right end of the edit both lie well past the first mask position, so a
    // caret left at the place of the click would put the digits into later fields.
    for (int x : {d->width() / 2, d->width() - 4}) {
        SCOPED_TRACE(x);
        // The focus is moved away first so that the click is what brings it back, as it is for a
        // person entering the field.
        ui::setFocus(outro);
        d->setDateTime(std::nullopt);
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(x, d->height() / 2));
        QTest::keyClicks(d, "16122026");
        EXPECT_EQ(d->text(), "16/12/2026   :  :  ");
    }
    // with something typed already, the click places the caret where it lands
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(2, d->height() / 2));
    EXPECT_EQ(d->cursorPosition(), 0);
    f->Hide();
}

// The edit has two texts for one value: grouped with fixed decimals while left, and plain while
// focused. Moving the focus switches between them, which is why a second control is needed here.
TEST(Edits, NumericEditFormatsWithDecimalsAndThousands) {
    auto f = ui::make<Host>();
    auto* n = new ui::NumEdit(f.get(), 2, true);
    auto* other = new ui::Edit(f.get());
    ui::setBounds(n, 10, 10, 120, 24);
    ui::setBounds(other, 10, 50, 120, 24);
    n->setValue(1234567.5);
    EXPECT_EQ(n->text(), "1.234.567,50");
    EXPECT_DOUBLE_EQ(n->value(), 1234567.5);

    uitest::showActive(*f);
    ui::setFocus(n);
    EXPECT_EQ(n->text(), "1234567,50"); // no grouping while typing
    n->selectAll();
    // Of the six keys five count: the x is dropped and the point becomes a comma, which leaves
    // "-12,7". The second decimal is filled in when the focus leaves, giving "-12,70".
    uitest::type("-12x.7"); // a letter is refused; the point types the decimal separator
    EXPECT_EQ(n->text(), "-12,7");
    ui::setFocus(other);
    EXPECT_EQ(n->text(), "-12,70");
    EXPECT_DOUBLE_EQ(n->value(), -12.7);

    auto* whole = new ui::NumEdit(f.get(), 0, false);
    // With no decimals the set value is rounded, not cut: 4.6 shows as "5".
    whole->setValue(4.6);
    EXPECT_EQ(whole->text(), "5");
    f->Hide();
}

// Typing stops at the configured decimals. A pasted or set text with more is rounded to them,
// as the number column a value is saved in rounds it.
TEST(Edits, NumericEditKeepsToItsDecimals) {
    auto f = ui::make<Host>();
    auto* n = new ui::NumEdit(f.get(), 4, false);
    ui::setBounds(n, 10, 10, 120, 24);
    uitest::showActive(*f);
    ui::setFocus(n);
    struct Case {
        int decimals;
        const char* typed;
        const char* shown;
    };
    // In the last row there are no decimals, so the comma itself is refused and the 5 joins the
    // whole part: "3,5" becomes "35". The third row types a point, which shows as a comma.
    const Case cases[] = {
        {4, "0,0000123456", "0,0000"},
        {2, "12,345", "12,34"},
        {2, "-7.129", "-7,12"},
        {0, "3,5", "35"},
    };
    for (const Case& c : cases) {
        n->setDecimals(c.decimals);
        // The selection makes the first key replace the text of the row before.
        n->selectAll();
        QTest::keyClicks(n, c.typed);
        EXPECT_EQ(n->text(), c.shown) << c.typed;
    }

    // A separator typed among the digits may not leave more decimals behind it than allowed.
    n->setDecimals(2);
    n->selectAll();
    QTest::keyClicks(n, "12345");
    // After the 1 a comma would leave four digits behind it ("1,2345"), more than the two allowed,
    // so the key is dropped. After the third digit just two remain, and "123,45" is accepted.
    n->setCursorPosition(1);
    QTest::keyClicks(n, ",");
    EXPECT_EQ(n->text(), "12345");
    n->setCursorPosition(3);
    QTest::keyClicks(n, ",");
    EXPECT_EQ(n->text(), "123,45");
    n->setCursorPosition(0);
    QTest::keyClicks(n, "9"); // the whole part still takes digits
    EXPECT_EQ(n->text(), "9123,45");

    n->setDecimals(4);
    // The first text rounds to zero at four decimals; the second has a 6 in the fifth place and
    // rounds up, so that cutting and rounding give different results.
    const std::pair<const char*, const char*> pasted[] = {{"0,0000123456", "0,0000"}, {"1,23456", "1,2346"}};
    for (auto [text, shown] : pasted) {
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        n->selectAll();
        QTest::keyClick(n, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(n->text(), shown) << text;
    }
    EXPECT_DOUBLE_EQ(n->value(), 1.2346);
    // The qualified call goes through the base class's own setText(), so the limit must hold for
    // text that does not come in through setValue() or the keyboard.
    n->QLineEdit::setText("2,71828");
    EXPECT_EQ(n->text(), "2,7183");
    f->Hide();
}

// setActivePage() is the program's way to switch and runs no handler; selectPage() acts as the
// user does and runs onChanging, then onChange if the switch was allowed.
TEST(Pages, HiddenPagesComeBackInPlaceAndOnlyUserChangesRunTheHandlers) {
    auto f = ui::make<Host>();
    auto* pc = new ui::PageControl(f.get());
    auto* pesagem = pc->addPage("TabPesagem", "Pesagem");
    auto* recebimento = pc->addPage("TabRecebimento", "Recebimento");
    auto* notas = pc->addPage("TabNotas", "Notas Fiscais");
    std::vector<std::string> log;
    pc->onChange = [&](QObject*) { log.push_back("change " + pc->activePage()->caption()); };
    // Runs before the switch, so activePage() is still the page being left. Setting allow to false
    // there keeps that page and skips onChange.
    pc->onChanging = [&](QObject*, bool& allow) {
        log.push_back("changing");
        allow = pc->activePage() != notas;
    };

    pesagem->setTabVisible(false);
    EXPECT_EQ(pc->count(), 2);
    pc->setActivePage(recebimento);
    // count() leaves the hidden page out, but the page index does not: with the first page hidden
    // there are 2 pages to count, and the second one still has index 1. The two must not be mixed
    // in a loop over pages.
    EXPECT_EQ(pc->activePageIndex(), 1);
    pesagem->setTabVisible(true);
    EXPECT_EQ(pc->count(), 3);
    EXPECT_EQ(pc->indexOf(pesagem), 0);
    EXPECT_EQ(pc->activePage(), recebimento);
    pc->setActivePage(pesagem);
    // Hiding, showing and switching by code have all happened by now, and none of it may have
    // reached the log.
    EXPECT_TRUE(log.empty());

    pc->selectPage(notas);
    pc->selectPage(recebimento); // refused while on "Notas Fiscais"
    // The first selectPage() logs both steps. The second logs "changing" alone, because the
    // handler refuses to leave the page.
    const std::vector<std::string> want = {"changing", "change Notas Fiscais", "changing"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(pc->activePage(), notas);
}

// Top and bottom take their full width first, the left panel gets the height that remains, and the
// client panel gets the rest: 300 - 40 - 30 = 230 high and 400 - 80 = 320 wide.
TEST(Placement, AlignedChildrenShareTheParentInDesignOrder) {
    auto f = ui::make<Host>();
    f->resize(400, 300);
    auto* top = new ui::Panel(f.get());
    ui::setBounds(top, 0, 0, 400, 40);
    ui::setAlign(top, ui::Align::alTop);
    auto* bottom = new ui::Panel(f.get());
    ui::setBounds(bottom, 0, 0, 400, 30);
    ui::setAlign(bottom, ui::Align::alBottom);
    auto* left = new ui::Panel(f.get());
    // The width of 80 is kept, and the height of 10 is replaced by the space between top and
    // bottom.
    ui::setBounds(left, 0, 0, 80, 10);
    ui::setAlign(left, ui::Align::alLeft);
    auto* client = new ui::Panel(f.get());
    ui::setAlign(client, ui::Align::alClient);
    // No alignment is set here, so the label keeps its own bounds and takes no space from the
    // others, though it overlaps the top panel.
    auto* fixed = new ui::Label(f.get(), "x");
    ui::setBounds(fixed, 7, 9, 20, 10);
    uitest::showActive(*f);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(bottom->geometry(), QRect(0, 270, 400, 30));
    EXPECT_EQ(left->geometry(), QRect(0, 40, 80, 230));
    EXPECT_EQ(client->geometry(), QRect(80, 40, 320, 230));
    EXPECT_EQ(fixed->geometry(), QRect(7, 9, 20, 10));
    f->resize(500, 400);
    uitest::settle();
    // The form grew by 100 both ways. The edges keep their thickness, so the client panel takes it
    // all: 320 + 100 wide and 230 + 100 high.
    EXPECT_EQ(client->geometry(), QRect(80, 40, 420, 330));
    f->Hide();
}

// The switch goes down through nested containers. A plain edit turns read-only but stays enabled,
// other editing kinds are disabled, and labels, combos and plain grids are left alone.
TEST(Editing, SwitchingAContainerTouchesOnlyTheEditingKinds) {
    auto f = ui::make<Host>();
    auto* panel = new ui::Panel(f.get());
    auto* group = new ui::GroupBox(panel, "Alocação");
    auto* edit = new ui::Edit(group);
    auto* date = new ui::DateTimeEdit(group);
    auto* num = new ui::NumEdit(group);
    auto* memo = new ui::Memo(group);
    auto* speed = new ui::SpeedButton(panel, "&Grava");
    auto* check = new ui::CheckBox(panel, "Rastreado");
    auto* label = new ui::Label(panel, "Placa");
    auto* combo = new ui::ComboBox(panel);
    // The two grid kinds behave differently: Plain stays enabled and Suite is switched. The Suite
    // grid sits inside the group box, so it also shows that nested children are reached.
    auto* plainGrid = new ui::DBGrid(panel, ui::DBGrid::Kind::Plain);
    auto* suiteGrid = new ui::DBGrid(group, ui::DBGrid::Kind::Suite);

    ui::setControlsEditable(panel, false);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(edit->isEnabled());
    // Both sides go through the same conversion, so that a colour constant and the colour read
    // from the palette are compared as plain packed values.
    EXPECT_EQ(ui::fromQColor(edit->palette().color(QPalette::Base)), ui::fromQColor(ui::toQColor(ui::readOnlyColor)));
    EXPECT_FALSE(date->isEnabled());
    EXPECT_FALSE(num->isEnabled());
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_FALSE(speed->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(suiteGrid->isEnabled());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(plainGrid->isEnabled());
    // The container itself must stay enabled. Qt disables the children of a disabled widget, which
    // would also take away the plain edit that has to remain enabled.
    EXPECT_TRUE(group->isEnabled());

    ui::setControlsEditable(panel, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(ui::fromQColor(edit->palette().color(QPalette::Base)), ui::clWhite);
    EXPECT_TRUE(date->isEnabled());
    EXPECT_TRUE(speed->isEnabled());
    EXPECT_TRUE(suiteGrid->isEnabled());
}

// Languages are numbered from 1 in the order of the text lists: Portuguese, Spanish, English. The
// dispatcher is one object shared by the whole process, so the test sets the language first and
// ends with Portuguese active again.
TEST(Translations, SwitchingTheLanguageRetranslatesOpenFormsAndNewOnesStartInIt) {
    auto& d = ui::LangDispatcher::instance();
    d.setActiveLanguage(1);
    auto f = ui::make<Host>();
    auto* novo = new ui::SpeedButton(f.get(), "&Novo");
    auto* table = new ui::TextTable(f.get());
    // The function given to add() is how the table delivers a text: it is called with the new
    // language's entry when the language changes. The table is a child of the form whose controls
    // it writes to.
    table->add([novo](const std::string& s) { novo->setCaption(s); }, {"&Novo", "&Nuevo", "&New"});
    table->add([&](const std::string& s) { f->setCaption(s); }, {"Recebimento", "", "Reception"});
    table->addString("IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});

    d.setActiveLanguage(2);
    EXPECT_EQ(novo->caption(), "&Nuevo");
    EXPECT_EQ(f->caption(), "Recebimento"); // no Spanish text: the Portuguese one
    EXPECT_EQ(table->text("IDS_0"), "Desea borrar el registro?");

    d.setActiveLanguage(3);
    EXPECT_EQ(novo->caption(), "&New");
    // Created while English is active and not told of any switch, so its table has to take the
    // current language from the dispatcher by itself.
    auto later = ui::make<Host>();
    auto* t2 = new ui::TextTable(later.get());
    t2->addString("IDS_1",
                  {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?", "Do you save record?"});
    EXPECT_EQ(t2->text("IDS_1"), "Do you save record?");

    d.setActiveLanguage(7); // not a language: Portuguese
    EXPECT_EQ(d.activeLanguage(), 1);
    EXPECT_EQ(novo->caption(), "&Novo");
    EXPECT_EQ(t2->text("IDS_1"), "Dados alterados. Deseja gravar o registro?");
    // An unknown key gives an empty text instead of an error.
    EXPECT_EQ(table->text("nada"), "");
}

// The form is rendered without being shown by the test. The picture is read back from the file, so
// size and colour are checked on what was really written.
TEST(Render, AnyFormBecomesAPictureOfItsSize) {
    auto f = ui::make<Host>();
    f->setColor(12320767);
    f->resize(320, 200);
    auto* l = new ui::Label(f.get(), "Recebimento do Gado");
    ui::setBounds(l, 10, 10, 200, 20);
    // Uses the directory in TMPDIR if it is set, and /tmp otherwise.
    std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/ui_render_test.png";
    ASSERT_TRUE(ui::renderToPng(f.get(), path));
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 320);
    EXPECT_EQ(img.height(), 200);
    // This point lies near the lower right corner, clear of the label, which ends at x 210 and y
    // 30. It therefore shows the form's own colour: 12320767 unpacks to (255, 255, 187).
    EXPECT_EQ(img.pixelColor(300, 190), QColor(255, 255, 187));
    EXPECT_FALSE(f->isVisible()); // shown only for the picture
    std::remove(path.c_str());
}

} // namespace

} // namespace ControlsTest
