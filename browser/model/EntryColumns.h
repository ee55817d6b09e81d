#pragma once
// The entry list's seven columns: headings, widths and the text of every cell.
// Shared by the main window's virtual list and the command-line listing.

#include "archive/ArchiveEntry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

constexpr int kEntryColumnCount = 7;

struct EntryColumn {
    std::string_view heading;
    int width; // pixels
};

constexpr std::array<EntryColumn, kEntryColumnCount> kEntryColumns = {{
    {"#", 60},
    {"ID", 80},
    {"Position", 80},
    {"Section", 80},
    {"Size", 80},
    {"Flags", 80},
    {"Type", 80},
}};

// Text of one cell; empty for a column outside 0..6. `sectorSize` is the
// archive header's value, the divisor of the "Section" column.
std::string EntryCellText(const ArchiveEntry& entry, int column, int32_t sectorSize);

// The list as text, as `vellumark-cli list` prints it and the list copies
// it: the headings, and an entry's cells, tab-separated, each line ending in
// a line feed.
std::string EntryListHeadingLine();
void AppendEntryListLine(std::string& out, const ArchiveEntry& entry, int32_t sectorSize);

// The "Section" quotient, or nullopt where the division is undefined (a
// sector size of 0, or the one quotient that overflows).
std::optional<int64_t> SectionOf(int64_t offset, int32_t sectorSize);

// The text shown for a section that has no quotient.
inline constexpr std::string_view kNoSectionText = "n/a";

// Column index for a heading ("Size") or a number ("4"); nullopt if neither.
std::optional<int> EntryColumnFromName(std::string_view name);

} // namespace vm
