/*
 * Runs screen actions so that their exceptions end in a message instead of escaping into Qt.
 * runAction counts its nesting in the one GuardState: an inner failure is parked as pending, to be
 * thrown again by rethrowPending or shown when the outermost action ends. NestedLoopScope sets
 * that count aside while a nested event loop runs. The wait cursor is counted in the same state,
 * which has no lock.
 */
#include "platform/ui/Action.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtGui/QCursor>

#include <cctype>

#include "platform/db/Errors.h"
#include "platform/ui/Dialogs.h"

namespace ui {
namespace {

struct GuardState {
    int depth = 0;
    // First failure of an inner action, held until rethrowPending or the outermost runAction takes
    // it.
    std::exception_ptr pending;
    ExceptionHandler handler;
    std::function<void()> afterAction;
    int waitCursors = 0;
};

GuardState& state() {
    static GuardState s;
    return s;
}

// An EAbort from the handler counts as handled; any other exception from it leads to the plain box
// with both texts.
void deliver(QObject* sender, const std::exception& e) {
    GuardState& s = state();
    if (!s.handler) {
        showException(e);
        return;
    }
    ExceptionHandler h = s.handler; // the handler may replace itself while running
    std::string failure;
    try {
        h(sender, e);
        return;
    } catch (const db::EAbort&) {
        return;
    } catch (const std::exception& inner) {
        failure = inner.what();
    } catch (...) {
        failure = "Erro desconhecido";
    }
    // The handler could not show the failure (the database that words the message is gone,
    // for one): the plain box shows the failure itself, and why it came plain.
    std::string text = e.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    showException(std::runtime_error(text + "\n\n(" + failure + ")"));
}

} // namespace

void setApplicationExceptionHandler(ExceptionHandler handler) { state().handler = std::move(handler); }

bool hasApplicationExceptionHandler() { return static_cast<bool>(state().handler); }

void showException(const std::exception& e) {
    std::string text = e.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) {
        unsigned char last = static_cast<unsigned char>(text.back());
        // Adds a full stop after a letter, a digit or a byte of a non-ASCII UTF-8 character, but
        // not after punctuation such as the closing bracket deliver adds.
        if (std::isalnum(last) || last >= 0x80) text += '.';
    }
    messageBox(text, applicationTitle(), Icon::Error, mbOK);
}

// Rethrows to find the type: EAbort ends the action silently, the rest goes to deliver.
void handleException(QObject* sender, std::exception_ptr ep) {
    if (!ep) return;
    try {
        std::rethrow_exception(ep);
    } catch (const db::EAbort&) {
    } catch (const std::exception& e) {
        deliver(sender, e);
    } catch (...) {
        deliver(sender, std::runtime_error("Erro desconhecido"));
    }
}

void runAction(QObject* sender, const std::function<void()>& action) {
    GuardState& s = state();
    std::exception_ptr ep;
    ++s.depth;
    try {
        action();
    } catch (...) {
        ep = std::current_exception();
    }
    // Reached on success and failure alike, because the catch above lets nothing through.
    --s.depth;
    if (s.depth > 0) {
        // Reached through Qt from inside another action: the platform call that caused it
        // re-throws (rethrowPending); the first failure wins.
        if (ep && !s.pending) s.pending = ep;
        return;
    }
    // The action's own failure takes precedence; a parked one is shown only when the action itself
    // ended normally.
    if (!ep && s.pending) ep = s.pending;
    // Cleared before the handler runs, so that actions started from its dialog don't find an old
    // failure.
    s.pending = nullptr;
    if (ep) handleException(sender, ep);
    if (s.afterAction) {
        // Runs after failures too, but only for the outermost action. The copy lets the hook
        // replace itself while running.
        std::function<void()> hook = s.afterAction;
        hook();
    }
}

bool inAction() { return state().depth > 0; }

void rethrowPending() {
    GuardState& s = state();
    if (s.pending) {
        // Taken out before the throw, otherwise the outermost runAction could report it a second
        // time.
        std::exception_ptr ep = s.pending;
        s.pending = nullptr;
        std::rethrow_exception(ep);
    }
}

// With depth at 0, an action started from the nested loop counts as outermost and shows its own
// failure at once.
NestedLoopScope::NestedLoopScope() : depth_(state().depth), pending_(state().pending) {
    state().depth = 0;
    state().pending = nullptr;
}

NestedLoopScope::~NestedLoopScope() {
    state().depth = depth_;
    state().pending = pending_;
}

void processMessages() {
    NestedLoopScope scope;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

WaitCursor::WaitCursor() {
    // Only the first of several nested cursors sets the override, so one restore undoes it.
    // Without a GUI application just the count changes.
    if (state().waitCursors++ == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor() {
    if (--state().waitCursors == 0 && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

bool waitCursorShown() { return state().waitCursors > 0; }

namespace detail {
void setAfterActionHook(std::function<void()> hook) { state().afterAction = std::move(hook); }
} // namespace detail

} // namespace ui
