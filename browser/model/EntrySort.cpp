#include "browser/model/EntrySort.h"

#include "archive/DatArchive.h"
#include "common/LargeAllocation.h"

#include <algorithm>
#include <array>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vm {
namespace {

// The sort's working arrays. Of millions of entries they come from the large
// block allocator: in huge pages the first touch of the memory costs little,
// where fresh 4 KiB pages made that touch the larger part of a sort.
// Their elements are left uninitialised: every array is written in full
// before it is read, and a first pass of zeros would only add to the
// memory traffic.
template <typename T>
struct SortArrayAllocator : LargeArrayAllocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = SortArrayAllocator<U>;
    };
    SortArrayAllocator() = default;
    template <typename U>
    SortArrayAllocator(const SortArrayAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        static_assert(std::is_trivially_default_constructible_v<U>);
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using SortArray = std::vector<T, SortArrayAllocator<T>>;

// Entry tables up to this size (bytes) get their rows written in row order.
constexpr size_t kScatteredRowWritesUpTo = size_t(32) << 20;

// Maps a signed value onto unsigned numbers of the same order.
inline uint64_t Biased32(int32_t v) { return uint64_t(uint32_t(v) ^ 0x80000000u); }
inline uint64_t Biased64(int64_t v) { return uint64_t(v) ^ 0x8000000000000000ull; }

// LSD radix sort of 64-bit values, 8 bits per pass; passes in which every
// value has the same digit are skipped, so narrow keys cost few passes.
// The digits' counts do not depend on the values' order, so one read of
// the values counts every digit before the first pass.
template <int FirstByte, int LastByte, typename T, typename KeyOf>
void RadixSort(SortArray<T>& values, KeyOf keyOf)
{
    constexpr int digits = LastByte - FirstByte + 1;
    std::array<std::array<size_t, 256>, digits> count {};
    for (const T& v : values) {
        const uint64_t key = keyOf(v) >> (8 * FirstByte);
        for (int d = 0; d < digits; ++d)
            ++count[size_t(d)][(key >> (8 * d)) & 0xFF];
    }
    SortArray<T> scratch;
    for (int d = 0; d < digits; ++d) {
        std::array<size_t, 256>& start = count[size_t(d)];
        if (std::any_of(start.begin(), start.end(), [&](size_t c) { return c == values.size(); }))
            continue;
        size_t sum = 0;
        for (size_t& c : start)
            sum += std::exchange(c, sum);
        if (scratch.empty())
            scratch.resize(values.size());
        const int shift = 8 * (FirstByte + d);
        for (const T& v : values)
            scratch[start[(keyOf(v) >> shift) & 0xFF]++] = v;
        values.swap(scratch);
    }
}

// Sorts by radix, except for keys that are already in order or in reverse
// order (the table order, a second click on a column), which only need one
// pass.
template <int FirstByte, int LastByte, typename T, typename KeyOf>
void SortKeyed(SortArray<T>& values, KeyOf keyOf)
{
    auto ascending = [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); };
    if (std::is_sorted(values.begin(), values.end(), ascending))
        return;
    if (std::is_sorted(values.rbegin(), values.rend(), ascending)) {
        std::reverse(values.begin(), values.end());
        return;
    }
    RadixSort<FirstByte, LastByte>(values, keyOf);
}

// Sorts entry indexes by a 32-bit key: each value packs (key << 32 | index),
// so one array of 64-bit numbers is sorted and the index rides along.
template <typename KeyFn>
void SortByNarrowKey(DatArchive& archive, bool descending, KeyFn key)
{
    const auto& entries = archive.entries();
    SortArray<uint64_t> packed(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        uint64_t k = key(entries[i]) & 0xFFFFFFFFu;
        if (descending)
            k = ~k & 0xFFFFFFFFu;
        packed[i] = (k << 32) | uint32_t(i);
    }
    SortKeyed<4, 7>(packed, [](uint64_t v) { return v; });
    auto& order = archive.displayOrder();
    for (size_t r = 0; r < packed.size(); ++r)
        order[r] = uint32_t(packed[r]);
}

void SortByOffset(DatArchive& archive, bool descending)
{
    struct Keyed {
        uint64_t key;
        uint32_t index;
    };
    const auto& entries = archive.entries();
    SortArray<Keyed> keyed(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        uint64_t k = Biased64(entries[i].offset);
        keyed[i] = {descending ? ~k : k, uint32_t(i)};
    }
    SortKeyed<0, 7>(keyed, [](const Keyed& v) { return v.key; });
    auto& order = archive.displayOrder();
    for (size_t r = 0; r < keyed.size(); ++r)
        order[r] = keyed[r].index;
}

} // namespace

void ApplyColumnClick(SortState& state, int32_t column)
{
    if (column == state.sortColumn)
        state.sortDescending = !state.sortDescending;
    else
        state.sortDescending = false;
    state.sortColumn = column;
}

void SortDisplayOrder(DatArchive& archive, const SortState& state)
{
    const bool desc = state.sortDescending;
    switch (state.sortColumn) {
    case 0:
        SortByNarrowKey(archive, desc, [](const ArchiveEntry& e) { return Biased32(e.index); });
        break;
    case 1:
        SortByNarrowKey(archive, desc, [](const ArchiveEntry& e) { return Biased32(e.id); });
        break;
    case 2:
    case 3:
        SortByOffset(archive, desc);
        break;
    case 4:
        SortByNarrowKey(archive, desc, [](const ArchiveEntry& e) { return Biased32(e.size); });
        break;
    case 5:
        SortByNarrowKey(archive, desc, [](const ArchiveEntry& e) {
            return uint64_t(e.compression) << 16 | uint64_t(e.contentFlag) << 8 | e.subFlags;
        });
        break;
    case 6:
        SortByNarrowKey(archive, desc, [](const ArchiveEntry& e) { return Biased32(LoadContentType(e)); });
        break;
    default:
        return;
    }
    // Every entry's row. Written row by row, each write lands on its own
    // cache line somewhere in the entry table, which is fastest while the
    // table fits in the caches. A larger table gets its rows gathered first
    // in an array a tenth of its size, where the scattered writes mostly
    // stay in the caches, and is then written front to back.
    auto& entries = archive.entries();
    const auto& order = archive.displayOrder();
    if (entries.size() * sizeof(ArchiveEntry) <= kScatteredRowWritesUpTo) {
        for (uint32_t r = 0; r < order.size(); ++r)
            StoreDisplayRow(entries[order[r]], int32_t(r));
        return;
    }
    SortArray<int32_t> rowOf(order.size());
    for (uint32_t r = 0; r < order.size(); ++r)
        rowOf[order[r]] = int32_t(r);
    for (size_t i = 0; i < entries.size(); ++i)
        StoreDisplayRow(entries[i], rowOf[i]);
}

} // namespace vm
