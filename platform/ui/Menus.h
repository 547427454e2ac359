#pragma once
// Pop-up menus whose items carry shortcuts.
//
// A pop-up menu belongs to a form or to a control (ControlEvents::setPopupMenu). Its items'
// shortcuts work while the focus is inside that control (the form's menu: anywhere in the
// form); they are looked up before the key handlers see the key, and an enabled item found
// this way is clicked and the key is used up. A disabled item lets the key through.
//
// Shortcut texts: "Esc", "Enter", "Ins", "Insert", "Del", "Ctrl+Del", "Alt+Enter", "Ctrl+F",
// "Ctrl+P", "Ctrl+S", "F3", "F5".."F9", "Alt+F4" (any key name Qt knows).
#include <QtCore/QObject>
#include <QtWidgets/QMenu>

#include <string>
#include <vector>

#include "platform/ui/ControlEvents.h"

class QAction;

namespace ui {

class PopupMenu;

// A key with its modifiers; Enter on the keypad counts as Enter.
struct ShortCut {
    int key = 0;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    bool empty() const { return key == 0; }
    bool operator==(const ShortCut& o) const { return key == o.key && mods == o.mods; }
};
// "Ctrl+Del" -> ShortCut; throws std::invalid_argument for a text that names no key.
ShortCut shortCut(const std::string& text);
// The readable form ("Ctrl+Del", "Enter", "Esc").
std::string shortCutText(const ShortCut& s);
// Normalises a key event's key (Key_Enter -> Key_Return, Backtab -> Tab).
int normaliseKey(int key);

class MenuItem : public QObject {
    Q_OBJECT
public:
    MenuItem(PopupMenu* menu, const std::string& name, const std::string& caption, const std::string& shortcut = {});

    std::string caption() const { return caption_; }
    void setCaption(const std::string& c);
    ShortCut shortCut() const { return shortcut_; }
    void setShortCut(const std::string& text);
    bool isEnabled() const;
    void setEnabled(bool on);
    bool isVisible() const;
    void setVisible(bool on);

    NotifyEvent onClick;
    // Runs onClick (through the guard when no action is running), whether enabled or not.
    void click();

    QAction* action() const { return action_; }
    PopupMenu* menu() const { return menu_; }

private:
    void refreshText();

    PopupMenu* menu_;
    QAction* action_;
    std::string caption_;
    ShortCut shortcut_;
};

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent, const std::string& name = {});

    MenuItem* addItem(const std::string& name, const std::string& caption, const std::string& shortcut = {},
                      NotifyEvent onClick = {});
    void addSeparator();
    const std::vector<MenuItem*>& items() const { return items_; }
    MenuItem* findItem(const std::string& name) const;
    // The item with this shortcut (enabled or not), nullptr when none.
    MenuItem* itemFor(const ShortCut& s) const;
    // Clicks the enabled item with this shortcut; true when one was clicked.
    bool handleShortCut(const ShortCut& s);

private:
    std::vector<MenuItem*> items_;
};

} // namespace ui
