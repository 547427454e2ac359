// The action guard, the key dispatch (menu shortcuts, key preview, control handlers) and the
// form lifecycle around closing and destruction.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/Errors.h"
#include "platform/ui/Action.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/platform/ui/UiTestKit.h"

namespace FormTest {

namespace {

// The exception handler is shared by the whole program, and the tests install lambdas that refer
// to their own locals. Clearing it in a destructor covers early returns from ASSERT too, so no
// later test calls into a finished one.
struct HandlerReset {
    ~HandlerReset() { ui::setApplicationExceptionHandler({}); }
};

TEST(ActionGuard, SilentAbortShowsNothingAndOtherFailuresReachTheHandler) {
    HandlerReset reset;
    ui::ScriptedDialogs d; // any message box would be a failure
    std::vector<std::string> handled;
    ui::setApplicationExceptionHandler([&](QObject*, const std::exception& e) { handled.push_back(e.what()); });
    // Abort is the silent way out of an action: the guard swallows it, so it appears neither in
    // the handler's list nor in a message box.
    ui::runAction(nullptr, [] { db::Abort(); });
    ui::runAction(nullptr, [] { throw db::DatabaseError("duplicate key value", "23505"); });
    // A thrown value that is no std::exception has no text of its own. The handler still gets an
    // exception, with the fixed text "Erro desconhecido".
    ui::runAction(nullptr, [] { throw 42; });
    const std::vector<std::string> want = {"duplicate key value", "Erro desconhecido"};
    EXPECT_EQ(handled, want);
    EXPECT_TRUE(d.log().empty());
}

TEST(ActionGuard, WithoutAHandlerAPlainMessageBoxShowsTheText) {
    HandlerReset reset;
    ui::setApplicationExceptionHandler({});
    struct Case {
        std::string thrown, shown;
    };
    // The text is tidied before it is shown. One ending in "!" stays as it is, others gain a full
    // stop, and a trailing line break is dropped first: "Conexão perdida\n" becomes "Conexão
    // perdida.".
    const Case cases[] = {
        {"Sequence talvo.sq_x não existe!", "Sequence talvo.sq_x não existe!"},
        {"Campo obrigatório", "Campo obrigatório."},
        {"Conexão perdida\n", "Conexão perdida."},
        {"Valor inválido: 12", "Valor inválido: 12."},
    };
    for (const Case& c : cases) {
        // A driver per case, holding exactly one answer: a second box, or none at all, would be a
        // failure.
        ui::ScriptedDialogs d;
        d.answer(ui::mrOk);
        ui::runAction(nullptr, [&] { throw std::runtime_error(c.thrown); });
        ASSERT_EQ(d.messages().size(), 1u) << c.thrown;
        EXPECT_EQ(d.messages()[0].text, c.shown);
        EXPECT_EQ(d.messages()[0].icon, ui::Icon::Error);
        EXPECT_EQ(d.messages()[0].caption, ui::applicationTitle());
    }
}

TEST(ActionGuard, AFailingHandlerStillLetsTheUserSeeTheFailure) {
    HandlerReset reset;
    // A handler may itself fail, for instance when it needs the database. That second exception
    // must not hide the first or escape the guard.
    ui::setApplicationExceptionHandler(
        [](QObject*, const std::exception&) { throw std::runtime_error("sem conexão com o banco"); });
    ui::ScriptedDialogs d;
    d.answer(ui::mrOk);
    ui::runAction(nullptr, [] { throw std::runtime_error("Pesagem não gravada"); });
    ASSERT_EQ(d.messages().size(), 1u);
    // The original failure comes first and the handler's own follows in brackets after an empty
    // line.
    EXPECT_EQ(d.messages()[0].text, "Pesagem não gravada\n\n(sem conexão com o banco)");
    EXPECT_EQ(d.messages()[0].icon, ui::Icon::Error);
}

TEST(ActionGuard, TheWaitCursorGoesAwayAlsoWhenTheWorkFails) {
    EXPECT_FALSE(ui::waitCursorShown());
    try {
        // Destroyed while the exception unwinds, before the catch below is entered, so the cursor
        // needs no clean-up there.
        ui::WaitCursor busy;
        EXPECT_TRUE(ui::waitCursorShown());
        { ui::WaitCursor nested; }
        // The end of the nested cursor must not end the outer one: the wait cursor stays until the
        // outermost object goes.
        EXPECT_TRUE(ui::waitCursorShown());
        throw std::runtime_error("consulta falhou");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ui::waitCursorShown());
    // Qt keeps override cursors on a stack. A null here means every one pushed was also popped.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ActionGuard, NestedActionsPropagateToTheOutermost) {
    HandlerReset reset;
    std::vector<std::string> handled;
    ui::setApplicationExceptionHandler([&](QObject*, const std::exception& e) { handled.push_back(e.what()); });
    bool afterInner = false;
    ui::runAction(nullptr, [&] {
        EXPECT_TRUE(ui::inAction());
        try {
            // Inside another action the guard does not report. The failure belongs to the
            // surrounding code, which may catch it and go on or let it pass.
            ui::runAction(nullptr, [] { throw std::runtime_error("interna"); });
            ui::rethrowPending();
        } catch (const std::exception& e) {
            // Reached through Qt, the inner failure is kept for the caller.
            EXPECT_STREQ(e.what(), "interna");
            afterInner = true;
            // Thrown on to the outermost action, which alone calls the handler. That is why the
            // list below has one entry although two guards saw the failure.
            throw;
        }
    });
    EXPECT_TRUE(afterInner);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], "interna");
    // The guard's nesting is unwound even after a failure, so the next action counts as outermost
    // again.
    EXPECT_FALSE(ui::inAction());
}

