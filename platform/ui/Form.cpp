/*
 * Gives forms their life cycle of create, show, modal run, close and destroy, and routes keys and
 * focus to forms and controls through one event filter on the application. Key and focus handlers
 * run inside runAction(), and a hook that follows an action closes modal forms whose result was
 * set in it. ShowModal() puts the form on a stack and hands over to the installed driver's
 * runModal(), which waits for closeModal(). A modal result is only a request to close; modalDone_
 * says that the form agreed.
 */
#include "platform/ui/Form.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>

#include <algorithm>

#include "platform/ui/Action.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OwnerWindow.h"

namespace ui {
namespace {

// Forms now shown modally, innermost last. ShowModal() adds them, and both it and the destructor
// remove them, so a deleted form doesn't stay listed.
std::vector<Form*>& modalStack() {
    static std::vector<Form*> s;
    return s;
}

// The grid whose open cell editor `w` is (a widget with the focus inside a grid's viewport).
QAbstractItemView* openCellEditorOf(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (auto* v = qobject_cast<QAbstractItemView*>(p)) return v->viewport()->isAncestorOf(w) ? v : nullptr;
    return nullptr;
}

// Keys a cell being typed keeps from the menus: Enter commits the cell, the others edit its
// text. (Esc, which drops the cell's typing, goes to the cell alone.)
bool cellEditingKey(int key, Qt::KeyboardModifiers mods) {
    // Ctrl and Alt combinations stay available to the menus during typing, while Shift doesn't
    // matter: Shift+Home is kept for the cell, Ctrl+Home is not.
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    default: return false;
    }
}

// Keys, focus and pop-up menus of every form: one filter on the application.
class Dispatcher : public QObject {
public:
    // Only a key can be stopped here. Focus events are watched and then go on to their widget.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        switch (ev->type()) {
        case QEvent::KeyPress: return keyPress(obj, static_cast<QKeyEvent*>(ev));
        case QEvent::FocusIn: focusIn(obj, static_cast<QFocusEvent*>(ev)); return false;
        case QEvent::FocusOut: focusOut(obj, static_cast<QFocusEvent*>(ev)); return false;
        default: return false;
        }
    }

    // Set while a substitute key is being sent, so that it passes straight to the widget instead
    // of going through the handlers a second time.
    bool replaying = false;

