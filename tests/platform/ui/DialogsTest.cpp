// The dialogs seam: the scripted driver answers, records and fails on surprises; modal forms
// run their script in place of an event loop, with the close query honoured.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Action.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"

namespace DialogsTest {

namespace {

// A driver whose failures are collected instead of failing the test.
struct Captured {
    // Must stay declared before d. Members are destroyed in reverse order, so d reports its unused
    // answers while this vector still exists.
    std::vector<std::string> failures; // outlives the driver, which reports when it ends
    ui::ScriptedDialogs d;
    Captured() {
        // The hook holds this object's address, so a Captured has to stay where it was built; a
        // copy or a move would leave the hook writing to the first one.
        d.setFailureHook([this](const std::string& w) { failures.push_back(w); });
    }
};

TEST(ScriptedDialogs, RecordsEachMessageAndAnswersInOrder) {
    ui::ScriptedDialogs d;
    // Answers form a queue and are taken in the order they were added: the first box gets mrYes,
    // the second mrCancel.
    d.answer(ui::mrYes).answer(ui::mrCancel);
    EXPECT_EQ(ui::messageDlg("Deseja excluir registro?", ui::Icon::Question, ui::mbYesNo), ui::mrYes);
    EXPECT_EQ(ui::messageBox("Atenção! Balança não parametrizada", "Atenção", ui::Icon::Warning, ui::mbYesNoCancel),
              ui::mrCancel);
    const std::vector<ui::Message> msgs = d.messages();
    ASSERT_EQ(msgs.size(), 2u);
    const ui::Message& first = msgs[0];
    EXPECT_EQ(first.icon, ui::Icon::Question);
    EXPECT_EQ(first.text, "Deseja excluir registro?");
    // The buttons are recorded as a set of flags, so the ready-made pair mbYesNo compares equal to
    // its two flags joined.
    EXPECT_EQ(first.buttons, ui::mbYes | ui::mbNo);
    const ui::Message& second = msgs[1];
    EXPECT_EQ(second.caption, "Atenção");
    EXPECT_EQ(second.icon, ui::Icon::Warning);
    // Both queued answers were used, so none is left for the driver to complain about when it
    // ends.
    EXPECT_EQ(d.pending(), 0u);
    EXPECT_TRUE(d.failures().empty());
}

TEST(ScriptedDialogs, AnswerScriptSeesTheMessage) {
    ui::ScriptedDialogs d;
    std::string seen;
    // An answer may be a function: it receives the message about to be shown, and what it returns
    // becomes the user's reply. confirm then turns mrNo into false.
    d.answer([&](const ui::Message& m) {
        seen = m.text;
        return ui::mrNo;
    });
    EXPECT_FALSE(ui::confirm("Confirma o Fechamento do Recebimento Gado?"));
    EXPECT_EQ(seen, "Confirma o Fechamento do Recebimento Gado?");
}

TEST(ScriptedDialogs, UnexpectedMessageIsAFailureAnsweredHarmlessly) {
    struct Case {
        ui::Buttons buttons;
        int answer;
    };
    // With no answer queued, the reply is the least committing button on offer. Yes/No/Cancel
    // gives mrCancel, Yes/No has no Cancel and gives mrNo, and a lone OK gives mrOk.
    const Case cases[] = {
        {ui::mbYesNoCancel, ui::mrCancel},
        {ui::mbYesNo, ui::mrNo},
        {ui::mbOK, ui::mrOk},
    };
    for (const Case& c : cases) {
        // A new driver for each case starts with an empty log and no failures, so the counts of
        // one below refer to this case alone.
        Captured cap;
        EXPECT_EQ(ui::messageBox("Surpresa", "Atenção", ui::Icon::Error, c.buttons), c.answer);
        ASSERT_EQ(cap.failures.size(), 1u);
        EXPECT_NE(cap.failures[0].find("unexpected a message"), std::string::npos);
        EXPECT_NE(cap.failures[0].find("Surpresa"), std::string::npos);
        // An unscripted message is logged as well, marked as not expected, so the log shows what
        // was asked even when the script did not foresee it.
        ASSERT_EQ(cap.d.log().size(), 1u);
        EXPECT_FALSE(cap.d.log()[0].expected);
    }
}

TEST(ScriptedDialogs, AnswerOfTheWrongKindIsAFailure) {
    Captured cap;
    // The head of the queue is a modal script while the next request is a message. The kinds
    // differ, so the script is not used as a reply and the caller gets mrOk.
    cap.d.modal([](ui::Form&) {});
    EXPECT_EQ(ui::messageDlg("Texto", ui::Icon::Information), ui::mrOk);
    // Counted while the driver is still alive, so nothing it may report on ending is included.
    ASSERT_EQ(cap.failures.size(), 1u);
    EXPECT_NE(cap.failures[0].find("expected a modal form but got a message"), std::string::npos);
}

TEST(ScriptedDialogs, UnusedAnswersFailWhenTheDriverEnds) {
    std::vector<std::string> failures;
    {
        // The inner block ends the driver before the checks, because leftover answers are reported
        // at its destruction. The vector lives outside the block to receive them.
        ui::ScriptedDialogs d;
        d.setFailureHook([&](const std::string& w) { failures.push_back(w); });
        // Two leftovers of different kinds give two separate failures, in queue order: the message
        // first, then the printer setup.
        d.answer(ui::mrOk).printerSetupAnswer(true);
    }
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("a message that never came"), std::string::npos);
    EXPECT_NE(failures[1].find("a printer setup that never came"), std::string::npos);
}

TEST(ScriptedDialogs, InstallsItselfAndPutsThePreviousDriverBack) {
    // Drivers nest like a stack: construction installs one and destruction puts back whichever was
    // current before. Only addresses are compared, and the blocks make the inner driver end before
    // the outer.
    ui::Dialogs* before = &ui::dialogs();
    {
        ui::ScriptedDialogs outer;
        EXPECT_EQ(&ui::dialogs(), &outer);
        {
            ui::ScriptedDialogs inner;
            EXPECT_EQ(&ui::dialogs(), &inner);
        }
        EXPECT_EQ(&ui::dialogs(), &outer);
    }
    EXPECT_EQ(&ui::dialogs(), before);
}

TEST(ScriptedDialogs, SetupDialogsChangeTheSettingsOnlyWhenConfirmed) {
    ui::ScriptedDialogs d;
    // A setup script edits the caller's settings through the reference, and its return value
    // stands for OK or Cancel. The two port answers are used one per call, first the confirming
    // one, then the plain refusal.
    d.printerSetupAnswer([](ui::PrinterSetup& s) {
         s.printer = "/tmp/ticket.prn";
         s.copies = 2;
         return true;
     })
        .portSetupAnswer([](ui::PortSetup& s) {
            s.port = "COM3";
            s.baudRate = 4800;
            return true;
        })
        .portSetupAnswer(false);
    ui::PrinterSetup p;
    EXPECT_TRUE(ui::dialogs().printerSetup(p));
    EXPECT_EQ(p.printer, "/tmp/ticket.prn");
    EXPECT_EQ(p.copies, 2);
    ui::PortSetup port;
    EXPECT_TRUE(ui::dialogs().portSetup(port));
    EXPECT_EQ(port.port, "COM3");
    EXPECT_EQ(port.baudRate, 4800);
    ui::PortSetup again;
    EXPECT_FALSE(ui::dialogs().portSetup(again));
    // COM1 is what a fresh PortSetup starts with. The refusal leaves it alone, and the COM3
    // written by the earlier script does not carry over.
    EXPECT_EQ(again.port, "COM1");
}

// A form that records its lifecycle and may refuse to close.
class Traced : public ui::Form {
public:
    // Only a reference to the log is kept, and FormDestroy still writes to it, so the caller's
    // vector must outlive the form. The tests declare it first for that reason.
    explicit Traced(std::vector<std::string>& log, QWidget* owner = nullptr) : ui::Form(owner), log_(log) {
        setCaption("Traçado");
    }
    bool refuse = false;
    void FormCreate() override { log_.push_back("create"); }
    void FormShow() override { log_.push_back("show"); }
    void FormActivate() override { log_.push_back("activate"); }
    // The flag is read at each query, so a script can refuse one attempt to close and allow the
    // next.
    void FormCloseQuery(bool& can) override {
        log_.push_back("closequery");
        can = !refuse;
    }
    void FormClose(ui::CloseAction& a) override {
        log_.push_back("close");
        (void)a;
    }
    void FormDestroy() override { log_.push_back("destroy"); }

private:
    std::vector<std::string>& log_;
};

TEST(ModalForms, ScriptRunsInPlaceOfTheLoopAndSetsTheResult) {
    std::vector<std::string> log;
    ui::ScriptedDialogs d;
    bool visibleInScript = false;
    // The typed overload hands the script the concrete form. Visibility is read inside it to show
    // that the form is already on screen when the script starts.
    d.modal<Traced>([&](Traced& f) {
        visibleInScript = f.isVisible();
        log.push_back("script");
        // A button that sets the modal result: one user action.
        ui::runAction(&f, [&] {
            // Setting the result does not close the form on the spot: control comes back here and
            // the next line is logged before the close query runs.
            f.setModalResult(ui::mrOk);
            log.push_back("after result");
        });
    });
    {
        // The block ends the form's life, so that "destroy" is in the log before the whole
        // sequence is compared.
        auto f = ui::make<Traced>(log);
        EXPECT_EQ(f->ShowModal(), ui::mrOk);
        EXPECT_FALSE(f->isVisible());
    }
    EXPECT_TRUE(visibleInScript);
    // The close query runs once the script's action has finished, not in the middle of it.
    const std::vector<std::string> want = {"create",       "show",       "activate", "script",
                                           "after result", "closequery", "close",    "destroy"};
    EXPECT_EQ(log, want);
    ASSERT_EQ(d.log().size(), 1u);
    EXPECT_EQ(d.log()[0].kind, ui::ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(d.log()[0].formCaption, "Traçado");
    EXPECT_EQ(d.log()[0].result, ui::mrOk);
}

TEST(ModalForms, RefusedCloseKeepsTheFormOpenUntilAllowed) {
    std::vector<std::string> log;
    ui::ScriptedDialogs d;
    // Starts at a value that is not mrNone, so a script that never ran could not pass the check
    // below by accident.
    int resultAfterRefusal = -1;
    bool stillVisible = false;
    d.modal<Traced>([&](Traced& f) {
        f.refuse = true;
        // The query refuses this attempt, so the form stays visible and its modal result reads
        // mrNone again. Without that reset a refused close would look like a finished one.
        ui::runAction(&f, [&] { f.Close(); });
        resultAfterRefusal = f.modalResult();
        stillVisible = f.isVisible();
        f.refuse = false;
        // The second attempt is allowed, and its mrNo is what ShowModal returns; the refused one
        // leaves no trace in the result.
        ui::runAction(&f, [&] { f.setModalResult(ui::mrNo); });
    });
    auto f = ui::make<Traced>(log);
    EXPECT_EQ(f->ShowModal(), ui::mrNo);
    EXPECT_EQ(resultAfterRefusal, ui::mrNone);
    EXPECT_TRUE(stillVisible);
}

TEST(ModalForms, ScriptThatLeavesTheFormOpenClosesItAsTheWindowButtonWould) {
    std::vector<std::string> log;
    ui::ScriptedDialogs d;
    // A script taking the base class fits any form. This one neither sets a result nor closes, yet
    // ShowModal must return: the form is closed for it, through the close query, with mrCancel.
    d.modal([](ui::Form&) {});
    auto f = ui::make<Traced>(log);
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_NE(std::find(log.begin(), log.end(), "closequery"), log.end());
}

TEST(ModalForms, UnexpectedModalFormIsAFailureAndIsClosed) {
    std::vector<std::string> log;
    Captured cap;
    auto f = ui::make<Traced>(log);
    // With nothing queued there is no loop to wait in: the form is closed at once and the caller
    // gets mrCancel, while the failure names the form by its caption.
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(cap.failures.size(), 1u);
    EXPECT_NE(cap.failures[0].find("unexpected a modal form"), std::string::npos);
    EXPECT_NE(cap.failures[0].find("Traçado"), std::string::npos);
}

TEST(ModalForms, ScriptForAnotherClassIsAFailure) {
    // A sibling of Traced: both are forms, but neither converts to the other. The script must
    // therefore be skipped, not called with the wrong type.
    class Other : public ui::Form {};
    std::vector<std::string> log;
    Captured cap;
    bool ran = false;
    cap.d.modal<Other>([&](Other&) { ran = true; });
    auto f = ui::make<Traced>(log);
    EXPECT_EQ(f->ShowModal(), ui::mrCancel);
    EXPECT_FALSE(ran);
    ASSERT_EQ(cap.failures.size(), 1u);
    EXPECT_NE(cap.failures[0].find("expected the modal form"), std::string::npos);
}

TEST(ModalForms, MessageInsideAModalFormComesFromTheSameQueue) {
    std::vector<std::string> log;
    ui::ScriptedDialogs d;
    int inner = ui::mrNone;
    // The form is requested first, so its script heads the queue. The message opened while that
    // script runs takes the next entry, mrNo, and the form still ends with its own mrOk.
    d.modal([&](ui::Form& f) {
         inner = ui::messageDlg("Dados alterados. Deseja gravar o registro?", ui::Icon::Question, ui::mbYesNoCancel);
         f.setModalResult(ui::mrOk);
     }).answer(ui::mrNo);
    auto f = ui::make<Traced>(log);
    EXPECT_EQ(f->ShowModal(), ui::mrOk);
    EXPECT_EQ(inner, ui::mrNo);
    // The form takes entry 0 and the message its script opens takes entry 1.
    ASSERT_EQ(d.log().size(), 2u);
    EXPECT_EQ(d.log()[1].message.text, "Dados alterados. Deseja gravar o registro?");
}

// The real printer setup: OK stays off while no printer (or file) is named.
TEST(QtDialogs, PrinterSetupRefusesOkWithNoPrinterNamed) {
    ui::QtDialogs qt;
    ui::PrinterSetup s;
    s.printers = {"Salvar como PDF..."};
    // The preselected name makes OK available from the start, which gives the first sample its
    // true.
    s.printer = "Salvar como PDF...";
    std::vector<bool> okLigado;
    bool viu = false;
    // printerSetup blocks in the dialog's own event loop, so the user's part is queued beforehand
    // and runs inside that loop. The locals captured by reference are still alive then.
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || dlg->objectName() != "PrinterSetupDialog") return;
        viu = true;
        auto* impressora = dlg->findChild<QComboBox*>();
        QPushButton* ok = nullptr;
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == "OK") ok = b;
        if (!impressora || !ok) return;
        okLigado.push_back(ok->isEnabled());
        // Blanks alone count as no name, so OK goes off.
        impressora->setCurrentText("  ");
        okLigado.push_back(ok->isEnabled());
        ok->click(); // refused: nothing to print on
        // A path missing from the printers list is accepted as typed, which is how a file is named
        // as the target.
        impressora->setCurrentText("/tmp/listagem.pdf");
        okLigado.push_back(ok->isEnabled());
        ok->click();
    });
    EXPECT_TRUE(qt.printerSetup(s));
    EXPECT_TRUE(viu);
    EXPECT_EQ(okLigado, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(s.printer, "/tmp/listagem.pdf");
}

