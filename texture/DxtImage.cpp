// The image decoder: DXT block arrays (interleaved or in planes) to 32-bit
// pixels. A portable loop does it with plain integer code; on x86 processors
// with SSSE3 a vector loop picks each row of four pixels out of the block's
// palettes with byte shuffles, about twice as fast. Both give identical bytes.
#include "texture/DxtImage.h"

#include "common/ByteReader.h"
#include "common/CheckedSize.h"
#include "texture/DxtPalette.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VM_DXT_SSSE3 1
#include <immintrin.h>
#else
#define VM_DXT_SSSE3 0
#endif

namespace vm {
namespace {

using dxt::AlphaPaletteOf;
using dxt::PaletteOf;

// Stores four pixels (one block row) as little-endian 32-bit values.
inline void StoreRow(uint8_t* out, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3)
{
    if constexpr (std::endian::native == std::endian::little) {
        const uint32_t row[4] = {p0, p1, p2, p3};
        std::memcpy(out, row, sizeof row);
    } else {
        StoreLE32(out, p0);
        StoreLE32(out + 4, p1);
        StoreLE32(out + 8, p2);
        StoreLE32(out + 12, p3);
    }
}

// Blocks stored whole, one after another (alpha part, then colour part).
template <BlockLayout layout>
struct InterleavedBlocks {
    static constexpr uint64_t kBlockSize = BlockSize(layout);
    static constexpr uint64_t kColorOffset = kBlockSize - 8;
    std::span<const uint8_t> blocks;

    uint64_t Count() const { return blocks.size() / kBlockSize; }
    uint64_t Alpha(uint64_t i) const { return LoadLE64At(blocks.data() + i * kBlockSize); }
    const uint8_t* AlphaBytes(uint64_t i) const { return blocks.data() + i * kBlockSize; }
    uint32_t Endpoints(uint64_t i) const { return LoadLE32At(blocks.data() + i * kBlockSize + kColorOffset); }
    uint32_t Indices(uint64_t i) const { return LoadLE32At(blocks.data() + i * kBlockSize + kColorOffset + 4); }
};

// Blocks split into planes: all alpha parts, all endpoint words, all index
// words, each plane holding `count` values.
struct BlockPlanes {
    const uint8_t* alpha = nullptr;
    const uint8_t* endpoints = nullptr;
    const uint8_t* indices = nullptr;
    uint64_t count = 0;

