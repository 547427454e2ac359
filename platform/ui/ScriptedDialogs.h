#pragma once
// A Dialogs driver for tests: no window ever waits for a person.
//
//   ui::ScriptedDialogs d;                  // installs itself, puts the previous one back at the end
//   d.answer(ui::mrYes);                    // the next message is answered "Yes"
//   d.modal<TF_Erro>([](TF_Erro& f) {...});  // the next modal form runs this instead of a loop
//   ... code under test ...
//   EXPECT_EQ(d.messages().at(0).text, "Deseja excluir registro?");
//
// Every message, printer or port setup and modal form is recorded in log(). A dialog that the
// script did not expect (empty queue, or the next answer is of another kind) is a failure: it
// is reported through the failure hook (tests set it to their framework's "add failure") and
// answered with the most harmless choice (Cancel, No, OK; setup dialogs cancelled; modal forms
// closed with mrCancel). Answers left in the queue when the driver is destroyed are failures
// too. The hook must not throw: the code under test keeps running after it.
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace ui {

class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, PrinterSetup, PortSetup, Modal, SaveFile };

    struct Record {
        Kind kind = Kind::Message;
        Message message;         // Kind::Message
        std::string formClass;   // Kind::Modal: the form's class
        std::string formCaption; // Kind::Modal: its caption when shown
        int result = mrNone;     // the answer given / the form's modal result
        bool expected = true;    // false: nothing in the queue was meant for it
    };

    using FailureHook = std::function<void(const std::string& what)>;
    using MessageScript = std::function<int(const Message&)>;
    using ModalScript = std::function<void(Form&)>;
    using PrinterScript = std::function<bool(PrinterSetup&)>;
    using PortScript = std::function<bool(PortSetup&)>;
    using FileScript = std::function<bool(FileChoice&)>;

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // ---- the script (answers are used in the order given) ----
    ScriptedDialogs& answer(int result);
    ScriptedDialogs& answer(MessageScript script);
    // The next modal form of any class.
    ScriptedDialogs& modal(ModalScript script);
    // The next modal form, which must be a T (any other class is a failure).
    template <class T>
    ScriptedDialogs& modal(std::function<void(T&)> script) {
        return modalOf(
            typeid(T).name(),
            [script](Form& f) {
                if (T* t = dynamic_cast<T*>(&f)) script(*t);
            },
            [](Form& f) { return dynamic_cast<T*>(&f) != nullptr; });
    }
    template <class T, class F>
    ScriptedDialogs& modal(F&& script) {
        return modal<T>(std::function<void(T&)>(std::forward<F>(script)));
    }
    ScriptedDialogs& printerSetupAnswer(PrinterScript script);
    template <class B>
    requires std::same_as<B, bool> ScriptedDialogs& printerSetupAnswer(B confirmed) {
        return printerSetupAnswer(PrinterScript([confirmed](PrinterSetup&) { return confirmed; }));
    }
    ScriptedDialogs& portSetupAnswer(PortScript script);
    template <class B>
    requires std::same_as<B, bool> ScriptedDialogs& portSetupAnswer(B confirmed) {
        return portSetupAnswer(PortScript([confirmed](PortSetup&) { return confirmed; }));
    }

    // The next file choice: the script names the file (sets f.fileName) and returns true, or
    // returns false as a user who cancels.
    ScriptedDialogs& saveFileAnswer(FileScript script);

    // ---- what happened ----
    const std::vector<Record>& log() const { return log_; }
    std::vector<Message> messages() const;
    std::vector<std::string> messageTexts() const;
    // Answers not used yet.
    std::size_t pending() const { return queue_.size(); }
    // Failures reported so far (also passed to the hook).
    const std::vector<std::string>& failures() const { return failures_; }
    // Reports every unused answer as a failure and drops it.
    void verifyConsumed();
    void clearLog() { log_.clear(); }

    void setFailureHook(FailureHook hook) { hook_ = std::move(hook); }
    // The hook of every driver created afterwards (a test program sets it once).
    static void setDefaultFailureHook(FailureHook hook);

    // ---- Dialogs ----
    int message(const Message& m) override;
    bool printerSetup(PrinterSetup& s) override;
    bool portSetup(PortSetup& s) override;
    bool saveFile(FileChoice& f) override;
    void runModal(Form& form) override;

private:
    struct Entry {
        Kind kind;
        MessageScript message;
        ModalScript modal;
        std::function<bool(Form&)> accepts; // Kind::Modal with a class: is the form one?
        std::string modalClass;
        PrinterScript printer;
        PortScript port;
        FileScript file;
    };
    ScriptedDialogs& modalOf(std::string cls, ModalScript script, std::function<bool(Form&)> accepts);
    bool take(Kind kind, const std::string& what, Entry& out);
    void fail(const std::string& what);

    std::vector<Entry> queue_;
    std::vector<Record> log_;
    std::vector<std::string> failures_;
    FailureHook hook_;
    Dialogs* previous_ = nullptr;
};

// The most harmless answer to a message: Cancel, else No, else OK, else the first button.
int harmlessAnswer(Buttons buttons);
// A readable one-line description of a message, for failure reports.
std::string describe(const Message& m);

} // namespace ui
