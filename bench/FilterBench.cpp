// The find bar's kind filter over 1,000,000 entries in a sorted list, against
// a plain std::copy_if of the matching entries out of the entry table.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "bench/BenchArchives.h"
#include "browser/model/EntryFilter.h"
#include "browser/model/EntrySort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace vm::bench {
namespace {

constexpr uint32_t kEntries = 1'000'000;

// An archive with every entry classified (one in four a texture, the kind
// filtered for) and sorted by size, as the list is after a scan and a click.
DatArchive& FilterArchive()
{
    static DatArchive archive;
    static bool opened = false;
    if (!opened) {
        archive.Open(IndexArchive(kEntries));
        uint32_t seed = 7;
        for (ArchiveEntry& e : archive.entries()) {
            seed = seed * 1664525u + 1013904223u;
            StoreContentType(e, (seed >> 16) % 4 == 0 ? ATEXDXT5 : int32_t((seed >> 8) % 22));
        }
        SortDisplayOrder(archive, SortState {4, false}); // by size
        opened = true;
    }
    return archive;
}

void Filter_ours(benchmark::State& state)
{
    DatArchive& archive = FilterArchive();
    EntryQuery query;
    query.AddKind(ATEXDXT5);
    std::vector<uint32_t> rows;
    for (auto _ : state) {
        FilterDisplayRows(archive, query, rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(rows.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

void Filter_copy_if(benchmark::State& state)
{
    DatArchive& archive = FilterArchive();
    const EntryTable& entries = archive.entries();
    std::vector<ArchiveEntry> matching;
    for (auto _ : state) {
        matching.clear();
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(matching),
            [](const ArchiveEntry& e) { return LoadContentType(e) == ATEXDXT5; });
        benchmark::DoNotOptimize(matching.data());
    }
    state.counters["rows"] = double(matching.size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}

BENCHMARK(Filter_ours)->Name("Filter/1M entries by kind/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Filter_copy_if)->Name("Filter/1M entries by kind/ref:std::copy_if")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vm::bench
