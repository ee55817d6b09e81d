#include "browser/model/EntrySort.h"

#include "archive/DatArchive.h"
#include "common/LargeAllocation.h"
#include "common/ParallelParts.h"

#include <algorithm>
#include <array>
#include <bit>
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

// From this many entries on a sort runs in parts on the usable processors,
// each part at least kMinEntriesPerPart long.
constexpr size_t kPartedSortFrom = size_t(1) << 18;
constexpr size_t kMinEntriesPerPart = size_t(1) << 17;

// Whether a table of `entries` is sorted in parts: on one processor the
// radix sort in memory below is faster.
bool SortsInParts(size_t entries) { return entries >= kPartedSortFrom && PartsFor(entries, kMinEntriesPerPart) > 1; }

// Buckets up to this size are sorted by insertion instead of by radix.
constexpr size_t kInsertionSortUpTo = 32;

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

// Writes every entry's row from displayOrder, for a table larger than the
// caches, in passes that read and write memory front to back: the rows are
// split by the index of their entry into at most 256 runs (each part of the
// sort moves the rows it placed, counted as it placed them), then each run
// is gathered into a small block and written into its entries in table
// order. Writing each row straight into its entry would miss the caches
// once per entry.
class RowsInTableOrder {
public:
    RowsInTableOrder(size_t entries, unsigned parts)
        : entries_(entries)
        , shift_(std::max(int(std::bit_width(entries - 1)), 8) - 8)
        , counts_(parts, std::array<uint32_t, 256> {})
    {
    }

    // Part `part` placed the entry `index` in a row.
    void Count(unsigned part, uint32_t index) { ++counts_[part][index >> shift_]; }

    // rowStart[p] .. rowStart[p + 1] are the rows part p placed; `pairs`
    // (one element per entry) is working space.
    void Write(DatArchive& archive, const std::vector<size_t>& rowStart, SortArray<uint64_t>& pairs) const
    {
        const auto& order = archive.displayOrder();
        auto& entries = archive.entries();
        const unsigned parts = unsigned(counts_.size());
        const size_t runs = ((entries_ - 1) >> shift_) + 1;
        // The run of indexes from k << shift_ on holds exactly as many rows.
        RunParts(parts, parts, [&](unsigned part, size_t, size_t) {
            std::array<size_t, 256> next;
            for (size_t k = 0; k < runs; ++k) {
                next[k] = k << shift_;
                for (unsigned earlier = 0; earlier < part; ++earlier)
                    next[k] += counts_[earlier][k];
            }
            for (size_t r = rowStart[part]; r < rowStart[part + 1]; ++r) {
                const uint32_t index = order[r];
                pairs[next[index >> shift_]++] = uint64_t(index) << 32 | r;
            }
        });
        RunParts(PartsFor(runs, 1), runs, [&](unsigned, size_t firstRun, size_t endRun) {
            std::vector<int32_t> block(size_t(1) << shift_);
            for (size_t k = firstRun; k < endRun; ++k) {
                const size_t begin = k << shift_;
                const size_t end = std::min(entries_, begin + block.size());
                for (size_t i = begin; i < end; ++i)
                    block[size_t(pairs[i] >> 32) - begin] = int32_t(uint32_t(pairs[i]));
                for (size_t i = begin; i < end; ++i)
                    StoreDisplayRow(entries[i], block[i - begin]);
            }
        });
    }

private:
    size_t entries_;
    int shift_;
    std::vector<std::array<uint32_t, 256>> counts_;
};

// Stable insertion sort by key, for the smallest buckets.
template <typename T, typename KeyOf>
void InsertionSort(T* values, size_t count, KeyOf keyOf)
{
    for (size_t i = 1; i < count; ++i) {
        const T v = values[i];
        size_t j = i;
        for (; j > 0 && keyOf(values[j - 1]) > keyOf(v); --j)
            values[j] = values[j - 1];
        values[j] = v;
    }
}

