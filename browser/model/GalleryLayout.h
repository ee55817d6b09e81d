#pragma once
// Where the gallery's cells lie: a grid of equal cells, as many columns as
// the view's width holds (at least one), filled row by row in the gallery's
// order; each cell a square box for the thumbnail with a line of text under
// it. The view scrolls by pixels; these functions say which items a
// viewport shows, where an item's cell is, which item a point hits and how
// far to scroll to bring an item into view.

#include <cstdint>

namespace vm {

struct GalleryRect {
    int64_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const GalleryRect&) const = default;
};

struct GalleryMetrics {
    int box = 128;        // the thumbnail's square
    int padding = 6;      // around the box and its text, inside the cell
    int labelHeight = 16; // the text line under the box
    int CellWidth() const { return box + 2 * padding; }
    int CellHeight() const { return box + 3 * padding + labelHeight; }
};

// Items first..end-1 (positions in the gallery's order).
struct GalleryRange {
    uint32_t first = 0;
    uint32_t end = 0;
    bool operator==(const GalleryRange&) const = default;
    bool Contains(uint32_t item) const { return item >= first && item < end; }
};

class GalleryLayout {
public:
    GalleryLayout(int viewportWidth, int viewportHeight, uint32_t count, GalleryMetrics metrics);

    int Columns() const { return columns_; }
    int64_t Rows() const;
    // The whole grid's height, and the largest scroll offset.
    int64_t ContentHeight() const;
    int64_t MaxScroll() const;
    // Items whose cells the viewport shows, wholly or in part, at `scroll`.
    GalleryRange VisibleItems(int64_t scroll) const;
    // The item's cell and the thumbnail's box inside it, in viewport
    // coordinates at `scroll`.
    GalleryRect CellRect(uint32_t item, int64_t scroll) const;
    GalleryRect BoxRect(uint32_t item, int64_t scroll) const;
    GalleryRect LabelRect(uint32_t item, int64_t scroll) const;
    // The item whose cell holds the viewport point, or -1 (between the
    // columns' end and the view's edge, or past the last item).
    int64_t ItemAt(int64_t x, int64_t y, int64_t scroll) const;
    // The scroll offset that shows the item's whole cell, moving as little
    // as possible from `scroll`.
    int64_t ScrollToShow(uint32_t item, int64_t scroll) const;

private:
    int viewportWidth_;
    int viewportHeight_;
    uint32_t count_;
    GalleryMetrics metrics_;
    int columns_;
};

} // namespace vm
