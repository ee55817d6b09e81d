#include "platform/imaging/PngEncoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define VM_PNG_SSSE3 1
#else
#define VM_PNG_SSSE3 0
#endif

namespace vm {
namespace {

constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// IDAT chunks stay well below the format's limit of 2^31 - 1 bytes.
constexpr size_t kMaxChunkBytes = size_t(1) << 30;
// Scratch memory a thread keeps for its next image; a larger image's is
// given back once that image is encoded.
constexpr size_t kKeptScratchBytes = size_t(64) << 20;
// Vector stores may run this far past a row's last byte.
constexpr size_t kRowSlack = 16;
// The compressor's level: its fastest with a match finder (level 0 only
// stores runs and literals, and its files were a third larger).
constexpr uint32_t kLevel = 2;
constexpr uint8_t kFilterUp = 2;
constexpr uint8_t kFilterPaeth = 4;

void PutBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Uninitialised memory reused by the calling thread's next image.
class Scratch {
public:
    uint8_t* Get(size_t bytes)
    {
        if (bytes > capacity_) {
            data_.reset();
            capacity_ = 0;
            data_ = std::make_unique_for_overwrite<uint8_t[]>(bytes);
            capacity_ = bytes;
        }
        return data_.get();
    }
    void Trim()
    {
        if (capacity_ > kKeptScratchBytes) {
            data_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_ = 0;
};

// --- Row filters ------------------------------------------------------------
// Each row is stored as the difference of every byte to a prediction: Up
// predicts the byte above, Paeth whichever of left, above and above-left is
// closest to left + above - above-left. Of the two, the one whose
// differences are smaller in sum is taken for the row (small differences
// compress best). Predictions work channel by channel, so they are made on
// the pixels as they are (B, G, R, A) and the differences then put in PNG's
// order (R, G, B, A, or R, G, B for an opaque image).

// Of left (a), above (b) and above-left (c), the one closest to a + b - c,
// preferring a, then b, on ties.
inline uint8_t PaethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

inline unsigned Magnitude(uint8_t difference) { return unsigned(std::abs(int(int8_t(difference)))); }

// Pixel x of a row: its Up and Paeth differences, in B, G, R, A order.
inline void PixelDifferences(const uint8_t* cur, const uint8_t* prev, uint32_t x, uint8_t up[4], uint8_t paeth[4])
{
    const uint8_t* c = cur + size_t(x) * 4;
    const uint8_t* p = prev + size_t(x) * 4;
    for (int ch = 0; ch < 4; ++ch) {
        const int left = x > 0 ? c[ch - 4] : 0;
        const int aboveLeft = x > 0 ? p[ch - 4] : 0;
        up[ch] = uint8_t(c[ch] - p[ch]);
        paeth[ch] = uint8_t(c[ch] - PaethPredictor(left, p[ch], aboveLeft));
    }
}

inline void StorePixel(const uint8_t d[4], size_t bpp, uint8_t* out)
{
    out[0] = d[2];
    out[1] = d[1];
    out[2] = d[0];
    if (bpp == 4)
        out[3] = d[3];
}

// Pixels from `from` on, one at a time: the whole row where there is no
// vector unit, and the last few pixels of a row otherwise.
void CostsPortable(const uint8_t* cur, const uint8_t* prev, uint32_t from, uint32_t width, uint64_t& up,
    uint64_t& paeth)
{
    uint8_t u[4], p[4];
    for (uint32_t x = from; x < width; ++x) {
        PixelDifferences(cur, prev, x, u, p);
        up += Magnitude(u[0]) + Magnitude(u[1]) + Magnitude(u[2]) + Magnitude(u[3]);
        paeth += Magnitude(p[0]) + Magnitude(p[1]) + Magnitude(p[2]) + Magnitude(p[3]);
    }
}

void StorePortable(const uint8_t* cur, const uint8_t* prev, uint32_t from, uint32_t width, size_t bpp, bool usePaeth,
    uint8_t* out)
{
    uint8_t u[4], p[4];
    for (uint32_t x = from; x < width; ++x) {
        PixelDifferences(cur, prev, x, u, p);
        StorePixel(usePaeth ? p : u, bpp, out + size_t(x) * bpp);
    }
}

#if VM_PNG_SSSE3
// Four pixels (16 bytes) at a time.

// The Paeth prediction of eight channels widened to 16 bits.
[[gnu::target("ssse3")]] inline __m128i PaethHalf(__m128i a, __m128i b, __m128i c)
{
    const __m128i bc = _mm_sub_epi16(b, c);
    const __m128i ac = _mm_sub_epi16(a, c);
    const __m128i pa = _mm_abs_epi16(bc);
    const __m128i pb = _mm_abs_epi16(ac);
    const __m128i pc = _mm_abs_epi16(_mm_add_epi16(bc, ac));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i cNotB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_andnot_si128(cNotB, b), _mm_and_si128(cNotB, c));
    return _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bOrC));
}

[[gnu::target("ssse3")]] inline __m128i Paeth16(__m128i a, __m128i b, __m128i c)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = PaethHalf(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z), _mm_unpacklo_epi8(c, z));
    const __m128i hi = PaethHalf(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z), _mm_unpackhi_epi8(c, z));
    return _mm_packus_epi16(lo, hi);
}

