#pragma once
// State and arithmetic of the hex dump control, without any drawing: the data
// it points at, the style word, digit counts, the geometry of the last paint,
// the view, selection, hover and editor state (DumpState.h), and everything
// computed from them (values, cell texts, tooltip text, hit testing, cell
// rectangles, scrolling a row into view, caret movement, the editor's rules,
// what a paint shows). The widget owns one and calls into it; tests drive it
// directly.

#include "common/ScrollRequest.h"
#include "dumpctrl/model/DumpColors.h"
#include "dumpctrl/model/DumpEditorRules.h"
#include "dumpctrl/model/DumpFind.h"
#include "dumpctrl/model/DumpFormat.h"
#include "dumpctrl/model/DumpGeometry.h"
#include "dumpctrl/model/DumpLayout.h"
#include "dumpctrl/model/DumpState.h"
#include "dumpctrl/model/DumpTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm {

// Keys whose caret target the model computes.
enum class DumpKey { Left, Right, Up, Down, PageUp, PageDown, Home, CtrlHome, End, CtrlEnd };

struct DumpHit {
    int area = AREA_NONE;
    int item = -1;
};

struct DumpMove {
    bool selectionMoved = false; // the caret moved (the caller closes the editor)
    bool topChanged = false;     // the rows scrolled
};

// What a mouse move changed, for the widget to draw.
struct DumpHover {
    ViewRect previousHot;          // the hot cell before the move: its frame is erased
    bool selectionChanged = false; // a drag moved the selection: the rows repaint
    bool bandFollows = false;      // the header band shows GetCurrentItem again
};

// A left click on the hovered cell.
struct DumpClick {
    bool onValueCell = false; // the click hit a value cell (an open editor closes)
    bool caretMoved = false;  // the caret went there
};

// What a double click does once an open editor has been dealt with.
struct DumpDoubleClick {
    bool caretMoved = false; // the caret went to the hovered value cell
    bool open = false;       // an editor opens ...
    int area = AREA_NONE;    // ... over this area
    int item = -1;           // ... for this item (-1: the editor item stays)
};

// A scroll request's outcome: the bar's new position, and whether the rows moved.
struct DumpScroll {
    int position = 0;
    bool topChanged = false;
};

// The selected items, first to last.
struct DumpItemRange {
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last >= first ? last - first + 1 : 0; }
};

// Where a search starts: at the caret (a new pattern), after the last
// match, or before it.
enum class FindFrom { Caret, Next, Previous };

// A search as the caret and the last match place it: the bytes that belong
// to items, and where and which way to look in them (see FindBytes).
struct DumpFindRequest {
    std::span<const uint8_t> bytes;
    int64_t start = 0;
    bool forward = true;
};

// One wheel event scrolls one row, whatever its delta.
inline constexpr ScrollRequest WheelScrollRequest(int delta)
{
    return delta < 0 ? ScrollRequest::LineForward : ScrollRequest::LineBack;
}

// What the tooltip must do after a change of the hover state.
enum class TooltipAction {
    None,     // there is no tooltip
    SetText,  // deactivate, then set the text of the new item (hover.tipItem)
    Activate, // second move over the same item: the tip may show
    Clear,    // empty text, deactivate
};

class DumpModel {
public:
    // A new control: no data, one item of value 0, the default style.
    DumpModel();

    // Replaces the data (not copied; `data` may be null, which reads as all
    // zero). A negative length counts as 0. Scrolls to the top; with at least
    // one item the caret and selection go to item 0.
    void SetData(const uint8_t* data, int32_t length);
    // The data shown so far with more bytes after it (`data` starts with the
    // bytes shown until now): the top row, the caret and the selection stay.
    // The address column is laid out for `finalLength` bytes, the length the
    // data is growing to, so that it keeps its width while it grows.
    void ExtendData(const uint8_t* data, int32_t length, int32_t finalLength);
    uint32_t GetDumpStyle() const { return style_; }
    // Replaces the style word: scrolls back to the first row and moves the
    // caret there (the widget closes the editor and repaints).
    void SetDumpStyle(uint32_t style);
    void SetNonPrintableChar(char16_t ch) { nonPrintable_ = ch; }
    char16_t NonPrintableChar() const { return nonPrintable_; }
    void SetTooltipFormat(std::u16string format) { tooltipFormat_ = std::move(format); }
    const std::u16string& TooltipFormat() const { return tooltipFormat_; }

    int ItemCount() const { return itemCount_; }
    int UnitSize() const { return vm::UnitSize(style_); }
    const DumpDigits& Digits() const { return digits_; }
    std::span<const uint8_t> Data() const { return data_; }

    bool IsAreaShown(int area) const { return vm::IsAreaShown(style_, area); }
    uint32_t ReadValue(int64_t index, int count = 0, int order = ORDER_STYLE) const;
    // Cell text of `item` in `format`; the address format shows the item's
    // address.
    std::u16string CellText(ValueFormat format, int64_t item) const;
    std::u16string BuildTooltipText(int64_t index) const;
    // The item the header band describes: the hovered item while a value or
    // address cell is hot, else the editor item while an editor is open, else
    // the caret.
    int GetCurrentItem() const;

