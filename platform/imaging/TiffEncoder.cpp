/*
 * Packs a BGRA pixel buffer into an RGBA TIFF without touching the disk: libtiff's file access
 * goes through callbacks that work on the caller's vector. EncodeTiff checks the size, opens
 * libtiff on a MemoryFile, and WriteImage sets the tags, then writes the rows and the directory.
 * The MemoryFile carries the position, a flag for failed allocations and an error message, which
 * EncodeTiff reads after libtiff has closed.
 */
#include "platform/imaging/TiffEncoder.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace vm {
namespace {

// The file libtiff writes, in memory. libtiff seeks back to write its
// directory, so the file is a vector with a position.
struct MemoryFile {
    std::vector<uint8_t>* bytes;
    uint64_t position = 0;
    bool outOfMemory = false;
    std::string message; // libtiff's first error
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t ReadMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = FileOf(handle);
    // A seek may leave the position past the end; the subtraction below would then wrap.
    if (size < 0 || file.position >= file.bytes->size())
        return 0;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(size), file.bytes->size() - file.position));
    std::memcpy(buffer, file.bytes->data() + file.position, n);
    file.position += n;
    return tmsize_t(n);
}

tmsize_t WriteMemory(thandle_t handle, void* buffer, tmsize_t size)
{
    MemoryFile& file = FileOf(handle);
    if (size < 0)
        return -1;
    const uint64_t end = file.position + uint64_t(size);
    try {
        // A write inside the file leaves its size alone; one past the end grows it, and resize
        // zero-fills a gap left by a seek. With capacity 1000, an end of 1100 reserves 1500, an
        // end of 2000 reserves 2000.
        if (end > file.bytes->size()) {
            // Grown by half again at least, so that rows are appended in
            // amortised constant time.
            if (end > file.bytes->capacity())
                file.bytes->reserve(size_t(std::max<uint64_t>(end, file.bytes->capacity() * 3 / 2)));
            file.bytes->resize(size_t(end));
        }
    } catch (const std::bad_alloc&) {
        // The exception must not unwind through libtiff's C code, so it becomes a failed write
        // plus a flag for EncodeTiff.
        file.outOfMemory = true;
        return -1;
    }
    std::memcpy(file.bytes->data() + file.position, buffer, size_t(size));
    file.position = end;
    return size;
}

// toff_t is unsigned, so a step back arrives wrapped and the addition undoes it: 10 + toff_t(-4)
// is 6. The vector itself grows at the next write.
toff_t SeekMemory(thandle_t handle, toff_t offset, int whence)
{
    MemoryFile& file = FileOf(handle);
    switch (whence) {
    case SEEK_SET:
        file.position = offset;
        break;
    case SEEK_CUR:
        file.position += offset;
        break;
    case SEEK_END:
        file.position = file.bytes->size() + offset;
        break;
    default:
        return toff_t(-1);
    }
    return file.position;
}

int CloseMemory(thandle_t) { return 0; }

toff_t MemorySize(thandle_t handle) { return FileOf(handle).bytes->size(); }

int NoMapping(thandle_t, void**, toff_t*) { return 0; }

void NoUnmapping(thandle_t, void*, toff_t) {}

// libtiff's messages are kept for the error text instead of being printed.
int KeepError(TIFF*, void* user, const char*, const char* format, va_list args)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    // The first message stays, cut to 255 characters by vsnprintf; later ones are dropped.
    if (file.message.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        file.message = text;
    }
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

bool WriteImage(TIFF* tif, std::span<const uint8_t> bgra, uint32_t width, uint32_t height)
{
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    // The chain stops at the first refused tag. The strip size comes last because
    // TIFFDefaultStripSize works from the width, sample count and bit depth set before it.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height)
        && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4)
        && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) && TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB)
        && TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE)
        && TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) && TIFFSetField(tif, TIFFTAG_XRESOLUTION, 100.0)
        && TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0) && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
        && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!ok)
        return false;
    std::vector<uint8_t> row(size_t(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = bgra.data() + size_t(y) * width * 4;
        // Swaps blue and red, keeps green and alpha: 10 20 30 FF becomes 30 20 10 FF.
        for (uint32_t x = 0; x < width; ++x) {
            row[4 * size_t(x)] = source[4 * size_t(x) + 2];
            row[4 * size_t(x) + 1] = source[4 * size_t(x) + 1];
            row[4 * size_t(x) + 2] = source[4 * size_t(x)];
            row[4 * size_t(x) + 3] = source[4 * size_t(x) + 3];
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return false;
    }
    // Written here rather than left to TIFFClose, which returns nothing and so could not report a
    // failure.
    return TIFFWriteDirectory(tif) != 0;
}

} // namespace

bool EncodeTiff(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& tiff,
    std::string& error)
{
    tiff.clear();
    // Dividing avoids the overflow that width * height * 4 could have; the zero tests must come
    // first. For 4 x 2 pixels, 32 bytes give 32 / 4 / 4 = 2 rows and pass, 31 give 1 and are
    // refused.
    if (width == 0 || height == 0 || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    MemoryFile file {&tiff};
    bool ok = false;
    try {
        const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
        if (options) {
            TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepError, &file);
            TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
            // "m": no memory mapping of the (memory) file.
            std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("image", "wm", &file, ReadMemory, WriteMemory,
                SeekMemory, CloseMemory, MemorySize, NoMapping, NoUnmapping, options.get()));
            ok = tif && WriteImage(tif.get(), bgra, width, height);
        }
    } catch (const std::bad_alloc&) {
        file.outOfMemory = true;
    }
    // TIFFClose has run by now and may have written more after ok was set, so the flag is tested
    // too.
    if (ok && !file.outOfMemory)
        return true;
    tiff.clear();
    tiff.shrink_to_fit();
    if (file.outOfMemory)
        error = "not enough memory to encode the image";
    else
        error = "the TIFF encoder refused the image" + (file.message.empty() ? "" : " (" + file.message + ")");
    return false;
}

} // namespace vm
