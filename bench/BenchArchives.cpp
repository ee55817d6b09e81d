#include "bench/BenchArchives.h"

#include "bench/RealImages.h"
#include "writer/ArchiveWriter.h"
#include "writer/SampleArchive.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vm::bench {
namespace fs = std::filesystem;

namespace {

// Leaves the file's pages in the page cache as reading it from disk does,
// once per run: a user's archive was written long before it is opened, and
// the pages a fresh write leaves behind are smaller (page-sized), which made
// every read of them up to 1.7 times slower than reads of the same file read
// in from disk.
void CacheAsReadFromDisk(const fs::path& path)
{
#if defined(__unix__)
    static std::mutex lock;
    static std::set<fs::path> done;
    const std::lock_guard<std::mutex> guard(lock);
    if (!done.insert(path).second)
        return;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    std::vector<char> buffer(size_t(1) << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {}
    ::close(fd);
#else
    (void)path;
#endif
}

// The archive at BenchFolder()/name, written by `fill` on first use (through a
// temporary name, so an interrupted run never leaves a half archive behind).
std::string CachedArchive(const std::string& name, const ArchiveWriterOptions& options,
    const std::function<void(ArchiveWriter&)>& fill)
{
    const fs::path path = BenchFolder() / name;
    if (fs::exists(path)) {
        CacheAsReadFromDisk(path);
        return path.string();
    }
    const fs::path temp = path.string() + ".tmp";
    ArchiveWriter writer(options);
    std::string error;
    if (!writer.Create(temp.string(), error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", temp.c_str(), error.c_str());
        std::exit(1);
    }
    // The fillers leave Add's result aside: a failed write leaves the stream
    // failed, and Finish reports it.
    fill(writer);
    if (!writer.Finish(error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", temp.c_str(), error.c_str());
        std::exit(1);
    }
    fs::rename(temp, path);
    CacheAsReadFromDisk(path);
    return path.string();
}

// A compressed entry holding `size` bytes of `pool` from `start`.
WriterEntry CompressedSlice(const std::string& pool, size_t start, size_t size, uint32_t id)
{
    // The slice must lie inside the pool. Callers draw `start` below pool.size() - size, which
    // needs a pool larger than the largest entry.
    const auto* bytes = reinterpret_cast<const uint8_t*>(pool.data()) + start;
    WriterEntry e;
    e.stored = EncodeStream(std::span<const uint8_t>(bytes, size), {});
    e.compression = 8;
    e.id = int32_t(id);
    return e;
}

} // namespace

std::string TextPayload(size_t bytes) { return MakeLoreText(42, bytes); }

std::string BinaryPayload(size_t bytes)
{
    // One record is 72 bytes: 16 of header, 48 of floats and 8 of mostly zero bytes. The last one
    // is cut by the resize below.
    std::mt19937 rng(7);
    std::string out;
    out.reserve(bytes);
    while (out.size() < bytes) {
        // Records as a model or sound file holds them: small integers,
        // slowly changing floats, and a little noise.
        uint32_t header[4] = {uint32_t(0xA0u + rng() % 8), uint32_t(out.size() / 64), 64, uint32_t(rng() % 4)};
        out.append(reinterpret_cast<const char*>(header), sizeof header);
        for (int i = 0; i < 12; ++i) {
            // Follows the output length: at length 16 the base is (16 - 500) * 0.01 = -4.84, and
            // it climbs by 0.04 per float until the remainder wraps. The noise adds at most 0.015.
            float v = float(int(out.size() % 1000) - 500) * 0.01f + float(rng() % 16) * 0.001f;
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        }
        for (int i = 0; i < 8; ++i)
            out.push_back(char(rng() % 3 == 0 ? rng() : 0));
    }
    out.resize(bytes);
    return out;
}

std::string IndexArchive(uint32_t entries)
{
    const ArchiveWriterOptions options {.sectorSize = 512, .alignEntriesToSector = false};
    return CachedArchive("index-" + std::to_string(entries) + "-aux.dat", options, [&](ArchiveWriter& writer) {
        std::string error;
        std::mt19937 rng(1);
        WriterEntry e;
        e.stored.resize(8);
        for (uint32_t i = 0; i < entries; ++i) {
            e.id = int32_t(rng());
            e.sizeOverride = int32_t(rng() % 300000);
            // Entry 1's size gives the auxiliary list's length: one record
            // for every four entries, about the share of the sample archive
            // (64 for 186), so that the list grows with the archive instead
            // of weighing on small archives alone.
            if (i == 1)
                e.sizeOverride = int32_t(entries / 4 * 8);
            e.compression = uint16_t(rng() % 2 ? 8 : 0);
            e.contentFlag = uint8_t(rng() % 16 ? 1 : 0);
            e.subFlags = uint8_t(rng() % 4);
            (void)writer.Add(e, error);
        }
    });
}

namespace {

// Whether entry i is one that a patch of one entry in `patchEvery` changes.
bool Patched(uint32_t i, uint32_t patchEvery) { return patchEvery != 0 && i % patchEvery == patchEvery / 2; }

std::string SmallEntries(uint32_t entries, uint32_t patchEvery)
{
    const std::string name = "small-" + std::to_string(entries)
        + (patchEvery ? "-patched-" + std::to_string(patchEvery) : std::string()) + ".dat";
    return CachedArchive(name, {}, [&](ArchiveWriter& writer) {
        std::string error;
        const std::string text = TextPayload(1 << 20);
        std::mt19937 rng(5);
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t size = 64 + rng() % 960;
            size_t start = rng() % (text.size() - size);
            if (Patched(i, patchEvery))
                start = (start + 4099) % (text.size() - size);
            if (!writer.Add(CompressedSlice(text, start, size, i), error))
                break;
        }
    });
}

} // namespace

std::string SmallEntryArchive(uint32_t entries) { return SmallEntries(entries, 0); }

std::string PatchedSmallEntryArchive(uint32_t entries, uint32_t patchEvery)
{
    return SmallEntries(entries, patchEvery);
}

namespace {

std::string ContentEntries(uint64_t totalBytes, uint32_t patchEvery)
{
    const std::string name = "content-" + std::to_string(totalBytes >> 20) + "M"
        + (patchEvery ? "-patched-" + std::to_string(patchEvery) : std::string()) + ".dat";
    return CachedArchive(name, {}, [&](ArchiveWriter& writer) {
        std::string error;
        // A pool of payloads that entries are cut from, so generation stays fast.
        const std::string text = TextPayload(8 << 20);
        const std::string binary = BinaryPayload(8 << 20);
        std::mt19937 rng(3);
        uint64_t written = 0;
        for (uint32_t i = 0; written < totalBytes; ++i) {
            // Sizes from 4 to 200 KB, skewed towards the small end (mean ~50 KB).
            const size_t size = 4096 + size_t(double(196 * 1024) * std::pow(double(rng() % 1000) / 1000.0, 2.5));
            const std::string& pool = (i % 3 == 0) ? binary : text;
            size_t start = rng() % (pool.size() - size);
            if (Patched(i, patchEvery))
                start = (start + 4099) % (pool.size() - size);
            if (!writer.Add(CompressedSlice(pool, start, size, i), error))
                break;
            written += size;
        }
    });
}

} // namespace

std::string ContentArchive(uint64_t totalBytes) { return ContentEntries(totalBytes, 0); }

std::string PatchedContentArchive(uint64_t totalBytes, uint32_t patchEvery)
{
    return ContentEntries(totalBytes, patchEvery);
}

std::string RepeatedStreamArchive(uint32_t records)
{
    const ArchiveWriterOptions options {.sectorSize = 512, .alignEntriesToSector = false};
    return CachedArchive("repeated-" + std::to_string(records) + ".dat", options, [&](ArchiveWriter& writer) {
        std::string error;
        std::vector<uint8_t> zeros(size_t(1) << 30, 0);
        WriterEntry stream;
        stream.stored = EncodeStream(zeros, {.minMatchAddend = 15, .level = 1});
        stream.compression = 8;
        const int32_t size = int32_t(stream.stored.size());
        (void)writer.Add(stream, error);
        // Without alignment the first entry lies right after the header.
        WriterEntry repeat;
        repeat.compression = 8;
        repeat.offsetOverride = 32;
        repeat.sizeOverride = size;
        for (uint32_t i = 1; i < records; ++i)
            (void)writer.Add(repeat, error);
    });
}

std::string TextureArchive(uint32_t textures)
{
    const std::vector<BenchPicture>& pictures = RealPictures();
    const bool real = RealPicturesSource().find("real pictures") != std::string::npos;
    const std::string name = "textures-" + std::to_string(textures) + (real ? "-real" : "-procedural") + ".dat";
    return CachedArchive(name, {}, [&](ArchiveWriter& writer) {
        std::string error;
        constexpr uint32_t kSides[] = {128, 256, 256, 512};
        for (uint32_t t = 0; t < textures; ++t) {
            const BenchPicture& picture = pictures[t % pictures.size()];
            const uint32_t side = kSides[t % 4];
            // A tile of the picture at a place that moves from texture to texture.
            const uint32_t room = (picture.side - side) / 4 + 1;
            const uint32_t x0 = (t * 37 % room) * 4;
            const uint32_t y0 = (t * 53 % room) * 4;
            std::vector<uint8_t> rgba(size_t(side) * side * 4);
            for (uint32_t y = 0; y < side; ++y) {
                const uint8_t* row = picture.bgra.data() + (size_t(y0 + y) * picture.side + x0) * 4;
                uint8_t* out = rgba.data() + size_t(y) * side * 4;
                for (uint32_t x = 0; x < side; ++x) {
                    out[4 * x] = row[4 * x + 2];
                    out[4 * x + 1] = row[4 * x + 1];
                    out[4 * x + 2] = row[4 * x];
                    out[4 * x + 3] = row[4 * x + 3];
                }
            }
            TextureContainerOptions options;
            options.variant = picture.alpha ? '5' : '1';
            WriterEntry e;
            e.stored = EncodeStream(EncodeTexture(rgba, uint16_t(side), uint16_t(side), options), {.level = 2});
            e.compression = 8;
            e.id = int32_t(t);
            if (!writer.Add(e, error))
                break;
        }
    });
}

namespace {

void AddSmallTexts(ArchiveWriter& writer)
{
    std::string error;
    const std::string text = TextPayload(4096);
    for (uint32_t i = 0; i < 2; ++i)
        (void)writer.Add(CompressedSlice(text, 512 * i, 1000, i), error);
}

WriterEntry CompressedBytes(std::span<const uint8_t> content, uint32_t id)
{
    WriterEntry e;
    e.stored = EncodeStream(content, {.level = 1});
    e.compression = 8;
    e.id = int32_t(id);
    return e;
}

} // namespace

std::string LargeEntryArchive()
{
    return CachedArchive("large-entry.dat", {}, [](ArchiveWriter& writer) {
        AddSmallTexts(writer);
        // Text and binary records in runs of 8 MiB, as a large model or
        // script file mixes them.
        const std::string text = TextPayload(8 << 20);
        const std::string binary = BinaryPayload(8 << 20);
        std::vector<uint8_t> content;
        content.reserve(kLargeEntryBytes);
        for (size_t run = 0; content.size() < kLargeEntryBytes; ++run) {
            const std::string& pool = run % 3 == 2 ? binary : text;
            const size_t n = std::min(pool.size(), kLargeEntryBytes - content.size());
            content.insert(content.end(), pool.begin(), pool.begin() + std::ptrdiff_t(n));
        }
        std::string error;
        (void)writer.Add(CompressedBytes(content, 2), error);
    });
}

std::string LargeTextureArchive()
{
    return CachedArchive("large-textures.dat", {}, [](ArchiveWriter& writer) {
        AddSmallTexts(writer);
        for (uint32_t t = 0; t < 2; ++t) {
            // DXT5 blocks with a few colours and alpha levels: they compress
            // about as game textures do.
            std::vector<uint8_t> blocks(kLargeTextureBytes);
            std::mt19937 rng(11 + t);
            for (size_t b = 0; b < blocks.size(); b += 16) {
                const uint32_t r = rng();
                const uint64_t alpha = 0xFF00u | (r & 0x7F) | (uint64_t(r >> 8 & 0xFF) * 0x0101010101ull << 16);
                const uint32_t colors = 0x0841F000u + (r >> 16 & 0x3F) * 0x00210001u;
                const uint32_t indices = rng() & (t ? 0x55555555u : 0xAAAAAAAAu);
                std::memcpy(&blocks[b], &alpha, 8);
                std::memcpy(&blocks[b + 8], &colors, 4);
                std::memcpy(&blocks[b + 12], &indices, 4);
            }
            TextureContainerOptions options;
            options.variant = '5';
            const std::vector<uint8_t> container = WriteTextureContainer(blocks, 16384, 16384, options);
            blocks = {};
            std::string error;
            (void)writer.Add(CompressedBytes(container, 2 + t), error);
        }
    });
}

std::string ClaimingTextureArchive()
{
    return CachedArchive("claiming-texture.dat", {}, [](ArchiveWriter& writer) {
        AddSmallTexts(writer);
        WriterEntry header;
        header.stored = {'A', 'T', 'E', 'X', 'D', 'X', 'T', '1', 0xFF, 0xFF, 0x00, 0x10, 8, 0, 0, 0, 0, 0, 0, 0};
        header.id = 2;
        std::string error;
        (void)writer.Add(header, error);
    });
}

} // namespace vm::bench
