/*
 * Picks the image entries out of the list's rows and finds an entry among them. A gallery position
 * is an index into this vector, not a row or entry index, so it holds only until the vector is
 * built again.
 */
#include "browser/model/GalleryItems.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryListRows.h"
#include "preview/model/EntryImage.h"

#include <algorithm>

namespace vm {

std::vector<uint32_t> GalleryEntries(const EntryListRows& rows)
{
    const DatArchive& archive = rows.archive();
    std::vector<uint32_t> items;
    const int count = rows.RowCount();
    for (int row = 0; row < count; ++row) {
        const int32_t entry = rows.EntryOfRow(row);
        if (entry >= 0 && IsImageEntryType(LoadContentType(archive.entries()[size_t(entry)])))
            items.push_back(uint32_t(entry));
    }
    return items;
}

int64_t GalleryPositionOf(const std::vector<uint32_t>& items, int64_t entry)
{
    // Tested before the cast, which would turn -1 into a large valid-looking index.
    if (entry < 0)
        return -1;
    const auto it = std::find(items.begin(), items.end(), uint32_t(entry));
    return it == items.end() ? -1 : int64_t(it - items.begin());
}

} // namespace vm