private:
    // Offers the key to the pop-up menus, the form's FormKeyDown, the control's onKeyDown and
    // controlKeyDown, and then, as a character, to FormKeyPress and onKeyPress. The first to take
    // it ends the chain; handlers do so by setting the key to 0. Returning true keeps the event
    // from the widget.
    bool keyPress(QObject* obj, QKeyEvent* ke) {
        if (replaying || !obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != w) return false; // a copy propagating to a parent
        Form* form = qobject_cast<Form*>(w->window());
        if (!form) return false;
        // Esc in a grid cell being typed drops that typing and nothing else: neither the
        // menus (the form's "Sair") nor the form's own keys see it.
        const bool cellOpen = openCellEditorOf(w) != nullptr;
        if (cellOpen && normaliseKey(ke->key()) == Qt::Key_Escape &&
            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;

        bool consumed = false;
        // Set on each normal way out of the action below, so it stays false when a handler throws.
        bool finished = false;
        QString replay;
        // Turns null if a handler deletes the control; it is checked before onKeyPress and before
        // the replay.
        QPointer<QWidget> target(w);
        runAction(w, [&] {
            int key = normaliseKey(ke->key());
            // Keeping just these three drops flags such as the keypad one, which would stop a
            // shortcut from comparing equal.
            Qt::KeyboardModifiers mods = ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            ShortCut sc{key, mods};
            // Pop-up menus of the control and its parents, then of the form; a cell being
            // typed keeps the keys that edit or commit it ("Modifica" on Enter would
            // throw the typing away).
            const bool menus = !(cellOpen && cellEditingKey(key, mods));
            // Goes outward from the focused widget, so the innermost menu that knows the shortcut
            // wins.
            for (QWidget* p = w; menus && p; p = p->parentWidget()) {
                if (auto* ce = dynamic_cast<ControlEvents*>(p);
                    ce && ce->popupMenu() && ce->popupMenu()->handleShortCut(sc)) {
                    consumed = true;
                    finished = true;
                    return;
                }
                if (p == form) break;
            }
            if (menus && form->popupMenu() && form->popupMenu()->handleShortCut(sc)) {
                consumed = true;
                finished = true;
                return;
            }
            if (form->keyPreview()) {
                form->FormKeyDown(key, mods);
                if (!key) {
                    consumed = true;
                    finished = true;
                    return;
                }
            }
            // The focus may be in an inner widget of a control, so the handlers are given the
            // control's own widget and not w.
            ControlEvents* ce = controlOf(w);
            if (ce && ce->onKeyDown) {
                ce->onKeyDown(ce->widget(), key, mods);
                if (!key) {
                    consumed = true;
                    finished = true;
                    return;
                }
            }
            if (ce && ce->controlKeyDown(key, mods)) {
                consumed = true;
                finished = true;
                return;
            }
            // The character typed, if any.
            QString text = ke->text();
            // Enter, Esc and Backspace get fixed codes from the key, whatever text the event
            // carries. Tab, and keys whose text isn't exactly one unit long, give no character,
            // and the press handlers are skipped.
            char16_t ch = 0;
            if (key == Qt::Key_Return)
                ch = u'\r';
            else if (key == Qt::Key_Escape)
                ch = 27;
            else if (key == Qt::Key_Backspace)
                ch = 8;
            else if (key != Qt::Key_Tab && text.size() == 1)
                ch = text.at(0).unicode();
            if (ch) {
                char16_t orig = ch;
                if (form->keyPreview()) {
                    form->FormKeyPress(ch);
                    if (!ch) {
                        consumed = true;
                        finished = true;
                        return;
                    }
                }
                // Looked up again, because FormKeyPress may have deleted the control.
                ce = target ? controlOf(target) : nullptr;
                if (ce && ce->onKeyPress) {
                    ce->onKeyPress(ce->widget(), ch);
                    if (!ch) {
                        consumed = true;
                        finished = true;
                        return;
                    }
                }
                // A handler may swap the character, say "," for ".". The original event is then
                // swallowed and the new character sent in its place.
                if (ch != orig) {
                    consumed = true;
                    replay = QString(QChar(ch));
                }
            }
            finished = true;
        });
        if (!finished) return true; // a handler failed: the key goes no further
        if (!replay.isEmpty() && target) {
            // Key code 0 leaves the text as the only content, so an editor inserts it and doesn't
            // take it for a command key.
            QKeyEvent copy(QEvent::KeyPress, 0, ke->modifiers(), replay);
            replaying = true;
            QApplication::sendEvent(target, &copy);
            replaying = false;
        }
        return consumed;
    }

    // Switching windows or opening a pop-up doesn't leave the control. No exit runs and the form
    // still remembers the control, so focusIn() doesn't enter it again on return.
    static bool ignoredReason(Qt::FocusReason r) {
        return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    }

    void focusIn(QObject* obj, QFocusEvent*) {
        // Also when the window comes back or is shown: the control that gets the focus is
        // entered unless it was the one entered last in that window.
        if (!obj->isWidgetType()) return;
        auto* w = static_cast<QWidget*>(obj);
        Form* form = qobject_cast<Form*>(w->window());
        if (!form) return;
        ControlEvents* ce = controlOf(w);
        if (!ce) return;
        QWidget* cw = ce->widget();
        if (form->enteredControl() == cw) return;
        // Recorded before the handlers run, so a focus change made by onEnter is compared with the
        // control just entered.
        form->setEnteredControl(cw);
        runAction(cw, [&] {
            ce->controlEnter();
            if (ce->onEnter) ce->onEnter(cw);
        });
    }

    void focusOut(QObject* obj, QFocusEvent* fe) {
        if (!obj->isWidgetType() || ignoredReason(fe->reason())) return;
        auto* w = static_cast<QWidget*>(obj);
        Form* form = qobject_cast<Form*>(w->window());
        if (!form) return;
        ControlEvents* ce = controlOf(w);
        if (!ce) return;
        QWidget* cw = ce->widget();
        QWidget* now = QApplication::focusWidget();
        if (now && now != w && controlOf(now) == ce) return; // moving inside the control
        // Forgotten on a real exit, so that coming back to the same control counts as entering it.
        if (form->enteredControl() == cw) form->setEnteredControl(nullptr);
        // controlExit() may delete the control; the guard then keeps onExit from being called on
        // it.
        QPointer<QWidget> guard(cw);
        runAction(cw, [&] {
            if (!guard) return;
            ce->controlExit();
            if (guard && ce->onExit) ce->onExit(cw);
        });
    }
};

