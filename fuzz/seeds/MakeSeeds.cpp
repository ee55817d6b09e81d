// Writes the seed corpora of the fuzz targets from the writer library:
//   fuzz-seeds OUTDIR   creates OUTDIR/{archive,decode,texture,dump,registry}/...

#include "writer/ArchiveWriter.h"
#include "writer/SampleArchive.h"
#include "writer/SampleTextures.h"
#include "writer/StreamEncoder.h"

#include <filesystem>
#include <algorithm>
#include <fstream>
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
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
        std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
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
