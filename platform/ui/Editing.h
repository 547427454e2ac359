#pragma once
// Turning the editing controls of a container on and off at once.
//
// setControlsEditable walks the children of `container` in creation order; a child that holds
// controls is walked first, then the child itself is treated by its kind:
//   - a plain or data-aware one-line edit becomes read-only (false) or editable (true);
//   - every other edit control (memo, numeric edit, date edit, masked date edit), button,
//     speed button, radio group, check box (plain or data-aware), lookup combo box and grid of
//     the suite kind is disabled or enabled;
//   - anything else (labels, panels, plain combo boxes, plain data grids...) is left alone.
class QWidget;

namespace ui {

void setControlsEditable(QWidget* container, bool editable);

} // namespace ui
