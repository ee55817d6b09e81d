// Writes the seed corpora of the fuzz targets from the writer library:
//   fuzz-seeds OUTDIR              creates OUTDIR/{archive,decode,texture,dds,dump,registry}/...
//   fuzz-seeds --resources OUTDIR  archives whose damaged fields claim huge
//                                  sizes, for fuzz/peak-memory

#include "writer/ArchiveWriter.h"
#include "writer/DdsWriter.h"
#include "writer/SampleArchive.h"
#include "writer/SampleTextures.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

void Save(const fs::path& dir, const std::string& name, std::string_view text)
{
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(text.data(), std::streamsize(text.size()));
}

void Save(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Bits most significant first into 32-bit little-endian words, as the
// compressed stream is read; Finish appends the declared-length word.
class Bits {
public:
    Bits& Put(uint32_t value, unsigned n)
    {
        for (unsigned i = n; i-- > 0;)
            bits_.push_back((value >> i) & 1);
        return *this;
    }
    // A code-length code symbol by its code word, given as text.
    Bits& Code(const char* word)
    {
        for (; *word; ++word)
            bits_.push_back(*word == '1');
        return *this;
    }
    std::vector<uint8_t> Finish(uint32_t declared) const
    {
        std::vector<uint8_t> out;
        for (size_t w = 0; w * 32 < bits_.size(); ++w) {
            uint32_t word = 0;
            for (size_t i = 0; i < 32; ++i)
                word = word << 1 | (w * 32 + i < bits_.size() && bits_[w * 32 + i] ? 1u : 0u);
            for (int k = 0; k < 4; ++k)
                out.push_back(uint8_t(word >> (8 * k)));
        }
        for (int k = 0; k < 4; ++k)
            out.push_back(uint8_t(declared >> (8 * k)));
        return out;
    }

private:
    std::vector<bool> bits_;
};

// Code-length code words: byte 0 (length 0, one symbol) and byte 224
// (length 0, eight symbols).
constexpr const char* kZeroOne = "1001";
constexpr const char* kZeroEight = "01000";

// A stream that writes `declared` bytes from a few hundred bytes: a block of
// 4096 literal zeros, then blocks whose only literal/length symbol (284, a
// match of 256 + M bytes) and only distance (1) have codes of no bits.
std::vector<uint8_t> ExpandingStream(uint32_t declared)
{
    Bits b;
    b.Put(0, 4).Put(2, 4);
    b.Put(1, 16).Code(kZeroOne).Put(0, 16).Put(0, 4);
    const uint64_t perBlock = uint64_t(65536) * 258;
    for (uint64_t done = 4096; done < declared; done += perBlock) {
        b.Put(285, 16);
        for (int i = 0; i < 35; ++i)
            b.Code(kZeroEight);
        for (int i = 0; i < 5; ++i)
            b.Code(kZeroOne);
        b.Put(0, 16).Put(15, 4);
    }
    return b.Finish(declared);
}

// A stream cut short after its first block header: the rest reads as zero
// bits, while its length word still claims `declared` bytes.
std::vector<uint8_t> TruncatedStream(uint32_t declared)
{
    Bits b;
    b.Put(0, 4).Put(2, 4).Put(2, 16).Code(kZeroOne).Code(kZeroOne).Put(0, 16).Put(0, 4);
    return b.Finish(declared);
}

std::vector<uint8_t> TextureHeader(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> t = {'A', 'T', 'E', 'X', 'D', 'X', 'T', '1'};
    for (uint32_t v : {uint32_t(width) | uint32_t(height) << 16, 8u, 0u})
        for (int k = 0; k < 4; ++k)
            t.push_back(uint8_t(v >> (8 * k)));
    return t;
}

vm::WriterEntry Entry(std::vector<uint8_t> stored, uint16_t compression, int32_t id)
{
    vm::WriterEntry e;
    e.stored = std::move(stored);
    e.compression = compression;
    e.id = id;
    return e;
}

// Archives whose damaged fields claim far more than the file holds. Entry 0
// is text, entry 1 the auxiliary list; the damaged entry is entry 2.
void WriteResourceFiles(const fs::path& out)
{
    const std::string text = ";*** a small text entry";
    auto archive = [&](const std::string& name, std::vector<vm::WriterEntry> extra, vm::ArchiveWriterOptions options) {
        std::vector<vm::WriterEntry> entries;
        entries.push_back(Entry(std::vector<uint8_t>(text.begin(), text.end()), 0, 1));
        entries.push_back(Entry(vm::AuxListBytes(std::vector<vm::AuxRecord>(4)), 0, 2));
        for (auto& e : extra)
            entries.push_back(std::move(e));
        Save(out, name, vm::BuildArchiveBytes(entries, options));
    };
    archive("table-claims-2g-records.dat", {}, {.recordCountOverride = std::numeric_limits<int32_t>::max()});
    {
        std::vector<vm::WriterEntry> none;
        std::vector<vm::WriterEntry> entries;
        entries.push_back(Entry(std::vector<uint8_t>(text.begin(), text.end()), 0, 1));
        entries.push_back(Entry(vm::AuxListBytes(std::vector<vm::AuxRecord>(4)), 0, 2));
        entries[1].sizeOverride = -8;
        Save(out, "aux-claims-512m-records.dat", vm::BuildArchiveBytes(entries));
    }
    {
        auto e = Entry(std::vector<uint8_t>(text.begin(), text.end()), 0, 3);
        e.sizeOverride = std::numeric_limits<int32_t>::max();
        archive("entry-size-2gib.dat", {e}, {});
    }
    archive("declared-4gib-truncated.dat", {Entry(TruncatedStream(0xFFFFFFF0u), 8, 3)}, {});
    archive("declared-1gib-truncated.dat", {Entry(TruncatedStream(uint32_t(1) << 30), 8, 3)}, {});
    archive("declared-1gib-expanding.dat", {Entry(ExpandingStream(uint32_t(1) << 30), 8, 3)}, {});
    archive("texture-16384-square.dat", {Entry(TextureHeader(16384, 16384), 0, 3)}, {});
    archive("texture-65535-square.dat", {Entry(TextureHeader(65535, 65535), 0, 3)}, {});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--resources") == 0) {
        WriteResourceFiles(argv[2]);
        return 0;
    }
    if (argc != 2)
        return 2;
    const fs::path out = argv[1];
    const auto entries = vm::BuildSampleEntries();

    // Small archives: a few small sample entries each (whole, so that their
    // streams stay valid), so that mutations reach the table, the auxiliary
    // list and the entries alike. The entry with index 1 is the auxiliary list.
    std::vector<vm::WriterEntry> small;
    for (size_t i = 0; i < entries.size(); ++i)
        if (i == 1 || entries[i].stored.size() <= 4096)
            small.push_back(entries[i]);
    for (size_t first = 2, k = 0; first + 3 <= small.size() && k < 8; first += 3, ++k) {
        std::vector<vm::WriterEntry> some {small[0], small[1]};
        some.insert(some.end(), small.begin() + long(first), small.begin() + long(first + 3));
        Save(out / "archive", "sample-" + std::to_string(k), vm::BuildArchiveBytes(some, {.sectorSize = 16}));
    }
    // The smallest sample textures in an archive, stored and compressed, so
    // that the archive target reaches the preview of texture entries.
    {
        auto textures = vm::BuildSampleTextures();
        std::sort(textures.begin(), textures.end(),
            [](const auto& a, const auto& b) { return a.content.size() < b.content.size(); });
        std::vector<vm::WriterEntry> some {small[0], small[1]};
        for (size_t i = 0; i < textures.size() && i < 2; ++i) {
            vm::WriterEntry stored;
            stored.stored = textures[i].content;
            vm::WriterEntry packed;
            packed.stored = vm::EncodeStream(textures[i].content);
            packed.compression = 8;
            some.push_back(stored);
            some.push_back(packed);
        }
        Save(out / "archive", "textures", vm::BuildArchiveBytes(some, {.sectorSize = 16}));
    }
    // Compressed streams of several settings.
    const std::string text = vm::MakeLoreText(3, 3000);
    const std::vector<uint8_t> content(text.begin(), text.end());
    for (unsigned m : {0u, 2u, 5u})
        for (unsigned c : {0u, 15u})
            Save(out / "decode", "text-m" + std::to_string(m) + "-c" + std::to_string(c),
                vm::EncodeStream(content, {.minMatchAddend = m, .blockSizeCode = c}));
    int n = 0;
    for (const auto& e : entries)
        if (e.compression != 0 && e.stored.size() < 8192 && n < 20)
            Save(out / "decode", "entry-" + std::to_string(n++), e.stored);
    // Every texture container of the sample.
    n = 0;
    for (const auto& t : vm::BuildSampleTextures())
        if (t.content.size() < 70000)
            Save(out / "texture", "texture-" + std::to_string(n++), t.content);

    // DDS files of every decoded format, odd sizes among them, and formats
    // that stay raw.
    {
        const auto picture = vm::MakeSamplePicture(vm::SamplePicture::Shapes, 13, 7);
        const std::pair<const char*, vm::DdsPixelFormatSpec> formats[] = {{"dxt1", vm::DdsFourCc("DXT1")},
            {"dxt3", vm::DdsFourCc("DXT3")}, {"dxt5", vm::DdsFourCc("DXT5")}, {"a8r8g8b8", vm::DdsA8R8G8B8()},
            {"x8r8g8b8", vm::DdsX8R8G8B8()}, {"a8b8g8r8", vm::DdsA8B8G8R8()}, {"r8g8b8", vm::DdsR8G8B8()}};
        for (const auto& [name, format] : formats)
            Save(out / "dds", std::string("dds-") + name, vm::EncodeDds(picture, 13, 7, format));
        Save(out / "dds", "dds-ati2", vm::WriteDdsFile(8, 8, vm::DdsFourCc("ATI2"), std::vector<uint8_t>(64, 0x33)));
        Save(out / "dds", "dds-rgb16",
            vm::WriteDdsFile(4, 4, {"", 16, 0xF800, 0x7E0, 0x1F, 0}, std::vector<uint8_t>(32, 0x5A)));
    }

    // The dump target reads its parameters from the end of the input and the
    // data from the front: entry prefixes followed by parameter bytes that
    // select a few style words and window sizes.
    n = 0;
    for (const auto& e : entries) {
        if (n >= 12)
            break;
        std::vector<uint8_t> seed(e.stored.begin(), e.stored.begin() + long(std::min<size_t>(e.stored.size(), 300)));
        for (int k = 0; k < 40; ++k)
            seed.push_back(uint8_t(n * 37 + k * 11));
        Save(out / "dump", "dump-" + std::to_string(n++), seed);
    }

    // Wine registry files: the install key in both views, every value form
    // Wine writes, continuation lines and escapes.
    Save(out / "registry", "system-reg", R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Talvorn\\Rhunevale] 1797408410
#time=1dd8d3467498c22
@="default"
"Path"="C:\\Games\\Rhunevale\\Rhunevale.exe"
"Version"=dword:00000010
"Blob"=hex:00,01,ff,\
  02,03
"Expand"=str(2):"%ProgramFiles%\\X"
"Multi"=str(7):"a\0b\0"
"Uni"="Gr\xf6\x00dfe \x65e5"

[Software\\Wow6432Node\\Talvorn\\Rhunevale] 1797408411
"Path"=str(2):"D:\\Rhunevale\\"
)");
    Save(out / "registry", "named-key", R"(Software\Vendor\Key[x|Val
WINE REGISTRY Version 2
[Software\\Vendor\\Key\[x] 1
"Val"=hex(1):43,00,3a,00,00,00
"Other"="\e\1x\0017\x00e9a"
)");
    return 0;
}