// The sort of a table of hundreds of thousands of entries and more. Each
// pass runs in parts at once, one per usable processor: reading the keys
// (which also counts every digit, per part), splitting the values by their
// highest digit that differs into 256 buckets (each part moves its own
// values, to places its counts give), and sorting the buckets by the lower
// digits, a run of buckets per part; a bucket is small enough to stay in the
// caches while that happens. Then every entry's row is written.
template <int FirstByte, int LastByte, typename T, typename MakeValue, typename KeyOf, typename IndexOf>
void SortInParts(DatArchive& archive, MakeValue makeValue, KeyOf keyOf, IndexOf indexOf)
{
    constexpr int digits = LastByte - FirstByte + 1;
    using Counts = std::array<std::array<size_t, 256>, digits>;
    auto& entries = archive.entries();
    auto& order = archive.displayOrder();
    const size_t n = entries.size();
    const unsigned parts = PartsFor(n, kMinEntriesPerPart);
    auto digitOf = [&](const T& v, int d) { return size_t((keyOf(v) >> (8 * (FirstByte + d))) & 0xFF); };

    SortArray<T> values(n);
    std::vector<Counts> counts(parts, Counts {});
    RunParts(parts, n, [&](unsigned part, size_t begin, size_t end) {
        Counts& count = counts[part];
        for (size_t i = begin; i < end; ++i) {
            const T v = makeValue(entries[i], uint32_t(i));
            values[i] = v;
            const uint64_t key = keyOf(v) >> (8 * FirstByte);
            for (int d = 0; d < digits; ++d)
                ++count[size_t(d)][(key >> (8 * d)) & 0xFF];
        }
    });

    RowsInTableOrder rows(n, parts);
    auto place = [&](unsigned part, const T* sorted, size_t start, size_t count) {
        for (size_t j = 0; j < count; ++j) {
            const uint32_t index = indexOf(sorted[j]);
            order[start + j] = index;
            rows.Count(part, index);
        }
    };
    // The rows' working space: the values' array once they are placed.
    auto writeRows = [&](const std::vector<size_t>& rowStart) {
        if constexpr (std::is_same_v<T, uint64_t>) {
            rows.Write(archive, rowStart, values);
        } else {
            SortArray<T>().swap(values);
            SortArray<uint64_t> pairs(n);
            rows.Write(archive, rowStart, pairs);
        }
    };

    auto ascending = [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); };
    const bool inOrder = std::is_sorted(values.begin(), values.end(), ascending);
    const bool inReverse = !inOrder && std::is_sorted(values.rbegin(), values.rend(), ascending);
    if (inReverse)
        std::reverse(values.begin(), values.end());
    if (inOrder || inReverse) {
        std::vector<size_t> rowStart(parts + 1);
        for (unsigned part = 0; part <= parts; ++part)
            rowStart[part] = PartBegin(part, parts, n);
        RunParts(parts, n,
            [&](unsigned part, size_t begin, size_t end) { place(part, values.data() + begin, begin, end - begin); });
        writeRows(rowStart);
        return;
    }

    // The highest digit in which keys differ; some digit does, as the keys
    // are not in order.
    Counts total {};
    for (const Counts& count : counts)
        for (int d = 0; d < digits; ++d)
            for (size_t b = 0; b < 256; ++b)
                total[size_t(d)][b] += count[size_t(d)][b];
    auto varies = [&](int d) {
        return std::none_of(total[size_t(d)].begin(), total[size_t(d)].end(), [&](size_t c) { return c == n; });
    };
    int top = digits - 1;
    while (top > 0 && !varies(top))
        --top;

    std::array<size_t, 257> bucketStart {};
    for (size_t b = 0; b < 256; ++b)
        bucketStart[b + 1] = bucketStart[b] + total[size_t(top)][b];
    SortArray<T> buckets(n);
    RunParts(parts, n, [&](unsigned part, size_t begin, size_t end) {
        std::array<size_t, 256> next;
        for (size_t b = 0; b < 256; ++b) {
            next[b] = bucketStart[b];
            for (unsigned earlier = 0; earlier < part; ++earlier)
                next[b] += counts[earlier][size_t(top)][b];
        }
        for (size_t i = begin; i < end; ++i)
            buckets[next[digitOf(values[i], top)]++] = values[i];
    });

    // Each part takes a run of whole buckets holding about its share of the
    // values; `values` is the buckets' working space now, at the same places.
    std::vector<size_t> firstBucket(parts + 1, 256);
    firstBucket[0] = 0;
    for (unsigned part = 1; part < parts; ++part)
        firstBucket[part]
            = size_t(std::lower_bound(bucketStart.begin(), bucketStart.end() - 1, PartBegin(part, parts, n))
                - bucketStart.begin());
    RunParts(parts, parts, [&](unsigned part, size_t, size_t) {
        std::array<std::array<uint32_t, 256>, digits> count;
        for (size_t b = firstBucket[part]; b < firstBucket[part + 1]; ++b) {
            const size_t start = bucketStart[b];
            const size_t size = bucketStart[b + 1] - start;
            T* from = buckets.data() + start;
            T* to = values.data() + start;
            if (size <= kInsertionSortUpTo) {
                InsertionSort(from, size, keyOf);
            } else if (top > 0) {
                for (int d = 0; d < top; ++d)
                    count[size_t(d)].fill(0);
                for (size_t i = 0; i < size; ++i)
                    for (int d = 0; d < top; ++d)
                        ++count[size_t(d)][digitOf(from[i], d)];
                for (int d = 0; d < top; ++d) {
                    std::array<uint32_t, 256>& next = count[size_t(d)];
                    if (std::any_of(next.begin(), next.end(), [&](uint32_t c) { return c == size; }))
                        continue;
                    uint32_t sum = 0;
                    for (uint32_t& c : next)
                        sum += std::exchange(c, sum);
                    for (size_t i = 0; i < size; ++i)
                        to[next[digitOf(from[i], d)]++] = from[i];
                    std::swap(from, to);
                }
            }
            place(part, from, start, size);
        }
    });
    std::vector<size_t> rowStart(parts + 1);
    for (unsigned part = 0; part <= parts; ++part)
        rowStart[part] = bucketStart[firstBucket[part]];
    SortArray<T>().swap(buckets);
    writeRows(rowStart);
}