// The sums of the bytes' magnitudes as signed values, in two 64-bit lanes.
[[gnu::target("ssse3")]] inline __m128i MagnitudeSums(__m128i d)
{
    return _mm_sad_epu8(_mm_abs_epi8(d), _mm_setzero_si128());
}

struct Quad {
    __m128i up, paeth;
};

[[gnu::target("ssse3")]] inline Quad QuadDifferences(const uint8_t* cur, const uint8_t* prev, uint32_t x)
{
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + size_t(x) * 4));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + size_t(x) * 4));
    // Left of the row's first pixel, left and above-left are zero.
    const __m128i a
        = x > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + size_t(x) * 4 - 4)) : _mm_slli_si128(c, 4);
    const __m128i d
        = x > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + size_t(x) * 4 - 4)) : _mm_slli_si128(b, 4);
    return {_mm_sub_epi8(c, b), _mm_sub_epi8(c, Paeth16(a, b, d))};
}

// Filters one row into `line` (the filter type, then the differences).
template <size_t bpp>
[[gnu::target("ssse3")]] void FilterRowSsse3(const uint8_t* cur, const uint8_t* prev, uint32_t width, uint8_t* line)
{
    // B, G, R, A to R, G, B, A, or to R, G, B (a store of 12 bytes that
    // writes four more, which the next store or the row slack absorbs).
    const __m128i order = bpp == 4 ? _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15)
                                   : _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    uint8_t* out = line + 1;
    const uint32_t vectorWidth = width & ~3u;
    __m128i upSums = _mm_setzero_si128();
    __m128i paethSums = _mm_setzero_si128();
    for (uint32_t x = 0; x < vectorWidth; x += 4) {
        const Quad q = QuadDifferences(cur, prev, x);
        upSums = _mm_add_epi64(upSums, MagnitudeSums(q.up));
        paethSums = _mm_add_epi64(paethSums, MagnitudeSums(q.paeth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * bpp), _mm_shuffle_epi8(q.up, order));
    }
    uint64_t up = uint64_t(_mm_cvtsi128_si64(upSums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(upSums, upSums)));
    uint64_t paeth = uint64_t(_mm_cvtsi128_si64(paethSums))
        + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(paethSums, paethSums)));
    CostsPortable(cur, prev, vectorWidth, width, up, paeth);
    const bool usePaeth = paeth < up;
    line[0] = usePaeth ? kFilterPaeth : kFilterUp;
    if (usePaeth) {
        for (uint32_t x = 0; x < vectorWidth; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * bpp),
                _mm_shuffle_epi8(QuadDifferences(cur, prev, x).paeth, order));
    }
    StorePortable(cur, prev, vectorWidth, width, bpp, usePaeth, out);
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

void FilterRowPortable(const uint8_t* cur, const uint8_t* prev, uint32_t width, size_t bpp, uint8_t* line)
{
    uint64_t up = 0, paeth = 0;
    CostsPortable(cur, prev, 0, width, up, paeth);
    const bool usePaeth = paeth < up;
    line[0] = usePaeth ? kFilterPaeth : kFilterUp;
    StorePortable(cur, prev, 0, width, bpp, usePaeth, line + 1);
}

void FilterRow(const uint8_t* cur, const uint8_t* prev, uint32_t width, size_t bpp, uint8_t* line)
{
#if VM_PNG_SSSE3
    if (HasSsse3())
        return bpp == 4 ? FilterRowSsse3<4>(cur, prev, width, line) : FilterRowSsse3<3>(cur, prev, width, line);
#endif
    FilterRowPortable(cur, prev, width, bpp, line);
}

bool EveryPixelIsOpaque(std::span<const uint8_t> bgra)
{
    const uint8_t* p = bgra.data();
    const size_t pixels = bgra.size() / 4;
    size_t i = 0;
    uint8_t alpha = 0xFF;
#if VM_PNG_SSSE3
    // SSE2, which every x86-64 processor has.
    __m128i all = _mm_set1_epi8(-1);
    for (; i + 4 <= pixels; i += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)));
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), all);
    alpha = bytes[3] & bytes[7] & bytes[11] & bytes[15];
#endif
    for (; i < pixels; ++i)
        alpha &= p[4 * i + 3];
    return alpha == 0xFF;
}

// --- The file -----------------------------------------------------------------

void AppendBigEndian32(std::vector<uint8_t>& png, uint32_t v)
{
    uint8_t bytes[4];
    PutBigEndian32(bytes, v);
    png.insert(png.end(), bytes, bytes + 4);
}

void AppendChunk(std::vector<uint8_t>& png, const char (&type)[5], const uint8_t* data, size_t size)
{
    AppendBigEndian32(png, uint32_t(size));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + size);
    // The chunk's type and data, with the CRC zlib and PNG use.
    AppendBigEndian32(png, crc32_gzip_refl(0, png.data() + typeAt, 4 + size));
}

