// Decode of compressed entry streams against zlib's inflate, libdeflate and
// ISA-L decoding DEFLATE streams of the same payload.
//
// Decode/real-text, Decode/real-binary and Decode/small-entries decode
// streams of matching density: each payload is compressed by zlib at level
// 6, and our stream is re-encoded from the literals and matches zlib chose
// (MatchedStreams.h), so every decoder decodes the same symbols and copies
// the same matches. The payloads are this machine's documentation and
// manual pages and its shared libraries (RealPayloads.h); the small entries
// are 100,000 slices of them of 300 to 2,000 bytes, each its own stream,
// timed per entry.
//
// Decode/50 MB text and binary are the synthetic payloads of the earlier
// rows, each compressed by its format's own encoder at level 6 (libdeflate's
// stream of the text holds more symbols per byte than ours).

#include "archive/Decode.h"
#include "bench/BenchArchives.h"
#include "bench/MatchedStreams.h"
#include "bench/RealPayloads.h"
#include "bench/ReferenceDecoders.h"
#include "bench/SmallEntries.h"
#include "writer/StreamEncoder.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace vm::bench {
namespace {

// 50 MiB, or 52,428,800 bytes. The number is also part of the cached file's name, so another size
// gets another file.
constexpr size_t kPayloadBytes = 50u << 20;

struct Payload {
    std::string raw;
    std::vector<uint8_t> ours;    // our stream format
    std::vector<uint8_t> deflate; // raw DEFLATE
    uint64_t symbols = 0;         // of each stream, where they match
};

std::vector<uint8_t> CachedStream(const std::string& name, const std::string& raw)
{
    const auto path = BenchFolder() / (name + ".stream");
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto stream = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), {});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    return stream;
}

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// "text" and "binary": the synthetic payloads; "real-text" and
// "real-binary": this machine's files, as matched streams.
const Payload& GetPayload(const std::string& kind)
{
    static std::map<std::string, Payload> cache;
    auto it = cache.find(kind);
    if (it != cache.end())
        return it->second;
    Payload p;
    if (kind.rfind("real-", 0) == 0) {
        p.raw = RealPayload(kind.substr(5));
        MatchedStreams m = CachedMatchedStreams(kind, Bytes(p.raw));
        p.ours = std::move(m.ours);
        p.deflate = std::move(m.deflate);
        p.symbols = m.symbols;
    } else {
        p.raw = kind == "text" ? TextPayload(kPayloadBytes) : BinaryPayload(kPayloadBytes);
        p.ours = CachedStream(kind + "-" + std::to_string(kPayloadBytes), p.raw);
        libdeflate_compressor* c = libdeflate_alloc_compressor(6);
        p.deflate.resize(libdeflate_deflate_compress_bound(c, p.raw.size()));
        p.deflate.resize(
            libdeflate_deflate_compress(c, p.raw.data(), p.raw.size(), p.deflate.data(), p.deflate.size()));
        libdeflate_free_compressor(c);
    }
    return cache.emplace(kind, std::move(p)).first->second;
}

void Decode_ours(benchmark::State& state, const std::string& kind)
{
    const Payload& p = GetPayload(kind);
    {
        // Once, outside the timing: the decoder must give back the payload.
        const DecodeResult r = Decode(p.ours);
        if (!r.ok() || r.content.size() != p.raw.size()
            || std::memcmp(r.content.data(), p.raw.data(), p.raw.size()) != 0) {
            state.SkipWithError("decoded content differs from the payload");
            return;
        }
    }
    for (auto _ : state) {
        DecodeResult r = Decode(p.ours);
        if (!r.ok() || r.content.size() != p.raw.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r.content.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(p.ours.size()) / double(p.raw.size());
    if (p.symbols > 0)
        state.counters["symbols/byte"] = double(p.symbols) / double(p.raw.size());
}

void Decode_reference(benchmark::State& state, const std::string& kind, DeflateLibrary library)
{
    const Payload& p = GetPayload(kind);
    ReferenceDecoder decoder(library);
    {
        const std::optional<ByteBuffer> out = decoder.Decode(p.deflate, p.raw.size());
        if (!out || std::memcmp(out->data(), p.raw.data(), p.raw.size()) != 0) {
            state.SkipWithError("decoded content differs from the payload");
            return;
        }
    }
    for (auto _ : state) {
        std::optional<ByteBuffer> out = decoder.Decode(p.deflate, p.raw.size());
        if (!out)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(p.deflate.size()) / double(p.raw.size());
    if (p.symbols > 0)
        state.counters["symbols/byte"] = double(p.symbols) / double(p.raw.size());
}

// Every small entry once per iteration; items are entries.
void SmallEntries_ours(benchmark::State& state)
{
    const SmallEntries& s = GetSmallEntries();
    for (auto _ : state) {
        for (const SmallEntries::Entry& e : s.entries) {
            DecodeResult r = Decode(s.Ours(e));
            if (!r.ok() || r.content.size() != e.rawSize) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(r.content.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.entries.size()));
    state.counters["bytes/entry"] = double(s.rawBytes) / double(s.entries.size());
    state.counters["ratio"] = double(s.ours.size()) / double(s.rawBytes);
}

void SmallEntries_reference(benchmark::State& state, DeflateLibrary library)
{
    const SmallEntries& s = GetSmallEntries();
    ReferenceDecoder decoder(library);
    for (auto _ : state) {
        for (const SmallEntries::Entry& e : s.entries) {
            std::optional<ByteBuffer> out = decoder.Decode(s.Deflate(e), e.rawSize);
            if (!out) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(out->data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.entries.size()));
    state.counters["ratio"] = double(s.deflate.size()) / double(s.rawBytes);
}

constexpr DeflateLibrary kLibraries[] = {DeflateLibrary::Libdeflate, DeflateLibrary::IsaL, DeflateLibrary::Zlib};

[[maybe_unused]] const bool kRegistered = [] {
    for (const std::string kind : {"real-text", "real-binary"}) {
        const std::string group = "Decode/" + kind;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Decode_ours, kind)->Unit(benchmark::kMillisecond);
        for (DeflateLibrary library : kLibraries)
            benchmark::RegisterBenchmark((group + "/ref:" + LibraryName(library)).c_str(), Decode_reference, kind,
                library)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Decode/small-entries/ours", SmallEntries_ours)->Unit(benchmark::kMillisecond);
    for (DeflateLibrary library : kLibraries)
        benchmark::RegisterBenchmark((std::string("Decode/small-entries/ref:") + LibraryName(library)).c_str(),
            SmallEntries_reference, library)
            ->Unit(benchmark::kMillisecond);
    for (const std::string kind : {"text", "binary"}) {
        const std::string group = "Decode/50 MB " + kind;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Decode_ours, kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/ref:zlib inflate").c_str(), Decode_reference, kind,
            DeflateLibrary::Zlib)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/ref:libdeflate").c_str(), Decode_reference, kind,
            DeflateLibrary::Libdeflate)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
} // namespace vm::bench
