#pragma once
// The files that "Open With Default Program" and a drag of rows out of the
// list make: each entry written into the program's private folder under the
// name an export gives it ("<index>_<Type>.png" for an image, the raw
// content with its kind's extension otherwise), through the batch export,
// so that the bytes are those an export writes. Qt-free; the folder itself
// and the desktop are the window's (browser/PrivateFileFolder.h).

#include "preview/batch/BatchExport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vm {

class DatArchive;

// The most rows one drag writes out: beyond it the drag would hold the
// window for as long as a whole export.
constexpr size_t kMaxDraggedEntries = 256;

// Whether the entry has something to open: anything but an entry without
// content (MFTBase).
bool CanOpenEntry(int32_t contentType);

struct EntryFile {
    // The file written, or empty with `error` saying why.
    std::string path;
    std::string error;
};

// Writes entry `index` into `folder` (which must exist), replacing the file
// an earlier open of it left: an image entry as PNG, any other as its raw
// content.
EntryFile WriteEntryFile(DatArchive& archive, uint32_t index, const std::string& folder);

} // namespace vm
