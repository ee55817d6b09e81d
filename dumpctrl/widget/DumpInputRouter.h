#pragma once
// Routes the hex dump's mouse, wheel, scroll bar and navigation keys to the
// model's operations, and turns what they report into what the window shows:
// the hot frame and the header band drawn between paints, a full repaint when
// the rows or the selection move, the tooltip following the hover, and an
// open editor closed where input closes it.

#include "common/ScrollRequest.h"
#include "dumpctrl/model/DumpModel.h"

#include <QPoint>

#include <optional>

class QKeyEvent;

namespace vm {

class CDumpCtrl;
class DumpEditorController;
class DumpTooltip;

class DumpInputRouter {
public:
    DumpInputRouter(CDumpCtrl& dump, DumpEditorController& editor, DumpTooltip& tooltip);

    // Hover tracking at widget point `pos`: hot cell and its frame, drag
    // selection, the header band following the hovered item, the tooltip.
    void OnMouseMove(const QPoint& pos);
    void OnMouseLeave();
    // A click acts on the cell under the mouse as the last move found it; a
    // press without a move there first (a touch, a synthetic event) is
    // handled as a move before the press.
    void BeforeButton(const QPoint& pos);
    void OnLButtonDown(bool extend);
    void OnLButtonUp();
    // One row up or down per wheel event, whatever its delta.
    void OnMouseWheel(int delta);
    // The scroll bar's own action.
    void OnScrollAction(int sliderAction);
    // Scrolls by a scroll request. From the scroll bar's own action
    // (`fromBar`) the bar takes the position when the action completes.
    void OnVScroll(ScrollRequest request, bool fromBar = false);
    // Navigation key: closes the editor and moves the caret; with `extend`
    // (Shift held) and DUMP_DRAG_SELECT it extends the selection instead.
    void OnKeyDown(DumpKey key, bool extend);

    // The navigation key of a key press (Ctrl picks Ctrl+Home and Ctrl+End),
    // or nullopt for any other key.
    static std::optional<DumpKey> NavigationKey(const QKeyEvent* event);

private:
    CDumpCtrl& dump_;
    DumpModel& model_;
    DumpEditorController& editor_;
    DumpTooltip& tooltip_;
    // Where the last mouse move was handled.
    QPoint lastMove_ {-1, -1};
};

} // namespace vm
