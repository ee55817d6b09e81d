#include "dumpctrl/model/DumpModel.h"

#include <algorithm>
#include <limits>

namespace vm {

namespace {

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
    return length_ / vm::UnitSize(style);
}

DumpDigits DumpModel::DigitsFor(uint32_t style) const
{
    const int32_t items = std::max(itemCount_, dataSet_ ? layoutLength_ / vm::UnitSize(style) : 0);
    return ComputeDigits(items, (style & DUMP_WORDS) != 0);
}

void DumpModel::SetData(const uint8_t* data, int32_t length)
{
    length_ = std::max<int32_t>(length, 0);
    data_ = data ? std::span<const uint8_t>(data, static_cast<size_t>(length_)) : std::span<const uint8_t>();
    dataSet_ = true;
    layoutLength_ = 0;
    lastHit_ = {};
    topItem = 0;
    itemCount_ = ItemCountFor(style_);
    digits_ = DigitsFor(style_);
    if (itemCount_ > 0)
        selStart = selEnd = selAnchor = focus_ = 0;
}

void DumpModel::ExtendData(const uint8_t* data, int32_t length, int32_t finalLength)
{
    length_ = std::max<int32_t>(length, 0);
    data_ = data ? std::span<const uint8_t>(data, static_cast<size_t>(length_)) : std::span<const uint8_t>();
    dataSet_ = true;
    layoutLength_ = std::max(finalLength, length_);
    itemCount_ = ItemCountFor(style_);
    digits_ = DigitsFor(style_);
}

void DumpModel::SetDumpStyle(uint32_t style)
{
    if ((style_ ^ style) & DUMP_WORDS)
        topItem = 0;
    itemCount_ = ItemCountFor(style);
    style_ = style;
    digits_ = DigitsFor(style_);
    if (itemCount_ > 0 && itemsPerRow != 0)
        topItem = 0;
    const int top = std::max(topItem, 0);
    if (top < itemCount_)
        selStart = selEnd = selAnchor = focus_ = top;
}

uint32_t DumpModel::ReadValue(int64_t index, int count, int order) const
{
    return vm::ReadValue(data_, style_, index, count, order);
}

std::u16string DumpModel::CellText(ValueFormat format, int64_t item) const
{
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

int DumpModel::GetCurrentItem() const
{
    const bool hoveringCell = !hotCell.IsEmpty() && IsColumnArea(hoverArea);
    if (!editorOpen)
        return hoveringCell ? hoverItem : selStart;
    if (IsColumnArea(editorArea))
        return hoveringCell ? hoverItem : editorItem;
    return editorItem;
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

void DumpModel::Layout(const ViewRect& client, int cw, int rh, int scrollBarWidth)
{
    charWidth = cw;
    rowHeight = rh;
    dataArea = client;
    const int maxPerRow = rowWidthBytes_ > 0 ? std::max(1, rowWidthBytes_ / vm::UnitSize(style_)) : 0;
    itemsPerRow = LayoutColumns(client, cw, scrollBarWidth, style_, digits_, columns, maxPerRow);
    if (style_ & DUMP_HDR_MASK) {
        const HeaderLayout header = LayoutHeader(client, cw, rh, style_, digits_);
        headerCells = header.cells;
        headerBand = header.band;
    } else {
        headerCells = {};
        headerBand = {};
    }
    const StackLayout stack = LayoutStack(client, rh, style_, headerBand);
    titleRow = stack.titleRow;
    contentTop = stack.contentTop;
    for (ViewRect& column : columns) {
        column.top = contentTop;
        column.bottom = client.bottom;
    }
    dataArea.top = contentTop;
    dataArea.bottom = client.bottom;
    itemsPerPage = ItemsPerPage(itemsPerRow, contentTop, client.bottom, rh);
}

ScrollRange DumpModel::UpdateScrollRange()
{
    const ScrollRange range = ComputeScrollRange(itemCount_, itemsPerRow, itemsPerPage, topItem);
    itemsPerRow = range.itemsPerRow;
    return range;
}

void DumpModel::ResetSelectionBeyondEnd()
{
    if (selStart >= itemCount_)
        selStart = selEnd = 0;
}

DumpHit DumpModel::HitTest(int x, int y) const
{
    if ((style_ & DUMP_HDR_MASK) && headerBand.Contains(x, y)) {
        for (int f = 0; f < kFormatCount; ++f) {
            if ((style_ & HeaderBit(f)) && headerCells[f].Contains(x, y))
                return {HeaderArea(f), GetCurrentItem()};
        }
        return {};
    }
    if (!(style_ & DUMP_COL_MASK) || !dataArea.Contains(x, y))
        return {AREA_NONE, GetCurrentItem()};

    for (int f = 0; f < kFormatCount; ++f) {
        const ViewRect& column = columns[f];
        if (!(style_ & ColumnBit(f)) || !column.Contains(x, y))
            continue;
        const int cw = charWidth;
        const int rh = rowHeight;
        if (cw <= 0 || rh <= 0)
            return {};
        const int rowTop = column.top + rh / 4;
        const int cutBottom = rowTop + rh * ((column.bottom - rowTop) / rh);
        ViewRect narrowed {0, rowTop, 0, cutBottom};
        int position = 0;
        if (f == FMT_ASCII) {
            narrowed.left = column.left + cw - 1;
            narrowed.right = column.right - cw - 1;
            position = (x - narrowed.left) / (cw + 1);
        } else {
            narrowed.left = column.left + cw / 2;
            narrowed.right = column.right - cw / 2 - 1;
            if (f != FMT_ADDRESS)
                position = ((x - narrowed.left) / cw) / (digits_[f] + 1);
        }
        if (!narrowed.Contains(x, y))
            return {};
        const int64_t item = static_cast<int64_t>((y - rowTop) / rh) * itemsPerRow + topItem + position;
        if (item < 0 || item >= itemCount_)
            return {};
        return {ColumnArea(f), static_cast<int>(item)};
    }
    return {};
}

ViewRect DumpModel::GetCellRect(int64_t item, int area) const
{
    if (IsHeaderArea(area))
        return headerCells[area - AREA_HDR_ADDR];
    if (!IsColumnArea(area) || itemsPerRow <= 0)
        return {};
    const int f = area - AREA_COL_ADDR;
    const int cw = charWidth;
    const int rh = rowHeight;
    const int64_t relative = item - topItem;
    const int64_t row = relative / itemsPerRow;
    const int64_t position = relative % itemsPerRow;
    const ViewRect& column = columns[f];
    const int64_t top = column.top + rh * row + rh / 4;
    int64_t left = 0;
    int64_t right = 0;
    if (f == FMT_ASCII) {
        left = column.left + cw - 1 + position * (cw + 1);
        right = left + cw + 2;
    } else {
        left = column.left + cw / 2 + position * cw * (digits_[f] + 1);
        right = left + static_cast<int64_t>(digits_[f] + 1) * cw;
    }
    return {ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(top + rh)};
}

bool DumpModel::EnsureVisible(int64_t item)
{
    const int64_t n = std::max(itemsPerRow, 1);
    const int64_t rowStart = n * (item / n);
    // Before the first paint, or in a control too low for one row, no row
    // is visible; the row is then put at the top instead of just past it.
    const int64_t page = std::max<int64_t>(itemsPerPage, n);
    const int old = topItem;
    if (rowStart < topItem)
        topItem = ClampToInt(rowStart);
    else if (rowStart < static_cast<int64_t>(topItem) + page)
        return false;
    else
        topItem = ClampToInt(rowStart + n - page);
    return topItem != old;
}

int64_t DumpModel::KeyTargetFrom(DumpKey key, int64_t from) const
{
    const int64_t b = from;
    const int64_t n = std::max(itemsPerRow, 1);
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
        const int64_t t = b - itemsPerPage;
        return t < 0 ? b % n : t;
    }
    case DumpKey::PageDown:
        return b + itemsPerPage;
    case DumpKey::Home:
        return n * (b / n);
    case DumpKey::CtrlHome:
        return 0;
    case DumpKey::End:
        return std::min<int64_t>(n * (b / n + 1) - 1, itemCount_ - 1);
    case DumpKey::CtrlEnd:
        return static_cast<int64_t>(itemCount_) - 1;
    }
    return b;
}

DumpMove DumpModel::ApplyMove(int64_t target)
{
    DumpMove move;
    if (target < 0) {
        move.topChanged = EnsureVisible(0);
    } else if (target >= itemCount_) {
        const int64_t n = std::max(itemsPerRow, 1);
        const int64_t nextRowStart = n * (selStart / n + 1);
        move.topChanged = EnsureVisible(nextRowStart < itemCount_ ? itemCount_ - 1 : selStart);
    } else {
        selStart = selEnd = selAnchor = focus_ = static_cast<int>(target);
        move.selectionMoved = true;
        move.topChanged = EnsureVisible(target);
    }
    return move;
}

int DumpModel::SelectionFocus() const { return focus_ == selStart || focus_ == selEnd ? focus_ : selStart; }

DumpMove DumpModel::ExtendSelection(int64_t target)
{
    DumpMove move;
    const int64_t b = SelectionFocus();
    if (target < 0) {
        move.topChanged = EnsureVisible(0);
    } else if (target >= itemCount_) {
        const int64_t n = std::max(itemsPerRow, 1);
        move.topChanged = EnsureVisible(n * (b / n + 1) < itemCount_ ? itemCount_ - 1 : b);
    } else {
        const int anchor = std::clamp(selAnchor, 0, itemCount_ - 1);
        const int t = static_cast<int>(target);
        selStart = std::min(anchor, t);
        selEnd = std::max(anchor, t);
        focus_ = t;
        move.selectionMoved = true;
        move.topChanged = EnsureVisible(target);
    }
    return move;
}

DumpItemRange DumpModel::SelectedItems() const
{
    DumpItemRange r;
    if (itemCount_ <= 0 || !dataSet_)
        return r;
    r.first = std::clamp(selStart, 0, itemCount_ - 1);
    r.last = std::clamp(selEnd, 0, itemCount_ - 1);
    if (r.last < r.first)
        r.last = r.first;
    return r;
}

bool DumpModel::SelectBytes(int64_t offset, int64_t length)
{
    const int unit = vm::UnitSize(style_);
    const int64_t first = offset / unit;
    const int64_t last = (offset + std::max<int64_t>(length, 1) - 1) / unit;
    if (offset < 0 || first >= itemCount_)
        return false;
    selStart = selAnchor = static_cast<int>(first);
    selEnd = focus_ = static_cast<int>(std::min<int64_t>(last, itemCount_ - 1));
    EnsureVisible(selEnd);
    EnsureVisible(selStart);
    return true;
}

DumpFindRequest DumpModel::FindRequest(FindFrom from) const
{
    const bool onLastHit = lastHit_.offset >= 0 && lastHit_.selStart == selStart && lastHit_.selEnd == selEnd;
    const int64_t caretByte = static_cast<int64_t>(std::max(selStart, 0)) * vm::UnitSize(style_);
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

void DumpModel::SelectFindHit(const FindHit& hit, size_t patternSize)
{
    if (SelectBytes(hit.offset, static_cast<int64_t>(patternSize)))
        lastHit_ = {hit.offset, selStart, selEnd};
}

std::optional<FindHit> DumpModel::Find(std::span<const uint8_t> pattern, FindFrom from)
{
    const DumpFindRequest request = FindRequest(from);
    const std::optional<FindHit> hit = FindBytes(request.bytes, pattern, request.start, request.forward);
    if (hit)
        SelectFindHit(*hit, pattern.size());
    return hit;
}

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

DumpEditorMove DumpModel::EditorMoveTarget(int action) const
{
    DumpEditorMove move {selStart, editorArea};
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
        move.area = NextEditArea(editorArea);
        break;
    case NEA_PREV_COLUMN:
        move.area = PrevEditArea(editorArea);
        break;
    default:
        break;
    }
    return move;
}

TooltipAction DumpModel::UpdateTooltipState(bool tooltipExists)
{
    if (!tooltipExists) {
        tipItem = -1;
        return TooltipAction::None;
    }
    if (hoverItem >= 0 && IsValueColumn(hoverArea)) {
        if (hoverItem != tipItem) {
            tipItem = hoverItem;
            return TooltipAction::SetText;
        }
        return TooltipAction::Activate;
    }
    tipItem = -1;
    return TooltipAction::Clear;
}

DumpHover DumpModel::HoverAt(int x, int y)
{
    DumpHover out;
    out.previousHot = hotCell;
    // The hit test's fallback item is found with no cell hot.
    hotCell = {};
    const DumpHit hit = HitTest(x, y);
    hoverArea = hit.area;
    hoverItem = hit.item;
    hotCell = GetCellRect(hit.item, hit.area);

    // Dragging selects from the anchor to the hovered value cell.
    if (dragging_ && !hotCell.IsEmpty() && IsValueColumn(hoverArea)) {
        const int lo = std::min(hoverItem, selAnchor);
        const int hi = std::max(hoverItem, selAnchor);
        focus_ = hoverItem;
        if (lo != selStart || hi != selEnd) {
            selStart = lo;
            selEnd = hi;
            out.selectionChanged = true;
        }
    }
    // The band shows the item under the mouse (the caret when none), but
    // not while the mouse is over the band itself.
    out.bandFollows = !IsHeaderArea(hoverArea) && (style_ & DUMP_HDR_MASK) != 0;
    return out;
}

DumpClick DumpModel::LeftButtonDown(bool extend)
{
    DumpClick out;
    if (hotCell.IsEmpty() || !IsValueColumn(hoverArea))
        return out;
    out.onValueCell = true;
    const bool range = (style_ & DUMP_DRAG_SELECT) != 0;
    if (extend && range)
        out.caretMoved = ExtendSelection(std::max(hoverItem, 0)).selectionMoved;
    else
        out.caretMoved = SelectItem(std::max(hoverItem, 0));
    dragging_ = range;
    return out;
}

DumpDoubleClick DumpModel::DoubleClickHovered(bool editorClosed)
{
    DumpDoubleClick out;
    const bool allowed = !hotCell.IsEmpty() && (!(style_ & DUMP_READONLY) || IsAddressArea(hoverArea));
    if (IsValueColumn(hoverArea))
        out.caretMoved = SelectItem(std::max(hoverItem, 0));
    if (!allowed)
        return out;
    out.open = true;
    out.area = hoverArea;
    if (hoverArea == AREA_COL_ADDR)
        out.item = hoverItem;
    else
        // Back into the header cell just closed: it keeps its item.
        out.item = editorClosed && IsHeaderArea(hoverArea) ? -1 : selStart;
    return out;
}

DumpScroll DumpModel::ScrollBy(ScrollRequest request, const ScrollBarState& bar)
{
    const int perRow = std::max(itemsPerRow, 1);
    const int pageRows = itemsPerPage / perRow;
    DumpScroll out;
    // The bar's track position is always known.
    out.position = *ScrolledPosition(request, bar.position, bar.minimum, bar.maximum, pageRows, bar.trackPosition);
    const int64_t newTop = static_cast<int64_t>(out.position) * perRow;
    if (newTop != topItem) {
        topItem = ClampToInt(newTop);
        out.topChanged = true;
    }
    return out;
}

bool DumpModel::SelectItem(int64_t item)
{
    if (item < 0 || item >= itemCount_)
        return false;
    selStart = selEnd = selAnchor = focus_ = static_cast<int>(item);
    EnsureVisible(item);
    return true;
}

std::optional<DumpEditorPlace> DumpModel::PlaceEditor(int area, int item)
{
    if (area >= 0)
        editorArea = area;
    if (item >= 0)
        editorItem = item;
    const int a = editorArea;
    if (!IsHeaderArea(a) && !IsColumnArea(a))
        return std::nullopt;
    if ((style_ & DUMP_READONLY) && !IsAddressArea(a))
        return std::nullopt;
    if (IsColumnArea(a))
        EnsureVisible(editorItem);
    return DumpEditorPlace {GetCellRect(editorItem, a), EditorSetupFor(a, editorItem)};
}

void DumpModel::TargetEnterEditor()
{
    editorArea = NextEditArea(AREA_COL_ADDR);
    editorItem = selStart;
}

void DumpModel::TargetHeaderEditor(int area, int item)
{
    editorArea = area;
    editorItem = item;
}

DumpMove DumpModel::MoveEditor(int action)
{
    const DumpEditorMove move = EditorMoveTarget(action);
    editorArea = move.area;
    const DumpMove result = ApplyMove(move.target);
    editorItem = selStart;
    return result;
}

int DumpModel::SwitchTarget(int action, bool fromEditor) const
{
    const int area = SwitchHeaderArea(action);
    if (area == AREA_NONE || !IsAreaShown(area))
        return AREA_NONE;
    if (fromEditor && area == editorArea)
        return AREA_NONE;
    return area;
}

} // namespace vm
