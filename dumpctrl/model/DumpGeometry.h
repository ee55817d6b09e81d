#pragma once
// The geometry of the dump control's last paint, and the rules that place
// every text and fill of a paint from it: where rows start and how many fit,
// how far a cell reaches and where the next one starts, the selection fill
// inside a cell and the labels in front of the header cells. Hit testing,
// cell rectangles and the painter all go by these.

#include "common/ViewRect.h"
#include "dumpctrl/model/DumpLayout.h"
#include "dumpctrl/model/DumpTypes.h"

#include <array>

namespace vm {

struct DumpGeometry {
    int charWidth = 0; // the font's average character width
    int rowHeight = 0;
    int itemsPerRow = 1; // 1 before the first paint, so navigation is safe
    int itemsPerPage = 0;
    ViewRect dataArea {};
    std::array<ViewRect, kFormatCount> columns {};
    ViewRect headerBand {};
    std::array<ViewRect, kFormatCount> headerCells {};
    ViewRect titleRow {};
    int contentTop = 0;

    // Top of the first row's texts in a data column.
    int FirstRowTop(const ViewRect& column) const { return vm::FirstRowTop(column.top, rowHeight); }
    // Whether a row whose texts start at `y` is drawn: it ends above the
    // column's bottom.
    bool RowFits(int y, const ViewRect& column) const { return y <= column.bottom - rowHeight; }
    // The right edge of a cell whose text starts at `x` and is `textWidth`
    // wide; a character cell is one pixel wider.
    int CellRight(int x, int textWidth, int format) const;
    // Where the next cell of a row starts after a cell ending at `right`:
    // neighbours share their framing space (two in the character column),
    // so that cells follow each other every d + 1 characters.
    int NextCellLeft(int right, int format) const;
    // The fill behind a selected cell from `x` to `right` on the row at `y`:
    // inside the text's box by half a character and a pixel on the left,
    // half a character and two pixels on the right and a pixel above and
    // below; in the character column by a character and a pixel each side.
    ViewRect SelectionFill(int x, int y, int right, int format) const;
    // Where the "Name:" label in front of a header cell starts.
    int HeaderLabelLeft(int format) const;
    // Where a scroll bar `width` pixels wide goes: at the right edge, beside
    // the rows (below the header band and the titles).
    ViewRect ScrollBarRect(int width) const
    {
        return {dataArea.right - width, dataArea.top, dataArea.right, dataArea.bottom};
    }
};

} // namespace vm
