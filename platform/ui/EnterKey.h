#pragma once
// Enter as the forms read it with key preview on: in a data grid it selects the next visible
// column (from the last back to the first); anywhere else it moves the focus to the next
// control in tab order (wrapping). A memo keeps the key for its line break, and a grid of the
// suite kind keeps it for its own use, where the form says so.
namespace ui {

class Form;

struct EnterKeepers {
    bool memo = true;      // a memo takes the line break
    bool suiteGrid = true; // a grid of the suite kind handles Enter itself
};

// Does nothing for a key other than Enter ('\r') or one a keeper keeps; otherwise moves on
// and clears `key`.
void enterMovesFocus(Form& form, char16_t& key, EnterKeepers keepers = {});

} // namespace ui
