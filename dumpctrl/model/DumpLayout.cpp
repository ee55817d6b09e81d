#include "dumpctrl/model/DumpLayout.h"

#include <algorithm>
#include <cstdint>

namespace vm {

DumpDigits ComputeDigits(int32_t itemCount, bool words)
{
    // The sign extension is deliberate: a count of 0 gives high = -1, which
    // then needs eight logical shifts and yields 12 digits.
    int32_t high = static_cast<int32_t>(static_cast<int64_t>(itemCount) - 1) >> 16;
    uint32_t rest = static_cast<uint32_t>(high);
    int address = 4;
    while (rest != 0) {
        rest >>= 4;
        ++address;
    }
    if (words)
        return {static_cast<uint8_t>(address), 4, 5, 17, 6, 1};
    return {static_cast<uint8_t>(address), 2, 3, 8, 3, 1};
}

int LayoutColumns(const ViewRect& client, int cw, int scrollBarWidth, uint32_t style, const DumpDigits& digits,
    std::array<ViewRect, kFormatCount>& columns, int maxItemsPerRow)
{
    int x = client.left;
    if (style & DUMP_COL_ADDR) {
        columns[FMT_ADDRESS] = {client.left, client.top, client.left + (digits[FMT_ADDRESS] + 2) * cw, client.bottom};
        x = columns[FMT_ADDRESS].right;
    }
    if (cw <= 0)
        return 0;

    // Each value column costs one character per item and digit plus a
    // framing character; the character column costs one character and one
    // pixel per item plus two framing characters. `cells` counts whole
    // characters left after the framing, `free` the pixels for the items.
    const int avail = client.right - x;
    int cells = (avail - scrollBarWidth) / cw;
    double free = avail - scrollBarWidth;
    double unit = 0;
    int units = 0;
    for (int f = FMT_HEX; f <= FMT_OCT; ++f) {
        if (!(style & ColumnBit(f)))
            continue;
        units += digits[f] + 1;
        cells -= 1;
        unit += cw * (digits[f] + 1);
        free -= cw;
    }
    if (style & DUMP_COL_ASCII) {
        units += digits[FMT_ASCII];
        cells -= 2;
        unit += cw + 1;
        free -= 2 * cw - 1;
    }
    if (cells <= 0 || units == 0)
        return 0;

    int itemsPerRow = std::max(0, static_cast<int>(free / unit));
    if (maxItemsPerRow > 0)
        itemsPerRow = std::min(itemsPerRow, maxItemsPerRow);
    for (int f = FMT_HEX; f <= FMT_OCT; ++f) {
        if (!(style & ColumnBit(f)))
            continue;
        columns[f] = {x, client.top, x + ((digits[f] + 1) * itemsPerRow + 1) * cw, client.bottom};
        x = columns[f].right;
    }
    if (style & DUMP_COL_ASCII)
        columns[FMT_ASCII] = {x, client.top, x + (itemsPerRow + 2) * cw + itemsPerRow, client.bottom};
    return itemsPerRow;
}

int ClientWidthFor(int itemsPerRow, int cw, int scrollBarWidth, uint32_t style, const DumpDigits& digits)
{
    if (cw <= 0 || itemsPerRow <= 0 || !(style & DUMP_COL_MASK & ~DUMP_COL_ADDR))
        return 0;
    // A width that surely fits: every column with its framing, the items'
    // cells, the scroll bar and some slack; then the narrowest width that
    // still fits, by bisection (more width never fits fewer items).
    int64_t upper = int64_t(digits[FMT_ADDRESS] + 2) * cw + scrollBarWidth + 8 * cw;
    for (int f = FMT_HEX; f <= FMT_OCT; ++f)
        if (style & ColumnBit(f))
            upper += (int64_t(digits[f] + 1) * itemsPerRow + 2) * cw;
    if (style & DUMP_COL_ASCII)
        upper += int64_t(itemsPerRow + 2) * (cw + 1);
    if (upper > INT32_MAX)
        return 0;
    std::array<ViewRect, kFormatCount> columns {};
    auto fits = [&](int width) {
        return LayoutColumns({0, 0, width, 1}, cw, scrollBarWidth, style, digits, columns) >= itemsPerRow;
    };
    int lo = 0;
    int hi = int(upper);
    if (!fits(hi))
        return 0;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid;
    }
    return hi;
}

HeaderLayout LayoutHeader(const ViewRect& client, int cw, int rh, uint32_t style, const DumpDigits& digits)
{
    HeaderLayout out;
    const int a = client.left + cw;
    const int b = client.right - cw;
    int yTop = client.top + rh / 6;
    int yBottom = yTop + rh;
    int x = a;
    for (int f = 0; f < kFormatCount; ++f) {
        if (!(style & HeaderBit(f)))
            continue;
        const int nameLength = static_cast<int>(kFormatNames[f].size());
        const int w = (nameLength + digits[f] + 3) * cw;
        if (b - a <= w)
            continue;
        if (x + w > b) {
            x = a;
            yTop += rh;
            yBottom += rh;
        }
        x += w;
        out.cells[f] = {x - (digits[f] + 2) * cw, yTop, x, yBottom - rh / 6};
        x += cw;
    }
    out.band = {client.left, client.top, client.right, yBottom};
    return out;
}

StackLayout LayoutStack(const ViewRect& client, int rh, uint32_t style, const ViewRect& headerBand)
{
    StackLayout out;
    out.contentTop = (style & DUMP_HDR_MASK) ? headerBand.bottom : client.top;
    if (style & DUMP_COL_TITLES) {
        out.titleRow = {client.left, out.contentTop, client.right, out.contentTop + rh};
        out.contentTop += rh;
    }
    return out;
}

int ItemsPerPage(int itemsPerRow, int contentTop, int bottom, int rh)
{
    if (rh <= 0 || itemsPerRow <= 0)
        return 0;
    // A header band taller than the client area would give a negative row
    // count; a page is then empty rather than negative.
    const int rows = std::max(0, (bottom - FirstRowTop(contentTop, rh)) / rh);
    const int64_t items = static_cast<int64_t>(itemsPerRow) * rows;
    return static_cast<int>(std::min<int64_t>(items, INT32_MAX));
}

ScrollRange ComputeScrollRange(int itemCount, int itemsPerRow, int itemsPerPage, int topItem)
{
    ScrollRange out;
    if (itemsPerRow > 0)
        out.itemsPerRow = itemsPerRow;
    out.pageStep = std::max(1, itemsPerPage / out.itemsPerRow);
    if (itemsPerRow <= 0)
        return out;
    // Rows beyond the first page, counting a partial last row as a row.
    const int64_t beyond = static_cast<int64_t>(itemCount) - itemsPerPage;
    if (beyond >= 0) {
        int64_t maximum = beyond / itemsPerRow;
        if (itemCount % itemsPerRow != 0)
            ++maximum;
        out.maximum = static_cast<int>(maximum);
    }
    if (out.maximum > 0)
        out.position = topItem / itemsPerRow;
    return out;
}

} // namespace vm
