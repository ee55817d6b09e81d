#include "writer/SampleArchive.h"

#include "common/ByteReader.h"
#include "common/SafeFileWriter.h"
#include "writer/DdsWriter.h"
#include "writer/SampleTextures.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vm {
namespace {

// xorshift32: the same bytes on every machine.
class Rng {
public:
    explicit Rng(uint32_t seed)
        : state_(seed ? seed : 0x9E3779B9u)
    {
    }
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t state_;
};

constexpr std::array<const char*, 48> kWords = {"the", "of", "Rhunevale", "keep", "river", "stone", "old", "guard",
    "lantern", "north", "road", "merchant", "iron", "crown", "shadow", "vale", "and", "to", "a", "in", "spire", "ember",
    "tower", "gate", "hollow", "wyrm", "oath", "barrow", "moss", "silver", "harbor", "tide", "ash", "rune", "scribe",
    "thorn", "marsh", "glade", "frost", "banner", "ward", "ferry", "quarry", "lark", "bell", "hearth", "cairn", "loom"};

std::vector<uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }

WriterEntry Compressed(const std::vector<uint8_t>& content, uint32_t id, uint8_t m = 2, uint8_t c = 15)
{
    WriterEntry e;
    StreamEncoderOptions options;
    options.minMatchAddend = m;
    options.blockSizeCode = c;
    e.stored = EncodeStream(content, options);
    e.compression = 8;
    e.id = int32_t(id);
    return e;
}

WriterEntry Plain(std::vector<uint8_t> content, uint32_t id)
{
    WriterEntry e;
    e.stored = std::move(content);
    e.id = int32_t(id);
    return e;
}

std::vector<uint8_t> MakeMp3(Rng& rng, size_t frames, bool id3, uint8_t second)
{
    // An ID3v2.3 tag header: no flags, a 10-byte body.
    static constexpr uint8_t kId3Header[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0x0A};
    std::vector<uint8_t> out;
    out.reserve((id3 ? 20 : 0) + frames * 417);
    if (id3) {
        out.assign(std::begin(kId3Header), std::end(kId3Header));
        for (int i = 0; i < 10; ++i)
            out.push_back(uint8_t(rng.Next()));
    }
    for (size_t f = 0; f < frames; ++f) {
        out.push_back(0xFF);
        out.push_back(second);
        out.push_back(0x90);
        out.push_back(0x64);
        // Frame body: a slowly varying signal, compressible but not trivial.
        for (int i = 0; i < 413; ++i)
            out.push_back(uint8_t(128 + 100 * std::sin(double(f * 413 + i) * 0.05) + rng.Below(8)));
    }
    return out;
}

std::vector<uint8_t> MakeFfna(Rng& rng, size_t bytes)
{
    std::vector<uint8_t> out = {'f', 'f', 'n', 'a', 2, 0, 0, 0};
    while (out.size() < bytes) {
        // Chunks of a model file: an id, a length and float-ish vertex data.
        uint8_t chunk[12];
        StoreLE32(chunk, 0xFA0 + rng.Below(16));
        StoreLE32(chunk + 4, 64);
        StoreLE32(chunk + 8, rng.Next());
        out.insert(out.end(), chunk, chunk + 12);
        for (int i = 0; i < 16; ++i) {
            float v = float(rng.Below(2000)) / 100.0f - 10.0f;
            uint8_t raw[4];
            std::memcpy(raw, &v, 4);
            out.insert(out.end(), raw, raw + 4);
        }
    }
    out.resize(bytes);
    return out;
}

std::vector<uint8_t> MakeDds(Rng& rng, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out(128 + size_t(width) * height / 2);
    std::memcpy(out.data(), "DDS ", 4);
    StoreLE32(out.data() + 4, 124);
    StoreLE32(out.data() + 8, 0x1007);
    StoreLE32(out.data() + 12, height);
    StoreLE32(out.data() + 16, width);
    StoreLE32(out.data() + 76, 32);
    StoreLE32(out.data() + 80, 4);
    std::memcpy(out.data() + 84, "DXT1", 4);
    for (size_t i = 128; i < out.size(); i += 8) {
        StoreLE16(out.data() + i, uint16_t(0xF800 | rng.Below(0x7FF)));
        StoreLE16(out.data() + i + 2, uint16_t(rng.Below(0x7FF)));
        StoreLE32(out.data() + i + 4, rng.Next());
    }
    return out;
}

std::vector<uint8_t> MakeBinary(Rng& rng, size_t bytes, bool random)
{
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = random ? uint8_t(rng.Next()) : uint8_t((i * 7 + (i >> 8)) ^ rng.Below(4));
    if (bytes >= 4)
        std::memcpy(out.data(),
            "\x7F"
            "BIN",
            4);
    return out;
}

// A stream that cannot be decoded: its literal/length code has 288 symbols,
// none with a code, so symbol 287 gets the zero-length code and the first
// lookup yields a symbol beyond the alphabet.
std::vector<uint8_t> UndecodableStream(uint32_t declaredLength)
{
    std::vector<uint32_t> words;
    uint64_t acc = 0;
    int bits = 0;
    auto put = [&](uint32_t value, int n) {
        acc = (acc << n) | value;
        bits += n;
        while (bits >= 32) {
            words.push_back(uint32_t(acc >> (bits - 32)));
            bits -= 32;
        }
    };
    put(0, 4);
    put(2, 4);    // M
    put(288, 16); // N of the literal/length code
    for (int run = 0; run < 36; ++run)
        put(0b01000, 5); // byte 224: length 0 for a run of 8 symbols
    put(0, 16);          // distance code: N = 0
    put(15, 4);          // c
    if (bits > 0)
        words.push_back(uint32_t(acc << (32 - bits)));
    words.push_back(declaredLength);
    std::vector<uint8_t> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        StoreLE32(bytes.data() + i * 4, words[i]);
    return bytes;
}

} // namespace