    uint64_t Count() const { return count; }
    uint64_t Alpha(uint64_t i) const { return LoadLE64At(alpha + 8 * i); }
    const uint8_t* AlphaBytes(uint64_t i) const { return alpha + 8 * i; }
    uint32_t Endpoints(uint64_t i) const { return LoadLE32At(endpoints + 4 * i); }
    uint32_t Indices(uint64_t i) const { return LoadLE32At(indices + 4 * i); }
};

// Calls draw(index, out) for each whole block that the source holds, in block
// order, with `out` at the block's top-left pixel.
template <typename Source, typename DrawBlock>
[[gnu::always_inline]] inline void ForEachBlock(const Source& source, uint32_t blocksPerRow, uint32_t blockRows,
    size_t stride, uint8_t* pixels, DrawBlock draw)
{
    const uint64_t usable = source.Count();
    uint64_t index = 0;
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* rowStart = pixels + size_t(4 * r) * stride;
        for (uint32_t c = 0; c < blocksPerRow; ++c, ++index) {
            if (index >= usable)
                return;
            draw(index, rowStart + size_t(16) * c);
        }
    }
}

// The portable loop: each pixel written once, palettes looked up per pixel.
template <BlockLayout layout, typename Source>
void DecodeBlocksPortable(const Source& source, uint32_t blocksPerRow, uint32_t blockRows, size_t stride,
    uint8_t* pixels)
{
    ForEachBlock(source, blocksPerRow, blockRows, stride, pixels, [&](uint64_t index, uint8_t* out) {
        const uint32_t endpoints = source.Endpoints(index);
        const uint32_t indices = source.Indices(index);
        auto palette = PaletteOf(uint16_t(endpoints), uint16_t(endpoints >> 16), layout != BlockLayout::ColorOnly);

        if constexpr (layout == BlockLayout::ColorOnly) {
            for (int y = 0; y < 4; ++y, out += stride) {
                const uint32_t row = indices >> (8 * y);
                StoreRow(out, palette[row & 3], palette[(row >> 2) & 3], palette[(row >> 4) & 3],
                    palette[(row >> 6) & 3]);
            }
        } else {
            for (uint32_t& entry : palette)
                entry &= 0x00FFFFFFu;
            // Alpha of each pixel, already in the top byte.
            uint32_t alpha[16];
            const uint64_t part = source.Alpha(index);
            if constexpr (layout == BlockLayout::ExplicitAlpha) {
                for (int p = 0; p < 16; ++p)
                    alpha[p] = uint32_t((part >> (4 * p)) & 0xF) << 28;
            } else {
                const auto values = AlphaPaletteOf(uint8_t(part), uint8_t(part >> 8));
                uint32_t shifted[8];
                for (int v = 0; v < 8; ++v)
                    shifted[v] = uint32_t(values[v]) << 24;
                const uint64_t field = part >> 16;
                for (int p = 0; p < 16; ++p)
                    alpha[p] = shifted[(field >> (3 * p)) & 7];
            }
            for (int y = 0; y < 4; ++y, out += stride) {
                const uint32_t row = indices >> (8 * y);
                const uint32_t* a = alpha + 4 * y;
                StoreRow(out, palette[row & 3] | a[0], palette[(row >> 2) & 3] | a[1], palette[(row >> 4) & 3] | a[2],
                    palette[(row >> 6) & 3] | a[3]);
            }
        }
    });
}

#if VM_DXT_SSSE3

// Byte-shuffle controls, built once. A control byte with the top bit set
// makes the shuffle write zero.
struct ShuffleTables {
    // For a row's four 2-bit colour indices: pixel p takes the four bytes of
    // palette entry index_p.
    alignas(16) uint8_t colorRow[256][16];
    // For the 3-bit alpha indices of pixels 8h..8h+7 (h = 0, 1): the two
    // bytes of an interpolated alpha part that hold index p go to 16-bit lane
    // p - 8h, and the lane's multiplier puts the index in its top 3 bits.
    alignas(16) uint8_t indexBytes[2][16];
    alignas(16) uint16_t indexShift[2][8];
    // For the sixteen alphas of a block in pixel order: row y's four go to
    // the alpha bytes of the row's pixels.
    alignas(16) uint8_t alphaRowToPixels[4][16];

