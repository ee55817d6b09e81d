#include "browser/model/SelectionRead.h"

#include "archive/DatArchive.h"
#include "preview/model/EntryImage.h"

#include <algorithm>
#include <string>

namespace vm {

SelectionRead ReadSelection(DatArchive& archive, uint32_t row, bool forPreview)
{
    SelectionRead read;
    read.index = uint32_t(archive.EntryAtRow(row).index);
    if (forPreview && archive.ContentLengthHint(read.index) >= kBackgroundDecodeBytes) {
        read.inBackground = true;
        return read;
    }
    // Read again even when shown before; a first read classifies the entry.
    read.content = archive.ReadEntryAtRow(row);
    if (!forPreview || !read.content)
        return read;
    // Taken after the read, so that a classification just made counts.
    const int32_t type = LoadContentType(archive.EntryAtRow(row));
    if (!IsImageEntryType(type))
        return read;
    if (ImagePixelBytes(read.content->span(), type) >= kBackgroundDecodeBytes) {
        read.inBackground = true;
        return read;
    }
    std::string why;
    read.pixels = DecodeEntryImage(read.content->span(), type, why);
    return read;
}

bool ShowsGrowingContent(std::span<const uint8_t> ready, int32_t contentType)
{
    return !MayBeImage(ready.first(std::min<size_t>(ready.size(), 4)), contentType);
}

} // namespace vm