// A form with two edits whose exit check can fail.
class TwoEdits : public ui::Form {
public:
    // Both edits are children of the form, which deletes them; the plain pointers are for access
    // only.
    explicit TwoEdits(QWidget* owner = nullptr) : ui::Form(owner) {
        resize(300, 120);
        a = new ui::Edit(this);
        ui::setBounds(a, 10, 10, 200, 24);
        b = new ui::Edit(this);
        ui::setBounds(b, 10, 50, 200, 24);
        // The exit is recorded before the check throws, so a failing exit is counted too.
        a->onExit = [this](QObject*) {
            exits.push_back("a");
            if (failExit) throw std::runtime_error("código inválido");
        };
        a->onEnter = [this](QObject*) { enters.push_back("a"); };
        b->onEnter = [this](QObject*) { enters.push_back("b"); };
    }
    ui::Edit* a;
    ui::Edit* b;
    bool failExit = false;
    std::vector<std::string> exits, enters;
};

TEST(FocusAndExit, TakingTheFocusAwayRunsTheExitAndItsFailureReachesTheCaller) {
    HandlerReset reset;
    auto f = ui::make<TwoEdits>();
    // Focus events reach a control only in the active window, so the form is shown and activated
    // before focus is set.
    uitest::showActive(*f);
    ASSERT_TRUE(ui::setFocus(f->a));
    EXPECT_EQ(f->enters, std::vector<std::string>{"a"});
    f->failExit = true;
    bool caught = false;
    ui::runAction(f.get(), [&] {
        try {
            // Clearing the active control takes the focus from the first edit and runs its exit.
            // As code asked for the change, the failure comes out of this call and can be caught
            // here, not in the handler.
            f->setActiveControl(nullptr);
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "código inválido");
            caught = true;
        }
    });
    EXPECT_TRUE(caught);
    // One entry: the failed exit is not run a second time.
    EXPECT_EQ(f->exits, std::vector<std::string>{"a"});
    f->Hide();
}

