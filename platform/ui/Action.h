#pragma once
// The application exception hook and the guard around user actions.
//
// Qt never sees an exception: every handler that a user action runs (a click, a menu item, a
// key, entering or leaving a control, the dataset events these cause) is entered through
// runAction. The outermost action catches everything its handler throws:
//   - db::EAbort (the silent abort, raised after a check has shown its own message) is
//     dropped;
//   - anything else goes to the installed application exception handler; before one is
//     installed, a plain message box (error icon, the application title) shows the text.
//
// Actions nest: code running inside an action that clicks a button or moves the focus calls
// the next handler directly, and an exception from it travels up to the caller as plain C++
// (so a failing exit check stops the save that moved the focus). When a nested handler is
// reached through Qt (a focus change made with setFocus inside an action), its exception is
// kept and re-thrown by the platform call that caused it (Form::setActiveControl,
// ui::setFocus...), never thrown through Qt's own frames.
//
// Nested event loops (modal forms, message boxes, processMessages) start a new outermost
// level: what the user does inside them is handled there.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

class QObject;

namespace ui {

using ExceptionHandler = std::function<void(QObject* sender, const std::exception& e)>;

// Installs the handler that receives every exception of a user action except the silent
// abort (the error form's Translate). An empty function puts the plain message box back.
void setApplicationExceptionHandler(ExceptionHandler handler);
bool hasApplicationExceptionHandler();

// Hands one exception to the handler as the outermost guard would. If the handler itself
// fails, the plain message box shows the exception's text with the handler's failure after
// it, so that no failure goes unseen.
void handleException(QObject* sender, std::exception_ptr e);
// The plain message box of an exception (what the application shows without a handler):
// the text, with a final "." added when it ends in a letter or digit.
void showException(const std::exception& e);

// Runs one user action under the guard (see above).
void runAction(QObject* sender, const std::function<void()>& action);
template <class F>
void guarded(QObject* sender, F&& f) {
    runAction(sender, std::function<void()>(std::forward<F>(f)));
}
// True while a user action is running on this level.
bool inAction();
// Re-throws the exception kept from a nested handler reached through Qt, if any.
void rethrowPending();

// Saves the nesting state and starts a new outermost level until destroyed (for nested event
// loops).
class NestedLoopScope {
public:
    NestedLoopScope();
    ~NestedLoopScope();
    NestedLoopScope(const NestedLoopScope&) = delete;
    NestedLoopScope& operator=(const NestedLoopScope&) = delete;

private:
    int depth_;
    std::exception_ptr pending_;
};

// Lets pending window events run (each as an outermost action), then returns.
void processMessages();

// Waiting cursor for database work: shown from construction to destruction, also when an
// exception leaves the scope.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
// True while at least one WaitCursor is alive.
bool waitCursorShown();

namespace detail {
// Called by the guard when an outermost action ends: closes modal forms that were given a
// modal result during it.
void setAfterActionHook(std::function<void()> hook);
} // namespace detail

} // namespace ui
