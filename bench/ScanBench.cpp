// The full scan of a large archive from the page cache: on one thread against
// the sum of pure Decode time for the same entries (the scan's overhead), and
// on every core against one thread, as is a scan of 300,000 small entries
// (and on one thread against Decode alone). A tiny archive whose 1,000
// records all point at one stream declaring 1 GiB, against an archive
// holding it once.

#include "archive/DatArchive.h"
#include "archive/Decode.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace vm::bench {
namespace {

constexpr uint64_t kContentBytes = uint64_t(1) << 30;

uint32_t ScanOnce(const std::string& path, unsigned decoders)
{
    DatArchive archive;
    const uint32_t entries = archive.Open(path);
    std::atomic<bool> stop {false};
    ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop, decoders});
    benchmark::DoNotOptimize(archive.counters().filesRead.load());
    return entries;
}

void Scan(benchmark::State& state, const std::string& path, unsigned decoders)
{
    uint32_t entries = 0;
    for (auto _ : state)
        entries = ScanOnce(path, decoders);
    state.SetItemsProcessed(int64_t(state.iterations()) * entries);
}

// The floor: only Decode of every entry's stored bytes, read beforehand.
void Scan_decodeOnly(benchmark::State& state, const std::string& path)
{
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

void Scan_repeatedRecords(benchmark::State& state)
{
    const std::string path = RepeatedStreamArchive(1000);
    for (auto _ : state)
        ScanOnce(path, 0);
}

// The reference: the same scan of an archive that holds the stream once.
void Scan_oneRecordOfTheStream(benchmark::State& state)
{
    const std::string path = RepeatedStreamArchive(1);
    for (auto _ : state)
        ScanOnce(path, 0);
}

[[maybe_unused]] const bool kRegistered = [] {
    const auto content = [] { return ContentArchive(kContentBytes); };
    benchmark::RegisterBenchmark("Scan/1 GB archive/ours", [content](benchmark::State& s) {
        Scan(s, content(), 1);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/1 GB archive/ref:Decode alone", [content](benchmark::State& s) {
        Scan_decodeOnly(s, content());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/1 GB archive, all cores/ours", [content](benchmark::State& s) {
        Scan(s, content(), 0);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/1 GB archive, all cores/ref:one thread", [content](benchmark::State& s) {
        Scan(s, content(), 1);
    })->Unit(benchmark::kMillisecond);
    // Many small entries: what the scan's handing out of entries and of
    // memory costs per entry shows.
    const auto small = [] { return SmallEntryArchive(300000); };
    benchmark::RegisterBenchmark("Scan/300,000 small entries, all cores/ours", [small](benchmark::State& s) {
        Scan(s, small(), 0);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/300,000 small entries, all cores/ref:one thread", [small](benchmark::State& s) {
        Scan(s, small(), 1);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/300,000 small entries/ours", [small](benchmark::State& s) {
        Scan(s, small(), 1);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/300,000 small entries/ref:Decode alone", [small](benchmark::State& s) {
        Scan_decodeOnly(s, small());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/1,000 records of one 1 GiB stream/ours", Scan_repeatedRecords)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Scan/1,000 records of one 1 GiB stream/ref:one record", Scan_oneRecordOfTheStream)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
} // namespace vm::bench