std::string MakeLoreText(uint32_t seed, size_t bytes)
{
    Rng rng(seed);
    std::string text = (seed & 1) ? ";*** " : ";=== ";
    text += "Rhunevale script " + std::to_string(seed) + "\r\n";
    while (text.size() < bytes) {
        const size_t words = 6 + rng.Below(10);
        for (size_t w = 0; w < words; ++w) {
            std::string word = kWords[rng.Below(uint32_t(kWords.size()))];
            if (w == 0)
                word[0] = char(std::toupper(static_cast<unsigned char>(word[0])));
            text += word;
            text += (w + 1 == words) ? ".\r\n" : " ";
        }
    }
    text.resize(bytes);
    return text;
}

std::vector<uint8_t> MakeSampleSound(uint32_t seed, size_t frames, bool id3Tag)
{
    Rng rng(seed);
    return MakeMp3(rng, frames, id3Tag, 0xFB);
}

std::vector<WriterEntry> BuildSampleEntries()
{
    Rng rng(20261216);
    std::vector<WriterEntry> entries;
    uint32_t id = 1000;

    entries.push_back(Compressed(ToBytes(MakeLoreText(1, 2400)), id++));
    // Entry 1 holds the auxiliary list.
    std::vector<AuxRecord> aux;
    for (uint32_t i = 0; i < 64; ++i)
        aux.push_back({i * 3, 0xA0000000u | i});
    entries.push_back(Plain(AuxListBytes(aux), id++));

    // Script texts: both signatures, small and large, several stream settings.
    for (uint32_t i = 0; i < 40; ++i) {
        const size_t size = 300 + rng.Below(i % 8 == 0 ? 120000 : 6000);
        entries.push_back(Compressed(ToBytes(MakeLoreText(100 + i, size)), id++, uint8_t(i % 4), uint8_t(i % 16)));
    }
    // Sounds: ID3-tagged, bare MPEG frames of both headers, and "AMP" files.
    for (uint32_t i = 0; i < 30; ++i) {
        const uint8_t second = (i % 3 == 2) ? 0xFA : 0xFB;
        auto mp3 = MakeMp3(rng, 4 + rng.Below(60), i % 3 == 0, second);
        entries.push_back(i % 5 == 4 ? Plain(mp3, id++) : Compressed(mp3, id++));
    }
    for (uint32_t i = 0; i < 10; ++i) {
        auto amp = MakeMp3(rng, 6 + rng.Below(20), false, 0xFB);
        std::memcpy(amp.data(), "AMP\x01", 4);
        entries.push_back(Compressed(amp, id++));
    }
    // Model files and plain DDS files.
    for (uint32_t i = 0; i < 30; ++i)
        entries.push_back(Compressed(MakeFfna(rng, 200 + rng.Below(40000)), id++, 2, 3));
    for (uint32_t i = 0; i < 10; ++i)
        entries.push_back(Compressed(MakeDds(rng, 32u << (i % 3), 32u << (i % 3)), id++));
    // Entries without readable content.
    for (uint32_t i = 0; i < 10; ++i) {
        WriterEntry e = Plain(MakeBinary(rng, 64, true), id++);
        e.contentFlag = 0;
        entries.push_back(e);
    }
    // Other binaries, some stored uncompressed, some random (incompressible).
    for (uint32_t i = 0; i < 30; ++i) {
        auto bin = MakeBinary(rng, 16 + rng.Below(20000), i % 4 == 0);
        entries.push_back(i % 3 == 0 ? Plain(bin, id++) : Compressed(bin, id++));
    }
    // Textures of every container kind.
    for (auto& tex : BuildSampleTextures())
        entries.push_back(tex.compress ? Compressed(tex.content, id++) : Plain(tex.content, id++));

    // Damaged entries: a stream that fails to decode, a stream too short
    // to hold a length, and a container with an unlisted format tag.
    {
        WriterEntry broken = Plain(UndecodableStream(5000), id++);
        broken.compression = 8;
        entries.push_back(broken);
        WriterEntry tiny = Plain({1, 2, 3}, id++);
        tiny.compression = 8;
        entries.push_back(tiny);
        std::vector<uint8_t> unlisted = {'A', 'T', 'E', 'X', 'D', 'X', 'T', '9'};
        unlisted.resize(64, 0x5A);
        entries.push_back(Compressed(unlisted, id++));
    }
    // DDS files of real pictures, after every other entry: a DXT5 emblem with
    // soft alpha, and an uncompressed 32-bit picture of an odd size.
    entries.push_back(
        Compressed(EncodeDds(MakeSamplePicture(SamplePicture::Logo, 128, 128), 128, 128, DdsFourCc("DXT5")), id++));
    entries.push_back(
        Compressed(EncodeDds(MakeSamplePicture(SamplePicture::Shapes, 90, 60), 90, 60, DdsA8R8G8B8()), id++));
    return entries;
}

std::vector<uint8_t> BuildSampleArchive() { return BuildArchiveBytes(BuildSampleEntries()); }

bool WriteSampleArchive(const std::string& path, std::string& error)
{
    const WriteOutcome outcome = WriteFileSafely(path, BuildSampleArchive());
    if (!outcome.ok())
        error = outcome.message;
    return outcome.ok();
}

} // namespace vm
