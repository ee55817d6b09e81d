// The comparison of two archives that differ in one entry in a hundred
// (vellumark-cli diff), against scanning both of them, on every core: 1 GB
// archives of entries of about 50 KB, and archives of 1,000,000 small entries
// where what each entry costs shows; and two 1 GB archives that differ in
// every entry, where every content is hashed. The hash beside OpenSSL's and
// beside its own portable engine.

#include "archive/DatArchive.h"
#include "archive/ScanThread.h"
#include "bench/BenchArchives.h"
#include "compare/ArchiveComparison.h"
#include "compare/Sha256.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdlib>

namespace vm::bench {
namespace {

// 2^30 content bytes, the 1 GB of the benchmark names.
constexpr uint64_t kContentBytes = uint64_t(1) << 30;
constexpr uint32_t kSmallEntries = 1000000;
// One entry in 100 is changed, the 1 % of the benchmark names.
constexpr uint32_t kPatchEvery = 100;

// Ends the whole program on failure, so no benchmark reports a time for an archive that did not
// open.
void OpenOrExit(DatArchive& archive, const std::string& path)
{
    archive.Open(path);
    if (!archive.IsOpen())
        std::exit(1);
}

// What `diff` does: both archives opened and compared.
void Compare(benchmark::State& state, const std::string& oldPath, const std::string& newPath, uint32_t patchEvery)
{
    // Opening is inside the timed loop, as it is in ScanBoth, so both sides pay for it. The
    // comparison is declared after the archives it works on and is therefore destroyed before
    // them.
    for (auto _ : state) {
        DatArchive oldArchive, newArchive;
        OpenOrExit(oldArchive, oldPath);
        OpenOrExit(newArchive, newPath);
        ArchiveComparison comparison(oldArchive, newArchive);
        comparison.Run();
        const ComparisonSummary& s = comparison.result().summary();
        // Guards against timing the wrong pair of archives. With 1,000,000 entries and patchEvery
        // 100 at least 10,000 must have changed; with patchEvery 1 it must be every entry. The
        // division rounds down, and more changes than that are accepted.
        if (s.changed < oldArchive.EntryCount() / patchEvery || s.added + s.removed != 0)
            state.SkipWithError("the patched archive is not a patch of the entries it should change");
    }
}

// The reference: both archives opened and scanned, one after the other.
void ScanBoth(benchmark::State& state, const std::string& oldPath, const std::string& newPath)
{
    for (auto _ : state) {
        for (const std::string* path : {&oldPath, &newPath}) {
            DatArchive archive;
            OpenOrExit(archive, *path);
            // Nothing here sets stop, so the scan is never asked to end early, and the progress
            // callback does nothing.
            std::atomic<bool> stop {false};
            ScanThread(new ScanStartInfo {&archive, [](uint32_t, uint32_t) {}, &stop, 0});
            // Using the counter keeps the compiler from treating the scan's result as unneeded.
            benchmark::DoNotOptimize(archive.counters().filesRead.load());
        }
    }
}

// 1 MiB of text, 1,048,576 bytes, copied into bytes so that the engines and OpenSSL hash the same
// input.
std::vector<uint8_t> HashInput()
{
    const std::string text = TextPayload(size_t(1) << 20);
    return {text.begin(), text.end()};
}

void Sha256Ours(benchmark::State& state, Sha256Engine engine)
{
    const std::vector<uint8_t> input = HashInput();
    for (auto _ : state) {
        // A new hash object for each pass, so its set-up and Finish are timed along with the 1
        // MiB; the input is made before the loop.
        Sha256 hash(engine);
        hash.Update(input);
        benchmark::DoNotOptimize(hash.Finish());
    }
    // Total bytes over all iterations, from which the library reports a throughput.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void Sha256OpenSsl(benchmark::State& state)
{
    const std::vector<uint8_t> input = HashInput();
    // Room for the largest digest OpenSSL produces; SHA-256 fills 32 bytes of it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // The one-shot call sets up, hashes and finishes in one go, matching the whole object
        // lifetime timed in Sha256Ours.
        EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

// Registration happens as a side effect of initialising this constant, so nothing has to call it;
// the value itself is not read.
[[maybe_unused]] const bool kRegistered = [] {
    // These lambdas put off asking for the archives until a benchmark runs, so merely registering
    // does not make them. The benchmarks capture them by copy because they are locals that are
    // gone once registration returns. They are called before the timed loop starts, so preparing
    // an archive is not counted.
    const auto oldContent = [] { return ContentArchive(kContentBytes); };
    const auto newContent = [] { return PatchedContentArchive(kContentBytes, kPatchEvery); };
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, 1 % changed, all cores/ours", [=](benchmark::State& s) {
        Compare(s, oldContent(), newContent(), kPatchEvery);
    })->Unit(benchmark::kMillisecond);
    // Gets the same two archives as the entry above, so the two times can be compared directly.
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, 1 % changed, all cores/ref:scan of both",
        [=](benchmark::State& s) { ScanBoth(s, oldContent(), newContent()); })
        ->Unit(benchmark::kMillisecond);
    // With small entries the cost per entry outweighs the cost per byte.
    const auto oldSmall = [] { return SmallEntryArchive(kSmallEntries); };
    const auto newSmall = [] { return PatchedSmallEntryArchive(kSmallEntries, kPatchEvery); };
    benchmark::RegisterBenchmark("Diff/two archives of 1,000,000 small entries, 1 % changed/ours",
        [=](benchmark::State& s) { Compare(s, oldSmall(), newSmall(), kPatchEvery); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Diff/two archives of 1,000,000 small entries, 1 % changed/ref:scan of both",
        [=](benchmark::State& s) { ScanBoth(s, oldSmall(), newSmall()); })
        ->Unit(benchmark::kMillisecond);
    // A patch interval of 1 changes every entry, and passing 1 to Compare makes its check demand
    // exactly that.
    const auto everyEntry = [] { return PatchedContentArchive(kContentBytes, 1); };
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, every entry changed, all cores/ours",
        [=](benchmark::State& s) { Compare(s, oldContent(), everyEntry(), 1); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Diff/two 1 GB archives, every entry changed, all cores/ref:scan of both",
        [=](benchmark::State& s) { ScanBoth(s, oldContent(), everyEntry()); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Diff/SHA-256 of 1 MiB/ours",
        [](benchmark::State& s) { Sha256Ours(s, FastestSha256Engine()); });
    benchmark::RegisterBenchmark("Diff/SHA-256 of 1 MiB/ref:OpenSSL", Sha256OpenSsl);
    // The same code path as ours with only the engine swapped, so the difference shows what the
    // faster engine gains.
    benchmark::RegisterBenchmark("Diff/SHA-256 of 1 MiB/ref:portable engine",
        [](benchmark::State& s) { Sha256Ours(s, Sha256Engine::Portable); });
    return true;
}();

} // namespace
} // namespace vm::bench
