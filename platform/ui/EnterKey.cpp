/*
 * Gives Enter its meaning in a form: the next column in a grid, the next control elsewhere. A
 * cleared key tells the caller it was used up.
 */
#include "platform/ui/EnterKey.h"

#include <algorithm>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Form.h"

namespace ui {

void enterMovesFocus(Form& form, char16_t& key, EnterKeepers keepers) {
    if (key != u'\r') return;
    QWidget* active = form.activeControl();
    ControlEvents* ctl = active ? controlOf(active) : nullptr;
    if (auto* grid = dynamic_cast<DBGrid*>(ctl)) {
        if (keepers.suiteGrid && grid->kind() == DBGrid::Kind::Suite) return;
        const std::vector<int> cols = grid->visibleColumns();
        if (!cols.empty()) {
            auto it = std::find(cols.begin(), cols.end(), grid->selectedIndex());
            // With visible columns 0, 2 and 5, index 2 goes on to 5, while 5 or a hidden column
            // goes to 0.
            const int next = (it == cols.end() || std::next(it) == cols.end()) ? cols.front() : *std::next(it);
            grid->setSelectedIndex(next);
        }
        key = 0;
        return;
    }
    if (keepers.memo && dynamic_cast<Memo*>(ctl)) return;
    key = 0;
    form.selectNext(true);
}

} // namespace ui
