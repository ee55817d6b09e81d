#include "compare/EntryMatching.h"

#include <algorithm>

namespace vm {
namespace {

// The entries' (ID, index) as one number each, sorted: equal IDs come
// together, in index order, and the IDs in signed order.
std::vector<uint64_t> SortedIdKeys(std::span<const ArchiveEntry> entries)
{
    std::vector<uint64_t> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys[i] = uint64_t(uint32_t(entries[i].id) ^ 0x80000000u) << 32 | uint32_t(i);
    std::sort(keys.begin(), keys.end());
    return keys;
}

inline uint32_t IdPart(uint64_t key) { return uint32_t(key >> 32); }
inline uint32_t IndexPart(uint64_t key) { return uint32_t(key); }

} // namespace

EntryMatching MatchEntriesById(std::span<const ArchiveEntry> oldEntries, std::span<const ArchiveEntry> newEntries)
{
    EntryMatching matching;
    matching.oldOfNew.assign(newEntries.size(), kNoEntry);
    const std::vector<uint64_t> oldKeys = SortedIdKeys(oldEntries);
    const std::vector<uint64_t> newKeys = SortedIdKeys(newEntries);

    // Walk both in ID order; within one ID the k-th old entry is the k-th
    // new one.
    size_t o = 0, n = 0;
    while (o < oldKeys.size() || n < newKeys.size()) {
        if (n == newKeys.size() || (o < oldKeys.size() && IdPart(oldKeys[o]) < IdPart(newKeys[n]))) {
            matching.removed.push_back(IndexPart(oldKeys[o++]));
        } else if (o == oldKeys.size() || IdPart(newKeys[n]) < IdPart(oldKeys[o])) {
            ++n; // added
        } else {
            matching.oldOfNew[IndexPart(newKeys[n++])] = IndexPart(oldKeys[o++]);
        }
    }
    std::sort(matching.removed.begin(), matching.removed.end());
    return matching;
}

} // namespace vm
