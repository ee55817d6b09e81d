#pragma once
// Layout arithmetic of the dump control: digit counts, the columns, the
// header band, the vertical stack under it and the scroll range. Every
// function takes its inputs as arguments and changes nothing else, so that a
// table of cases can test it without a widget.

#include "dumpctrl/model/DumpTypes.h"

#include <array>
#include <cstdint>

namespace vm {

// The row height for a font `fontHeight` pixels high: 1.2 lines, truncated.
inline constexpr int RowHeightFor(int fontHeight) { return static_cast<int>(fontHeight * 1.2); }

// The first row's texts start a quarter row below the top of the rows.
inline constexpr int FirstRowTop(int top, int rh) { return top + rh / 4; }

// Digits per format for `itemCount` items. The address gets the number of
// hexadecimal digits of the highest address, at least 4; it is computed from
// (itemCount - 1) >> 16 with sign extension, so a count of 0 gives 12.
DumpDigits ComputeDigits(int32_t itemCount, bool words);

// Places the address column and the value columns across `client`, leaving
// room for a vertical scroll bar of `scrollBarWidth`. Returns the items per
// row: as many as fit, or at most `maxItemsPerRow` when that is above 0.
// When not even one item fits (or no column is shown) the result is 0 and
// the value column rectangles keep what they held before.
int LayoutColumns(const ViewRect& client, int cw, int scrollBarWidth, uint32_t style, const DumpDigits& digits,
    std::array<ViewRect, kFormatCount>& columns, int maxItemsPerRow = 0);

// The narrowest client width at which LayoutColumns places `itemsPerRow`
// items per row (0 when no column is shown or cw is not positive).
int ClientWidthFor(int itemsPerRow, int cw, int scrollBarWidth, uint32_t style, const DumpDigits& digits);

struct HeaderLayout {
    // Value cell of each format; empty when the group is hidden or does not
    // fit the band's width.
    std::array<ViewRect, kFormatCount> cells {};
    ViewRect band {};
};

// Flows the shown header groups ("Name:" and the value cell) left to right,
// wrapping to further lines. A group at least as wide as the usable band
// width is never placed.
HeaderLayout LayoutHeader(const ViewRect& client, int cw, int rh, uint32_t style, const DumpDigits& digits);

// Top of the column title row and of the rows under the header band and the
// title row (whichever are present).
struct StackLayout {
    ViewRect titleRow {}; // empty without DUMP_COL_TITLES
    int contentTop = 0;
};
StackLayout LayoutStack(const ViewRect& client, int rh, uint32_t style, const ViewRect& headerBand);

// Whole rows that fit between the content top (plus the quarter-row margin)
// and `bottom`, times the items per row; never negative.
int ItemsPerPage(int itemsPerRow, int contentTop, int bottom, int rh);

struct ScrollRange {
    int itemsPerRow = 1; // 0 from the layout becomes 1 for scrolling and navigation
    int maximum = 0;     // range is 0..maximum, in rows
    int position = 0;
    int pageStep = 1; // the rows of a page, at least 1
};

// Scroll range in rows: enough positions that the last row can be brought
// into view, none when every row fits.
ScrollRange ComputeScrollRange(int itemCount, int itemsPerRow, int itemsPerPage, int topItem);

} // namespace vm