TEST(FocusAndExit, AFailedExitOfAUserFocusChangeGoesToTheHandler) {
    HandlerReset reset;
    std::vector<std::string> handled;
    ui::setApplicationExceptionHandler([&](QObject*, const std::exception& e) { handled.push_back(e.what()); });
    auto f = ui::make<TwoEdits>();
    uitest::showActive(*f);
    ui::setFocus(f->a);
    f->failExit = true;
    // A key press has no calling code to catch the failure, so it ends at the handler.
    uitest::press(Qt::Key_Tab); // the user moves on
    EXPECT_EQ(handled, std::vector<std::string>{"código inválido"});
    // The failed check does not hold the focus back: the second edit is entered all the same.
    EXPECT_EQ(f->enters.back(), "b");
    f->Hide();
}

// A form with a pop-up menu, key preview and a control key handler, recording what saw a key.
class Keys : public ui::Form {
public:
    Keys() {
        resize(300, 100);
        edit = new ui::Edit(this);
        ui::setBounds(edit, 10, 10, 200, 24);
        menu = new ui::PopupMenu(this, "PopupMenu1");
        // Each item's shortcut is given as text, and its handler writes to the log shared with the
        // key handlers, so the order of entries shows who saw a key first.
        sair = menu->addItem("Sair1", "&Sair", "Esc", [this](QObject*) { log.push_back("menu Esc"); });
        novo = menu->addItem("Novo1", "&Novo", "Ins", [this](QObject*) { log.push_back("menu Ins"); });
        exclui = menu->addItem("Exclui1", "&Exclui", "Ctrl+Del", [this](QObject*) { log.push_back("menu Ctrl+Del"); });
        setPopupMenu(menu);
        // The key is passed by reference, and setting it to 0 swallows it. F3 therefore stops
        // here, while others go on.
        edit->onKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
            log.push_back("edit down " + std::to_string(key));
            if (key == Qt::Key_F3) key = 0;
        };
        // Works on the character, not the key: what is left in the reference is what the edit
        // inserts.
        edit->onKeyPress = [this](QObject*, char16_t& key) {
            log.push_back(std::string("edit press ") + static_cast<char>(key));
            if (key == u'a') key = u'A';
        };
    }
    // Called only while key preview is on, and ahead of the edit's own handler; F9 goes no further
    // than this.
    void FormKeyDown(int& key, Qt::KeyboardModifiers) override {
        log.push_back("form down " + std::to_string(key));
        if (key == Qt::Key_F9) key = 0;
    }
    void FormKeyPress(char16_t& key) override {
        log.push_back(std::string("form press ") + static_cast<char>(key));
        // Swallows Enter as a character, so the edit's press handler does not see it.
        if (key == u'\r') key = 0;
    }
    ui::Edit* edit;
    ui::PopupMenu* menu;
    ui::MenuItem *sair, *novo, *exclui;
    std::vector<std::string> log;
};

TEST(KeyDispatch, MenuShortcutsComeFirstAndOnlyWhenEnabled) {
    auto f = ui::make<Keys>();
    f->setKeyPreview(true);
    uitest::showActive(*f);
    ui::setFocus(f->edit);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::string first;
    };
    // Modifiers are part of the match. Ctrl+Del belongs to a menu item, but Del alone matches none
    // and goes to the form's handler.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, "menu Esc"},
        {Qt::Key_Insert, Qt::NoModifier, "menu Ins"},
        {Qt::Key_Delete, Qt::ControlModifier, "menu Ctrl+Del"},
        {Qt::Key_Delete, Qt::NoModifier, "form down " + std::to_string(Qt::Key_Delete)},
    };
    for (const Case& c : cases) {
        f->log.clear();
        uitest::press(c.key, c.mods);
        ASSERT_FALSE(f->log.empty()) << c.first;
        EXPECT_EQ(f->log.front(), c.first);
        // True when the expected entry starts with "menu". Such a key is used up by the shortcut,
        // so no handler may add a second entry.
        if (c.first.rfind("menu", 0) == 0) {
            EXPECT_EQ(f->log.size(), 1u) << "the key went further";
        }
    }
    // A disabled item lets the key through to the handlers.
    f->sair->setEnabled(false);
    f->log.clear();
    uitest::press(Qt::Key_Escape);
    ASSERT_FALSE(f->log.empty());
    EXPECT_EQ(f->log.front(), "form down " + std::to_string(Qt::Key_Escape));
    f->Hide();
}

