// Find in the dump against glibc's memmem on the same bytes: the worst case
// of a plain search (a long run of one byte and a pattern that differs from
// it only in its first byte) at 16 MiB and 1 GiB, the same backwards, and a
// short pattern that is not there in binary-like data.

#include "bench/BenchArchives.h"
#include "dumpctrl/model/DumpFind.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <string.h>
#endif

namespace vm::bench {
namespace {

const std::vector<uint8_t>& SmallRun()
{
    static const std::vector<uint8_t> run(size_t(16) << 20, 'a');
    return run;
}

const std::vector<uint8_t>& LargeRun()
{
    static const std::vector<uint8_t> run(size_t(1) << 30, 'a');
    return run;
}

// "b" and then 4,095 times "a": at every start of the run, a plain search
// compares the whole pattern before it meets the "b".
std::vector<uint8_t> BThenA()
{
    std::vector<uint8_t> p(kMaxFindPatternBytes, 'a');
    p[0] = 'b';
    return p;
}

const std::vector<uint8_t>& Binary()
{
    static const std::string payload = BinaryPayload(size_t(64) << 20);
    static const std::vector<uint8_t> bytes(payload.begin(), payload.end());
    return bytes;
}

// Six bytes that the payload does not hold, so that the whole of it is searched.
const std::vector<uint8_t> kAbsent = {0xFE, 0x01, 0xFE, 0x02, 0xFE, 0x03};

void Ours(benchmark::State& state, const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern, bool forward)
{
    for (auto _ : state) {
        auto hit = FindBytes(data, pattern, forward ? 0 : int64_t(data.size()), forward);
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

#if defined(__GLIBC__)
void Memmem(benchmark::State& state, const std::vector<uint8_t>& data, const std::vector<uint8_t>& pattern)
{
    for (auto _ : state) {
        const void* at = memmem(data.data(), data.size(), pattern.data(), pattern.size());
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
#endif

[[maybe_unused]] const bool kRegistered = [] {
    const struct {
        const char* group;
        const std::vector<uint8_t>& (*data)();
        std::vector<uint8_t> (*pattern)();
        bool forward;
    } cases[] = {
        {"Find/16 MiB of a, b + 4,095 a", SmallRun, BThenA, true},
        {"Find/1 GiB of a, b + 4,095 a", LargeRun, BThenA, true},
        {"Find/1 GiB of a, b + 4,095 a, backwards", LargeRun, BThenA, false},
        {"Find/64 MiB binary, 6 bytes not there", Binary, [] { return kAbsent; }, true},
        {"Find/64 MiB binary, 6 bytes not there, backwards", Binary, [] { return kAbsent; }, false},
    };
    for (const auto& c : cases) {
        const auto data = c.data;
        const auto pattern = c.pattern;
        const bool forward = c.forward;
        benchmark::RegisterBenchmark((std::string(c.group) + "/ours").c_str(), [=](benchmark::State& s) {
            Ours(s, data(), pattern(), forward);
        })->Unit(benchmark::kMillisecond);
#if defined(__GLIBC__)
        // memmem searches forwards only; backwards it is the same work.
        benchmark::RegisterBenchmark((std::string(c.group) + "/ref:glibc memmem").c_str(), [=](benchmark::State& s) {
            Memmem(s, data(), pattern());
        })->Unit(benchmark::kMillisecond);
#endif
    }
    return true;
}();

} // namespace
} // namespace vm::bench
