// The comparison of two archives that differ in one entry in a hundred
// (vellumark-cli diff), against scanning both of them, on every core: 1 GB
// archives of entries of about 50 KB, and archives of 1,000,000 small entries
// where what each entry costs shows.

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"
#include "compare/ArchiveComparison.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

namespace vm::bench {
namespace {

constexpr uint64_t kContentBytes = uint64_t(1) << 30;
constexpr uint32_t kSmallEntries = 1000000;
constexpr uint32_t kPatchEvery = 100;

void OpenOrExit(DatArchive& archive, const std::string& path)
{
    archive.Open(path);
    if (!archive.IsOpen())
        std::exit(1);
}

// What `diff` does: both archives opened and compared.
void Compare(benchmark::State& state, const std::string& oldPath, const std::string& newPath)
{
    uint32_t entries = 0;
    for (auto _ : state) {
        DatArchive oldArchive, newArchive;
        OpenOrExit(oldArchive, oldPath);
        OpenOrExit(newArchive, newPath);
        ArchiveComparison comparison(oldArchive, newArchive);
        comparison.Run();
        const ComparisonSummary& s = comparison.result().summary();
        if (s.changed == 0 || s.added + s.removed != 0)
            state.SkipWithError("the patched archive is not a patch of one entry in a hundred");
        entries = oldArchive.EntryCount() + newArchive.EntryCount();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

// The reference: both archives opened and scanned, one after the other.
void ScanBoth(benchmark::State& state, const std::string& oldPath, const std::string& newPath)
{
    uint32_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (const std::string* path : {&oldPath, &newPath}) {
            DatArchive archive;
            OpenOrExit(archive, *path);
            std::atomic<bool> stop {false};
            ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop, 0});
            benchmark::DoNotOptimize(archive.counters().filesRead.load());
            entries += archive.EntryCount();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

[[maybe_unused]] const bool kRegistered = [] {
    const auto oldContent = [] { return ContentArchive(kContentBytes); };
    const auto newContent = [] { return PatchedContentArchive(kContentBytes, kPatchEvery); };
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, 1 % changed, all cores/ours", [=](benchmark::State& s) {
        Compare(s, oldContent(), newContent());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, 1 % changed, all cores/ref:scan of both",
        [=](benchmark::State& s) { ScanBoth(s, oldContent(), newContent()); })
        ->Unit(benchmark::kMillisecond);
    const auto oldSmall = [] { return SmallEntryArchive(kSmallEntries); };
    const auto newSmall = [] { return PatchedSmallEntryArchive(kSmallEntries, kPatchEvery); };
    benchmark::RegisterBenchmark("Diff/two archives of 1,000,000 small entries, 1 % changed/ours",
        [=](benchmark::State& s) { Compare(s, oldSmall(), newSmall()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Diff/two archives of 1,000,000 small entries, 1 % changed/ref:scan of both",
        [=](benchmark::State& s) { ScanBoth(s, oldSmall(), newSmall()); })
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
} // namespace vm::bench