TEST(KeyDispatch, KeyPreviewRunsBeforeTheControlAndCanSwallowOrChangeTheKey) {
    auto f = ui::make<Keys>();
    f->setKeyPreview(true);
    uitest::showActive(*f);
    ui::setFocus(f->edit);

    uitest::press(Qt::Key_F9);
    EXPECT_EQ(f->log, std::vector<std::string>{"form down " + std::to_string(Qt::Key_F9)});

    f->log.clear();
    // The form lets F3 pass and the edit zeroes it, so there are two entries.
    uitest::press(Qt::Key_F3);
    const std::vector<std::string> f3 = {"form down " + std::to_string(Qt::Key_F3),
                                         "edit down " + std::to_string(Qt::Key_F3)};
    EXPECT_EQ(f->log, f3);

    f->log.clear();
    uitest::press(Qt::Key_Return);
    // Three entries, not four: form down, edit down, form press. The form zeroes the character, so
    // the edit's press handler is not reached.
    ASSERT_EQ(f->log.size(), 3u);
    EXPECT_EQ(f->log[2], "form press \r");

    // The edit's handler turns "a" into "A": the edit receives the changed character.
    f->log.clear();
    uitest::type("ab");
    EXPECT_EQ(f->edit->text(), "Ab");

    // Without key preview the form's handlers see nothing.
    f->setKeyPreview(false);
    f->log.clear();
    // The same F9 the form swallowed above now goes straight to the edit.
    uitest::press(Qt::Key_F9);
    EXPECT_EQ(f->log, std::vector<std::string>{"edit down " + std::to_string(Qt::Key_F9)});
    f->Hide();
}

TEST(KeyDispatch, ShortcutTexts) {
    struct Case {
        std::string text;
        int key;
        Qt::KeyboardModifiers mods;
        std::string back;
    };
    // The last column is the text written back. It differs from the input only for "Insert", which
    // is read as the same key as "Ins" and written in the short form.
    const Case cases[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, "Esc"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "Enter"},
        {"Ins", Qt::Key_Insert, Qt::NoModifier, "Ins"},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, "Ins"},
        {"Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Del"},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, "Alt+Enter"},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "Ctrl+F"},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "Ctrl+P"},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
        {"F3", Qt::Key_F3, Qt::NoModifier, "F3"},
        {"F5", Qt::Key_F5, Qt::NoModifier, "F5"},
        {"F9", Qt::Key_F9, Qt::NoModifier, "F9"},
        {"Alt+F4", Qt::Key_F4, Qt::AltModifier, "Alt+F4"},
    };
    for (const Case& c : cases) {
        ui::ShortCut s = ui::shortCut(c.text);
        EXPECT_EQ(s.key, c.key) << c.text;
        EXPECT_EQ(s.mods, c.mods) << c.text;
        EXPECT_EQ(ui::shortCutText(s), c.back) << c.text;
    }
    // A known modifier does not save an unknown key name: the text is rejected outright, not read
    // as a shortcut without a key.
    EXPECT_THROW(ui::shortCut("Ctrl+Nada"), std::invalid_argument);
    // The keypad's Enter is Enter.
    EXPECT_EQ(ui::normaliseKey(Qt::Key_Enter), Qt::Key_Return);
}