    ShuffleTables()
    {
        std::memset(this, 0x80, sizeof *this);
        for (int bits = 0; bits < 256; ++bits)
            for (int p = 0; p < 4; ++p)
                for (int b = 0; b < 4; ++b)
                    colorRow[bits][4 * p + b] = uint8_t(4 * ((bits >> (2 * p)) & 3) + b);
        for (int p = 0; p < 16; ++p) {
            // Index p is bits 16 + 3p.. of the part, little-endian.
            const int bit = 16 + 3 * p;
            indexBytes[p / 8][2 * (p % 8)] = uint8_t(bit / 8);
            indexBytes[p / 8][2 * (p % 8) + 1] = uint8_t(bit / 8 + 1); // 8 reads as zero
            indexShift[p / 8][p % 8] = uint16_t(1u << (13 - bit % 8));
        }
        for (int y = 0; y < 4; ++y)
            for (int p = 0; p < 4; ++p)
                alphaRowToPixels[y][4 * p + 3] = uint8_t(4 * y + p);
    }
};

const ShuffleTables& Shuffles()
{
    static const ShuffleTables tables;
    return tables;
}

// Weights of the eight interpolated alpha values, as 16-bit lanes: value v is
// (w0[v] * alpha0 + w1[v] * alpha1) / d, the division done as a high
// multiplication by `reciprocal`, which is exact for every sum that can occur
// (at most 7 * 255); `fill` sets value 7 to 255 in the six-value mode.
struct AlphaWeights {
    __m128i w0;
    __m128i w1;
    __m128i reciprocal;
    __m128i fill;
};

[[gnu::target("ssse3")]] const AlphaWeights* AlphaWeightTable()
{
    // [0]: alpha0 <= alpha1 (four interpolated values, then 0 and 255);
    // [1]: alpha0 > alpha1 (six interpolated values).
    static const AlphaWeights table[2] = {
        {_mm_setr_epi16(5, 0, 4, 3, 2, 1, 0, 0), _mm_setr_epi16(0, 5, 1, 2, 3, 4, 0, 0), _mm_set1_epi16(13108),
            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, char(0xFF), 0, 0, 0, 0, 0, 0, 0, 0)},
        {_mm_setr_epi16(7, 0, 6, 5, 4, 3, 2, 1), _mm_setr_epi16(0, 7, 1, 2, 3, 4, 5, 6), _mm_set1_epi16(9363),
            _mm_setzero_si128()},
    };
    return table;
}

// The eight alpha values of an interpolated alpha part in bytes 0..7.
[[gnu::target("ssse3")]] inline __m128i InterpolatedAlphaValues(uint32_t alpha0, uint32_t alpha1,
    const AlphaWeights* weights)
{
    const AlphaWeights& w = weights[alpha0 > alpha1 ? 1 : 0];
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_set1_epi16(short(alpha0)), w.w0),
        _mm_mullo_epi16(_mm_set1_epi16(short(alpha1)), w.w1));
    const __m128i values = _mm_mulhi_epu16(sum, w.reciprocal);
    return _mm_or_si128(_mm_packus_epi16(values, values), w.fill);
}

[[gnu::target("ssse3")]] inline __m128i LoadControl(const void* control)
{
    return _mm_load_si128(static_cast<const __m128i*>(control));
}

// Writes one block's four rows.
template <BlockLayout layout, typename Source>
[[gnu::target("ssse3"), gnu::always_inline]] inline void DrawBlockSsse3(const Source& source, uint64_t index,
    uint8_t* out, size_t stride, const ShuffleTables& tables, const AlphaWeights* weights)
{
    const uint32_t endpoints = source.Endpoints(index);
    const uint32_t indices = source.Indices(index);
    const auto p = PaletteOf(uint16_t(endpoints), uint16_t(endpoints >> 16), layout != BlockLayout::ColorOnly);
    __m128i palette = _mm_setr_epi32(int(p[0]), int(p[1]), int(p[2]), int(p[3]));

    if constexpr (layout == BlockLayout::ColorOnly) {
        for (int y = 0; y < 4; ++y, out += stride) {
            const __m128i row = _mm_shuffle_epi8(palette, LoadControl(tables.colorRow[(indices >> (8 * y)) & 0xFF]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), row);
        }
    } else if constexpr (layout == BlockLayout::ExplicitAlpha) {
        palette = _mm_and_si128(palette, _mm_set1_epi32(0x00FFFFFF));
        // The sixteen 4-bit alphas as bytes v << 4 in pixel order: the low
        // nibble of each part byte is the even pixel, the high nibble the odd.
        const __m128i part = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source.AlphaBytes(index)));
        const __m128i even = _mm_and_si128(_mm_slli_epi16(part, 4), _mm_set1_epi8(char(0xF0)));
        const __m128i odd = _mm_and_si128(part, _mm_set1_epi8(char(0xF0)));
        const __m128i alphas = _mm_unpacklo_epi8(even, odd);
        for (int y = 0; y < 4; ++y, out += stride) {
            const __m128i alpha = _mm_shuffle_epi8(alphas, LoadControl(tables.alphaRowToPixels[y]));
            const __m128i color = _mm_shuffle_epi8(palette, LoadControl(tables.colorRow[(indices >> (8 * y)) & 0xFF]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(color, alpha));
        }
    } else {
        palette = _mm_and_si128(palette, _mm_set1_epi32(0x00FFFFFF));
        const uint8_t* partBytes = source.AlphaBytes(index);
        const __m128i alphaValues = InterpolatedAlphaValues(partBytes[0], partBytes[1], weights);
        // The sixteen 3-bit indices as bytes: each 16-bit lane takes the two
        // part bytes that hold its index, a multiplication moves the index
        // to the top of the lane and a shift brings it down.
        const __m128i part = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(partBytes));
        const __m128i first = _mm_srli_epi16(_mm_mullo_epi16(_mm_shuffle_epi8(part, LoadControl(tables.indexBytes[0])),
                                                 LoadControl(tables.indexShift[0])),
            13);
        const __m128i second = _mm_srli_epi16(_mm_mullo_epi16(_mm_shuffle_epi8(part, LoadControl(tables.indexBytes[1])),
                                                  LoadControl(tables.indexShift[1])),
            13);
        const __m128i alphas = _mm_shuffle_epi8(alphaValues, _mm_packus_epi16(first, second));
        for (int y = 0; y < 4; ++y, out += stride) {
            const __m128i alpha = _mm_shuffle_epi8(alphas, LoadControl(tables.alphaRowToPixels[y]));
            const __m128i color = _mm_shuffle_epi8(palette, LoadControl(tables.colorRow[(indices >> (8 * y)) & 0xFF]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(color, alpha));
        }
    }
}

