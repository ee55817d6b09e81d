/*
 * Translates between view rows, which a sort or filter moves, and entry indexes, which stay put.
 * EntriesOfRanges, called before such a change, and RangesOfEntries, called after it, carry a
 * selection across. Both work in ascending row order and yield each row at most once.
 */
#include "browser/model/ListSelection.h"

#include "browser/model/EntryListRows.h"

#include <algorithm>

namespace vm {

std::vector<RowRange> NormalizedRanges(std::vector<RowRange> ranges)
{
    // A range whose last lies before its first holds no rows; it goes before the joining, which
    // relies on first <= last.
    std::erase_if(ranges, [](const RowRange& r) { return r.last < r.first; });
    std::sort(ranges.begin(), ranges.end(), [](const RowRange& a, const RowRange& b) { return a.first < b.first; });
    std::vector<RowRange> joined;
    for (const RowRange& r : ranges) {
        // The + 1 joins ranges that only touch: 2..4 and 5..7 become 2..7. Taking the larger end
        // keeps a nested range from shortening its host: 2..9 followed by 3..5 stays 2..9.
        if (!joined.empty() && r.first <= joined.back().last + 1)
            joined.back().last = std::max(joined.back().last, r.last);
        else
            joined.push_back(r);
    }
    return joined;
}

int LeadRow(int currentRow, int shownRow, const std::vector<RowRange>& selected)
{
    auto isSelected = [&](int row) {
        return row >= 0 && std::any_of(selected.begin(), selected.end(), [row](const RowRange& r) {
            return row >= r.first && row <= r.last;
        });
    };
    if (isSelected(currentRow))
        return currentRow;
    if (isSelected(shownRow))
        return shownRow;
    int first = -1;
    for (const RowRange& r : selected)
        if (first < 0 || r.first < first)
            first = r.first;
    return first;
}

std::vector<uint32_t> EntriesOfRanges(const EntryListRows& rows, const std::vector<RowRange>& selected)
{
    std::vector<uint32_t> entries;
    // Overlapping input would otherwise list an entry twice and inflate the count reserved below.
    const std::vector<RowRange> ranges = NormalizedRanges(selected);
    size_t count = 0;
    for (const RowRange& r : ranges)
        count += size_t(r.last - r.first + 1);
    entries.reserve(count);
    for (const RowRange& r : ranges)
        for (int row = r.first; row <= r.last; ++row)
            if (const int32_t entry = rows.EntryOfRow(row); entry >= 0)
                entries.push_back(uint32_t(entry));
    return entries;
}

std::vector<RowRange> RangesOfEntries(const EntryListRows& rows, const std::vector<uint32_t>& entries)
{
    std::vector<int> shown;
    shown.reserve(entries.size());
    for (uint32_t entry : entries)
        if (const int row = rows.ViewRowOfEntry(int32_t(entry)); row >= 0)
            shown.push_back(row);
    // The entries may come in any order, so their rows are sorted to be joined in one pass: 7, 3,
    // 4 become 3..4 and 7..7. A repeated row falls inside the last range and adds nothing.
    std::sort(shown.begin(), shown.end());
    std::vector<RowRange> ranges;
    for (int row : shown) {
        if (!ranges.empty() && row <= ranges.back().last + 1)
            ranges.back().last = std::max(ranges.back().last, row);
        else
            ranges.push_back({row, row});
    }
    return ranges;
}

} // namespace vm
