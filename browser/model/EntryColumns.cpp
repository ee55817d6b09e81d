/*
 * Turns archive entries into the list's text, by cell or by whole line, and finds a column from
 * its heading or number. Lines are built from EntryCellText, so a listing and a single cell agree.
 * Column numbers are positions in kEntryColumns, and the switch in EntryCellText has to keep step
 * with that table.
 */
#include "browser/model/EntryColumns.h"

#include "archive/ContentType.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace vm {

std::optional<int64_t> SectionOf(int64_t offset, int32_t sectorSize)
{
    if (sectorSize == 0)
        return std::nullopt;
    // The lowest 64-bit value divided by -1 would be 2^63, one more than int64_t can hold.
    if (offset == std::numeric_limits<int64_t>::min() && sectorSize == -1)
        return std::nullopt;
    return offset / int64_t(sectorSize);
}

std::string EntryListHeadingLine()
{
    std::string line;
    for (int c = 0; c < kEntryColumnCount; ++c) {
        line += kEntryColumns[size_t(c)].heading;
        line += c + 1 < kEntryColumnCount ? '\t' : '\n';
    }
    return line;
}

void AppendEntryListLine(std::string& out, const ArchiveEntry& entry, int32_t sectorSize)
{
    for (int c = 0; c < kEntryColumnCount; ++c) {
        out += EntryCellText(entry, c, sectorSize);
        out += c + 1 < kEntryColumnCount ? '\t' : '\n';
    }
}

std::string EntryCellText(const ArchiveEntry& e, int column, int32_t sectorSize)
{
    // Large enough for every case: a signed 64-bit number takes at most 20 characters, and three
    // unsigned numbers with two spaces at most 32.
    char text[64];
    switch (column) {
    case 0:
        // index + 1 as a signed 32-bit number (wraps like the stored field would).
        std::snprintf(text, sizeof text, "%d", int32_t(uint32_t(e.index) + 1u));
        return text;
    case 1:
        std::snprintf(text, sizeof text, "%d", e.id);
        return text;
    case 2:
        std::snprintf(text, sizeof text, "%" PRId64, e.offset);
        return text;
    case 3:
        if (auto section = SectionOf(e.offset, sectorSize)) {
            std::snprintf(text, sizeof text, "%" PRId64, *section);
            return text;
        }
        return std::string(kNoSectionText);
    case 4:
        std::snprintf(text, sizeof text, "%d", e.size);
        return text;
    case 5:
        std::snprintf(text, sizeof text, "%02u %02u %02u", unsigned(e.compression), unsigned(e.contentFlag),
            unsigned(e.subFlags));
        return text;
    case 6:
        return std::string(ContentTypeName(LoadContentType(e)));
    default:
        return {};
    }
}

std::optional<int> EntryColumnFromName(std::string_view name)
{
    for (int i = 0; i < kEntryColumnCount; ++i) {
        const std::string_view heading = kEntryColumns[size_t(i)].heading;
        if (heading.size() == name.size()) {
            bool same = true;
            // Setting bit 0x20 folds ASCII letters to lower case: 'S' (0x53) and 's' (0x73) both
            // give 0x73.
            for (size_t k = 0; k < name.size() && same; ++k)
                same = (heading[k] | 0x20) == (name[k] | 0x20);
            if (same)
                return i;
        }
    }
    int value = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), value);
    // The number has to use up the whole text: "4" gives column 4, while "4x" stops early and "7"
    // lies past the last column, so both give nullopt.
    if (ec == std::errc() && end == name.data() + name.size() && value >= 0 && value < kEntryColumnCount)
        return value;
    return std::nullopt;
}

} // namespace vm
