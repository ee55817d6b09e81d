#pragma once
// The dump model's state, grouped by what changes together: the rows in view
// and the focus, the caret and selection, what the mouse is over, and the
// in-place editor's place. Item indexes are signed, -1 meaning none. The
// model's operations keep these consistent; they are open so that a test can
// set up a state directly.

#include "common/ViewRect.h"
#include "dumpctrl/model/DumpTypes.h"

namespace vm {

// The rows in view and whether the control has the keyboard focus.
struct DumpViewState {
    int topItem = 0; // the first item shown, a multiple of the items per row when scrolled
    bool hasFocus = false;
};

// The selected items start..end; start is also the caret. A click or a
// navigation key sets all three; a range selection grows from the anchor.
struct DumpSelection {
    int start = 0;
    int end = 0;
    int anchor = 0;
};

// The cell under the mouse, and the item whose tooltip text was last set.
struct DumpHoverState {
    int area = AREA_NONE;
    int item = -1;
    ViewRect hotCell {}; // empty when the mouse is over no cell
    int tipItem = -1;
};

// Where the in-place editor is (or opens next): its area and item stay when
// it closes.
struct DumpEditorState {
    int area = AREA_NONE;
    int item = -1;
    bool open = false;
};

} // namespace vm
