#pragma once
// Which entry of the new archive is which entry of the old one. Entries are
// matched by ID; entries that share an ID (ID 0 among them) are matched by
// their position among the entries with that ID, in file-table order: the
// first with ID 7 in the old archive is the first with ID 7 in the new one,
// the second the second, and so on.

#include "archive/ArchiveEntry.h"

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace vm {

// No entry: the other side of an added or removed entry.
constexpr uint32_t kNoEntry = std::numeric_limits<uint32_t>::max();

struct EntryMatching {
    // For each entry of the new archive, the old entry it is, or kNoEntry
    // when it was added.
    std::vector<uint32_t> oldOfNew;
    // The old entries that have no new entry (removed), ascending.
    std::vector<uint32_t> removed;
};

EntryMatching MatchEntriesById(std::span<const ArchiveEntry> oldEntries, std::span<const ArchiveEntry> newEntries);

} // namespace vm
