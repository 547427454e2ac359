#pragma once
// The window a modal window or a message comes from, and bringing that modal window up on
// top of it. A window manager keeps a window above the one it is transient for; one that
// belongs to no window may open behind the active form and leave the program looking frozen.
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "platform/ui/Form.h"

namespace ui::detail {

// The active window, else the innermost modal window shown, else the window with the focus,
// else the innermost form shown modally; nullptr when none is on screen. `except` (the window
// about to be shown) never counts.
inline QWidget* ownerWindow(const QWidget* except = nullptr) {
    const auto usable = [except](QWidget* w) {
        if (!w) return static_cast<QWidget*>(nullptr);
        w = w->window();
        return w != except && w->isVisible() && !(w->windowType() == Qt::Popup) ? w : nullptr;
    };
    if (QWidget* w = usable(QApplication::activeWindow())) return w;
    if (QWidget* w = usable(QApplication::activeModalWidget())) return w;
    if (QWidget* w = usable(QApplication::focusWidget())) return w;
    const std::vector<Form*>& modais = modalForms();
    for (auto it = modais.rbegin(); it != modais.rend(); ++it)
        if (QWidget* w = usable(*it)) return w;
    return nullptr;
}

// Makes `w` (a top-level window without a parent widget) transient for `owner`, so that the
// window manager keeps it above its owner; with no owner it is left as it is.
inline void setOwner(QWidget* w, QWidget* owner) {
    if (!w || w->parentWidget()) return;
    w->winId(); // the native window exists from here on
    if (QWindow* h = w->windowHandle()) h->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

// Brings a shown window to the front and gives it the keyboard.
inline void bringToFront(QWidget* w) {
    if (!w || !w->isVisible()) return;
    // (a platform without a window stack, as the offscreen one of the tests, has nothing to raise)
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
    w->activateWindow();
}

} // namespace ui::detail
