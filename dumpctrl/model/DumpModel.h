#pragma once
// State and arithmetic of the hex dump control, without any drawing: the data
// it points at, the style word, digit counts, the geometry of the last paint,
// caret and selection, hover and editor state, and everything computed from
// them (values, cell texts, tooltip text, hit testing, cell rectangles,
// scrolling a row into view, caret movement). The widget owns one and calls
// into it; tests drive it directly.

#include "common/ScrollRequest.h"
#include "dumpctrl/model/DumpFind.h"
#include "dumpctrl/model/DumpFormat.h"
#include "dumpctrl/model/DumpLayout.h"
#include "dumpctrl/model/DumpTypes.h"
#include "dumpctrl/model/NumEditModel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm {

// Colours are 0x00BBGGRR values.
constexpr uint32_t DumpRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Slots of the control's colour table.
enum class DumpColor : int {
    Text,                  // values, header labels and header values
    Background,            // control background, header value erase, hot frame erase
    EditorText,            // editor text while its value is valid
    EditorBackground,      // editor background while valid
    EditorErrorText,       // editor text while out of range
    EditorErrorBackground, // editor background while out of range
    Selection,             // fill behind selected value cells
    AddressText,           // address column
    Separator,             // separator lines and the title row line
    TitleText,             // column titles
    HotFrame,              // frame around the hot cell
    DisabledText,          // all text and lines while disabled
    DisabledBackground,    // background and title row while disabled
    Count
};
inline constexpr int kDumpColorCount = static_cast<int>(DumpColor::Count);

// The system colours the defaults are taken from.
struct DumpSystemColors {
    uint32_t windowText = 0;
    uint32_t window = 0xFFFFFF;
    uint32_t buttonShadow = 0x808080;
    uint32_t buttonFace = 0xC0C0C0;
};

// Keys whose caret target the model computes.
enum class DumpKey { Left, Right, Up, Down, PageUp, PageDown, Home, CtrlHome, End, CtrlEnd };

struct DumpHit {
    int area = AREA_NONE;
    int item = -1;
};

// What an editor opened over a cell starts with.
struct DumpEditorSetup {
    uint32_t value = 0;
    NumEditMode mode = NUMEDIT_HEX;
    NumEditLimit limit = NUMEDIT_RANGE;
    uint32_t low = 0;
    uint32_t high = 0;
};

// An editor target: the item the caret moves towards and the area the next
// editor opens in.
struct DumpEditorMove {
    int64_t target = 0;
    int area = AREA_NONE;
};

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

// Where an editor goes: the cell it covers and what it starts with.
struct DumpEditorPlace {
    ViewRect cell;
    DumpEditorSetup setup;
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
    SetText,  // deactivate, then set the text of the new item (tipItem)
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
    int64_t KeyTarget(DumpKey key) const { return KeyTargetFrom(key, selStart); }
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

    // Updates tipItem from the hover state and says what the tooltip does.
    TooltipAction UpdateTooltipState(bool tooltipExists);
    // A button press or scrolling: the tip waits for two moves over an item.
    void ForgetTipItem() { tipItem = -1; }

    // --- Mouse ---
    // The mouse at (x, y): hover area and item, the hot cell, and while
    // dragging the selection from the anchor to a hovered value cell.
    DumpHover HoverAt(int x, int y);
    // The mouse left the control: no hot cell; the hover area and item stay.
    void Unhover() { hotCell = {}; }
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
    void SetFocus(bool focus) { hasFocus = focus; }

    // --- In-place editor bookkeeping ---
    bool IsEditorInHeader() const { return editorOpen && IsHeaderArea(editorArea); }
    bool IsEditorInColumns() const { return editorOpen && IsColumnArea(editorArea); }
    // Sets the editor area and item (-1 keeps either) and says where the
    // editor goes: nothing for an unknown area, or a value area while
    // DUMP_READONLY. A data column's item is scrolled into view first.
    std::optional<DumpEditorPlace> PlaceEditor(int area, int item);
    void SetEditorOpen(bool open) { editorOpen = open; }
    // Enter: the first shown value column (the address column when none is
    // shown), on the caret.
    void TargetEnterEditor();
    // Ctrl+A/B/D/H/O or a radix switch: the header cell `area` on `item`.
    void TargetHeaderEditor(int area, int item);
    // A committed, changed address moves the caret there when it exists.
    bool GoToAddress(uint32_t address) { return SelectItem(address); }
    // An editor's move action: the caret moves by it (the movement rule) and
    // the next editor opens on the caret, in the next area for the column
    // actions.
    DumpMove MoveEditor(int action);
    // The header cell a radix switch moves the editing to, or AREA_NONE when
    // the cell is hidden or (from the editor) already being edited.
    int SwitchTarget(int action, bool fromEditor) const;

    // --- State (signed item indexes, -1 = none) ---
    // The operations above keep these consistent; they are open so that a
    // test can set up a state directly.
    int topItem = 0;
    int itemsPerRow = 1; // 1 before the first paint, so navigation is safe
    int itemsPerPage = 0;
    int selStart = 0; // also the caret
    int selEnd = 0;
    int selAnchor = 0;
    int hoverArea = AREA_NONE;
    int hoverItem = -1;
    int editorArea = AREA_NONE;
    int editorItem = -1;
    bool editorOpen = false;
    int tipItem = -1;
    ViewRect hotCell {};
    bool hasFocus = false;

    // Geometry of the last paint.
    int charWidth = 0;
    int rowHeight = 0;
    ViewRect dataArea {};
    std::array<ViewRect, kFormatCount> columns {};
    ViewRect headerBand {};
    std::array<ViewRect, kFormatCount> headerCells {};
    ViewRect titleRow {};
    int contentTop = 0;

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
