/*
 * Draws a widget into an image after bringing its whole window's layout up to date, showing a
 * hidden window off screen meanwhile; the PNG writer saves that image.
 */
#include "platform/ui/Render.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace ui {

QImage renderImage(QWidget* w) {
    if (!w) return {};
    QWidget* win = w->window();
    bool wasHidden = !win->isVisible();
    if (wasHidden) {
        // QWidget::show is enough to lay the window out; Form::Show (and its handlers) is not
        // involved.
        win->setAttribute(Qt::WA_DontShowOnScreen, true);
        win->QWidget::setVisible(true);
    }
    if (QLayout* l = win->layout()) l->activate();
    // Delivers the layout requests still queued for any object, so the grab does not catch
    // outdated sizes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage img = w->grab().toImage();
    if (wasHidden) {
        win->QWidget::setVisible(false);
        win->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return img;
}

bool renderToPng(QWidget* w, const std::string& path) {
    QImage img = renderImage(w);
    // A null widget ends here, before any file is touched.
    if (img.isNull()) return false;
    return img.save(QString::fromStdString(path), "PNG");
}

} // namespace ui
