/*
 * Switches editing on or off in a container by walking its child widgets depth first and letting
 * apply() choose, by type, between read-only and disabled. The descent stops at a control of this
 * layer unless it is one of the container kinds that isLeafControl() lists.
 */
#include "platform/ui/Editing.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

namespace ui {
namespace {

// The first type that matches wins, so the order of the tests matters for a widget that fits
// several of them.
void apply(QWidget* w, bool editable) {
    if (dynamic_cast<DateTimeEdit*>(w)) {
        w->setEnabled(editable);
    } else if (auto* e = dynamic_cast<DBEdit*>(w)) {
        e->setReadOnly(!editable);
    } else if (auto* p = dynamic_cast<Edit*>(w)) {
        p->setReadOnly(!editable);
    } else if (dynamic_cast<Memo*>(w) || dynamic_cast<NumEdit*>(w) || dynamic_cast<SpeedButton*>(w) ||
               dynamic_cast<Button*>(w) || dynamic_cast<RadioGroup*>(w) || dynamic_cast<CheckBox*>(w) ||
               dynamic_cast<DBLookupComboBox*>(w)) {
        w->setEnabled(editable);
    } else if (auto* g = dynamic_cast<DBGrid*>(w); g && g->kind() == DBGrid::Kind::Suite) {
        g->setEnabled(editable);
    }
}

bool isLeafControl(QWidget* w) {
    // Controls of this layer are treated as one piece: their inner Qt widgets are not walked.
    return dynamic_cast<ControlEvents*>(w) && !dynamic_cast<Panel*>(w) && !dynamic_cast<GroupBox*>(w) &&
           !dynamic_cast<TabSheet*>(w) && !dynamic_cast<PageControl*>(w) && !dynamic_cast<ToolBar*>(w);
}

} // namespace

void setControlsEditable(QWidget* container, bool editable) {
    if (!container) return;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Layouts and other children that aren't widgets are passed over, and so are child
        // windows, which keep their own state.
        if (!w || w->isWindow()) continue;
        if (!isLeafControl(w) && !w->children().isEmpty()) setControlsEditable(w, editable);
        apply(w, editable);
    }
}

} // namespace ui
