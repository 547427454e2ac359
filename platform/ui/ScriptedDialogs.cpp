/*
 * Answers dialogs from a queue of scripted entries instead of waiting for a person. The builder
 * methods append entries; each dialog call asks take() for the front one, runs its script or falls
 * back to a harmless answer, and logs a record. Failures collect in one list and reach the hook as
 * they occur. A driver installs itself on construction and reinstates the previous one on
 * destruction, so nested drivers must be destroyed in reverse order of creation.
 */
#include "platform/ui/ScriptedDialogs.h"

#include <QtCore/QPointer>

#include <cstdio>

#include "platform/ui/Action.h"

namespace ui {
namespace {

ScriptedDialogs::FailureHook& defaultHook() {
    static ScriptedDialogs::FailureHook h;
    return h;
}

const char* kindName(ScriptedDialogs::Kind k) {
    switch (k) {
    case ScriptedDialogs::Kind::Message: return "a message";
    case ScriptedDialogs::Kind::PrinterSetup: return "a printer setup";
    case ScriptedDialogs::Kind::PortSetup: return "a port setup";
    case ScriptedDialogs::Kind::Modal: return "a modal form";
    case ScriptedDialogs::Kind::SaveFile: return "a file choice";
    }
    return "?";
}

// A class without its own Q_OBJECT reports the name of its nearest base that has one, so
// "ui::Form" may hide a derived class; typeid then supplies the implementation's raw name.
std::string className(const Form& f) {
    std::string n = f.metaObject()->className();
    return n == "ui::Form" ? typeid(f).name() : n;
}

} // namespace

// The bits are tested in order: a box with Yes, No and Cancel gives mrCancel, one with Yes and No
// gives mrNo. With no buttons at all the result is mrOk.
int harmlessAnswer(Buttons buttons) {
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    std::vector<MsgButton> list = buttonList(buttons);
    return list.empty() ? mrOk : resultOf(list.front());
}

std::string describe(const Message& m) {
    std::string s = "[";
    s += iconName(m.icon);
    s += "] \"" + m.caption + "\": \"" + m.text + "\" (";
    bool first = true;
    for (MsgButton b : buttonList(m.buttons)) {
        if (!first) s += ", ";
        s += buttonName(b);
        first = false;
    }
    return s + ")";
}

// The default hook is copied here, so replacing it later leaves this driver's hook as it was.
ScriptedDialogs::ScriptedDialogs() : hook_(defaultHook()) { previous_ = setDialogs(this); }

ScriptedDialogs::~ScriptedDialogs() {
    verifyConsumed();
    setDialogs(previous_);
}

void ScriptedDialogs::setDefaultFailureHook(FailureHook hook) { defaultHook() = std::move(hook); }

ScriptedDialogs& ScriptedDialogs::answer(int result) {
    return answer([result](const Message&) { return result; });
}

ScriptedDialogs& ScriptedDialogs::answer(MessageScript script) {
    // Entry is filled by position, with empty braces for the fields other kinds use; adding or
    // moving a field there means changing each builder that lists them.
    Entry e{Kind::Message, std::move(script), {}, {}, {}, {}, {}, {}};
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::modal(ModalScript script) { return modalOf({}, std::move(script), {}); }

ScriptedDialogs& ScriptedDialogs::modalOf(std::string cls, ModalScript script, std::function<bool(Form&)> accepts) {
    Entry e{Kind::Modal, {}, std::move(script), std::move(accepts), std::move(cls), {}, {}, {}};
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::printerSetupAnswer(PrinterScript script) {
    Entry e{Kind::PrinterSetup, {}, {}, {}, {}, std::move(script), {}, {}};
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::saveFileAnswer(FileScript script) {
    Entry e{Kind::SaveFile, {}, {}, {}, {}, {}, {}, std::move(script)};
    queue_.push_back(std::move(e));
    return *this;
}

ScriptedDialogs& ScriptedDialogs::portSetupAnswer(PortScript script) {
    Entry e{Kind::PortSetup, {}, {}, {}, {}, {}, std::move(script), {}};
    queue_.push_back(std::move(e));
    return *this;
}

std::vector<Message> ScriptedDialogs::messages() const {
    std::vector<Message> out;
    for (const Record& r : log_)
        if (r.kind == Kind::Message) out.push_back(r.message);
    return out;
}

std::vector<std::string> ScriptedDialogs::messageTexts() const {
    std::vector<std::string> out;
    for (const Record& r : log_)
        if (r.kind == Kind::Message) out.push_back(r.message.text);
    return out;
}

void ScriptedDialogs::fail(const std::string& what) {
    failures_.push_back(what);
    if (hook_)
        hook_(what);
    else
        std::fprintf(stderr, "ScriptedDialogs: %s\n", what.c_str());
}

void ScriptedDialogs::verifyConsumed() {
    for (const Entry& e : queue_) fail(std::string("the script expected ") + kindName(e.kind) + " that never came");
    queue_.clear();
}

// Hands over the front entry only if its kind matches. On a mismatch the entry stays queued: if a
// message is expected and a port setup arrives, the port setup fails and the next message still
// gets its answer.
bool ScriptedDialogs::take(Kind kind, const std::string& what, Entry& out) {
    if (queue_.empty()) {
        fail("unexpected " + std::string(kindName(kind)) + ": " + what);
        return false;
    }
    if (queue_.front().kind != kind) {
        fail("the script expected " + std::string(kindName(queue_.front().kind)) + " but got " + kindName(kind) + ": " +
             what);
        return false;
    }
    out = std::move(queue_.front());
    queue_.erase(queue_.begin());
    return true;
}

int ScriptedDialogs::message(const Message& m) {
    Record r;
    r.kind = Kind::Message;
    r.message = m;
    Entry e;
    if (take(Kind::Message, describe(m), e)) {
        NestedLoopScope scope;
        r.result = e.message(m);
    } else {
        r.expected = false;
        r.result = harmlessAnswer(m.buttons);
    }
    // Appended after the script returns, so dialogs opened inside the script are logged before
    // this one; runModal does it the other way round.
    log_.push_back(r);
    return r.result;
}

bool ScriptedDialogs::printerSetup(PrinterSetup& s) {
    Record r;
    r.kind = Kind::PrinterSetup;
    r.message.caption = s.caption;
    Entry e;
    bool ok = false;
    if (take(Kind::PrinterSetup, s.caption, e)) {
        NestedLoopScope scope;
        ok = e.printer(s);
    } else {
        r.expected = false;
    }
    r.result = ok ? mrOk : mrCancel;
    log_.push_back(r);
    return ok;
}

bool ScriptedDialogs::saveFile(FileChoice& f) {
    Record r;
    r.kind = Kind::SaveFile;
    r.message.caption = f.caption;
    // Keeps the name proposed before the script runs; a name the script puts in f.fileName is not
    // copied to the record.
    r.message.text = f.fileName;
    Entry e;
    bool ok = false;
    if (take(Kind::SaveFile, f.caption, e)) {
        NestedLoopScope scope;
        ok = e.file(f);
    } else {
        r.expected = false;
    }
    r.result = ok ? mrOk : mrCancel;
    log_.push_back(r);
    return ok;
}

bool ScriptedDialogs::portSetup(PortSetup& s) {
    Record r;
    r.kind = Kind::PortSetup;
    r.message.caption = s.caption;
    Entry e;
    bool ok = false;
    if (take(Kind::PortSetup, s.caption, e)) {
        NestedLoopScope scope;
        ok = e.port(s);
    } else {
        r.expected = false;
    }
    r.result = ok ? mrOk : mrCancel;
    log_.push_back(r);
    return ok;
}

void ScriptedDialogs::runModal(Form& form) {
    Record r;
    r.kind = Kind::Modal;
    r.formClass = className(form);
    r.formCaption = form.caption();
    // The record goes in before the script runs, so the form precedes the dialogs it opens. It is
    // reached by index afterwards, since those dialogs append to log_ and may move its records.
    std::size_t index = log_.size();
    log_.push_back(r);
    // The script or a close may delete the form; this pointer then turns null, and the steps after
    // the script check it before each use.
    QPointer<Form> f(&form);
    Entry e;
    std::string what = r.formClass + " \"" + r.formCaption + "\"";
    if (take(Kind::Modal, what, e)) {
        // take() has already removed the entry, so a form of the wrong class uses it up, unlike a
        // dialog of the wrong kind.
        if (e.accepts && !e.accepts(form)) {
            fail("the script expected the modal form " + e.modalClass + " but got " + what);
            log_[index].expected = false;
        } else {
            // What the script does is what a person does inside the form: each click or key
            // it sends is an outermost action of its own.
            try {
                e.modal(form);
            } catch (const std::exception& ex) {
                fail("the script of the modal form " + what + " threw: " + ex.what());
            } catch (...) {
                fail("the script of the modal form " + what + " threw");
            }
        }
    } else {
        log_[index].expected = false;
    }
    if (f && !f->modalDone() && f->modalResult() != mrNone) f->closeModal();
    if (f && !f->modalDone() && f->isVisible()) {
        // Only a form the script expected goes through Close; an unexpected one goes straight to
        // the forced mrCancel below.
        if (log_[index].expected) {
            // The script did not close the form: it is closed as by its window's close button.
            runAction(f, [&] { f->Close(); });
            if (f && !f->modalDone() && f->modalResult() != mrNone) f->closeModal();
        }
        if (f && !f->modalDone() && f->isVisible()) {
            if (log_[index].expected) fail("the modal form " + what + " refused to close at the end of its script");
            f->setModalResult(mrCancel);
            f->QWidget::hide(); // the window goes, the form's handlers are done
        }
    }
    // A form deleted by now keeps mrNone in its record.
    if (f) log_[index].result = f->modalResult();
}

} // namespace ui
