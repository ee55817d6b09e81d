/*
 * Compresses a payload with zlib, parses that stream back into literals and matches, replays them
 * to prove they give the payload, and encodes the same tokens in our format. The cached variant
 * keeps both streams and the symbol count on disk, and decodes our stream before returning it,
 * whether read back or newly made. A step that fails its check ends the process, so callers get no
 * error value to test.
 */
#include "bench/MatchedStreams.h"

#include "archive/Decode.h"
#include "bench/BenchFolder.h"
#include "bench/DeflateParse.h"
#include "writer/StreamEncoder.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vm::bench {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "matched streams: %s\n", what);
    std::exit(1);
}

// Window bits of -15 leave out zlib's header and checksum, giving the bare DEFLATE that
// ParseDeflate reads. The output is sized by deflateBound, so one Z_FINISH call must reach the end
// of the stream.
std::vector<uint8_t> ZlibRawDeflate(std::span<const uint8_t> payload)
{
    z_stream z {};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        Fail("deflateInit2 failed");
    std::vector<uint8_t> out(deflateBound(&z, uLong(payload.size())));
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = uInt(payload.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        Fail("deflate failed");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, flushed and closed at the end of its statement, so the rename moves a
// closed file.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    const fs::path temp = path.string() + ".tmp";
    std::ofstream(temp, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    fs::rename(temp, path);
}

} // namespace

MatchedStreams MakeMatchedStreams(std::span<const uint8_t> payload)
{
    MatchedStreams s;
    s.deflate = ZlibRawDeflate(payload);
    const std::optional<std::vector<Lz77Token>> tokens = ParseDeflate(s.deflate);
    if (!tokens)
        Fail("zlib's stream did not parse");
    // The parse must give back the payload.
    std::vector<uint8_t> rebuilt;
    rebuilt.reserve(payload.size());
    // Length 0 marks a literal whose byte is the value; otherwise the value is a distance back.
    for (const Lz77Token& t : *tokens) {
        if (t.length == 0) {
            rebuilt.push_back(uint8_t(t.value));
            continue;
        }
        if (t.value > rebuilt.size())
            Fail("a match of zlib's parse reaches before the start");
        // The source index moves along as the output grows, so a match may overlap itself: after
        // "ab", length 4 at distance 2 reads indices 0, 1, 2, 3 and gives "ababab".
        for (uint32_t i = 0; i < t.length; ++i)
            rebuilt.push_back(rebuilt[rebuilt.size() - t.value]);
    }
    if (rebuilt.size() != payload.size() || std::memcmp(rebuilt.data(), payload.data(), payload.size()) != 0)
        Fail("zlib's parse does not give back the payload");
    s.symbols = tokens->size();
    // 16,384 symbols a block (c = 3), as zlib's level-6 blocks hold up to
    // 16,383; M = 2 gives DEFLATE's match lengths 3..258; codes of up to
    // 15 bits as DEFLATE's.
    s.ours = EncodeParse(*tokens, payload.size(), {.minMatchAddend = 2, .blockSizeCode = 3, .maxCodeLength = 15});
    return s;
}

MatchedStreams CachedMatchedStreams(const std::string& name, std::span<const uint8_t> payload)
{
    const fs::path dir = BenchFolder();
    const fs::path deflatePath = dir / (name + ".deflate");
    const fs::path oursPath = dir / (name + ".matched");
    const fs::path countPath = dir / (name + ".symbols");
    MatchedStreams s;
    // The count is written last, so a run stopped before it makes everything again. The name alone
    // is the key: another payload under a used name fails the check below.
    if (fs::exists(deflatePath) && fs::exists(oursPath) && fs::exists(countPath)) {
        s.deflate = ReadFile(deflatePath);
        s.ours = ReadFile(oursPath);
        std::ifstream(countPath) >> s.symbols;
    } else {
        s = MakeMatchedStreams(payload);
        fs::create_directories(dir);
        WriteFile(deflatePath, s.deflate);
        WriteFile(oursPath, s.ours);
        std::ofstream(countPath) << s.symbols << "\n";
    }
    const DecodeResult check = Decode(s.ours);
    if (!check.ok() || check.content.size() != payload.size()
        || std::memcmp(check.content.data(), payload.data(), payload.size()) != 0)
        Fail("our stream of the parse does not decode to the payload");
    return s;
}

} // namespace vm::bench
