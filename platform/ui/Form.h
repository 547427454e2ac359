#pragma once
// The form: a window with the lifecycle the screens are written against.
//
//   FormCreate    once, right after construction (forms are made with ui::create / ui::make)
//   FormShow      each time the form is shown (Show, ShowModal), after it became visible
//   FormActivate  when the form becomes the active window (also right after each show)
//   FormCloseQuery / FormClose   when it is asked to close; either may refuse
//   FormDestroy   once, before the form is destroyed (release(), FormPtr, or its owner going)
//   FormKeyDown / FormKeyPress   with key preview on, before the focused control sees the key
//
// ShowModal shows the form and returns its modal result through the Dialogs seam. Setting a
// modal result (a button, setModalResult, Close) ends the modal showing once the running user
// action has finished: the close query runs then, and a refusal keeps the form open with the
// modal result back at mrNone.
//
// Never delete a form with `delete`: a descendant's FormDestroy could not run. Use
// release(), a FormPtr, or let its owner form release it.
#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ControlEvents.h"
#include "platform/ui/Dialogs.h"

class QEventLoop;

namespace ui {

class PopupMenu;

enum class CloseAction { caNone, caHide, caFree, caMinimize };
enum class BorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow };
enum class Position { poDesigned, poScreenCenter, poOwnerFormCenter };

class Form : public QDialog {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    // Runs FormCreate once (ui::create calls it; safe to call twice).
    void afterConstruction();
    // FormDestroy (once), then the object is deleted at once. A form that closes itself with
    // caFree is deleted when the event loop next runs.
    void release();

    std::string caption() const;
    void setCaption(const std::string& caption);

    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }

    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    Position position() const { return position_; }
    void setPosition(Position p) { position_ = p; }
    // Background as a Delphi colour (BGR integer); see Colors.h.
    void setColor(int tcolor);
    // Size of the area inside the border.
    void setClientSize(int width, int height);

    // The form's own pop-up menu: right click on the form, shortcuts anywhere on it.
    PopupMenu* popupMenu() const { return popup_; }
    void setPopupMenu(PopupMenu* m) { popup_ = m; }

    // ---- showing and closing ----
    void Show();
    int ShowModal();
    // Modal: sets mrCancel. Otherwise asks FormCloseQuery and FormClose and acts on the
    // answer (hide, release, nothing).
    void Close();
    void Hide();
    bool showingModal() const { return modal_; }
    int modalResult() const { return modalResult_; }
    void setModalResult(int r);

    // ---- focus ----
    // The control that has the focus in this form (nullptr when none).
    QWidget* activeControl() const;
    // Moves the focus to `w`; nullptr takes the focus away from every control, so that the
    // focused control finishes its edit and runs its exit check. An exception from the exit
    // or enter handlers is thrown here.
    void setActiveControl(QWidget* w);
    // Moves the focus to the next (or previous) control in tab order, wrapping at the end.
    void selectNext(bool forward = true);

    // Handler of the form's show, detachable (a read-only showing switches it off). Defaults
    // to FormShow.
    std::function<void()> onShow;

    // ---- overridable handlers (a descendant calls the base handler first) ----
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& /*canClose*/) {}
    virtual void FormClose(CloseAction& /*action*/) {}
    virtual void FormDestroy() {}
    virtual void FormKeyDown(int& /*key*/, Qt::KeyboardModifiers /*shift*/) {}
    virtual void FormKeyPress(char16_t& /*key*/) {}

    // The control whose enter handler ran last (the key and focus dispatcher keeps it).
    QWidget* enteredControl() const { return entered_; }
    void setEnteredControl(QWidget* w) { entered_ = w; }

    // Used by the Dialogs drivers and the guard.
    bool modalDone() const { return modalDone_; }
    // Runs the close query of a modal form that has a modal result; true when it closed.
    bool closeModal();
    // Runs FormCloseQuery; true when the form may close.
    bool closeQuery();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool event(QEvent* e) override;
    void reject() override;
    void accept() override;

private:
    // QWidget's own show/hide/close and QDialog's exec/open would bypass the handlers, the
    // close query and the exception guard above: on a form, only Show, ShowModal, Hide and
    // Close are callable. (Qt itself still reaches them through QWidget.)
    using QDialog::close;
    using QDialog::exec;
    using QDialog::hide;
    using QDialog::open;
    using QDialog::show;

    void runDestroy();
    void centre();

    bool created_ = false;
    bool destroyed_ = false;
    bool keyPreview_ = false;
    bool modal_ = false;
    bool modalDone_ = false;
    bool active_ = false;
    bool showing_ = false;
    bool closing_ = false;
    bool freeAfterModal_ = false;
    int modalResult_ = mrNone;
    BorderStyle border_ = BorderStyle::bsSizeable;
    Position position_ = Position::poDesigned;
    PopupMenu* popup_ = nullptr;
    QPointer<QWidget> entered_;
};

// Creates a form and runs its FormCreate. If FormCreate throws, the form is released and the
// exception goes on.
template <class T, class... A>
T* create(A&&... args) {
    T* f = new T(std::forward<A>(args)...);
    try {
        f->afterConstruction();
    } catch (...) {
        f->release();
        throw;
    }
    return f;
}

struct FormDeleter {
    void operator()(Form* f) const {
        if (f) f->release();
    }
};
template <class T>
using FormPtr = std::unique_ptr<T, FormDeleter>;

template <class T, class... A>
FormPtr<T> make(A&&... args) {
    return FormPtr<T>(create<T>(std::forward<A>(args)...));
}

// Forms currently shown modally, the innermost last.
const std::vector<Form*>& modalForms();

} // namespace ui
