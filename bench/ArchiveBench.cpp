// Opening a large archive and sorting its list, against the floor of doing
// the bare minimum with the same data.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "bench/BenchArchives.h"
#include "browser/model/EntrySort.h"
#include "common/ByteReader.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>

namespace vm::bench {
namespace {

constexpr uint32_t kEntries = 1'000'000;

void Open_1M_ours(benchmark::State& state)
{
    // Fetched outside the timed loop, so generating the archive on a first run is not measured.
    const std::string path = IndexArchive(kEntries);
    for (auto _ : state) {
        DatArchive archive;
        benchmark::DoNotOptimize(archive.Open(path));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

// The floor: one read of the table's bytes into a vector.
void Open_1M_floor(benchmark::State& state)
{
    const std::string path = IndexArchive(kEntries);
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        uint8_t header[32];
        if (::pread(fd, header, 32, 0) != 32)
            state.SkipWithError("short header");
        // The header holds the table's file offset as a 64-bit little-endian value at byte 16.
        const int64_t table = int64_t(LoadLE64(std::span<const uint8_t>(header, 32), 16));
        // The table takes 24 bytes per row and one row more than there are entries: 24,000,024
        // bytes here. Allocating and zeroing the vector is part of the measured floor.
        std::vector<uint8_t> bytes(size_t(kEntries + 1) * 24);
        if (::pread(fd, bytes.data(), bytes.size(), table) != ssize_t(bytes.size()))
            state.SkipWithError("short table");
        benchmark::DoNotOptimize(bytes.data());
        ::close(fd);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

BENCHMARK(Open_1M_ours)->Name("Open/1M entries/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Open_1M_floor)->Name("Open/1M entries/ref:one read of the table")->Unit(benchmark::kMillisecond);

// The one archive that all sort benchmarks share, opened on first use and kept for the rest of the
// run.
DatArchive& SortArchive()
{
    static DatArchive archive;
    static bool opened = false;
    if (!opened) {
        archive.Open(IndexArchive(kEntries));
        uint32_t seed = 5;
        for (ArchiveEntry& e : archive.entries()) {
            // A linear congruential step, wrapping at 32 bits, gives the same types in each run
            // without scanning. The top 5 bits yield 0 to 31 before the remainder: seed 5 becomes
            // 1022226848, whose top bits are 7.
            seed = seed * 1664525u + 1013904223u;
            e.contentType = int32_t(seed >> 27) % kContentTypeCount;
        }
        opened = true;
    }
    return archive;
}

void Sort_ours(benchmark::State& state, int column)
{
    DatArchive& archive = SortArchive();
    SortState sort {column, false};
    for (auto _ : state) {
        state.PauseTiming();
        // Back to file order before each pass, untimed; otherwise later passes would sort a list
        // that is already sorted.
        std::iota(archive.displayOrder().begin(), archive.displayOrder().end(), 0u);
        state.ResumeTiming();
        SortDisplayOrder(archive, sort);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

// The floor: std::sort of an index array by a precomputed key array.
void Sort_floor(benchmark::State& state, int column)
{
    DatArchive& archive = SortArchive();
    const auto& entries = archive.entries();
    // Keys are gathered before the loop, so only the sort itself is timed. The cases must follow
    // the order of kColumnNames.
    std::vector<int64_t> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& e = entries[i];
        switch (column) {
        case 0:
            keys[i] = e.index;
            break;
        case 1:
            keys[i] = e.id;
            break;
        case 2:
        case 3:
            keys[i] = e.offset;
            break;
        case 4:
            keys[i] = e.size;
            break;
        case 5:
            // Packs three fields so that compression weighs most and subFlags least: compression
            // 8, contentFlag 1 and subFlags 3 give 524288 + 256 + 3 = 524547.
            keys[i] = int64_t(e.compression) << 16 | e.contentFlag << 8 | e.subFlags;
            break;
        default:
            keys[i] = e.contentType;
            break;
        }
    }
    std::vector<uint32_t> order(entries.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::iota(order.begin(), order.end(), 0u);
        state.ResumeTiming();
        // No tie-break: entries with equal keys, common in the Type column, may end in any order
        // among themselves.
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

// Indexed by the column number that is passed to both sort functions.
const char* kColumnNames[] = {"#", "ID", "Position", "Section", "Size", "Flags", "Type"};

// The initializer runs during static initialization, which registers the benchmarks before any can
// be run; the value itself is not used. Each column gets two neighbouring entries, such as
// "Sort/1M by ID/ours" and its reference, with the column passed as the extra argument.
[[maybe_unused]] const bool kRegistered = [] {
    for (int c = 0; c < 7; ++c) {
        const std::string group = std::string("Sort/1M by ") + kColumnNames[c];
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Sort_ours, c)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/ref:std::sort by key array").c_str(), Sort_floor, c)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
} // namespace vm::bench
