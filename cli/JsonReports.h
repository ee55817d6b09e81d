#pragma once
// The --json forms of info, list and scan: one JSON document on standard
// output with the same facts as the plain text, as typed values.

#include "archive/DatArchive.h"

#include <string>

namespace vm::cli {

// {"archive", "fileSize", "magic", "sectorSize", "fileTablePosition",
// "entries", "auxiliaryListRecords"}
void PrintInfoJson(const std::string& path, const DatArchive& archive);

// An array with one object per list row, in the list's order: "index" (the
// 0-based entry index the other commands take) and the seven columns "number",
// "id", "position", "section" (null where the column shows n/a), "size",
// "flags" ({"compression", "contentFlag", "subFlags"}) and "type" (null for an
// entry not yet read).
void PrintListJson(const DatArchive& archive);

// {"archive", "entries", "filesRead", "textures", "text", "sounds", "ffna",
// "mftBase", "unknown"}: the status line's counters.
void PrintScanJson(const std::string& path, const DatArchive& archive);

} // namespace vm::cli
