#pragma once
// Small helpers for driving forms in tests: keys sent the way a keyboard sends them (through
// the application, so the forms' key handling sees them), clicks, and a form that is shown and
// active for the duration of a test.
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <string>

#include "platform/ui/Form.h"
#include "tests/support/QtAppEnv.h"

namespace uitest {

// The text a key types, for the keys the tests use.
inline QString keyText(int key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return {};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab: return QStringLiteral("\t");
    default: break;
    }
    if (key >= 0x20 && key < 0x7f) {
        QChar c(key);
        return QString(mods & Qt::ShiftModifier ? c.toUpper() : c.toLower());
    }
    return {};
}

// Sends a key press and release to the widget that has the focus (or `to`).
inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* to = nullptr) {
    QWidget* target = to ? to : QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    QKeyEvent down(QEvent::KeyPress, key, mods, keyText(key, mods));
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, keyText(key, mods));
    QApplication::sendEvent(target, &up);
}

// Types text into the focused widget, one key per character.
inline void type(const std::string& utf8, QWidget* to = nullptr) {
    for (QChar c : QString::fromStdString(utf8)) {
        QWidget* target = to ? to : QApplication::focusWidget();
        if (!target) return;
        QKeyEvent down(QEvent::KeyPress, c.isLetter() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier,
                       QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, c.isLetter() ? c.toUpper().unicode() : c.unicode(), Qt::NoModifier,
                     QString(c));
        QApplication::sendEvent(target, &up);
    }
}

// Runs the queued events (a refocus after a refused exit, deferred deletions).
inline void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Shows a form modelessly and makes it the active window.
inline void showActive(ui::Form& f) {
    f.Show();
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    settle();
}

} // namespace uitest
