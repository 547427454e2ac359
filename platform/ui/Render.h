#pragma once
// Pictures of windows: any form or control drawn offscreen (QT_QPA_PLATFORM=offscreen works)
// into a PNG file, as the demo's screenshots and the layout checks use them.
#include <string>

class QWidget;
class QImage;

namespace ui {

// Draws `w` as it would appear on screen. A hidden window is shown for the picture without
// running any form handler, then hidden again.
QImage renderImage(QWidget* w);
// Writes the picture of `w` to a PNG file; false when the file cannot be written.
bool renderToPng(QWidget* w, const std::string& path);

} // namespace ui
