/*
 * Turns shortcut texts into key-and-modifier pairs and builds pop-up menus whose items can be
 * found by such a pair. Each item pairs a QAction, which the menu shows, with a caption, a parsed
 * shortcut and a click handler. A mouse choice arrives through the action's triggered signal and a
 * key through handleShortCut, and both end in MenuItem::click. The shortcut is never set on the
 * QAction itself, only written into its text, so a key reaches an item only when somebody calls
 * handleShortCut.
 */
#include "platform/ui/Menus.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>

#include <stdexcept>

#include "platform/ui/Action.h"
#include "platform/ui/Controls.h"

namespace ui {

// Only the key code is changed, so Shift+Backtab compares as Shift+Tab because the modifiers stay
// with the caller.
int normaliseKey(int key) {
    if (key == Qt::Key_Enter) return Qt::Key_Return;
    if (key == Qt::Key_Backtab) return Qt::Key_Tab;
    return key;
}

ShortCut shortCut(const std::string& text) {
    if (text.empty()) return {};
    QString t = qstr(text).trimmed();
    // Names that Delphi programs write and Qt spells differently.
    t.replace(QLatin1String("Enter"), QLatin1String("Return"), Qt::CaseInsensitive);
    if (t.compare(QLatin1String("Ins"), Qt::CaseInsensitive) == 0) t = QStringLiteral("Insert");
    // A text that already says Insert is lengthened too: "Ctrl+Insert" becomes "Ctrl+Insertert",
    // and the chop below takes the extra "ert" off again.
    t.replace(QLatin1String("+Ins"), QLatin1String("+Insert"), Qt::CaseInsensitive);
    if (t.endsWith(QLatin1String("+Insertert"))) t.chop(3);
    QKeySequence seq = QKeySequence::fromString(t, QKeySequence::PortableText);
    // Only the first key combination of a sequence is used; "Ctrl+K, Ctrl+C" would give Ctrl+K.
    if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) throw std::invalid_argument("unknown shortcut: " + text);
    QKeyCombination kc = seq[0];
    return ShortCut{normaliseKey(kc.key()), kc.keyboardModifiers()};
}

std::string shortCutText(const ShortCut& s) {
    if (s.empty()) return {};
    QString t = QKeySequence(QKeyCombination(s.mods, static_cast<Qt::Key>(s.key))).toString(QKeySequence::PortableText);
    t.replace(QLatin1String("Return"), QLatin1String("Enter"));
    t.replace(QLatin1String("Escape"), QLatin1String("Esc"));
    t.replace(QLatin1String("Insert"), QLatin1String("Ins"));
    return t.toStdString();
}

// ---- MenuItem -----------------------------------------------------------------------------

MenuItem::MenuItem(PopupMenu* menu, const std::string& name, const std::string& caption, const std::string& shortcut)
    : QObject(menu), menu_(menu), action_(new QAction(menu)), caption_(caption) {
    setObjectName(qstr(name));
    action_->setObjectName(qstr(name));
    // The qualifier is needed because the member shortCut() hides the free function.
    shortcut_ = ui::shortCut(shortcut);
    refreshText();
    connect(action_, &QAction::triggered, this, [this] { click(); });
}

void MenuItem::refreshText() {
    QString t = qstr(caption_);
    // QMenu shows what follows a tab in its shortcut column.
    if (!shortcut_.empty()) t += QLatin1Char('\t') + qstr(shortCutText(shortcut_));
    action_->setText(t);
}

void MenuItem::setCaption(const std::string& c) {
    caption_ = c;
    refreshText();
}

void MenuItem::setShortCut(const std::string& text) {
    // Parsing comes first, so a text that throws leaves the old shortcut in place; an empty text
    // removes it.
    shortcut_ = ui::shortCut(text);
    refreshText();
}

bool MenuItem::isEnabled() const { return action_->isEnabled(); }
void MenuItem::setEnabled(bool on) { action_->setEnabled(on); }
bool MenuItem::isVisible() const { return action_->isVisible(); }
void MenuItem::setVisible(bool on) { action_->setVisible(on); }

void MenuItem::click() {
    if (!onClick) return;
    // Inside a running action the handler is called directly, and its exception goes on to the
    // caller of click().
    if (inAction())
        onClick(this);
    else
        runAction(this, [this] { onClick(this); });
}

// ---- PopupMenu ----------------------------------------------------------------------------

PopupMenu::PopupMenu(QWidget* parent, const std::string& name) : QMenu(parent) { setObjectName(qstr(name)); }

MenuItem* PopupMenu::addItem(const std::string& name, const std::string& caption, const std::string& shortcut,
                             NotifyEvent onClick) {
    // The menu is the item's QObject parent and deletes it, so items_ holds plain pointers.
    auto* item = new MenuItem(this, name, caption, shortcut);
    item->onClick = std::move(onClick);
    addAction(item->action());
    items_.push_back(item);
    return item;
}

void PopupMenu::addSeparator() { QMenu::addSeparator(); }

MenuItem* PopupMenu::findItem(const std::string& name) const {
    for (MenuItem* i : items_)
        if (i->objectName().toStdString() == name) return i;
    return nullptr;
}

MenuItem* PopupMenu::itemFor(const ShortCut& s) const {
    // Items without a shortcut hold an empty ShortCut, so without this test an empty one would
    // match the first of them. Among duplicates the item added first wins.
    if (s.empty()) return nullptr;
    for (MenuItem* i : items_)
        if (i->shortCut() == s) return i;
    return nullptr;
}

bool PopupMenu::handleShortCut(const ShortCut& s) {
    MenuItem* i = itemFor(s);
    if (!i || !i->isEnabled()) return false;
    i->click();
    return true;
}

} // namespace ui