// The block order of ForEachBlock, written out: a lambda would not be
// compiled for SSSE3.
template <BlockLayout layout, typename Source>
[[gnu::target("ssse3")]] void DecodeBlocksSsse3(const Source& source, uint32_t blocksPerRow, uint32_t blockRows,
    size_t stride, uint8_t* pixels)
{
    const ShuffleTables& tables = Shuffles();
    const AlphaWeights* weights = AlphaWeightTable();
    const uint64_t usable = source.Count();
    uint64_t index = 0;
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* rowStart = pixels + size_t(4 * r) * stride;
        for (uint32_t c = 0; c < blocksPerRow; ++c, ++index) {
            if (index >= usable)
                return;
            DrawBlockSsse3<layout>(source, index, rowStart + size_t(16) * c, stride, tables, weights);
        }
    }
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif // VM_DXT_SSSE3

} // namespace

bool FastestBlockLoopIsVectorised()
{
#if VM_DXT_SSSE3
    return HasSsse3();
#else
    return false;
#endif
}

namespace {

template <BlockLayout layout, typename Source>
void DecodeBlocksInto(const Source& source, uint32_t blocksPerRow, uint32_t blockRows, size_t stride, uint8_t* pixels,
    BlockLoop loop)
{
#if VM_DXT_SSSE3
    if (loop == BlockLoop::Fastest && HasSsse3()) {
        DecodeBlocksSsse3<layout>(source, blocksPerRow, blockRows, stride, pixels);
        return;
    }
#endif
    (void)loop;
    DecodeBlocksPortable<layout>(source, blocksPerRow, blockRows, stride, pixels);
}

// The blocks of a source from block `first` on, as a source of the same
// kind, so that the loops stay as they are for a whole image.
template <BlockLayout layout>
InterleavedBlocks<layout> BlocksFrom(const InterleavedBlocks<layout>& source, uint64_t first)
{
    const uint64_t skipped = std::min<uint64_t>(first, source.Count()) * InterleavedBlocks<layout>::kBlockSize;
    return {source.blocks.subspan(size_t(skipped))};
}

BlockPlanes BlocksFrom(const BlockPlanes& source, uint64_t first)
{
    if (first >= source.count)
        return {};
    BlockPlanes rest = source;
    if (rest.alpha)
        rest.alpha += 8 * first;
    rest.endpoints += 4 * first;
    rest.indices += 4 * first;
    rest.count -= first;
    return rest;
}

// About this many blocks (a million pixels) are drawn between two looks at
// the stop request.
constexpr uint64_t kBlocksPerBand = uint64_t(1) << 16;

// Draws the image a band of block rows at a time, so that a stop request is
// noticed within a band. False when it was stopped.
template <BlockLayout layout, typename Source>
bool DecodeBandsInto(const Source& source, uint32_t blocksPerRow, uint32_t blockRows, size_t stride, uint8_t* pixels,
    BlockLoop loop, const std::atomic<bool>* stop)
{
    const uint32_t bandRows = uint32_t(std::max<uint64_t>(1, kBlocksPerBand / std::max<uint32_t>(blocksPerRow, 1)));
    for (uint32_t row = 0; row < blockRows; row += bandRows) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const Source band = BlocksFrom(source, uint64_t(row) * blocksPerRow);
        DecodeBlocksInto<layout>(band, blocksPerRow, std::min(bandRows, blockRows - row), stride,
            pixels + size_t(4 * row) * stride, loop);
    }
    return true;
}