// The filtered rows as one zlib stream; 0 when the compressor failed or
// the output did not fit.
size_t Compress(const uint8_t* in, size_t inBytes, uint8_t* out, size_t outBytes)
{
    constexpr size_t kLevelBufferBytes = ISAL_DEF_LVL2_LARGE;
    thread_local std::unique_ptr<uint8_t[]> levelBuffer;
    if (!levelBuffer)
        levelBuffer = std::make_unique_for_overwrite<uint8_t[]>(kLevelBufferBytes);
    isal_zstream stream {};
    isal_deflate_init(&stream);
    stream.gzip_flag = IGZIP_ZLIB;
    stream.level = kLevel;
    stream.level_buf = levelBuffer.get();
    stream.level_buf_size = kLevelBufferBytes;
    stream.flush = NO_FLUSH;
    // The counts are ours to set: the call above leaves them as they were.
    stream.next_in = const_cast<uint8_t*>(in);
    stream.avail_in = 0;
    stream.next_out = out;
    stream.avail_out = 0;
    // The stream counts in 32 bits: a large image is handed over in slices.
    constexpr size_t kSlice = size_t(1) << 30;
    size_t inLeft = inBytes;
    size_t outLeft = outBytes;
    while (true) {
        if (stream.avail_in == 0 && inLeft > 0) {
            stream.avail_in = uint32_t(std::min(inLeft, kSlice));
            inLeft -= stream.avail_in;
        }
        if (stream.avail_out == 0) {
            if (outLeft == 0)
                return 0;
            stream.avail_out = uint32_t(std::min(outLeft, kSlice));
            outLeft -= stream.avail_out;
        }
        stream.end_of_stream = inLeft == 0 ? 1 : 0;
        if (isal_deflate(&stream) != COMP_OK)
            return 0;
        if (stream.internal_state.state == ZSTATE_END)
            return size_t(stream.next_out - out);
    }
}

} // namespace

bool EncodePng(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& png,
    std::string& error)
{
    png.clear();
    constexpr uint32_t kMaxSide = 0x7FFFFFFFu; // the format's limit for either side
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    bgra = bgra.first(size_t(width) * height * 4);
    const bool opaque = EveryPixelIsOpaque(bgra);
    const size_t bpp = opaque ? 3 : 4;
    const size_t lineBytes = size_t(width) * bpp + 1;
    if (lineBytes > (SIZE_MAX / 2 - kRowSlack - size_t(width) * 4) / height) {
        error = "the image is too large for the PNG encoder";
        return false;
    }
    const size_t filteredBytes = lineBytes * height;
    // Room for data that does not compress: stored blocks add a few bytes
    // per 64 KiB, and the stream its header and checksum.
    const size_t bound = filteredBytes + filteredBytes / 64 + 1024;

    thread_local Scratch filteredScratch;
    thread_local Scratch compressedScratch;
    bool ok = false;
    try {
        // The zero row above the first one sits behind the filtered rows.
        uint8_t* filtered = filteredScratch.Get(filteredBytes + kRowSlack + size_t(width) * 4);
        uint8_t* zeros = filtered + filteredBytes + kRowSlack;
        std::memset(zeros, 0, size_t(width) * 4);
        const size_t stride = size_t(width) * 4;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* cur = bgra.data() + size_t(y) * stride;
            FilterRow(cur, y == 0 ? zeros : cur - stride, width, bpp, filtered + size_t(y) * lineBytes);
        }
        uint8_t* compressed = compressedScratch.Get(bound);
        const size_t compressedBytes = Compress(filtered, filteredBytes, compressed, bound);
        if (compressedBytes == 0) {
            error = "the PNG encoder refused the image";
        } else {
            const size_t chunks = (compressedBytes + kMaxChunkBytes - 1) / kMaxChunkBytes;
            png.reserve(kSignature.size() + 25 + compressedBytes + 12 * chunks + 12);
            png.assign(kSignature.begin(), kSignature.end());
            uint8_t header[13];
            PutBigEndian32(header, width);
            PutBigEndian32(header + 4, height);
            header[8] = 8;              // bits per sample
            header[9] = opaque ? 2 : 6; // colour type: RGB, or RGB and alpha
            header[10] = 0;             // deflate
            header[11] = 0;             // filtered row by row
            header[12] = 0;             // not interlaced
            AppendChunk(png, "IHDR", header, sizeof header);
            for (size_t at = 0; at < compressedBytes; at += kMaxChunkBytes)
                AppendChunk(png, "IDAT", compressed + at, std::min(kMaxChunkBytes, compressedBytes - at));
            AppendChunk(png, "IEND", nullptr, 0);
            ok = true;
        }
    } catch (const std::bad_alloc&) {
        png.clear();
        png.shrink_to_fit();
        error = "not enough memory to encode the image";
    }
    filteredScratch.Trim();
    compressedScratch.Trim();
    return ok;
}

} // namespace vm
