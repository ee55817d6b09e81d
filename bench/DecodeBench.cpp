// Decode of a compressed entry stream against zlib's inflate and libdeflate
// on the same payload (compressed by each format's own encoder at level 6).

#include "archive/Decode.h"
#include "bench/BenchArchives.h"
#include "writer/StreamEncoder.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace vm::bench {
namespace {

constexpr size_t kPayloadBytes = 50u << 20;

struct Payload {
    std::string raw;
    std::vector<uint8_t> ours;    // our stream format
    std::vector<uint8_t> deflate; // raw deflate, level 6
};

std::vector<uint8_t> CachedStream(const std::string& name, const std::string& raw)
{
    const auto path = std::filesystem::temp_directory_path() / "vellumark-bench" / (name + ".stream");
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::create_directories(path.parent_path());
    auto stream = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), {});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    return stream;
}

const Payload& GetPayload(const std::string& kind)
{
    static std::map<std::string, Payload> cache;
    auto it = cache.find(kind);
    if (it != cache.end())
        return it->second;
    Payload p;
    p.raw = kind == "text" ? TextPayload(kPayloadBytes) : BinaryPayload(kPayloadBytes);
    p.ours = CachedStream(kind + "-" + std::to_string(kPayloadBytes), p.raw);
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    p.deflate.resize(libdeflate_deflate_compress_bound(c, p.raw.size()));
    p.deflate.resize(libdeflate_deflate_compress(c, p.raw.data(), p.raw.size(), p.deflate.data(), p.deflate.size()));
    libdeflate_free_compressor(c);
    return cache.emplace(kind, std::move(p)).first->second;
}

void Decode_ours(benchmark::State& state, const std::string& kind)
{
    const Payload& p = GetPayload(kind);
    {
        // Once, outside the timing: the decoder must give back the payload.
        const DecodeResult r = Decode(p.ours);
        if (!r.content || r.content->size() != p.raw.size()
            || std::memcmp(r.content->data(), p.raw.data(), p.raw.size()) != 0) {
            state.SkipWithError("decoded content differs from the payload");
            return;
        }
    }
    for (auto _ : state) {
        DecodeResult r = Decode(p.ours);
        if (!r.content || r.content->size() != p.raw.size())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(r.content->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(p.ours.size()) / double(p.raw.size());
}

void Decode_zlib(benchmark::State& state, const std::string& kind)
{
    const Payload& p = GetPayload(kind);
    for (auto _ : state) {
        // A fresh output buffer per call, from the same allocator Decode
        // uses, so that the ratio compares decoding and not memory.
        ByteBuffer out = *ByteBuffer::Zeroed(p.raw.size());
        z_stream z {};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(p.deflate.data());
        z.avail_in = uInt(p.deflate.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
    state.counters["ratio"] = double(p.deflate.size()) / double(p.raw.size());
}

void Decode_libdeflate(benchmark::State& state, const std::string& kind)
{
    const Payload& p = GetPayload(kind);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        ByteBuffer out = *ByteBuffer::Zeroed(p.raw.size());
        size_t actual = 0;
        if (libdeflate_deflate_decompress(d, p.deflate.data(), p.deflate.size(), out.data(), out.size(), &actual)
            != LIBDEFLATE_SUCCESS)
            state.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.raw.size()));
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const std::string kind : {"text", "binary"}) {
        const std::string group = "Decode/50 MB " + kind;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Decode_ours, kind)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/ref:zlib inflate").c_str(), Decode_zlib, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((group + "/ref:libdeflate").c_str(), Decode_libdeflate, kind)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
} // namespace vm::bench
