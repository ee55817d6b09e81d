#pragma once
// Sorting of the entry list by a column, as column-heading clicks ask for.

#include <cstdint>

namespace vm {

class DatArchive;

struct SortState {
    int32_t sortColumn = 0;      // "#" ...
    bool sortDescending = false; // ... ascending: the order Open builds
};

// Applies one click on column `column` to the state: the same column again
// reverses the direction, another column starts ascending.
void ApplyColumnClick(SortState& state, int32_t column);

// Reorders the archive's displayOrder by the state's column and direction and
// rewrites every entry's displayRow. A column outside 0..6 leaves the order
// as it is. Keys are copied before sorting, so a type the scan thread sets
// meanwhile cannot change a key while the sort runs. Equal keys may end in any
// order.
void SortDisplayOrder(DatArchive& archive, const SortState& state);

} // namespace vm
