/*
 * Pixel arithmetic that places cells, selection fills and header labels to match the widths
 * DumpLayout reserves.
 */
#include "dumpctrl/model/DumpGeometry.h"

namespace vm {

int DumpGeometry::CellRight(int x, int textWidth, int format) const
{
    return x + textWidth + (format == FMT_ASCII ? 1 : 0);
}

int DumpGeometry::NextCellLeft(int right, int format) const
{
    // With charWidth 8, a 24-pixel character cell at 0 ends at 25 and the next starts at 9:
    // LayoutColumns' charWidth + 1 per item.
    return right - (format == FMT_ASCII ? 2 * charWidth : charWidth);
}

ViewRect DumpGeometry::SelectionFill(int x, int y, int right, int format) const
{
    const int cw = charWidth;
    if (format == FMT_ASCII)
        return {x + cw, y + 1, right - cw - 1, y + rowHeight - 1};
    return {x + cw / 2 + 1, y + 1, right - cw / 2 - 2, y + rowHeight - 1};
}

int DumpGeometry::HeaderLabelLeft(int format) const
{
    // One more character for the colon; LayoutHeader reserves exactly this room.
    const int nameLength = static_cast<int>(kFormatNames[format].size());
    return headerCells[format].left - (nameLength + 1) * charWidth;
}

} // namespace vm