// Under a window manager a window that belongs to no window may open behind the active form
// and leave the program looking frozen: every message and modal form of the seam is owned by
// the window it is opened from and comes up active.
TEST(QtDialogs, MessagesAndModalFormsAreOwnedByTheWindowTheyComeFrom) {
    struct Janela : ui::Form {
        Janela() { resize(320, 200); }
    };
    auto dono = ui::make<Janela>();
    dono->Show();
    // messageDlg takes no parent, so the window it comes from has to be the active one before the
    // call.
    QApplication::setActiveWindow(dono.get());

    QWidget* paiDaMensagem = nullptr;
    bool mensagemAtiva = false;
    // The short delay gives the box time to appear and become active before it is sampled. Both
    // samples are taken before the click, which closes it.
    QTimer::singleShot(20, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->objectName() != "MessageBox") return;
        paiDaMensagem = box->parentWidget();
        mensagemAtiva = QApplication::activeWindow() == box;
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    EXPECT_EQ(ui::messageDlg("Peso não informado!", ui::Icon::Warning, ui::mbOK), ui::mrOk);
    EXPECT_EQ(paiDaMensagem, dono.get());
    EXPECT_TRUE(mensagemAtiva);

    // a form made without an owner (as the search dialogs are) is shown over the window that
    // opens it, and lets go of it afterwards
    auto pesquisa = ui::make<Janela>();
    QWindow* dele = nullptr;
    bool pesquisaAtiva = false;
    QApplication::setActiveWindow(dono.get()); // the owner is active again once the message has gone
    QTimer::singleShot(20, [&] {
        if (!pesquisa->isVisible()) return;
        // Read while the form is modal, since the link to the opening window is gone once
        // ShowModal returns. The form has no parent widget, so the link is found on the native
        // window.
        dele = pesquisa->windowHandle()->transientParent();
        pesquisaAtiva = QApplication::activeWindow() == pesquisa.get();
        pesquisa->setModalResult(ui::mrOk);
    });
    EXPECT_EQ(pesquisa->ShowModal(), ui::mrOk);
    EXPECT_EQ(dele, dono->windowHandle());
    EXPECT_TRUE(pesquisaAtiva);
    EXPECT_EQ(pesquisa->windowHandle()->transientParent(), nullptr);
    dono->Hide();
}

} // namespace

} // namespace DialogsTest
