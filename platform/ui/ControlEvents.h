#pragma once
// The events a control offers to the form that holds it: enter, exit, click, double click,
// change, key down and key press. The controls of platform/ui carry them; the key and focus
// dispatcher (installed with the first form) calls them, each through the action guard.
//
// Keys: key-down handlers receive the Qt key code (Qt::Key_F3, Qt::Key_Return for both Enter
// keys, Qt::Key_Escape...) and the modifiers; setting the key to 0 swallows it. Key-press
// handlers receive the character typed ('\r' for Enter, 27 for Esc, 8 for Backspace); setting
// it to 0 swallows it, changing it types the new character instead.
#include <QtCore/Qt>

#include <functional>

class QObject;
class QWidget;

namespace ui {

class PopupMenu;

using NotifyEvent = std::function<void(QObject* sender)>;
using KeyEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift)>;
using KeyPressEvent = std::function<void(QObject* sender, char16_t& key)>;

class ControlEvents {
public:
    virtual ~ControlEvents();

    NotifyEvent onEnter;
    NotifyEvent onExit;
    NotifyEvent onClick;
    NotifyEvent onDblClick;
    NotifyEvent onChange;
    KeyEvent onKeyDown;
    KeyPressEvent onKeyPress;

    // The widget these events belong to.
    virtual QWidget* widget() = 0;

    // The control's pop-up menu: shown on a right click; its shortcuts work while the focus
    // is inside the control.
    PopupMenu* popupMenu() const { return popup_; }
    void setPopupMenu(PopupMenu* menu);

    // Hooks for controls with their own behaviour on entering and leaving (data-aware
    // controls write their text into the field on exit; a failure keeps the focus).
    virtual void controlEnter() {}
    virtual void controlExit() {}
    // Hook before the key handlers: true swallows the key (a grid moving its column).
    virtual bool controlKeyDown(int& /*key*/, Qt::KeyboardModifiers /*shift*/) { return false; }

private:
    PopupMenu* popup_ = nullptr;
};

// The ControlEvents of a widget, or of the nearest ancestor that has them (an inner editor
// belongs to its grid or spin box), inside the same window; nullptr when none.
ControlEvents* controlOf(QWidget* w);

// Moves the focus to `w` (its exit and enter handlers run; an exception from them is
// thrown here). False when the widget cannot take the focus.
bool setFocus(QWidget* w);
// True when the widget is visible, enabled (also its parents) and accepts focus.
bool canFocus(const QWidget* w);

} // namespace ui