    // Colours.
    uint32_t Color(DumpColor c) const { return colors_[static_cast<int>(c)]; }
    void SetColor(DumpColor c, uint32_t value) { colors_[static_cast<int>(c)] = value; }
    // Resets the first eleven colours; the disabled pair is left alone.
    void SetDefaultColors(const DumpSystemColors& system);
    // Sets the disabled pair (done once when the control is created).
    void SetDisabledColors(const DumpSystemColors& system);

    // --- One paint ---
    // Computes the whole geometry for the client rectangle and the font's
    // character width and row height: columns, items per row, header band,
    // title row, content top and items per page.
    void Layout(const ViewRect& client, int cw, int rh, int scrollBarWidth);
    // Scroll range after a layout; items per row of 0 becomes 1 here.
    ScrollRange UpdateScrollRange();
    // A caret at or beyond the item count (after shorter data) goes back to 0.
    void ResetSelectionBeyondEnd();

    // --- Hit testing, scrolling and caret movement ---
    DumpHit HitTest(int x, int y) const;
    ViewRect GetCellRect(int64_t item, int area) const;
    // Scrolls so that the row of `item` is visible; returns whether the top
    // item changed.
    bool EnsureVisible(int64_t item);
    // Target of a navigation key from the caret.
    int64_t KeyTarget(DumpKey key) const { return KeyTargetFrom(key, selection.start); }
    int64_t KeyTargetFrom(DumpKey key, int64_t from) const;
    // The movement rule: a target before the first item scrolls to the top,
    // one past the last scrolls to the end, anything else becomes the caret.
    DumpMove ApplyMove(int64_t target);

    // --- Range selection (with DUMP_DRAG_SELECT) ---
    // The end of the selection that Shift+keys move: the item a drag or an
    // extension last reached, else the caret.
    int SelectionFocus() const;
    // Target of a navigation key from the selection's moving end.
    int64_t ExtendTarget(DumpKey key) const { return KeyTargetFrom(key, SelectionFocus()); }
    // Selects from the anchor to `target` (the anchor stays); a target
    // outside the items scrolls as the movement rule does and selects
    // nothing new.
    DumpMove ExtendSelection(int64_t target);
    DumpItemRange SelectedItems() const;
    // The selected items as hexadecimal text ("3B 3D 0A") or as their
    // characters (see CopyHexText and CopyCharText); nullopt when the
    // selection holds more than kMaxCopyItems.
    std::optional<std::string> SelectionHexText() const;
    std::optional<std::u16string> SelectionCharText() const;
    // Selects the items that hold bytes [offset, offset + length) and scrolls
    // the first of them into view; false when no byte of it exists.
    bool SelectBytes(int64_t offset, int64_t length);
    // Looks for `pattern` from the caret's first byte (a new search), after
    // the last match or before it, wrapping around; selects the match.
    std::optional<FindHit> Find(std::span<const uint8_t> pattern, FindFrom from);
    // Find in two steps, for a search made elsewhere: what to search, and
    // the match of a pattern of `patternSize` bytes selected.
    DumpFindRequest FindRequest(FindFrom from) const;
    void SelectFindHit(const FindHit& hit, size_t patternSize);

    // --- Row width ---
    // At most `bytes` bytes per row (0: as many as fit, the default).
    void SetRowWidth(int bytes) { rowWidthBytes_ = bytes > 0 ? bytes : 0; }
    int RowWidth() const { return rowWidthBytes_; }
    // Next and previous shown value area in the same group (header band or
    // columns), wrapping around; `area` itself when none is shown.
    int NextEditArea(int area) const;
    int PrevEditArea(int area) const;

    // --- In-place editor ---
    // Value, mode and range of an editor over `area` for `item`: the address
    // cells edit the item's address in hexadecimal within the items; the
    // value cells edit the item's value in their radix within a byte (or a
    // word with DUMP_WORDS).
    DumpEditorSetup EditorSetupFor(int area, int item) const;
    // Where an editor's move action takes the caret (from the caret), and the
    // area of the next editor (changed only by the column actions).
    DumpEditorMove EditorMoveTarget(int action) const;

    // Updates the tip item from the hover state and says what the tooltip
    // does.
    TooltipAction UpdateTooltipState(bool tooltipExists);
    // A button press or scrolling: the tip waits for two moves over an item.
    void ForgetTipItem() { hover.tipItem = -1; }

    // --- Mouse ---
    // The mouse at (x, y): hover area and item, the hot cell, and while
    // dragging the selection from the anchor to a hovered value cell.
    DumpHover HoverAt(int x, int y);
    // The mouse left the control: no hot cell; the hover area and item stay.
    void Unhover() { hover.hotCell = {}; }
    // Left button down on the hovered cell: on a value cell the caret moves
    // there and, with DUMP_DRAG_SELECT, a drag selection starts. With
    // `extend` (Shift held) and DUMP_DRAG_SELECT the selection runs from the
    // anchor to the cell instead, and dragging goes on from there.
    DumpClick LeftButtonDown(bool extend = false);
    void LeftButtonUp() { dragging_ = false; }
    bool IsDragging() const { return dragging_; }
    // A double click after any open editor was closed (`editorClosed`): on a
    // value cell the caret moves there; says which editor opens, if any.
    DumpDoubleClick DoubleClickHovered(bool editorClosed);

