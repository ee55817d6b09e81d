#pragma once
// The entry list's selection of several rows (Shift and Ctrl clicks,
// Shift+arrows, Ctrl+A), without the view: which row the preview follows,
// the selected entries in list order, and the rows that show them again
// after a sort or a filter changed the rows.

#include <cstdint>
#include <vector>

namespace vm {

class EntryListRows;

// View rows first..last, both included.
struct RowRange {
    int first = 0;
    int last = 0;
    bool operator==(const RowRange&) const = default;
};

// Sorted, without overlaps, touching ranges joined.
std::vector<RowRange> NormalizedRanges(std::vector<RowRange> ranges);

// The row that stands for the selection (the one the preview shows, kept
// through a sort or a filter): the current row when it is selected, else
// the row of the entry the preview shows (`shownRow`, -1 for none) when it
// is selected, else the first selected row; -1 when nothing is selected.
int LeadRow(int currentRow, int shownRow, const std::vector<RowRange>& selected);

// The entries the selected rows show, in list order.
std::vector<uint32_t> EntriesOfRanges(const EntryListRows& rows, const std::vector<RowRange>& selected);

// The rows that show these entries now (normalized); entries no longer
// shown are left out.
std::vector<RowRange> RangesOfEntries(const EntryListRows& rows, const std::vector<uint32_t>& entries);

// Which changes of the selection or of the current row show an entry in
// the preview: it follows the current row while that row is selected,
// reading its entry once each time the current row moves to another
// selected row (Shift+arrows that shrink the selection, Ctrl+Home onto a
// selected row). Ctrl+A, or a Ctrl+click that takes the current row away,
// reads nothing.
class PreviewFollower {
public:
    // The selection or the current row changed; the current row is `row`
    // (-1 for none), selected or not.
    bool Follow(int row, bool selected)
    {
        if (row < 0 || !selected || row == followed_)
            return false;
        followed_ = row;
        return true;
    }
    // The rows changed (a sort, a filter): the row the entry shown went to.
    void Reset(int row = -1) { followed_ = row; }

private:
    int followed_ = -1;
};

} // namespace vm