// Made when the first form is built. Without an application object it returns null and tries again
// at the next call, because the filter needs the application to sit on.
Dispatcher* dispatcher() {
    static Dispatcher* d = nullptr;
    if (!d && QCoreApplication::instance()) {
        d = new Dispatcher;
        QCoreApplication::instance()->installEventFilter(d);
        detail::setAfterActionHook([] {
            // A modal result set during the action ends the modal showing now.
            std::vector<Form*> forms = modalStack();
            for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
                Form* f = *it;
                if (std::find(modalStack().begin(), modalStack().end(), f) == modalStack().end()) continue;
                if (!f->modalDone() && f->modalResult() != mrNone) f->closeModal();
            }
        });
    }
    return d;
}

} // namespace

// ---- ControlEvents -----------------------------------------------------------------------

ControlEvents::~ControlEvents() = default;

// The menu is only pointed to. Where there is no widget the pointer is still stored, and key
// shortcuts can use it.
void ControlEvents::setPopupMenu(PopupMenu* menu) {
    popup_ = menu;
    QWidget* w = widget();
    if (!w) return;
    if (menu) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        // Without this, setting a second menu would add another connection and one right click
        // would open the pop-up twice. It drops connections to this signal made elsewhere too.
        QObject::disconnect(w, &QWidget::customContextMenuRequested, nullptr, nullptr);
        QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, this](const QPoint& pos) {
            // Reads popup_ at the time of the click, so the menu set last is the one that opens.
            if (popup_) popup_->exec(w->mapToGlobal(pos));
        });
    } else {
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
}

// Finds the nearest enclosing control, w included, so an inner line edit leads to the control
// around it. The search ends at the window and doesn't continue into its owner; a null widget
// gives null.
ControlEvents* controlOf(QWidget* w) {
    QWidget* win = w ? w->window() : nullptr;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* ce = dynamic_cast<ControlEvents*>(p)) return ce;
        if (p == win) break;
    }
    return nullptr;
}

bool canFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

bool setFocus(QWidget* w) {
    if (!canFocus(w)) return false;
    // In an inactive window Qt would only note the focus for later, so the window is activated
    // first.
    if (QWidget* win = w->window(); win && !win->isActiveWindow()) {
        win->activateWindow();
        QApplication::setActiveWindow(win);
    }
    w->setFocus(Qt::OtherFocusReason);
    rethrowPending();
    return true;
}

// ---- Form ----------------------------------------------------------------------------------

const std::vector<Form*>& modalForms() { return modalStack(); }

Form::Form(QWidget* owner) : QDialog(owner) {
    // Makes sure the application filter is in place before this form can receive keys or focus.
    dispatcher();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(false);
    // Assigning another function to onShow replaces the call to FormShow().
    onShow = [this] { FormShow(); };
}

Form::~Form() {
    // Forms owned by this one go first, each with its own FormDestroy.
    const QObjectList kids = children();
    for (QObject* c : kids)
        if (auto* f = qobject_cast<Form*>(c)) {
            // Has to come before the delete: once the base destructor runs, the child's derived
            // part is gone and its FormDestroy can't be reached.
            f->runDestroy();
            delete f;
        }
    auto& st = modalStack();
    st.erase(std::remove(st.begin(), st.end(), this), st.end());
}

// Kept out of the constructor, where the derived part doesn't exist yet. The flag makes
// FormCreate() run once however many times this is called.
void Form::afterConstruction() {
    if (created_) return;
    created_ = true;
    FormCreate();
}

// Reached from release(), from both freeing paths, from the owner's destructor and from a deferred
// delete; the flag lets only the first one through. A form's own destructor doesn't call it.
void Form::runDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    FormDestroy();
}

// For forms made with new; the pointer is dead when this returns.
void Form::release() {
    runDestroy();
    delete this;
}

std::string Form::caption() const { return windowTitle().toStdString(); }

void Form::setCaption(const std::string& caption) { setWindowTitle(qstr(caption)); }

