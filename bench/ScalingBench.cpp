// Cost per entry of Open, sort and scan at 10,000 to 4,000,000 entries: the
// closing table shows each size's nanoseconds per entry and how far the sizes
// lie apart, so that a cost that climbs with the archive's size shows.

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"
#include "browser/model/EntrySort.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <numeric>

namespace vm::bench {
namespace {

constexpr uint32_t kSizes[] = {10'000, 100'000, 1'000'000, 4'000'000};

void Scaling_Open(benchmark::State& state, uint32_t entries)
{
    const std::string path = IndexArchive(entries);
    for (auto _ : state) {
        DatArchive archive;
        benchmark::DoNotOptimize(archive.Open(path));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

// By Size, descending: a key of four bytes with no order to begin with.
void Scaling_Sort(benchmark::State& state, uint32_t entries)
{
    DatArchive archive;
    archive.Open(IndexArchive(entries));
    SortState sort {4, true};
    for (auto _ : state) {
        state.PauseTiming();
        std::iota(archive.displayOrder().begin(), archive.displayOrder().end(), 0u);
        state.ResumeTiming();
        SortDisplayOrder(archive, sort);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

// Small compressed text entries, on every core, from the page cache.
void Scaling_Scan(benchmark::State& state, uint32_t entries)
{
    const std::string path = SmallEntryArchive(entries);
    for (auto _ : state) {
        DatArchive archive;
        archive.Open(path);
        std::atomic<bool> stop {false};
        ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop});
        benchmark::DoNotOptimize(archive.counters().filesRead.load());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (uint32_t n : kSizes) {
        const std::string size = std::to_string(n);
        // Wall time: the scan, and a sort of a large table, run on several threads.
        benchmark::RegisterBenchmark(("Scaling/Open/" + size).c_str(), Scaling_Open, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Scaling/Sort/" + size).c_str(), Scaling_Sort, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Scaling/Scan/" + size).c_str(), Scaling_Scan, n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
} // namespace vm::bench