// Writes every entry's row from displayOrder.
void WriteRowsOfOrder(DatArchive& archive)
{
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

// GCC's straight-line vectoriser joins the stores of two neighbouring values
// through the stack into one vector store, whose wide load then waits for
// the two narrow stores: a third of the time of sorting a table that fits
// the caches. The loop that makes the values is kept out of it.
#if defined(__GNUC__) && !defined(__clang__)
#define VM_NO_SLP_VECTORIZE __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define VM_NO_SLP_VECTORIZE
#endif

// values[i] = valueOf(entries[i], i) for every entry.
template <typename T, typename ValueOf>
VM_NO_SLP_VECTORIZE void MakeValues(const EntryTable& entries, SortArray<T>& values, ValueOf valueOf)
{
    for (size_t i = 0; i < entries.size(); ++i)
        values[i] = valueOf(entries[i], uint32_t(i));
}

// Sorts entry indexes by a 32-bit key: each value packs (key << 32 | index),
// so one array of 64-bit numbers is sorted and the index rides along.
template <typename KeyFn>
void SortByNarrowKey(DatArchive& archive, bool descending, KeyFn key)
{
    const auto& entries = archive.entries();
    auto packedOf = [&](const ArchiveEntry& e, uint32_t i) {
        uint64_t k = key(e) & 0xFFFFFFFFu;
        if (descending)
            k = ~k & 0xFFFFFFFFu;
        return (k << 32) | i;
    };
    if (SortsInParts(entries.size())) {
        SortInParts<4, 7, uint64_t>(
            archive, packedOf, [](uint64_t v) { return v; }, [](uint64_t v) { return uint32_t(v); });
        return;
    }
    SortArray<uint64_t> packed(entries.size());
    MakeValues(entries, packed, packedOf);
    SortKeyed<4, 7>(packed, [](uint64_t v) { return v; });
    auto& order = archive.displayOrder();
    for (size_t r = 0; r < packed.size(); ++r)
        order[r] = uint32_t(packed[r]);
    WriteRowsOfOrder(archive);
}

void SortByOffset(DatArchive& archive, bool descending)
{
    struct Keyed {
        uint64_t key;
        uint32_t index;
    };
    const auto& entries = archive.entries();
    auto keyedOf = [&](const ArchiveEntry& e, uint32_t i) {
        const uint64_t k = Biased64(e.offset);
        return Keyed {descending ? ~k : k, i};
    };
    auto keyOf = [](const Keyed& v) { return v.key; };
    if (SortsInParts(entries.size())) {
        SortInParts<0, 7, Keyed>(archive, keyedOf, keyOf, [](const Keyed& v) { return v.index; });
        return;
    }
    SortArray<Keyed> keyed(entries.size());
    MakeValues(entries, keyed, keyedOf);
    SortKeyed<0, 7>(keyed, keyOf);
    auto& order = archive.displayOrder();
    for (size_t r = 0; r < keyed.size(); ++r)
        order[r] = keyed[r].index;
    WriteRowsOfOrder(archive);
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
}

} // namespace vm
