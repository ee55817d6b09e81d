/*
 * Builds the set of small compressed entries once per process and keeps it in a file between runs.
 * The slices are drawn afresh on each start from a fixed seed, so stored streams can be matched
 * with them by index. If the stored file does not read back in full or holds another number of
 * entries, the streams are made again and written out. Either way every `ours` stream is decoded
 * and compared with its slice before the set is returned, and a mismatch ends the process.
 */
#include "bench/SmallEntries.h"

#include "archive/Decode.h"
#include "bench/BenchFolder.h"
#include "bench/MatchedStreams.h"
#include "bench/RealPayloads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace vm::bench {
namespace fs = std::filesystem;
namespace {

// Writes a 64-bit count, then the elements as they lie in memory, so T must be trivially copyable
// and a change to its layout changes the file.
template <typename T>
void Put(std::ofstream& out, const std::vector<T>& v)
{
    const uint64_t n = v.size();
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(n * sizeof(T)));
}

// Must be called in the order of the Put calls. On a short read v may already be resized;
// GetSmallEntries then replaces the whole set.
template <typename T>
bool Get(std::ifstream& in, std::vector<T>& v)
{
    uint64_t n = 0;
    if (!in.read(reinterpret_cast<char*>(&n), sizeof n))
        return false;
    v.resize(n);
    return bool(in.read(reinterpret_cast<char*>(v.data()), std::streamsize(n * sizeof(T))));
}

// The entries and the slices of the payloads they hold.
struct Slice {
    const std::string* payload;
    size_t start, size;
};

std::vector<Slice> Slices()
{
    const std::string& text = RealPayload("text");
    const std::string& binary = RealPayload("binary");
    // The standard fixes this generator's output, so each run gets the same slices. Another seed,
    // or another order of the two draws below, would no longer fit the stored streams.
    std::mt19937 rng(31);
    std::vector<Slice> slices;
    for (uint32_t i = 0; i < kSmallEntryCount; ++i) {
        const std::string& pool = i % 3 == 2 ? binary : text;
        // The remainder is 0 to 1700, which gives 300 to 2000 bytes. The start below needs a pool
        // longer than that.
        const size_t size = 300 + rng() % 1701;
        slices.push_back({&pool, rng() % (pool.size() - size), size});
    }
    return slices;
}

SmallEntries Make(const std::vector<Slice>& slices)
{
    SmallEntries s;
    for (const Slice& slice : slices) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(slice.payload->data()) + slice.start;
        const MatchedStreams m = MakeMatchedStreams({bytes, slice.size});
        // The offsets are the joined buffers' sizes before this entry's bytes go in, so this comes
        // before the inserts. If the first deflate stream has 500 bytes, the second entry's
        // deflateOffset is 500.
        s.entries.push_back({uint32_t(slice.size), uint32_t(s.deflate.size()), uint32_t(m.deflate.size()),
            uint32_t(s.ours.size()), uint32_t(m.ours.size())});
        s.deflate.insert(s.deflate.end(), m.deflate.begin(), m.deflate.end());
        s.ours.insert(s.ours.end(), m.ours.begin(), m.ours.end());
        s.symbols += m.symbols;
    }
    return s;
}

} // namespace

const SmallEntries& GetSmallEntries()
{
    static const SmallEntries entries = [] {
        const std::vector<Slice> slices = Slices();
        const fs::path path = BenchFolder() / "small-entries.matched";
        SmallEntries s;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint64_t> symbols;
        if (!in || !Get(in, s.entries) || !Get(in, s.deflate) || !Get(in, s.ours) || !Get(in, symbols)
            || symbols.size() != 1 || s.entries.size() != slices.size()) {
            s = Make(slices);
            fs::create_directories(path.parent_path());
            const fs::path temp = path.string() + ".tmp";
            {
                std::ofstream out(temp, std::ios::binary);
                Put(out, s.entries);
                Put(out, s.deflate);
                Put(out, s.ours);
                Put(out, std::vector<uint64_t> {s.symbols});
            }
            // The inner block has closed the stream by now, so its buffered end is written. A run
            // broken off earlier leaves only the .tmp file, which is not read.
            fs::rename(temp, path);
        } else {
            s.symbols = symbols[0];
        }
        // Every entry of ours must give back its slice.
        for (size_t i = 0; i < slices.size(); ++i) {
            const DecodeResult r = Decode(s.Ours(s.entries[i]));
            const auto* bytes = reinterpret_cast<const uint8_t*>(slices[i].payload->data()) + slices[i].start;
            if (!r.ok() || r.content.size() != slices[i].size
                || std::memcmp(r.content.data(), bytes, slices[i].size) != 0) {
                std::fprintf(stderr, "small entry %zu does not decode to its slice\n", i);
                std::exit(1);
            }
            // rawBytes is not in the file, so it is summed here for read and fresh sets alike.
            s.rawBytes += slices[i].size;
        }
        return s;
    }();
    return entries;
}

} // namespace vm::bench
