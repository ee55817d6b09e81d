/*
 * Holds the state of the hex dump control apart from any widget: a view of the bytes, the style,
 * the geometry, the selection, the hover and the editor position. Data and style changes recompute
 * the item count and then the digit counts; Layout turns these into rectangles, which HitTest and
 * GetCellRect use to map between pixels and items. Mouse, key, find and editor calls change the
 * shared selection and top item and report what moved, so that the caller can repaint. Positions
 * are item indexes, one or more bytes each depending on the style, and only the search and
 * SelectBytes work in byte offsets. Call Layout again after a change of data or style, because the
 * rectangles and the page size are stored, not derived on demand.
 */
#include "dumpctrl/model/DumpModel.h"

#include "dumpctrl/model/DumpCopy.h"

#include <algorithm>
#include <limits>

namespace vm {

namespace {

// Saturates instead of wrapping: the row arithmetic is done in 64 bits, and a cell far from the
// view must end up at an extreme coordinate, not wrap round to one that looks visible.
int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

DumpModel::DumpModel()
{
    digits_ = ComputeDigits(itemCount_, (style_ & DUMP_WORDS) != 0);
    const DumpSystemColors system;
    SetDefaultColors(system);
    SetDisabledColors(system);
}

int DumpModel::ItemCountFor(uint32_t style) const
{
    // A control that never received data shows one item of value 0.
    if (!dataSet_)
        return 1;
    // The division drops an incomplete last unit: with units of 2 bytes, 5 bytes give 2 items and
    // the fifth byte belongs to none.
    return length_ / vm::UnitSize(style);
}

DumpDigits DumpModel::DigitsFor(uint32_t style) const
{
    // Takes the larger of the present count and the announced final one, so that the address
    // column does not widen while data is still arriving. Reads itemCount_, which callers must
    // therefore update first.
    const int32_t items = std::max(itemCount_, dataSet_ ? layoutLength_ / vm::UnitSize(style) : 0);
    return ComputeDigits(items, (style & DUMP_WORDS) != 0);
}

// Keeps a view of the caller's bytes, not a copy: the buffer must stay valid until the next
// SetData or ExtendData. A negative length counts as 0. Null data keeps its length, and so its
// items, over an empty span.
void DumpModel::SetData(const uint8_t* data, int32_t length)
{
    length_ = std::max<int32_t>(length, 0);
    data_ = data ? std::span<const uint8_t>(data, static_cast<size_t>(length_)) : std::span<const uint8_t>();
    dataSet_ = true;
    // Forgets the final length announced for the previous data; left in place, it would still
    // widen the address digits computed below.
    layoutLength_ = 0;
    // A hit in the old bytes must not serve as the starting point of the next search.
    lastHit_ = {};
    view.topItem = 0;
    itemCount_ = ItemCountFor(style_);
    digits_ = DigitsFor(style_);
    // With no items the selection keeps its old indexes; ResetSelectionBeyondEnd and the clamping
    // in SelectedItems deal with such leftovers.
    if (itemCount_ > 0)
        selection.start = selection.end = selection.anchor = focus_ = 0;
}

// Replaces the view with a longer one of data that arrives in parts, keeping the top item, the
// selection and the last hit, which SetData resets. The digits are sized for finalLength: with
// one-byte items, 1000 bytes of an expected 100000 already get 5 address digits (highest address
// 0x1869F) instead of 4.
void DumpModel::ExtendData(const uint8_t* data, int32_t length, int32_t finalLength)
{
    length_ = std::max<int32_t>(length, 0);
    data_ = data ? std::span<const uint8_t>(data, static_cast<size_t>(length_)) : std::span<const uint8_t>();
    dataSet_ = true;
    // A final length below the bytes already present is raised to them.
    layoutLength_ = std::max(finalLength, length_);
    itemCount_ = ItemCountFor(style_);
    digits_ = DigitsFor(style_);
}

void DumpModel::SetDumpStyle(uint32_t style)
{
    // When the unit size changes, an item index stands for other bytes, so the old top item has
    // lost its meaning.
    if ((style_ ^ style) & DUMP_WORDS)
        view.topItem = 0;
    // Counted with the new style, and before DigitsFor, which reads the count.
    itemCount_ = ItemCountFor(style);
    style_ = style;
    digits_ = DigitsFor(style_);
    // Once a layout has items per row, any call returns the view to the start, whichever bits
    // differ; otherwise the top item is kept and the caret is put on it below.
    if (itemCount_ > 0 && geometry.itemsPerRow != 0)
        view.topItem = 0;
    const int top = std::max(view.topItem, 0);
    if (top < itemCount_)
        selection.start = selection.end = selection.anchor = focus_ = top;
}

uint32_t DumpModel::ReadValue(int64_t index, int count, int order) const
{
    return vm::ReadValue(data_, style_, index, count, order);
}

std::u16string DumpModel::CellText(ValueFormat format, int64_t item) const
{
    // The address text is made from the item index itself; the other formats are made from the
    // value read at that index.
    const uint32_t value = format == FMT_ADDRESS ? static_cast<uint32_t>(item) : ReadValue(item);
    return vm::CellText(format, value, digits_, UnitSize(), nonPrintable_);
}

TooltipSource DumpModel::MakeTooltipSource() const
{
    TooltipSource source;
    source.data = data_;
    source.style = style_;
    source.addressDigits = digits_[FMT_ADDRESS];
    source.nonPrintable = nonPrintable_;
    return source;
}

std::u16string DumpModel::BuildTooltipText(int64_t index) const
{
    return vm::BuildTooltipText(tooltipFormat_, MakeTooltipSource(), index);
}

// Picks the item the header band describes. A hovered column cell wins over the caret, and also
// over an editor open in a column. An editor open in the header band pins its own item, so that
// moving the mouse does not change the value being edited.
int DumpModel::GetCurrentItem() const
{
    const bool hoveringCell = !hover.hotCell.IsEmpty() && IsColumnArea(hover.area);
    if (!editor.open)
        return hoveringCell ? hover.item : selection.start;
    if (IsColumnArea(editor.area))
        return hoveringCell ? hover.item : editor.item;
    return editor.item;
}

void DumpModel::SetDefaultColors(const DumpSystemColors& system)
{
    SetColor(DumpColor::Text, system.windowText);
    SetColor(DumpColor::Background, system.window);
    SetColor(DumpColor::EditorText, DumpRgb(0, 0, 0));
    SetColor(DumpColor::EditorBackground, DumpRgb(0xFF, 0xFF, 0));
    SetColor(DumpColor::EditorErrorText, DumpRgb(0xFF, 0xFF, 0xFF));
    SetColor(DumpColor::EditorErrorBackground, DumpRgb(0xFF, 0, 0));
    SetColor(DumpColor::Selection, DumpRgb(0, 0xFF, 0xFF));
    SetColor(DumpColor::AddressText, DumpRgb(0, 0xB0, 0));
    SetColor(DumpColor::Separator, system.buttonShadow);
    SetColor(DumpColor::TitleText, system.buttonShadow);
    SetColor(DumpColor::HotFrame, system.buttonShadow);
}

void DumpModel::SetDisabledColors(const DumpSystemColors& system)
{
    SetColor(DumpColor::DisabledText, system.buttonShadow);
    SetColor(DumpColor::DisabledBackground, system.buttonFace);
}

// Recomputes all geometry from the top down, each step using the one before: columns, header band,
// title row and content top, then the vertical extents and the page size. digits_ must already
// match the data and the style.
void DumpModel::Layout(const ViewRect& client, int cw, int rh, int scrollBarWidth)
{
    geometry.charWidth = cw;
    geometry.rowHeight = rh;
    geometry.dataArea = client;
    // Converts the row width from bytes to items: 16 bytes in 2-byte units allow 8. A width
    // smaller than one unit is raised to 1, since 0 would tell LayoutColumns that there is no
    // limit.
    const int maxPerRow = rowWidthBytes_ > 0 ? std::max(1, rowWidthBytes_ / vm::UnitSize(style_)) : 0;
    geometry.itemsPerRow = LayoutColumns(client, cw, scrollBarWidth, style_, digits_, geometry.columns, maxPerRow);
    if (style_ & DUMP_HDR_MASK) {
        const HeaderLayout header = LayoutHeader(client, cw, rh, style_, digits_);
        geometry.headerCells = header.cells;
        geometry.headerBand = header.band;
    } else {
        // Cleared so that LayoutStack and later hit tests do not see the band of an earlier style.
        geometry.headerCells = {};
        geometry.headerBand = {};
    }
    const StackLayout stack = LayoutStack(client, rh, style_, geometry.headerBand);
    geometry.titleRow = stack.titleRow;
    geometry.contentTop = stack.contentTop;
    // The vertical extent is known only now, after the header band and the title row have taken
    // their space.
    for (ViewRect& column : geometry.columns) {
        column.top = geometry.contentTop;
        column.bottom = client.bottom;
    }
    geometry.dataArea.top = geometry.contentTop;
    geometry.dataArea.bottom = client.bottom;
    geometry.itemsPerPage = ItemsPerPage(geometry.itemsPerRow, geometry.contentTop, client.bottom, rh);
}

// Also writes the corrected items per row back into the geometry: a 0 from Layout becomes 1. Call
// it after Layout, which can store 0 again.
ScrollRange DumpModel::UpdateScrollRange()
{
    const ScrollRange range = ComputeScrollRange(itemCount_, geometry.itemsPerRow, geometry.itemsPerPage, view.topItem);
    geometry.itemsPerRow = range.itemsPerRow;
    return range;
}

void DumpModel::ResetSelectionBeyondEnd()
{
    // Tests only the start. An end beyond the last item is left as it is and clamped in
    // SelectedItems; the anchor is clamped in ExtendSelection.
    if (selection.start >= itemCount_)
        selection.start = selection.end = 0;
}

// Looks at the header band first, then at the columns. A point outside both still reports the
// current item, with no area; a point in the band but in no cell, in a column's margin or beyond
// the last item gives a default hit.
DumpHit DumpModel::HitTest(int x, int y) const
{
    if ((style_ & DUMP_HDR_MASK) && geometry.headerBand.Contains(x, y)) {
        for (int f = 0; f < kFormatCount; ++f) {
            if ((style_ & HeaderBit(f)) && geometry.headerCells[f].Contains(x, y))
                return {HeaderArea(f), GetCurrentItem()};
        }
        return {};
    }
    if (!(style_ & DUMP_COL_MASK) || !geometry.dataArea.Contains(x, y))
        return {AREA_NONE, GetCurrentItem()};

    for (int f = 0; f < kFormatCount; ++f) {
        const ViewRect& column = geometry.columns[f];
        if (!(style_ & ColumnBit(f)) || !column.Contains(x, y))
            continue;
        const int cw = geometry.charWidth;
        const int rh = geometry.rowHeight;
        if (cw <= 0 || rh <= 0)
            return {};
        const int rowTop = geometry.FirstRowTop(column);
        // Cuts off the partly visible row at the bottom: with rowTop 25, a column bottom of 220
        // and rows of 20, 9 whole rows fit and the cut is at 205.
        const int cutBottom = rowTop + rh * ((column.bottom - rowTop) / rh);
        ViewRect narrowed {0, rowTop, 0, cutBottom};
        int position = 0;
        if (f == FMT_ASCII) {
            // Characters are cw + 1 pixels apart, and the margins match the left edge used in
            // GetCellRect.
            narrowed.left = column.left + cw - 1;
            narrowed.right = column.right - cw - 1;
            position = (x - narrowed.left) / (cw + 1);
        } else {
            narrowed.left = column.left + cw / 2;
            narrowed.right = column.right - cw / 2 - 1;
            // A cell is its digits plus one blank. With cw 8 and 2 digits, 50 pixels from the left
            // edge is character 6, hence position 2. The address column keeps position 0, so a hit
            // there means the first item of the row.
            if (f != FMT_ADDRESS)
                position = ((x - narrowed.left) / cw) / (digits_[f] + 1);
        }
        // Must come before the position is used: left of the narrowed area the division truncates
        // towards zero and would pass for the first cell.
        if (!narrowed.Contains(x, y))
            return {};
        const int64_t item = static_cast<int64_t>((y - rowTop) / rh) * geometry.itemsPerRow + view.topItem + position;
        // The last row may be only partly filled; its empty places are no items.
        if (item < 0 || item >= itemCount_)
            return {};
        return {ColumnArea(f), static_cast<int>(item)};
    }
    return {};
}

// The inverse of HitTest for the present top item. Header cells do not depend on the item, and a
// column area gives an empty rectangle while no items per row are laid out.
ViewRect DumpModel::GetCellRect(int64_t item, int area) const
{
    if (IsHeaderArea(area))
        return geometry.headerCells[area - AREA_HDR_ADDR];
    if (!IsColumnArea(area) || geometry.itemsPerRow <= 0)
        return {};
    const int f = area - AREA_COL_ADDR;
    const int cw = geometry.charWidth;
    const int rh = geometry.rowHeight;
    const int64_t relative = item - view.topItem;
    const int64_t row = relative / geometry.itemsPerRow;
    const int64_t position = relative % geometry.itemsPerRow;
    const ViewRect& column = geometry.columns[f];
    const int64_t top = geometry.FirstRowTop(column) + rh * row;
    int64_t left = 0;
    int64_t right = 0;
    if (f == FMT_ASCII) {
        left = column.left + cw - 1 + position * (cw + 1);
        // One pixel wider than the spacing, so that neighbouring frames share an edge: with cw 8
        // and a column at 100, position 0 spans 107 to 117 and position 1 spans 116 to 126.
        right = left + cw + 2;
    } else {
        left = column.left + cw / 2 + position * cw * (digits_[f] + 1);
        right = left + static_cast<int64_t>(digits_[f] + 1) * cw;
    }
    return {ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(top + rh)};
}

// Scrolls by whole rows and no further than needed, and returns whether the top item changed. With
// 16 items per row, a page of 144 and top 0, item 150 lies in the row starting at 144, so the top
// becomes 144 + 16 - 144 = 16 and that row is the last one shown.
bool DumpModel::EnsureVisible(int64_t item)
{
    const int64_t n = std::max(geometry.itemsPerRow, 1);
    const int64_t rowStart = n * (item / n);
    // Before the first paint, or in a control too low for one row, no row
    // is visible; the row is then put at the top instead of just past it.
    const int64_t page = std::max<int64_t>(geometry.itemsPerPage, n);
    const int old = view.topItem;
    if (rowStart < view.topItem)
        view.topItem = ClampToInt(rowStart);
    else if (rowStart < static_cast<int64_t>(view.topItem) + page)
        return false;
    else
        view.topItem = ClampToInt(rowStart + n - page);
    return view.topItem != old;
}

// Only computes the target, which may lie below 0 or beyond the last item; ApplyMove and
// ExtendSelection decide what such a target does.
int64_t DumpModel::KeyTargetFrom(DumpKey key, int64_t from) const
{
    const int64_t b = from;
    const int64_t n = std::max(geometry.itemsPerRow, 1);
    switch (key) {
    case DumpKey::Left:
        return b - 1;
    case DumpKey::Right:
        return b + 1;
    case DumpKey::Up:
        return b - n;
    case DumpKey::Down:
        return b + n;
    case DumpKey::PageUp: {
        const int64_t t = b - geometry.itemsPerPage;
        // Less than a page from the start, the caret goes to the first row but keeps its column:
        // item 35 with 16 per row goes to 3.
        return t < 0 ? b % n : t;
    }
    case DumpKey::PageDown:
        return b + geometry.itemsPerPage;
    case DumpKey::Home:
        return n * (b / n);
    case DumpKey::CtrlHome:
        return 0;
    case DumpKey::End:
        // The last item of the row, or of the data when the row is cut short: from 35 with 16 per
        // row this is 47, or 40 when there are 41 items.
        return std::min<int64_t>(n * (b / n + 1) - 1, itemCount_ - 1);
    case DumpKey::CtrlEnd:
        return static_cast<int64_t>(itemCount_) - 1;
    }
    return b;
}

// Moves the caret and collapses the selection when the target exists. A target outside the data
// leaves the selection alone and only scrolls.
DumpMove DumpModel::ApplyMove(int64_t target)
{
    DumpMove move;
    if (target < 0) {
        move.topChanged = EnsureVisible(0);
    } else if (target >= itemCount_) {
        const int64_t n = std::max(geometry.itemsPerRow, 1);
        const int64_t nextRowStart = n * (selection.start / n + 1);
        // With 100 items and 16 per row, a caret at 90 has a further row starting at 96, so the
        // last item is brought into view; a caret at 98 is already in the last row and is itself
        // shown.
        move.topChanged = EnsureVisible(nextRowStart < itemCount_ ? itemCount_ - 1 : selection.start);
    } else {
        selection.start = selection.end = selection.anchor = focus_ = static_cast<int>(target);
        move.selectionMoved = true;
        move.topChanged = EnsureVisible(target);
    }
    return move;
}

int DumpModel::SelectionFocus() const
{
    // focus_ counts only while it is still one end of the selection; otherwise the start stands in
    // for it.
    return focus_ == selection.start || focus_ == selection.end ? focus_ : selection.start;
}

// Moves the focus while the anchor stays, keeping start at or below end: with the anchor at 10,
// target 4 selects 4..10 and target 12 then selects 10..12. Targets outside the data only scroll,
// as in ApplyMove.
DumpMove DumpModel::ExtendSelection(int64_t target)
{
    DumpMove move;
    const int64_t b = SelectionFocus();
    if (target < 0) {
        move.topChanged = EnsureVisible(0);
    } else if (target >= itemCount_) {
        const int64_t n = std::max(geometry.itemsPerRow, 1);
        move.topChanged = EnsureVisible(n * (b / n + 1) < itemCount_ ? itemCount_ - 1 : b);
    } else {
        // The anchor may date from longer data. The checks above guarantee at least one item here,
        // which std::clamp needs for a valid range.
        const int anchor = std::clamp(selection.anchor, 0, itemCount_ - 1);
        const int t = static_cast<int>(target);
        selection.start = std::min(anchor, t);
        selection.end = std::max(anchor, t);
        focus_ = t;
        move.selectionMoved = true;
        move.topChanged = EnsureVisible(target);
    }
    return move;
}

std::optional<std::string> DumpModel::SelectionHexText() const
{
    const DumpItemRange r = SelectedItems();
    // Tested before any text is built, so an oversized selection is refused without allocating for
    // it.
    if (r.Count() > kMaxCopyItems)
        return std::nullopt;
    return CopyHexText(data_, style_, r.first, r.last);
}

std::optional<std::u16string> DumpModel::SelectionCharText() const
{
    const DumpItemRange r = SelectedItems();
    if (r.Count() > kMaxCopyItems)
        return std::nullopt;
    return CopyCharText(data_, style_, r.first, r.last, nonPrintable_);
}

// A negative index asks for the current item. No value means that the band need not be refreshed:
// it is absent, or an editor inside it holds the item. An explicit index is passed on even with
// such an editor open.
std::optional<int> DumpModel::HeaderRefreshItem(int index) const
{
    if (index < 0) {
        if (IsEditorInHeader())
            return std::nullopt;
        index = GetCurrentItem();
    }
    if (!(style_ & DUMP_HDR_MASK) || geometry.headerBand.IsEmpty())
        return std::nullopt;
    return index;
}

// The selection as indexes valid for the present data, since the stored ones can outlive a shrink.
// The single item shown before any data was set does not count as selected.
DumpItemRange DumpModel::SelectedItems() const
{
    DumpItemRange r;
    if (itemCount_ <= 0 || !dataSet_)
        return r;
    r.first = std::clamp(selection.start, 0, itemCount_ - 1);
    r.last = std::clamp(selection.end, 0, itemCount_ - 1);
    if (r.last < r.first)
        r.last = r.first;
    return r;
}

bool DumpModel::SelectBytes(int64_t offset, int64_t length)
{
    const int unit = vm::UnitSize(style_);
    const int64_t first = offset / unit;
    // The last byte decides the last item: offset 3 and length 4 cover bytes 3 to 6, which in
    // 2-byte units are items 1 to 3. A length of 0 is treated as 1 and selects the item holding
    // the offset.
    const int64_t last = (offset + std::max<int64_t>(length, 1) - 1) / unit;
    // The offset itself is tested because -1 / 2 truncates to 0 and would pass as the first item.
    if (offset < 0 || first >= itemCount_)
        return false;
    selection.start = selection.anchor = static_cast<int>(first);
    selection.end = focus_ = static_cast<int>(std::min<int64_t>(last, itemCount_ - 1));
    // The end is shown first and the start last, so that the start stays in view when the range is
    // longer than a page.
    EnsureVisible(selection.end);
    EnsureVisible(selection.start);
    return true;
}

// Searches continue from the last hit only while the selection is exactly what that hit left;
// after any other selection they begin at the caret. The hit's byte offset matters when it is not
// on an item boundary: a hit at byte 3 in 2-byte units selects from item 1, byte 2, and a search
// from there would find the same hit again. Stepping by one byte also finds overlapping matches.
DumpFindRequest DumpModel::FindRequest(FindFrom from) const
{
    const bool onLastHit
        = lastHit_.offset >= 0 && lastHit_.selStart == selection.start && lastHit_.selEnd == selection.end;
    const int64_t caretByte = static_cast<int64_t>(std::max(selection.start, 0)) * vm::UnitSize(style_);
    DumpFindRequest request;
    request.start = caretByte;
    switch (from) {
    case FindFrom::Caret:
        break;
    case FindFrom::Next:
        request.start = onLastHit ? lastHit_.offset + 1 : caretByte;
        break;
    case FindFrom::Previous:
        request.start = (onLastHit ? lastHit_.offset : caretByte) - 1;
        request.forward = false;
        break;
    }
    // Only the bytes that belong to items are searched.
    request.bytes = data_.first(std::min(data_.size(), static_cast<size_t>(itemCount_) * vm::UnitSize(style_)));
    return request;
}

// Stores the selection as SelectBytes rounded and clamped it, since FindRequest compares against
// those values. A hit outside the items leaves the previous one recorded.
void DumpModel::SelectFindHit(const FindHit& hit, size_t patternSize)
{
    if (SelectBytes(hit.offset, static_cast<int64_t>(patternSize)))
        lastHit_ = {hit.offset, selection.start, selection.end};
}

std::optional<FindHit> DumpModel::Find(std::span<const uint8_t> pattern, FindFrom from)
{
    const DumpFindRequest request = FindRequest(from);
    const std::optional<FindHit> hit = FindBytes(request.bytes, pattern, request.start, request.forward);
    if (hit)
        SelectFindHit(*hit, pattern.size());
    return hit;
}

// Steps through the value formats, whose low four bits run from 2 to 6, and keeps the higher bits,
// so a header area stays in the header and a column area in the columns. After 6 comes 2, which
// skips the address. Five steps try each format once; if none is shown, the area is returned
// unchanged.
int DumpModel::NextEditArea(int area) const
{
    int a = area;
    for (int i = 0; i < 5; ++i) {
        a += 1;
        if ((a & 0xF) > 6)
            a = (a & ~0xF) + 2;
        if (IsAreaShown(a))
            return a;
    }
    return area;
}

// The same cycle backwards: 2 is followed by 6, and so is the address.
int DumpModel::PrevEditArea(int area) const
{
    int a = area;
    for (int i = 0; i < 5; ++i) {
        a -= 1;
        if ((a & 0xF) < 2)
            a = (a & ~0xF) + 6;
        if (IsAreaShown(a))
            return a;
    }
    return area;
}

DumpEditorSetup DumpModel::EditorSetupFor(int area, int item) const
{
    DumpEditorSetup setup;
    if (IsAddressArea(area)) {
        // With no item the range wraps to 0..0xFFFFFFFF; no address is then
        // below the item count, so committing moves nothing.
        setup.value = static_cast<uint32_t>(item);
        setup.mode = NUMEDIT_HEX;
        setup.limit = NUMEDIT_RANGE;
        setup.low = 0;
        setup.high = static_cast<uint32_t>(itemCount_ - 1);
        return setup;
    }
    setup.value = ReadValue(item);
    setup.limit = (style_ & DUMP_WORDS) ? NUMEDIT_WORD : NUMEDIT_BYTE;
    // The low four bits are the format plus one in header and column areas alike, so one switch
    // serves both.
    switch (area & 0xF) {
    case FMT_HEX + 1:
        setup.mode = NUMEDIT_HEX;
        break;
    case FMT_DEC + 1:
        setup.mode = NUMEDIT_DEC;
        break;
    case FMT_BIN + 1:
        setup.mode = NUMEDIT_BIN;
        break;
    case FMT_OCT + 1:
        setup.mode = NUMEDIT_OCT;
        break;
    default:
        setup.mode = NUMEDIT_CHAR;
        break;
    }
    return setup;
}

// Row and page actions change the item and keep the area; column actions do the reverse. An
// unknown action keeps the caret's item and the editor's area.
DumpEditorMove DumpModel::EditorMoveTarget(int action) const
{
    DumpEditorMove move {selection.start, editor.area};
    switch (action) {
    case NEA_ROW_START:
        move.target = KeyTarget(DumpKey::Home);
        break;
    case NEA_ROW_END:
        move.target = KeyTarget(DumpKey::End);
        break;
    case NEA_PREV:
        move.target = KeyTarget(DumpKey::Left);
        break;
    case NEA_NEXT:
        move.target = KeyTarget(DumpKey::Right);
        break;
    case NEA_UP:
        move.target = KeyTarget(DumpKey::Up);
        break;
    case NEA_DOWN:
        move.target = KeyTarget(DumpKey::Down);
        break;
    case NEA_PAGE_UP:
        move.target = KeyTarget(DumpKey::PageUp);
        break;
    case NEA_PAGE_DOWN:
        move.target = KeyTarget(DumpKey::PageDown);
        break;
    case NEA_NEXT_COLUMN:
        move.area = NextEditArea(editor.area);
        break;
    case NEA_PREV_COLUMN:
        move.area = PrevEditArea(editor.area);
        break;
    default:
        break;
    }
    return move;
}

// tipItem is the item whose text the tooltip holds, so the text is set only when the item changes.
// Resetting it to -1 makes the next hovered value cell set its text again, even for the same item.
TooltipAction DumpModel::UpdateTooltipState(bool tooltipExists)
{
    if (!tooltipExists) {
        hover.tipItem = -1;
        return TooltipAction::None;
    }
    if (hover.item >= 0 && IsValueColumn(hover.area)) {
        if (hover.item != hover.tipItem) {
            hover.tipItem = hover.item;
            return TooltipAction::SetText;
        }
        return TooltipAction::Activate;
    }
    hover.tipItem = -1;
    return TooltipAction::Clear;
}

DumpHover DumpModel::HoverAt(int x, int y)
{
    DumpHover out;
    // Saved before the hot cell is replaced, so that the caller still knows the old frame.
    out.previousHot = hover.hotCell;
    // The hit test's fallback item is found with no cell hot.
    hover.hotCell = {};
    const DumpHit hit = HitTest(x, y);
    hover.area = hit.area;
    hover.item = hit.item;
    hover.hotCell = GetCellRect(hit.item, hit.area);

    // Dragging selects from the anchor to the hovered value cell.
    if (dragging_ && !hover.hotCell.IsEmpty() && IsValueColumn(hover.area)) {
        // The anchor may lie on either side of the mouse, hence the ordering.
        const int lo = std::min(hover.item, selection.anchor);
        const int hi = std::max(hover.item, selection.anchor);
        focus_ = hover.item;
        if (lo != selection.start || hi != selection.end) {
            selection.start = lo;
            selection.end = hi;
            out.selectionChanged = true;
        }
    }
    // The band shows the item under the mouse (the caret when none), but
    // not while the mouse is over the band itself.
    out.bandFollows = !IsHeaderArea(hover.area) && (style_ & DUMP_HDR_MASK) != 0;
    return out;
}

// Relies on the hover state of the last HoverAt, not on coordinates of its own. Extending needs
// DUMP_DRAG_SELECT; without that style the click selects a single item and starts no drag.
DumpClick DumpModel::LeftButtonDown(bool extend)
{
    DumpClick out;
    if (hover.hotCell.IsEmpty() || !IsValueColumn(hover.area))
        return out;
    out.onValueCell = true;
    const bool range = (style_ & DUMP_DRAG_SELECT) != 0;
    if (extend && range)
        out.caretMoved = ExtendSelection(std::max(hover.item, 0)).selectionMoved;
    else
        out.caretMoved = SelectItem(std::max(hover.item, 0));
    dragging_ = range;
    return out;
}

// The caret moves to a double-clicked value cell even when the read-only style keeps the editor
// closed. Address fields may open despite that style.
DumpDoubleClick DumpModel::DoubleClickHovered(bool editorClosed)
{
    DumpDoubleClick out;
    const bool allowed = !hover.hotCell.IsEmpty() && (!(style_ & DUMP_READONLY) || IsAddressArea(hover.area));
    if (IsValueColumn(hover.area))
        out.caretMoved = SelectItem(std::max(hover.item, 0));
    if (!allowed)
        return out;
    out.open = true;
    out.area = hover.area;
    if (hover.area == AREA_COL_ADDR)
        out.item = hover.item;
    else
        // Back into the header cell just closed: it keeps its item.
        out.item = editorClosed && IsHeaderArea(hover.area) ? -1 : selection.start;
    return out;
}

DumpScroll DumpModel::ScrollBy(ScrollRequest request, const ScrollBarState& bar)
{
    const int perRow = std::max(geometry.itemsPerRow, 1);
    const int pageRows = geometry.itemsPerPage / perRow;
    DumpScroll out;
    // The bar's track position is always known.
    out.position = *ScrolledPosition(request, bar.position, bar.minimum, bar.maximum, pageRows, bar.trackPosition);
    // Positions count rows while the top counts items: row 5 with 16 per row is item 80. The
    // product is formed in 64 bits and clamped when stored.
    const int64_t newTop = static_cast<int64_t>(out.position) * perRow;
    if (newTop != view.topItem) {
        view.topItem = ClampToInt(newTop);
        out.topChanged = true;
    }
    return out;
}

// Unlike ApplyMove, an index outside the data is refused without scrolling. The result is true
// even if the caret was already there.
bool DumpModel::SelectItem(int64_t item)
{
    if (item < 0 || item >= itemCount_)
        return false;
    selection.start = selection.end = selection.anchor = focus_ = static_cast<int>(item);
    EnsureVisible(item);
    return true;
}

// A negative area or item keeps the stored one. Both are stored before the checks, so they stay
// changed even when no place is returned.
std::optional<DumpEditorPlace> DumpModel::PlaceEditor(int area, int item)
{
    if (area >= 0)
        editor.area = area;
    if (item >= 0)
        editor.item = item;
    const int a = editor.area;
    if (!IsHeaderArea(a) && !IsColumnArea(a))
        return std::nullopt;
    if ((style_ & DUMP_READONLY) && !IsAddressArea(a))
        return std::nullopt;
    // Must precede GetCellRect, whose result depends on the top item that this may change.
    if (IsColumnArea(a))
        EnsureVisible(editor.item);
    return DumpEditorPlace {GetCellRect(editor.item, a), EditorSetupFor(a, editor.item)};
}

bool DumpModel::TargetEnterEditor()
{
    if (editor.open)
        return false;
    // Starting from the address yields the first shown value column, or the address column itself
    // when no value column is shown.
    editor.area = NextEditArea(AREA_COL_ADDR);
    editor.item = selection.start;
    return true;
}

bool DumpModel::TargetCtrlLetterEditor(char letter)
{
    const int area = CtrlLetterHeaderArea(letter);
    if ((style_ & DUMP_READONLY) || !IsAreaShown(area))
        return false;
    TargetHeaderEditor(area, selection.start);
    return true;
}

void DumpModel::TargetHeaderEditor(int area, int item)
{
    editor.area = area;
    editor.item = item;
}

DumpMove DumpModel::MoveEditor(int action)
{
    const DumpEditorMove move = EditorMoveTarget(action);
    editor.area = move.area;
    const DumpMove result = ApplyMove(move.target);
    // Read back from the selection rather than from the target, because ApplyMove leaves the caret
    // in place when the target is outside the data.
    editor.item = selection.start;
    return result;
}

bool DumpModel::CommitEditor(uint32_t value, bool changed)
{
    // A typed address moves the caret; a changed value is not written.
    return changed && IsAddressArea(editor.area) && GoToAddress(value);
}

DumpEditorNotice DumpModel::EditorNotice(uint32_t code) const
{
    switch (code) {
    case NEN_COMMIT:
        return DumpEditorNotice::Commit;
    case NEN_CANCEL:
        return DumpEditorNotice::Cancel;
    case NEN_MOVE:
        // The address field stays where it is.
        return IsAddressArea(editor.area) ? DumpEditorNotice::Ignore : DumpEditorNotice::Move;
    case NEN_SWITCH:
        return (style_ & DUMP_READONLY) ? DumpEditorNotice::Ignore : DumpEditorNotice::Switch;
    default:
        return DumpEditorNotice::Ignore;
    }
}

DumpEditorDoubleClick DumpModel::EditorDoubleClick() const
{
    DumpEditorDoubleClick out;
    if (hover.hotCell.IsEmpty()) {
        out.keepEditor = true;
        return out;
    }
    // Committing a changed address would move the caret, so an address editor asks for a repaint
    // instead of a commit.
    const bool address = IsAddressArea(editor.area);
    out.commit = !address;
    out.invalidate = address;
    return out;
}

int DumpModel::SwitchTarget(int action, bool fromEditor) const
{
    const int area = SwitchHeaderArea(action);
    if (area == AREA_NONE || !IsAreaShown(area))
        return AREA_NONE;
    // The area already being edited is no target, but only when the request comes from the editor
    // itself.
    if (fromEditor && area == editor.area)
        return AREA_NONE;
    return area;
}

} // namespace vm
