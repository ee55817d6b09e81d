// vellumark-decode-count KIND DECODER: one decode of a payload of the decode
// benchmarks (KIND real-text, real-binary or small-entries: every small
// entry once) by one decoder (ours, libdeflate, ISA-L or zlib), for counting
// its instructions under callgrind, which are repeatable where times on a
// shared machine are not:
//
//   valgrind --tool=callgrind --toggle-collect=vm_counted_decode vellumark-decode-count real-text ours
//
// counts only what vm_counted_decode runs. The payloads and streams are
// those vellumark-bench uses, from its temp folder (made there first when
// missing, which is slow under callgrind: run vellumark-bench or this
// program once without it before). Prints the content bytes and entries.

#include "archive/Decode.h"
#include "bench/MatchedStreams.h"
#include "bench/RealPayloads.h"
#include "bench/ReferenceDecoders.h"
#include "bench/SmallEntries.h"
#include "writer/StreamEncoder.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace vm;
using namespace vm::bench;

struct Job {
    std::vector<std::span<const uint8_t>> streams;
    std::vector<size_t> sizes;
    std::optional<DeflateLibrary> library; // none: ours
    std::unique_ptr<ReferenceDecoder> reference;
};

Job* g_job = nullptr;
uint64_t g_bytes = 0;

} // namespace

// Everything callgrind counts. Kept out of line and unmangled so that
// --toggle-collect can name it.
extern "C" __attribute__((noinline)) void vm_counted_decode()
{
    Job& job = *g_job;
    uint64_t bytes = 0;
    if (!job.library) {
        for (std::span<const uint8_t> s : job.streams) {
            const DecodeResult r = Decode(s);
            bytes += r.content.size();
        }
    } else {
        for (size_t i = 0; i < job.streams.size(); ++i) {
            const std::optional<ByteBuffer> out = job.reference->Decode(job.streams[i], job.sizes[i]);
            bytes += out ? out->size() : 0;
        }
    }
    g_bytes = bytes;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s real-text|real-binary|small-entries ours|libdeflate|ISA-L|zlib\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string decoder = argv[2];
    Job job;
    if (decoder != "ours") {
        for (DeflateLibrary library : {DeflateLibrary::Libdeflate, DeflateLibrary::IsaL, DeflateLibrary::Zlib})
            if (decoder == LibraryName(library))
                job.library = library;
        if (!job.library) {
            std::fprintf(stderr, "unknown decoder %s\n", decoder.c_str());
            return 2;
        }
    }
    MatchedStreams matched;
    uint64_t expected = 0;
    if (kind == "small-entries") {
        const SmallEntries& s = GetSmallEntries();
        for (const SmallEntries::Entry& e : s.entries) {
            job.streams.push_back(job.library ? s.Deflate(e) : s.Ours(e));
            job.sizes.push_back(e.rawSize);
        }
        expected = s.rawBytes;
    } else if (kind == "real-text" || kind == "real-binary") {
        const std::string& payload = RealPayload(kind.substr(5));
        matched = CachedMatchedStreams(kind, {reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
        job.streams.push_back(
            job.library ? std::span<const uint8_t>(matched.deflate) : std::span<const uint8_t>(matched.ours));
        job.sizes.push_back(payload.size());
        expected = payload.size();
    } else {
        std::fprintf(stderr, "unknown payload %s\n", kind.c_str());
        return 2;
    }
    // Set-up that a program does once, outside the count: the reference's
    // state, and the tables our decoder builds on its first call.
    if (job.library)
        job.reference = std::make_unique<ReferenceDecoder>(*job.library);
    const std::vector<uint8_t> warm(100, 'w');
    (void)Decode(EncodeStream(warm));
    g_job = &job;
    vm_counted_decode();
    if (g_bytes != expected) {
        std::fprintf(stderr, "decoded %llu bytes, expected %llu\n", (unsigned long long)g_bytes,
            (unsigned long long)expected);
        return 1;
    }
    std::printf("%llu bytes %zu entries\n", (unsigned long long)g_bytes, job.streams.size());
    return 0;
}
