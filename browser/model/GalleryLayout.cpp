/*
 * Computes the gallery's grid by arithmetic from sizes and an item count fixed at construction, so
 * a resize or new count needs a new object. The scroll offset is not stored but passed to each
 * call. Cell rectangles subtract it to reach viewport coordinates, and ItemAt adds it back.
 */
#include "browser/model/GalleryLayout.h"

#include <algorithm>

namespace vm {

// columns_ is computed from viewportWidth_, so it must stay declared after it. A width of 500 with
// 140-pixel cells gives 3 columns.
GalleryLayout::GalleryLayout(int viewportWidth, int viewportHeight, uint32_t count, GalleryMetrics metrics)
    : viewportWidth_(std::max(0, viewportWidth))
    , viewportHeight_(std::max(0, viewportHeight))
    , count_(count)
    , metrics_(metrics)
    , columns_(std::max(1, viewportWidth_ / std::max(1, metrics.CellWidth())))
{
}

int64_t GalleryLayout::Rows() const { return (int64_t(count_) + columns_ - 1) / columns_; }

int64_t GalleryLayout::ContentHeight() const { return Rows() * metrics_.CellHeight(); }

int64_t GalleryLayout::MaxScroll() const { return std::max<int64_t>(0, ContentHeight() - viewportHeight_); }

GalleryRange GalleryLayout::VisibleItems(int64_t scroll) const
{
    if (count_ == 0 || viewportHeight_ == 0)
        return {};
    scroll = std::clamp<int64_t>(scroll, 0, MaxScroll());
    const int64_t cell = metrics_.CellHeight();
    const int64_t firstRow = scroll / cell;
    // Rounded up to include a row cut off at the bottom: with 162-pixel cells, scroll 100 and
    // height 300, 561 / 162 gives 3, so rows 0 to 2 show.
    const int64_t endRow = (scroll + viewportHeight_ + cell - 1) / cell;
    const int64_t first = std::min<int64_t>(firstRow * columns_, count_);
    const int64_t end = std::min<int64_t>(endRow * columns_, count_);
    return {uint32_t(first), uint32_t(end)};
}

GalleryRect GalleryLayout::CellRect(uint32_t item, int64_t scroll) const
{
    const int64_t row = item / uint32_t(columns_);
    const int64_t column = item % uint32_t(columns_);
    return {column * metrics_.CellWidth(), row * metrics_.CellHeight() - scroll, metrics_.CellWidth(),
        metrics_.CellHeight()};
}

GalleryRect GalleryLayout::BoxRect(uint32_t item, int64_t scroll) const
{
    const GalleryRect cell = CellRect(item, scroll);
    return {cell.x + metrics_.padding, cell.y + metrics_.padding, metrics_.box, metrics_.box};
}

GalleryRect GalleryLayout::LabelRect(uint32_t item, int64_t scroll) const
{
    const GalleryRect box = BoxRect(item, scroll);
    return {box.x, box.y + box.height + metrics_.padding, box.width, metrics_.labelHeight};
}

int64_t GalleryLayout::ItemAt(int64_t x, int64_t y, int64_t scroll) const
{
    // Without the right-hand limit, a point past the last column would hit the first item of the
    // next row.
    if (x < 0 || y < 0 || x >= int64_t(columns_) * metrics_.CellWidth())
        return -1;
    const int64_t row = (y + scroll) / metrics_.CellHeight();
    const int64_t item = row * columns_ + x / metrics_.CellWidth();
    return item < int64_t(count_) ? item : -1;
}

int64_t GalleryLayout::ScrollToShow(uint32_t item, int64_t scroll) const
{
    // An item past the end leaves the offset untouched, not even clamped.
    if (item >= count_)
        return scroll;
    const int64_t top = int64_t(item / uint32_t(columns_)) * metrics_.CellHeight();
    const int64_t bottom = top + metrics_.CellHeight();
    // Already visible cells cause no move. In 3 columns of 162-pixel cells, item 9 ends at 648, so
    // a 300-pixel view at 0 scrolls to 348.
    if (top < scroll)
        scroll = top;
    else if (bottom > scroll + viewportHeight_)
        scroll = bottom - viewportHeight_;
    return std::clamp<int64_t>(scroll, 0, MaxScroll());
}

} // namespace vm
