/*
 * Finds a new entry's difference by binary search over positions sorted by new index, because the
 * differences themselves are in ID order.
 */
#include "compare/ComparisonResult.h"

#include <algorithm>

namespace vm {

const EntryDifference* ComparisonResult::DifferenceOfNew(uint32_t newIndex) const
{
    auto it = std::lower_bound(differenceOfNew_.begin(), differenceOfNew_.end(), newIndex,
        [&](uint32_t position, uint32_t index) { return differences_[position].newSide->index < index; });
    if (it == differenceOfNew_.end() || differences_[*it].newSide->index != newIndex)
        return nullptr;
    return &differences_[*it];
}

} // namespace vm
