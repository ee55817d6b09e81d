/*
 * Translates between view rows, display rows and entry indexes, and tells one listener when that
 * mapping or the cells change. Without a filter the first two numbers are equal; with one, filter_
 * is indexed to go from view to display row and binary-searched to go back. Changes to the row set
 * run through Reset, while repaints go out through CellsChanged. Both work without a listener.
 */
#include "browser/model/EntryListRows.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"

#include <algorithm>
#include <climits>

namespace vm {

EntryListRows::EntryListRows(const DatArchive& archive)
    : archive_(&archive)
{
}

// Runs the change between the two listener calls. A typesFirst_ of -1 matches no range
// RedrawChangedTypes accepts, so its next call reports whole rows.
template <typename Change>
void EntryListRows::Reset(Change change)
{
    if (listener_)
        listener_->RowsAboutToReset();
    change();
    typesFirst_ = -1; // the rows may show other entries now
    if (listener_)
        listener_->RowsReset();
}

void EntryListRows::CellsChanged(int first, int last, int firstColumn, int lastColumn)
{
    if (listener_)
        listener_->CellsChanged(first, last, firstColumn, lastColumn);
}

void EntryListRows::SetArchive(const DatArchive& archive)
{
    Reset([&] {
        archive_ = &archive;
        count_ = 0;
        filter_.reset();
    });
}

void EntryListRows::SetItemCount(uint32_t count)
{
    // A view counts rows in int; an archive cannot list more entries anyway
    // (its table would be tens of gigabytes).
    Reset([&] { count_ = std::min<uint32_t>(std::min(count, archive_->EntryCount()), INT_MAX); });
}

// Set the item count first: rows at or past count_ are dropped here, so with count_ 3 the rows {1,
// 4} become {1}. The ascending order is not checked, yet ViewRowOf's binary search depends on it.
void EntryListRows::SetFilter(std::optional<std::vector<uint32_t>> displayRows)
{
    Reset([&] {
        filter_ = std::move(displayRows);
        if (filter_)
            std::erase_if(*filter_, [this](uint32_t row) { return row >= count_; });
    });
}

int EntryListRows::RowCount() const { return filter_ ? int(filter_->size()) : int(count_); }

// Does no range check: viewRow must lie in 0..RowCount() - 1, which EntryOfRow tests before
// calling.
uint32_t EntryListRows::DisplayRowOf(int viewRow) const
{
    return filter_ ? (*filter_)[size_t(viewRow)] : uint32_t(viewRow);
}

int EntryListRows::ViewRowOf(uint32_t displayRow) const
{
    if (!filter_)
        return displayRow < count_ ? int(displayRow) : -1;
    // With the filter {2, 5, 9}, display row 5 gives view row 1; row 6 stops at 9, which is not
    // equal, and gives -1.
    const auto at = std::lower_bound(filter_->begin(), filter_->end(), displayRow);
    return at != filter_->end() && *at == displayRow ? int(at - filter_->begin()) : -1;
}

int32_t EntryListRows::EntryOfRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= RowCount())
        return -1;
    return archive_->EntryAtRow(DisplayRowOf(viewRow)).index;
}

int EntryListRows::ViewRowOfEntry(int32_t entry) const
{
    if (entry < 0 || uint32_t(entry) >= archive_->EntryCount())
        return -1;
    // Uses the display row stored in the entry itself, so no search through the order is needed.
    return ViewRowOf(uint32_t(LoadDisplayRow(archive_->entries()[size_t(entry)])));
}

ListPlace EntryListRows::PlaceOf(int selectedRow, int topRow) const
{
    return {EntryOfRow(selectedRow), EntryOfRow(topRow)};
}

ListRestore EntryListRows::RowsOf(const ListPlace& place) const
{
    return {ViewRowOfEntry(place.selectedEntry), ViewRowOfEntry(place.topEntry)};
}

std::vector<uint32_t> EntryListRows::ShownEntries() const
{
    const int shown = RowCount();
    std::vector<uint32_t> entries;
    entries.reserve(size_t(shown));
    for (int row = 0; row < shown; ++row)
        entries.push_back(uint32_t(archive_->EntryAtRow(DisplayRowOf(row)).index));
    return entries;
}

void EntryListRows::RedrawRow(uint32_t row)
{
    const int viewRow = ViewRowOf(row);
    if (viewRow >= 0)
        CellsChanged(viewRow, viewRow, 0, kEntryColumnCount - 1);
}

void EntryListRows::RedrawAll()
{
    typesFirst_ = -1; // the rows may show other entries now
    if (RowCount() > 0)
        CellsChanged(0, RowCount() - 1, 0, kEntryColumnCount - 1);
}

void EntryListRows::RedrawChangedTypes(int first, int last)
{
    // An empty list makes last -1, which takes the early exit below and forgets the remembered
    // range.
    last = std::min(last, RowCount() - 1);
    if (first < 0 || last < first) {
        typesFirst_ = -1;
        return;
    }
    constexpr int kTypeColumn = kEntryColumnCount - 1;
    const bool sameRange = first == typesFirst_ && size_t(last - first + 1) == types_.size();
    if (!sameRange) {
        types_.assign(size_t(last - first + 1), -1);
        typesFirst_ = first;
        CellsChanged(first, last, 0, kEntryColumnCount - 1);
    }
    // After a new range was reported whole, this pass only records the kinds; with the same range
    // it also reports each cell that differs.
    for (int row = first; row <= last; ++row) {
        const int32_t type = LoadContentType(archive_->EntryAtRow(DisplayRowOf(row)));
        int32_t& seen = types_[size_t(row - first)];
        if (type == seen)
            continue;
        seen = type;
        // One cell at a time: the view repaints just that cell's rectangle.
        if (sameRange)
            CellsChanged(row, row, kTypeColumn, kTypeColumn);
    }
}

} // namespace vm
