#include "platform/ui/Colors.h"

#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

namespace ui {
namespace {

// The system colours of a classic desktop: grey buttons and panels, white input areas.
QColor systemColor(unsigned index) {
    switch (index) {
    case 0x00: return QColor(200, 200, 200); // scroll bar
    case 0x01: return QColor(0, 0, 0);       // desktop
    case 0x02: return QColor(153, 180, 209); // active caption
    case 0x03: return QColor(191, 205, 219); // inactive caption
    case 0x04: return QColor(240, 240, 240); // menu
    case 0x05: return QColor(255, 255, 255); // window
    case 0x06: return QColor(100, 100, 100); // window frame
    case 0x07: return QColor(0, 0, 0);       // menu text
    case 0x08: return QColor(0, 0, 0);       // window text
    case 0x09: return QColor(0, 0, 0);       // caption text
    case 0x0A: return QColor(180, 180, 180); // active border
    case 0x0B: return QColor(244, 247, 252); // inactive border
    case 0x0C: return QColor(171, 171, 171); // application workspace
    case 0x0D: return QColor(0, 120, 215);   // highlight
    case 0x0E: return QColor(255, 255, 255); // highlight text
    case 0x0F: return QColor(240, 240, 240); // button face
    case 0x10: return QColor(160, 160, 160); // button shadow
    case 0x11: return QColor(109, 109, 109); // grey text
    case 0x12: return QColor(0, 0, 0);       // button text
    case 0x13: return QColor(0, 0, 0);       // inactive caption text
    case 0x14: return QColor(255, 255, 255); // button highlight
    case 0x15: return QColor(105, 105, 105); // 3D dark shadow
    case 0x16: return QColor(227, 227, 227); // 3D light
    case 0x17: return QColor(0, 0, 0);       // hint text
    case 0x18: return QColor(255, 255, 225); // hint background
    default: return QColor(240, 240, 240);
    }
}

} // namespace

QColor toQColor(TColor c) {
    if (c == clNone || c == clDefault) return QColor();
    unsigned u = static_cast<unsigned>(c);
    if ((u & 0xFF000000u) == 0xFF000000u) return systemColor(u & 0xFFu);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

TColor fromQColor(const QColor& c) {
    if (!c.isValid()) return clNone;
    return static_cast<TColor>(static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
                               (static_cast<unsigned>(c.blue()) << 16));
}

void setBackground(QWidget* w, TColor c) {
    QColor q = toQColor(c);
    if (!w || !q.isValid()) return;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, q);
    p.setColor(QPalette::Base, q);
    p.setColor(QPalette::Button, q);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setTextColor(QWidget* w, TColor c) {
    QColor q = toQColor(c);
    if (!w || !q.isValid()) return;
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, q);
    p.setColor(QPalette::Text, q);
    p.setColor(QPalette::ButtonText, q);
    w->setPalette(p);
}

TColor backgroundOf(const QWidget* w) {
    if (!w) return clNone;
    return fromQColor(w->palette().color(w->backgroundRole()));
}

TColor textColorOf(const QWidget* w) {
    if (!w) return clNone;
    return fromQColor(w->palette().color(w->foregroundRole()));
}

} // namespace ui