// Logs under a name so that several forms can share one log and their order can be compared. The
// log is held by reference and must outlive the forms.
class Closing : public ui::Form {
public:
    explicit Closing(std::vector<std::string>& log, QWidget* owner = nullptr, std::string name = "form")
        : ui::Form(owner), log_(log), name_(std::move(name)) {}
    ui::CloseAction action = ui::CloseAction::caHide;
    void FormClose(ui::CloseAction& a) override {
        log_.push_back(name_ + " close");
        // The answer goes back through the reference and decides whether Close leaves the form
        // open, hides it or frees it.
        a = action;
    }
    void FormDestroy() override { log_.push_back(name_ + " destroy"); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(FormLifecycle, CloseActionsHideRefuseOrFree) {
    std::vector<std::string> log;
    auto f = ui::make<Closing>(log);
    uitest::showActive(*f);
    // The same form is closed twice. caNone leaves it visible and usable, so the second Close can
    // still hide it.
    f->action = ui::CloseAction::caNone;
    f->Close();
    EXPECT_TRUE(f->isVisible());
    f->action = ui::CloseAction::caHide;
    f->Close();
    EXPECT_FALSE(f->isVisible());

    // caFree makes the form delete itself, so it comes from create and is not held by an owning
    // pointer, which would delete it again. The QPointer turns null when the form is gone.
    QPointer<Closing> freed = ui::create<Closing>(log, nullptr, "freed");
    uitest::showActive(*freed);
    freed->action = ui::CloseAction::caFree;
    freed->Close();
    // FormDestroy has already run when Close returns, although the object itself may go later.
    EXPECT_EQ(log.back(), "freed destroy");
    uitest::settle();
    // Qt puts off deleteLater until an event loop handles it. None is running here, so the pending
    // deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());
}

TEST(FormLifecycle, OwnedFormsAreDestroyedWithTheirFormDestroy) {
    std::vector<std::string> log;
    {
        auto owner = ui::make<Closing>(log, nullptr, "owner");
        // The returned pointer can be dropped because the owner deletes the child. The owner's
        // FormDestroy runs first, and the child's still runs although nobody destroyed it
        // directly.
        ui::create<Closing>(log, owner.get(), "child");
    }
    const std::vector<std::string> want = {"owner destroy", "child destroy"};
    EXPECT_EQ(log, want);
}

TEST(FormLifecycle, AFailingFormCreateReleasesTheForm) {
    struct Bad : ui::Form {
        // The flag lives in the test, since the form no longer exists when it is checked.
        explicit Bad(bool& destroyed) : destroyed_(destroyed) {}
        void FormCreate() override { throw std::runtime_error("sem acesso"); }
        void FormDestroy() override { destroyed_ = true; }
        bool& destroyed_;
    };
    bool destroyed = false;
    // The caller never receives a pointer to clean up, so create itself has to run FormDestroy
    // before letting the exception through.
    EXPECT_THROW(ui::create<Bad>(destroyed), std::runtime_error);
    EXPECT_TRUE(destroyed);
}

TEST(FormLifecycle, ButtonWithAModalResultEndsTheModalShowing) {
    ui::ScriptedDialogs d;
    struct Dlg : ui::Form {
        Dlg() {
            ok = new ui::Button(this, "&OK");
            // The result sits on the button: a click passes it to the form and so ends the
            // showing, with no code for that in onClick. The flag shows that the click handler
            // runs as well.
            ok->setModalResult(ui::mrOk);
            ok->onClick = [this](QObject*) { clicked = true; };
        }
        ui::Button* ok;
        bool clicked = false;
    };
    d.modal<Dlg>([](Dlg& f) { f.ok->click(); });
    auto f = ui::make<Dlg>();
    EXPECT_EQ(f->ShowModal(), ui::mrOk);
    EXPECT_TRUE(f->clicked);
}

TEST(FormLifecycle, WindowCloseButtonOfAModalFormRunsTheCloseQuery) {
    std::vector<std::string> log;
    ui::ScriptedDialogs d;
    // The cast picks Qt's own close() instead of the form's Close(), so the request comes in the
    // way the title bar button sends it.
    d.modal([](ui::Form& f) { static_cast<QWidget&>(f).close(); }); // the window manager's close
    auto f = ui::make<Closing>(log);
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    // The close went through FormClose before anything else was logged, and the showing ended with
    // mrCancel because no result had been set.
    EXPECT_EQ(log.front(), "form close");
}

} // namespace

} // namespace FormTest
