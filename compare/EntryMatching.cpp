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

inline uint32_t HighPart(uint64_t key) { return uint32_t(key >> 32); }
inline uint32_t LowPart(uint64_t key) { return uint32_t(key); }

} // namespace

EntryMatching MatchEntriesById(std::span<const ArchiveEntry> oldEntries, std::span<const ArchiveEntry> newEntries)
{
    // At most 12 bytes per entry beside the tables at any time: the old
    // entries in ID order keep only their indexes, and the new keys take
    // their partners in place before they are spread out by index.
    std::vector<uint32_t> oldInIdOrder;
    {
        const std::vector<uint64_t> keys = SortedIdKeys(oldEntries);
        oldInIdOrder.resize(keys.size());
        std::transform(keys.begin(), keys.end(), oldInIdOrder.begin(), LowPart);
    }
    std::vector<uint64_t> newKeys = SortedIdKeys(newEntries);

    // Walk both in ID order; within one ID the k-th old entry is the k-th
    // new one. Each new key becomes (partner, new index).
    EntryMatching matching;
    auto idOfOld = [&](size_t o) { return uint32_t(oldEntries[oldInIdOrder[o]].id) ^ 0x80000000u; };
    size_t o = 0;
    for (uint64_t& key : newKeys) {
        const uint32_t id = HighPart(key);
        while (o < oldInIdOrder.size() && idOfOld(o) < id)
            matching.removed.push_back(oldInIdOrder[o++]);
        uint32_t partner = kNoEntry; // added
        if (o < oldInIdOrder.size() && idOfOld(o) == id)
            partner = oldInIdOrder[o++];
        key = uint64_t(partner) << 32 | LowPart(key);
    }
    matching.removed.insert(matching.removed.end(), oldInIdOrder.begin() + std::ptrdiff_t(o), oldInIdOrder.end());
    std::vector<uint32_t>().swap(oldInIdOrder);
    std::sort(matching.removed.begin(), matching.removed.end());

    matching.oldOfNew.resize(newEntries.size());
    for (uint64_t key : newKeys)
        matching.oldOfNew[LowPart(key)] = HighPart(key);
    return matching;
}

} // namespace vm
