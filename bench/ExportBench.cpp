// The exports, end to end and their PNG encoder alone:
//  - extract-all --images png of 3,000 textures on two threads against the
//    export as it was: one thread, PNG through Qt's writer, every file made
//    beside its name before it takes it;
//  - PNG encoding of 60 real pictures on one thread against Qt's writer and
//    libpng's defaults, and the files' sizes against theirs (every file is
//    read back and must hold exactly its pixels);
//  - extract-all of 300,000 small entries on two threads against writing
//    the same files, their bytes ready in memory, on one thread (open, write,
//    close: the floor any export pays), and against tar -xf of them.
// Every run writes into an empty folder on disk, made (and the disk synced)
// outside the timing.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "bench/BenchArchives.h"
#include "bench/RealImages.h"
#include "common/ByteBuffer.h"
#include "common/SafeFileWriter.h"
#include "platform/imaging/ImageEncoding.h"
#include "preview/batch/BatchExport.h"
#include "preview/model/EntryImage.h"
#include "preview/model/ExportRules.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if VELLUMARK_BENCH_GUI
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#endif

extern char** environ;

namespace vm::bench {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTextures = 3000;
constexpr uint32_t kSmallEntries = 300000;
constexpr unsigned kJobs = 2;

// An empty folder for the next run, the disk synced, outside the timing.
std::string FreshFolder(benchmark::State& state, const std::string& name)
{
    state.PauseTiming();
    const fs::path folder = BenchFolder() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    ::sync();
    state.ResumeTiming();
    return folder.string();
}

class QuietObserver : public BatchExportObserver {
public:
    ExistingChoice OnFirstExisting(const std::string&) override { return ExistingChoice::Replace; }
    void OnFailure(const std::string& message) override { failures.push_back(message); }
    std::vector<std::string> failures;
};

std::vector<uint32_t> AllEntries(const DatArchive& archive)
{
    std::vector<uint32_t> all(archive.EntryCount());
    for (uint32_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return all;
}

// --- PNG encoders --------------------------------------------------------------

bool OursPng(const BenchPicture& p, std::vector<uint8_t>& out)
{
    std::string error;
    return EncodeImage(p.bgra, p.side, p.side, kImageExportFormats[0], out, error);
}

bool LibpngDefaultPng(const BenchPicture& p, std::vector<uint8_t>& out)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = p.side;
    image.height = p.side;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, p.bgra.data(), 0, nullptr))
        return false;
    out.resize(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, p.bgra.data(), 0, nullptr))
        return false;
    out.resize(size);
    return true;
}

#if VELLUMARK_BENCH_GUI
// Qt's PNG writer, which every export encoded PNG through before.
bool QtPng(const uint8_t* bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& out)
{
    const QImage image(bgra, int(width), int(height), qsizetype(width) * 4, QImage::Format_ARGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return false;
    out.assign(bytes.constBegin(), bytes.constEnd());
    return true;
}

bool QtWriterPng(const BenchPicture& p, std::vector<uint8_t>& out) { return QtPng(p.bgra.data(), p.side, p.side, out); }
#endif

// Whether a PNG file holds exactly the picture's pixels, read by libpng.
bool HoldsExactly(const std::vector<uint8_t>& png, const BenchPicture& p)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    return image.width == p.side && image.height == p.side
        && png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) && pixels == p.bgra;
}

using PngEncoder = bool (*)(const BenchPicture&, std::vector<uint8_t>&);

void PngEncoding(benchmark::State& state, PngEncoder encode)
{
    const std::vector<BenchPicture>& pictures = RealPictures();
    std::vector<uint8_t> out;
    for (const BenchPicture& p : pictures) {
        if (!encode(p, out) || !HoldsExactly(out, p)) {
            state.SkipWithError("a file does not hold exactly its pixels");
            return;
        }
    }
    int64_t pixelBytes = 0;
    for (auto _ : state) {
        for (const BenchPicture& p : pictures) {
            encode(p, out);
            pixelBytes += int64_t(p.bgra.size());
        }
    }
    state.SetBytesProcessed(pixelBytes);
}

// The files' total size, in the counter the closing table compares.
void PngSize(benchmark::State& state, PngEncoder encode)
{
    std::vector<uint8_t> out;
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const BenchPicture& p : RealPictures()) {
            encode(p, out);
            bytes += double(out.size());
        }
    }
    state.counters["file_bytes"] = bytes;
}

// --- extract-all of textures ----------------------------------------------------

