// Cost per entry of Open, sort and scan at 10,000 to 4,000,000 entries: the
// closing table shows each size's nanoseconds per entry and how far the sizes
// lie apart, so that a cost that climbs with the archive's size shows.

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"
#include "browser/model/EntrySort.h"
#include "common/ParallelParts.h"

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

// What every sort of the table must do at least, in parts as the sort runs
// them: read each entry's key and write each entry's row. Beside the sort's
// row it shows how much of a sort's cost per entry is this memory traffic.
void Scaling_SortFloor(benchmark::State& state, uint32_t entries)
{
    DatArchive archive;
    archive.Open(IndexArchive(entries));
    auto& table = archive.entries();
    std::vector<int32_t> keys(entries);
    std::vector<int32_t> rows(entries);
    std::iota(rows.rbegin(), rows.rend(), 0);
    const unsigned parts = PartsFor(entries, size_t(1) << 17);
    for (auto _ : state) {
        RunParts(parts, entries, [&](unsigned, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                keys[i] = table[i].size;
        });
        benchmark::DoNotOptimize(keys.data());
        RunParts(parts, entries, [&](unsigned, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                StoreDisplayRow(table[i], rows[i]);
        });
        benchmark::ClobberMemory();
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
    const struct {
        const char* name;
        void (*run)(benchmark::State&, uint32_t);
    } operations[] = {
        {"Open", Scaling_Open},
        {"Sort", Scaling_Sort},
        {"Sort floor", Scaling_SortFloor},
        {"Scan", Scaling_Scan},
    };
    for (uint32_t n : kSizes) {
        for (const auto& op : operations) {
            const std::string name = "Scaling/" + std::string(op.name) + "/" + std::to_string(n);
            // Wall time: the scan, and Open and a sort of a large table, run on several threads.
            benchmark::RegisterBenchmark(name.c_str(), op.run, n)->Unit(benchmark::kMillisecond)->UseRealTime();
        }
    }
    return true;
}();

} // namespace
} // namespace vm::bench
