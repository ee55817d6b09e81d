/*
 * Passes each input to the model, then repaints only as much as the model's answer calls for.
 * Hover comes first: button presses carry no position and act on the cell found by the last
 * OnMouseMove, so BeforeButton has to run ahead of OnLButtonDown. Wheel and scroll bar both become
 * a ScrollRequest and meet in OnVScroll, which runs the hover step again when the rows have moved.
 */
#include "dumpctrl/widget/DumpInputRouter.h"

#include "dumpctrl/widget/CDumpCtrl.h"
#include "dumpctrl/widget/DumpEditorController.h"
#include "dumpctrl/widget/DumpTooltip.h"
#include "platform/ScrollBarActions.h"

#include <QCursor>
#include <QKeyEvent>
#include <QScrollBar>

namespace vm {

DumpInputRouter::DumpInputRouter(CDumpCtrl& dump, DumpEditorController& editor, DumpTooltip& tooltip)
    : dump_(dump)
    , model_(dump.model())
    , editor_(editor)
    , tooltip_(tooltip)
{
}

void DumpInputRouter::OnMouseMove(const QPoint& pos)
{
    // Kept in widget coordinates, as BeforeButton compares it with a widget point; only the model
    // gets client coordinates.
    lastMove_ = pos;
    const QPoint at = pos - dump_.ClientRect().topLeft();
    const DumpHover hover = model_.HoverAt(at.x(), at.y());
    // The old frame goes before the new one is drawn, using the rectangle the model hands back for
    // it.
    dump_.EraseFrame(hover.previousHot);
    if (hover.selectionChanged)
        dump_.Invalidate();
    dump_.DrawHotFrame();
    if (hover.bandFollows)
        dump_.RefreshHeader(-1);
    tooltip_.Update();
}

void DumpInputRouter::OnMouseLeave()
{
    // No point inside the widget equals (-1, -1), so the next press there counts as moved and
    // finds its cell again.
    lastMove_ = QPoint(-1, -1);
    dump_.EraseHotFrame();
    model_.Unhover();
}

void DumpInputRouter::BeforeButton(const QPoint& pos)
{
    if (pos != lastMove_)
        OnMouseMove(pos);
}

void DumpInputRouter::OnLButtonDown(bool extend)
{
    const DumpClick click = model_.LeftButtonDown(extend);
    if (click.onValueCell)
        editor_.CloseEditor();
    if (click.caretMoved)
        dump_.Invalidate();
}

void DumpInputRouter::OnLButtonUp() { model_.LeftButtonUp(); }

void DumpInputRouter::OnMouseWheel(int delta) { OnVScroll(WheelScrollRequest(delta)); }

void DumpInputRouter::OnScrollAction(int sliderAction) { OnVScroll(ScrollRequestForAction(sliderAction), true); }

void DumpInputRouter::OnVScroll(ScrollRequest request, bool fromBar)
{
    // Closing does not commit, so a half-typed number is dropped. This happens before the scroll
    // is worked out, hence even when the view turns out to be at its end already. An editor
    // outside the columns stays open.
    if (model_.IsEditorInColumns())
        editor_.CloseEditor();

    QScrollBar* scrollBar = dump_.scrollBar();
    ScrollBarState bar;
    bar.position = scrollBar->value();
    bar.minimum = scrollBar->minimum();
    bar.maximum = scrollBar->maximum();
    // While the thumb is dragged the bar's value still holds the old
    // position; the slider position is where the thumb is now.
    bar.trackPosition = scrollBar->sliderPosition();
    const DumpScroll scroll = model_.ScrollBy(request, bar);
    if (fromBar) {
        // Inside the bar's action: the bar takes this position when the
        // action completes.
        scrollBar->setSliderPosition(scroll.position);
    } else {
        scrollBar->setValue(scroll.position);
    }

    if (scroll.topChanged) {
        dump_.Invalidate();
        // The content moved under the mouse: hot cell, band and tooltip
        // follow it.
        OnMouseMove(dump_.mapFromGlobal(QCursor::pos()));
    }
}

void DumpInputRouter::OnKeyDown(DumpKey key, bool extend)
{
    editor_.CloseEditor();
    // Without DUMP_DRAG_SELECT the Shift key is ignored and the caret makes a plain move.
    if (extend && (model_.GetDumpStyle() & DUMP_DRAG_SELECT))
        model_.ExtendSelection(model_.ExtendTarget(key));
    else
        model_.ApplyMove(model_.KeyTarget(key));
    dump_.Invalidate();
}

std::optional<DumpKey> DumpInputRouter::NavigationKey(const QKeyEvent* event)
{
    // Ctrl matters for Home and End alone; Ctrl+Left, for example, still gives Left.
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Left:
        return DumpKey::Left;
    case Qt::Key_Right:
        return DumpKey::Right;
    case Qt::Key_Up:
        return DumpKey::Up;
    case Qt::Key_Down:
        return DumpKey::Down;
    case Qt::Key_PageUp:
        return DumpKey::PageUp;
    case Qt::Key_PageDown:
        return DumpKey::PageDown;
    case Qt::Key_Home:
        return ctrl ? DumpKey::CtrlHome : DumpKey::Home;
    case Qt::Key_End:
        return ctrl ? DumpKey::CtrlEnd : DumpKey::End;
    default:
        return std::nullopt;
    }
}

} // namespace vm