void TexturesOurs(benchmark::State& state)
{
    DatArchive archive;
    archive.Open(TextureArchive(kTextures));
    const std::vector<uint32_t> all = AllEntries(archive);
    BatchExportOptions options;
    options.imageFormat = &kImageExportFormats[0];
    options.jobs = kJobs;
    for (auto _ : state) {
        options.folder = FreshFolder(state, "out-textures");
        QuietObserver observer;
        const BatchExportTotals totals = ExportEntries(archive, all, options, observer);
        if (totals.images != kTextures || totals.written != kTextures)
            state.SkipWithError("not every texture was written");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}

#if VELLUMARK_BENCH_GUI
// The export as it was: one thread, each image through Qt's writer, each
// file made complete beside its name before it takes the name.
void TexturesBefore(benchmark::State& state)
{
    DatArchive archive;
    archive.Open(TextureArchive(kTextures));
    std::vector<uint8_t> png;
    for (auto _ : state) {
        const fs::path folder = FreshFolder(state, "out-textures");
        uint32_t images = 0;
        for (uint32_t index = 0; index < archive.EntryCount(); ++index) {
            EntryContent read = archive.ReadEntryAtIndex(index);
            if (!read.content)
                continue;
            const int32_t type = LoadContentType(archive.entries()[index]);
            const std::string base = (folder / ExportBaseName(int32_t(index), type)).string();
            std::string why;
            if (std::optional<TexturePixels> pixels = DecodeEntryImage(*read.content, type, why)) {
                if (QtPng(pixels->pixels.data(), pixels->width, pixels->height, png)
                    && WriteFileSafely(base + ".png", png, {ExistingFile::Keep, LinkPolicy::DoNotFollow}).ok())
                    ++images;
            }
            // The raw copy is timed as the old export wrote it; only the
            // images are counted.
            (void)WriteFileSafely(base + RawExportFilterFor(type).extension, *read.content,
                {ExistingFile::Keep, LinkPolicy::DoNotFollow});
        }
        if (images != kTextures)
            state.SkipWithError("not every texture was written");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
#endif

// --- extract-all of small entries -----------------------------------------------

struct SmallFiles {
    std::vector<std::string> names;
    std::vector<ByteBuffer> contents;
};

// The files extract-all writes for the small-entry archive, made in memory.
const SmallFiles& SmallEntryFiles()
{
    static const SmallFiles files = [] {
        SmallFiles f;
        DatArchive archive;
        archive.Open(SmallEntryArchive(kSmallEntries));
        for (uint32_t i = 0; i < archive.EntryCount(); ++i) {
            EntryContent read = archive.ReadEntryAtIndex(i);
            if (!read.content)
                continue;
            const int32_t type = LoadContentType(archive.entries()[i]);
            f.names.push_back(ExportBaseName(int32_t(i), type) + RawExportFilterFor(type).extension);
            f.contents.push_back(std::move(*read.content));
        }
        return f;
    }();
    return files;
}

void SmallOurs(benchmark::State& state)
{
    DatArchive archive;
    archive.Open(SmallEntryArchive(kSmallEntries));
    const std::vector<uint32_t> all = AllEntries(archive);
    BatchExportOptions options;
    options.jobs = kJobs;
    for (auto _ : state) {
        options.folder = FreshFolder(state, "out-small");
        QuietObserver observer;
        const BatchExportTotals totals = ExportEntries(archive, all, options, observer);
        if (totals.written != kSmallEntries)
            state.SkipWithError("not every entry was written");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallEntries);
}

// The same files written on one thread with nothing else to do: one open,
// one write and one close each.
void SmallWriteFloor(benchmark::State& state)
{
    const SmallFiles& files = SmallEntryFiles();
    for (auto _ : state) {
        const std::string folder = FreshFolder(state, "out-small");
        for (size_t i = 0; i < files.names.size(); ++i) {
            const std::string path = folder + "/" + files.names[i];
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 || ::write(fd, files.contents[i].data(), files.contents[i].size()) < 0 || ::close(fd) != 0) {
                state.SkipWithError("a file could not be written");
                return;
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(files.names.size()));
}

int Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A tar file of the same files, made once.
std::string SmallEntryTar()
{
    const fs::path tar = BenchFolder() / ("small-" + std::to_string(kSmallEntries) + ".tar");
    if (fs::exists(tar))
        return tar.string();
    const fs::path folder = BenchFolder() / "tar-source";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const SmallFiles& files = SmallEntryFiles();
    for (size_t i = 0; i < files.names.size(); ++i)
        if (!WriteFileSafely((folder / files.names[i]).string(), files.contents[i]).ok()) {
            std::fprintf(stderr, "cannot write %s\n", (folder / files.names[i]).c_str());
            std::exit(1);
        }
    const fs::path temp = tar.string() + ".tmp";
    if (Spawn({"tar", "-cf", temp.string(), "-C", folder.string(), "."}) == 0)
        fs::rename(temp, tar);
    fs::remove_all(folder);
    return tar.string();
}

void SmallTar(benchmark::State& state)
{
    const std::string tar = SmallEntryTar();
    for (auto _ : state) {
        const std::string folder = FreshFolder(state, "out-small");
        if (Spawn({"tar", "-xf", tar, "-C", folder}) != 0) {
            state.SkipWithError("tar -xf failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallEntries);
}

[[maybe_unused]] const bool kRegistered = [] {
    const std::string textures = "Export/extract-all --images png, 3,000 textures, " + std::to_string(kJobs) + " jobs";
    benchmark::RegisterBenchmark((textures + "/ours").c_str(), TexturesOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
#if VELLUMARK_BENCH_GUI
    benchmark::RegisterBenchmark((textures + "/ref:one thread, Qt's PNG writer (before)").c_str(), TexturesBefore)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
#endif

    const std::string encoding = "Export/PNG encoding, 60 real pictures, one thread";
    const std::string size = "Export/PNG file size, 60 real pictures";
    benchmark::RegisterBenchmark((encoding + "/ours").c_str(), PngEncoding, OursPng)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((size + "/ours").c_str(), PngSize, OursPng)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#if VELLUMARK_BENCH_GUI
    benchmark::RegisterBenchmark((encoding + "/ref:Qt's writer (before)").c_str(), PngEncoding, QtWriterPng)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((size + "/ref:Qt's writer (before)").c_str(), PngSize, QtWriterPng)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#endif
    benchmark::RegisterBenchmark((encoding + "/ref:libpng default").c_str(), PngEncoding, LibpngDefaultPng)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((size + "/ref:libpng default").c_str(), PngSize, LibpngDefaultPng)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);

    const std::string small = "Export/extract-all, 300,000 small entries, " + std::to_string(kJobs) + " jobs";
    benchmark::RegisterBenchmark((small + "/ours").c_str(), SmallOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark((small + "/ref:one-thread write floor").c_str(), SmallWriteFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark((small + "/ref:tar -xf").c_str(), SmallTar)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    return true;
}();

} // namespace
} // namespace vm::bench