void Form::setBorderStyle(BorderStyle b) {
    border_ = b;
    Qt::WindowFlags f = Qt::Dialog;
    switch (b) {
    case BorderStyle::bsNone: f |= Qt::FramelessWindowHint; break;
    case BorderStyle::bsSingle:
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
        break;
    case BorderStyle::bsSizeable:
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowMaximizeButtonHint;
        break;
    case BorderStyle::bsDialog:
    case BorderStyle::bsToolWindow:
        f |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    }
    // Changing the flags hides a visible window, so the state is read first and restored after.
    // QDialog::show() is used because Show() would run onShow again.
    bool vis = isVisible();
    setWindowFlags(f);
    if (vis) QDialog::show();
}

void Form::setColor(int tcolor) { setBackground(this, tcolor); }

void Form::setClientSize(int width, int height) { resize(width, height); }

void Form::centre() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect area = s->availableGeometry();
    QSize sz = frameGeometry().size();
    // Before the first show the frame may have no size yet, so the form's own size stands in.
    if (sz.width() <= 0 || sz.height() <= 0) sz = size();
    // On an area of 1920 by 1040 at the origin, an 800 by 600 form has centre 959,519 less 400,300
    // and lands at 559,219.
    move(area.center() - QPoint(sz.width() / 2, sz.height() / 2));
}

void Form::Show() {
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    if (position_ == Position::poScreenCenter) centre();
    if (border_ == BorderStyle::bsSingle || border_ == BorderStyle::bsDialog) setFixedSize(size());
    QDialog::setVisible(true);
    detail::bringToFront(this);
    QApplication::setActiveWindow(this);
    // Set only after the window was activated, so an activation event arriving before this line
    // can't run FormActivate() ahead of onShow.
    showing_ = true;
    if (onShow) onShow();
    // An activation event during onShow may have run FormActivate() already; the flag prevents a
    // second call.
    if (!active_) {
        active_ = true;
        FormActivate();
    }
}

int Form::ShowModal() {
    if (modal_) throw std::logic_error("Form::ShowModal: the form is already shown modally");
    // A new modality takes effect only when the window is shown, so a visible form is hidden
    // first.
    if (isVisible()) QDialog::setVisible(false);
    NestedLoopScope scope;
    modal_ = true;
    modalDone_ = false;
    modalResult_ = mrNone;
    // Listed before onShow runs, so that the hook finds the form if onShow sets a result.
    modalStack().push_back(this);
    QPointer<Form> self(this);
    setWindowModality(Qt::ApplicationModal);
    if (position_ == Position::poScreenCenter) centre();
    if (border_ == BorderStyle::bsSingle || border_ == BorderStyle::bsDialog) setFixedSize(size());
    // Owned by the window it is opened from, and on top of it.
    detail::setOwner(this, detail::ownerWindow(this));
    QDialog::setVisible(true);
    detail::bringToFront(this);
    QApplication::setActiveWindow(this);
    showing_ = true;
    // A failing show leaves the form open with whatever it reached; the failure is reported.
    runAction(this, [this] {
        if (onShow) onShow();
    });
    // Left out when onShow deleted the form or already gave it a result.
    if (self && !modalDone_ && modalResult_ == mrNone) {
        runAction(this, [this] {
            active_ = true;
            FormActivate();
        });
    }
    // A form that was closed while being shown never enters the loop.
    if (self && !modalDone_) dialogs().runModal(*this);
    // The form was deleted during the loop, so no member may be touched from here on. Its
    // destructor has already taken it off the stack.
    if (!self) return mrCancel;
    auto& st = modalStack();
    st.erase(std::remove(st.begin(), st.end(), this), st.end());
    QDialog::setVisible(false);
    setWindowModality(Qt::NonModal);
    detail::setOwner(this, nullptr);
    showing_ = false;
    active_ = false;
    modal_ = false;
    // A form that ended without a result, for example because it was hidden, reports mrCancel, so
    // callers don't get mrNone.
    int r = modalResult_ != mrNone ? modalResult_ : mrCancel;
    modalResult_ = r;
    bool freeIt = freeAfterModal_;
    freeAfterModal_ = false;
    if (freeIt) {
        // FormDestroy() runs now but the object goes later, when the event loop gets to it, so the
        // caller can still read the form right after the call.
        runDestroy();
        deleteLater();
    }
    return r;
}

bool Form::closeQuery() {
    bool can = true;
    FormCloseQuery(can);
    return can;
}

