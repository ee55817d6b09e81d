/*
 * Builds each clipboard text by appending to one string in the order given. With no entries the
 * rows text is still the heading line, while the indexes text is empty.
 */
#include "browser/model/ListCopy.h"

#include "archive/DatArchive.h"
#include "browser/model/EntryColumns.h"

namespace vm {

std::string CopiedRowsText(const DatArchive& archive, const std::vector<uint32_t>& entries)
{
    std::string text = EntryListHeadingLine();
    const int32_t sectorSize = archive.header().SectorSize();
    // An index at or past EntryCount() is skipped silently.
    for (uint32_t index : entries)
        if (index < archive.EntryCount())
            AppendEntryListLine(text, archive.entries()[index], sectorSize);
    return text;
}

std::string CopiedIndexesText(const std::vector<uint32_t>& entries)
{
    std::string text;
    for (uint32_t index : entries) {
        text += std::to_string(index);
        text += '\n';
    }
    return text;
}

} // namespace vm
