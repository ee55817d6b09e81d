#pragma once
// The in-place editor as the dump control sees it, without any widget: which
// cells it edits, what an editor over a cell starts with, where its actions
// lead, and what the control does with each of the editor's notifications
// and with a double click while an editor is open. DumpModel applies these
// to its state; the editor controller of the widget acts on the outcome.

#include "common/ViewRect.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/model/NumEditModel.h"

#include <cstdint>

namespace vm {

// The address cells: the header band's and the address column's.
inline constexpr bool IsAddressArea(int area) { return area == AREA_HDR_ADDR || area == AREA_COL_ADDR; }

// Header cell that a radix switch (NEA_TO_HEX .. NEA_TO_ASCII) edits in, or
// AREA_NONE for any other action.
inline constexpr int SwitchHeaderArea(int action)
{
    return action >= NEA_TO_HEX && action <= NEA_TO_ASCII ? AREA_HDR_HEX + (action - NEA_TO_HEX) : AREA_NONE;
}

// Header cell of Ctrl+A, B, D, H or O (upper-case letter), else AREA_NONE.
inline constexpr int CtrlLetterHeaderArea(char letter)
{
    switch (letter) {
    case 'A':
        return AREA_HDR_ASCII;
    case 'B':
        return AREA_HDR_BIN;
    case 'D':
        return AREA_HDR_DEC;
    case 'H':
        return AREA_HDR_HEX;
    case 'O':
        return AREA_HDR_OCT;
    default:
        return AREA_NONE;
    }
}

// What an editor opened over a cell starts with.
struct DumpEditorSetup {
    uint32_t value = 0;
    NumEditMode mode = NUMEDIT_HEX;
    NumEditLimit limit = NUMEDIT_RANGE;
    uint32_t low = 0;
    uint32_t high = 0;
};

// Where an editor goes: the cell it covers and what it starts with.
struct DumpEditorPlace {
    ViewRect cell;
    DumpEditorSetup setup;
};

// An editor target: the item the caret moves towards and the area the next
// editor opens in.
struct DumpEditorMove {
    int64_t target = 0;
    int area = AREA_NONE;
};

// What the control does with one of the editor's notifications.
enum class DumpEditorNotice {
    Ignore, // an unknown code, or one the control's state does not take
    Commit, // apply the value and close
    Cancel, // close without applying
    Move,   // apply, move the caret and open the next editor there
    Switch, // move the editing into a header cell of another radix
};

// A double click while an editor is open, before anything else it does.
struct DumpEditorDoubleClick {
    bool keepEditor = false; // over no cell: the editor keeps the keyboard, nothing else happens
    bool commit = false;     // apply the value (a value field; the address field moves nothing here)
    bool invalidate = false; // the address field closes: the rows repaint
};

} // namespace vm