// Asks the form whether it may end its modal run. True means it is done or already deleted; false
// means it refused, or that a close is under way and this call came from inside it.
bool Form::closeModal() {
    if (modalDone_) return true;
    if (closing_) return false;
    closing_ = true;
    bool ok = false;
    QPointer<Form> self(this);
    runAction(this, [&] {
        // Starts as a refusal, so a veto, or an exception in one of the handlers, leaves ok false.
        CloseAction a = CloseAction::caNone;
        if (closeQuery()) {
            a = CloseAction::caHide;
            FormClose(a);
        }
        if (a == CloseAction::caNone) return;
        // Only noted here, because the modal loop is still running on this form; ShowModal() frees
        // it afterwards.
        if (a == CloseAction::caFree) freeAfterModal_ = true;
        ok = true;
    });
    if (!self) return true;
    closing_ = false;
    if (ok)
        modalDone_ = true;
    else
        modalResult_ = mrNone;
    return ok;
}

// Inside an action the value is only stored, and the hook closes the form once the handler has
// finished. Outside one the form is closed at once. On a form that isn't modal it has no further
// effect, and ShowModal() resets it.
void Form::setModalResult(int r) {
    modalResult_ = r;
    if (modal_ && r != mrNone && !modalDone_ && !closing_ && !inAction()) closeModal();
}

// A modal form closes as if cancelled, and closeModal() then puts the questions to it. A modeless
// one is asked here, and FormClose() chooses what happens to it.
void Form::Close() {
    if (modal_) {
        setModalResult(mrCancel);
        return;
    }
    if (!closeQuery()) return;
    CloseAction a = CloseAction::caHide;
    FormClose(a);
    switch (a) {
    case CloseAction::caNone: return;
    case CloseAction::caHide: Hide(); return;
    case CloseAction::caMinimize: showMinimized(); return;
    case CloseAction::caFree:
        Hide();
        runDestroy();
        // Close() may have been called from one of the form's own handlers, so the object has to
        // outlive this call.
        deleteLater();
        return;
    }
}

void Form::Hide() {
    QDialog::setVisible(false);
    showing_ = false;
    active_ = false;
}

// In an inactive window the application's focus is elsewhere, so the child the form remembers as
// focused is returned instead.
QWidget* Form::activeControl() const {
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == this) return f;
    return focusWidget();
}

void Form::setActiveControl(QWidget* w) {
    if (w) {
        ui::setFocus(w);
        return;
    }
    QWidget* f = activeControl();
    if (f && f != this) {
        f->clearFocus();
        rethrowPending();
    }
}

void Form::selectNext(bool forward) {
    // The form is activated first so that the move takes effect now and its focus handlers run.
    if (!isActiveWindow()) {
        activateWindow();
        QApplication::setActiveWindow(this);
    }
    focusNextPrevChild(forward);
    rethrowPending();
}

void Form::showEvent(QShowEvent* e) { QDialog::showEvent(e); }

void Form::closeEvent(QCloseEvent* e) {
    // Qt is kept from closing the window by itself; whether it goes is up to Close().
    e->ignore();
    // A second click while the form is closing, or already done, is dropped.
    if (modal_ && (modalDone_ || closing_)) return;
    runAction(this, [this] { Close(); });
}

// Calls QWidget's version on purpose: QDialog's would reject on Esc and press the default button
// on Enter.
void Form::keyPressEvent(QKeyEvent* e) {
    // Esc and Enter mean what the form's menus and handlers make of them, nothing more.
    QWidget::keyPressEvent(e);
}

void Form::contextMenuEvent(QContextMenuEvent* e) {
    if (popup_) {
        popup_->exec(e->globalPos());
        e->accept();
        return;
    }
    QDialog::contextMenuEvent(e);
}

bool Form::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate:
        // Runs FormActivate() each time the window becomes active again, but not before the form
        // has been shown.
        if (showing_ && !active_) {
            active_ = true;
            runAction(this, [this] { FormActivate(); });
        }
        break;
    case QEvent::WindowDeactivate:
        if (showing_) active_ = false;
        break;
    // Comes from deleteLater(), while the derived part still exists, so FormDestroy() can still
    // run.
    case QEvent::DeferredDelete: runDestroy(); break;
    default: break;
    }
    return QDialog::event(e);
}

// Both QDialog exits are redirected, so the close questions aren't bypassed.
void Form::reject() { Close(); }

void Form::accept() { setModalResult(mrOk); }

} // namespace ui