    // --- Scrolling ---
    // Applies a scroll request to the bar's position (in rows, clamped to the
    // bar's range; a page is the rows per page) and shows the rows from there
    // on.
    DumpScroll ScrollBy(ScrollRequest request, const ScrollBarState& bar);

    // --- Caret ---
    // Moves the caret (and the whole selection) to `item` and scrolls it
    // into view; false, with nothing changed, when there is no such item.
    bool SelectItem(int64_t item);
    void SetFocus(bool focus) { view.hasFocus = focus; }

    // --- In-place editor bookkeeping ---
    bool IsEditorInHeader() const { return editor.open && IsHeaderArea(editor.area); }
    bool IsEditorInColumns() const { return editor.open && IsColumnArea(editor.area); }
    // Sets the editor area and item (-1 keeps either) and says where the
    // editor goes: nothing for an unknown area, or a value area while
    // DUMP_READONLY. A data column's item is scrolled into view first.
    std::optional<DumpEditorPlace> PlaceEditor(int area, int item);
    void SetEditorOpen(bool open) { editor.open = open; }
    // Enter: the first shown value column (the address column when none is
    // shown), on the caret. False, with nothing changed, while an editor is
    // open: Enter is then the editor's.
    bool TargetEnterEditor();
    // Ctrl+A/B/D/H/O (`letter` in upper case): the header cell of that radix
    // on the caret; false, with nothing changed, with DUMP_READONLY or the
    // cell hidden.
    bool TargetCtrlLetterEditor(char letter);
    // A radix switch: the header cell `area` on `item`.
    void TargetHeaderEditor(int area, int item);
    // A committed, changed address moves the caret there when it exists.
    bool GoToAddress(uint32_t address) { return SelectItem(address); }
    // An editor applied with `value`, its text `changed` from the one it was
    // given: a changed address moves the caret there (when it exists); a
    // value is not written. Says whether the caret moved.
    bool CommitEditor(uint32_t value, bool changed);
    // What a notification `code` from the editor does: commit, cancel, move
    // (not from the address field, which stays where it is), or switch the
    // radix (not with DUMP_READONLY).
    DumpEditorNotice EditorNotice(uint32_t code) const;
    // A double click while the editor is open: over no cell the editor keeps
    // the keyboard; otherwise it closes, applying a value field first.
    DumpEditorDoubleClick EditorDoubleClick() const;
    // An editor's move action: the caret moves by it (the movement rule) and
    // the next editor opens on the caret, in the next area for the column
    // actions.
    DumpMove MoveEditor(int action);
    // The header cell a radix switch moves the editing to, or AREA_NONE when
    // the cell is hidden or (from the editor) already being edited.
    int SwitchTarget(int action, bool fromEditor) const;

    // --- What a paint shows ---
    bool IsSelected(int64_t item) const { return selection.start <= item && item <= selection.end; }
    // A header cell is drawn when it is shown and its group was placed.
    bool IsHeaderCellPlaced(int format) const
    {
        return (style_ & HeaderBit(format)) && !geometry.headerCells[format].IsEmpty();
    }
    // Whether a frame around `cell` is drawn (or erased): DUMP_HOT_TRACK and
    // a cell.
    bool FramesCell(const ViewRect& cell) const { return (style_ & DUMP_HOT_TRACK) && !cell.IsEmpty(); }
    // The item whose values a refresh of the header band shows (`index`, or
    // for -1 the current item), or nullopt when it draws nothing: no band,
    // or (for -1) the editor open in the band.
    std::optional<int> HeaderRefreshItem(int index) const;

    // --- State ---
    // The operations above keep these consistent; they are open so that a
    // test can set up a state directly.
    DumpViewState view;
    DumpSelection selection;
    DumpHoverState hover;
    DumpEditorState editor;
    // What the last paint laid out.
    DumpGeometry geometry;

private:
    int ItemCountFor(uint32_t style) const;
    // The digits of the address column for `style`.
    DumpDigits DigitsFor(uint32_t style) const;
    TooltipSource MakeTooltipSource() const;

    std::span<const uint8_t> data_;
    int32_t length_ = 0;
    // The length the address column is laid out for (0: the data's own).
    int32_t layoutLength_ = 0;
    bool dataSet_ = false;
    int itemCount_ = 1;
    uint32_t style_ = kDefaultDumpStyle;
    DumpDigits digits_ {};
    char16_t nonPrintable_ = 0;
    std::u16string tooltipFormat_;
    std::array<uint32_t, kDumpColorCount> colors_ {};
    bool dragging_ = false;
    int focus_ = 0;         // the selection's moving end
    int rowWidthBytes_ = 0; // 0: automatic
    // The last match, while the selection is still the one it made.
    struct LastHit {
        int64_t offset = -1;
        int selStart = -1;
        int selEnd = -1;
    } lastHit_;
};

} // namespace vm
