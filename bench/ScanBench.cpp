// The full scan of a large archive from the page cache against the sum of
// pure Decode time for the same entries: the scan's overhead.

#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace vm::bench {
namespace {

constexpr uint64_t kContentBytes = uint64_t(1) << 30;

void Scan_ours(benchmark::State& state)
{
    const std::string path = ContentArchive(kContentBytes);
    uint32_t entries = 0;
    for (auto _ : state) {
        DatArchive archive;
        entries = archive.Open(path);
        std::atomic<bool> stop {false};
        ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop});
        benchmark::DoNotOptimize(archive.counters().filesRead.load());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

// The floor: only Decode of every entry's stored bytes, read beforehand.
void Scan_decodeOnly(benchmark::State& state)
{
    const std::string path = ContentArchive(kContentBytes);
    DatArchive archive;
    const uint32_t entries = archive.Open(path);
    std::vector<ByteBuffer> stored;
    for (uint32_t i = 0; i < entries; ++i)
        stored.push_back(*archive.ReadStored(archive.entries()[i]));
    for (auto _ : state) {
        for (const ByteBuffer& s : stored) {
            DecodeResult r = Decode(s);
            benchmark::DoNotOptimize(r.content);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

BENCHMARK(Scan_ours)->Name("Scan/1 GB archive/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Scan_decodeOnly)->Name("Scan/1 GB archive/ref:Decode alone")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vm::bench