template <typename MakeSource>
std::optional<ByteBuffer> DecodeImage(BlockLayout layout, uint16_t width, uint16_t height, BlockLoop loop,
    const std::atomic<bool>* stop, MakeSource makeSource)
{
    const auto bytes = AllocatableSize(CheckedMul(uint64_t(width) * height, 4));
    if (!bytes)
        return std::nullopt;
    auto buffer = ByteBuffer::Zeroed(*bytes);
    if (!buffer)
        return std::nullopt;

    const uint32_t blocksPerRow = width / 4u;
    const uint32_t blockRows = height / 4u;
    const size_t stride = size_t(width) * 4;
    bool done = true;
    switch (layout) {
    case BlockLayout::ColorOnly:
        done = DecodeBandsInto<BlockLayout::ColorOnly>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::ColorOnly> {}), blocksPerRow, blockRows, stride,
            buffer->data(), loop, stop);
        break;
    case BlockLayout::ExplicitAlpha:
        done = DecodeBandsInto<BlockLayout::ExplicitAlpha>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::ExplicitAlpha> {}), blocksPerRow, blockRows,
            stride, buffer->data(), loop, stop);
        break;
    case BlockLayout::InterpolatedAlpha:
        done = DecodeBandsInto<BlockLayout::InterpolatedAlpha>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::InterpolatedAlpha> {}), blocksPerRow, blockRows,
            stride, buffer->data(), loop, stop);
        break;
    }
    if (!done)
        return std::nullopt;
    return buffer;
}

} // namespace

std::optional<ByteBuffer> DecodeBlockImage(BlockLayout layout, std::span<const uint8_t> blocks, uint16_t width,
    uint16_t height, BlockLoop loop, const std::atomic<bool>* stop)
{
    return DecodeImage(layout, width, height, loop, stop,
        [&](auto kind) { return InterleavedBlocks<decltype(kind)::value> {blocks}; });
}

std::optional<ByteBuffer> DecodePlanarBlockImage(BlockLayout layout, std::span<const uint8_t> planes,
    uint64_t blockCount, uint16_t width, uint16_t height, BlockLoop loop, const std::atomic<bool>* stop)
{
    const uint64_t alphaBytes = layout == BlockLayout::ColorOnly ? 0 : 8 * blockCount;
    BlockPlanes source;
    if (blockCount <= planes.size() / 8 && planes.size() >= alphaBytes + 8 * blockCount) {
        // No alpha plane without alpha parts.
        source.alpha = alphaBytes > 0 ? planes.data() : nullptr;
        source.endpoints = planes.data() + alphaBytes;
        source.indices = planes.data() + alphaBytes + 4 * blockCount;
        source.count = blockCount;
    }
    return DecodeImage(layout, width, height, loop, stop, [&](auto) { return source; });
}

} // namespace vm
