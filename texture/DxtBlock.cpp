#include "texture/DxtBlock.h"

#include "common/ByteReader.h"
#include "common/CheckedSize.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vm {
namespace {

constexpr uint32_t PackPixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// Bit-replicating expansions: the code whose expansion does not exceed a value
// is what the solid-colour synthesis measures its position from.
constexpr int Expand5(int q) { return (q << 3) | (q >> 2); }
constexpr int Expand6(int q) { return (q << 2) | (q >> 4); }

struct SolidChannel {
    int q = 0;   // largest code whose expansion does not exceed the value
    int t = 0;   // position above that code, in twelfths of one code step
    int e0 = 0;  // endpoint codes for color0 and color1
    int e1 = 0;
};

SolidChannel PlaceSolidChannel(int value, bool sixBits)
{
    SolidChannel c;
    int lo = 0;
    int hi = 0;
    if (sixBits) {
        c.q = (value - (value >> 6)) >> 2;
        lo = Expand6(c.q);
        hi = Expand6(c.q + 1);
    } else {
        c.q = (value - (value >> 5)) >> 3;
        lo = Expand5(c.q);
        hi = Expand5(c.q + 1);
    }
    c.t = 12 * (value - lo) / (hi - lo);
    if (c.t < 2) {
        c.e0 = c.q;
        c.e1 = c.q;
    } else if (c.t < 6) {
        c.e0 = c.q;
        c.e1 = c.q + 1;
    } else if (c.t < 10) {
        c.e0 = c.q + 1;
        c.e1 = c.q;
    } else {
        c.e0 = c.q + 1;
        c.e1 = c.q + 1;
    }
    return c;
}

// Reverses the four 4-bit values in each 16-bit half of a word.
constexpr uint32_t ReverseNibblesPerRow(uint32_t word)
{
    uint32_t out = 0;
    for (int row = 0; row < 2; ++row) {
        const uint32_t half = (word >> (16 * row)) & 0xFFFF;
        const uint32_t reversed = ((half & 0x000F) << 12) | ((half & 0x00F0) << 4)
            | ((half & 0x0F00) >> 4) | ((half & 0xF000) >> 12);
        out |= reversed << (16 * row);
    }
    return out;
}

// Reverses the four 2-bit values in each byte of a word.
constexpr uint32_t ReversePairsPerByte(uint32_t word)
{
    return ((word & 0x03030303u) << 6) | ((word & 0x0C0C0C0Cu) << 2) | ((word & 0x30303030u) >> 2)
        | ((word & 0xC0C0C0C0u) >> 6);
}

constexpr uint32_t SwapHalves(uint32_t word) { return (word << 16) | (word >> 16); }

constexpr uint32_t ReverseBytes(uint32_t word)
{
    return (word << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

uint32_t Word(const ExplicitAlphaBlock& block, int offset)
{
    return LoadLE32(block, uint64_t(offset));
}

void PutWord(ExplicitAlphaBlock& block, int offset, uint32_t word)
{
    StoreLE32(block.data() + offset, word);
}

inline BlockPixels SelectColors(const std::array<uint32_t, 4>& palette, uint32_t indices)
{
    BlockPixels pixels;
    for (int p = 0; p < 16; ++p)
        pixels[p] = palette[(indices >> (2 * p)) & 3];
    return pixels;
}

// The palette, inlined into the block loops.
[[gnu::always_inline]] inline std::array<uint32_t, 4> PaletteOf(uint16_t color0, uint16_t color1, bool fourColorOnly)
{
    const uint32_t r0 = uint32_t(color0 >> 11) << 3;
    const uint32_t g0 = uint32_t((color0 >> 5) & 0x3F) << 2;
    const uint32_t b0 = uint32_t(color0 & 0x1F) << 3;
    const uint32_t r1 = uint32_t(color1 >> 11) << 3;
    const uint32_t g1 = uint32_t((color1 >> 5) & 0x3F) << 2;
    const uint32_t b1 = uint32_t(color1 & 0x1F) << 3;

    std::array<uint32_t, 4> palette;
    palette[0] = PackPixel(r0, g0, b0, 255);
    palette[1] = PackPixel(r1, g1, b1, 255);
    if (fourColorOnly || color0 > color1) {
        palette[2] = PackPixel((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
        palette[3] = PackPixel((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
    } else {
        palette[2] = PackPixel((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
        palette[3] = 0;
    }
    return palette;
}

// The interpolated alpha values, inlined into the block loops.
[[gnu::always_inline]] inline std::array<uint8_t, 8> AlphaPaletteOf(uint8_t alpha0, uint8_t alpha1)
{
    const uint32_t a0 = alpha0;
    const uint32_t a1 = alpha1;
    std::array<uint8_t, 8> values;
    values[0] = alpha0;
    values[1] = alpha1;
    if (a0 > a1) {
        for (uint32_t i = 1; i <= 6; ++i)
            values[1 + i] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i <= 4; ++i)
            values[1 + i] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        values[6] = 0;
        values[7] = 255;
    }
    return values;
}

} // namespace

std::array<uint32_t, 4> ColorPalette(uint16_t color0, uint16_t color1, bool fourColorOnly)
{
    return PaletteOf(color0, color1, fourColorOnly);
}

std::array<uint8_t, 8> InterpolatedAlphaPalette(uint8_t alpha0, uint8_t alpha1)
{
    return AlphaPaletteOf(alpha0, alpha1);
}

BlockPixels DecodeColorBlock(ColorPart part, bool fourColorOnly)
{
    return SelectColors(ColorPalette(part.color0(), part.color1(), fourColorOnly), part.indices);
}

BlockAlphas DecodeExplicitAlpha(uint64_t alphaPart)
{
    BlockAlphas alphas;
    for (int p = 0; p < 16; ++p)
        alphas[p] = uint8_t(((alphaPart >> (4 * p)) & 0xF) << 4);
    return alphas;
}

BlockAlphas DecodeInterpolatedAlpha(uint64_t alphaPart)
{
    const auto values = InterpolatedAlphaPalette(uint8_t(alphaPart), uint8_t(alphaPart >> 8));
    const uint64_t field = alphaPart >> 16;
    BlockAlphas alphas;
    for (int p = 0; p < 16; ++p)
        alphas[p] = values[(field >> (3 * p)) & 7];
    return alphas;
}

ColorPart SynthesizeSolidColorBlock(uint8_t red, uint8_t green, uint8_t blue, bool threeColorAllowed)
{
    const SolidChannel channels[3] = {
        PlaceSolidChannel(red, false),
        PlaceSolidChannel(green, true),
        PlaceSolidChannel(blue, false),
    };
    uint32_t c0 = uint32_t((channels[0].e0 << 11) | (channels[1].e0 << 5) | channels[2].e0);
    uint32_t c1 = uint32_t((channels[0].e1 << 11) | (channels[1].e1 << 5) | channels[2].e1);

    // The average position of the block's colour between the two endpoints,
    // over the channels whose endpoints differ, in twelfths from color0.
    int n = 0;
    int s = 0;
    for (const SolidChannel& c : channels) {
        if (c.e0 == c.e1)
            continue;
        ++n;
        s += c.e0 == c.q ? c.t : 12 - c.t;
    }
    int avg = n > 0 ? (s + n / 2) / n : 0;

    const bool threeColor = threeColorAllowed && (avg == 5 || avg == 6 || n == 0);
    if (n == 0 && !threeColor) {
        // Equal endpoints would select the three-colour palette: make them
        // differ by one and point every pixel at the endpoint that is exact.
        if (c1 == 0xFFFF) {
            c0 -= 1;
            avg = 12;
        } else {
            c1 += 1;
            avg = 0;
        }
    }
    if ((threeColor && c0 > c1) || (!threeColor && c0 <= c1)) {
        std::swap(c0, c1);
        avg = 12 - avg;
    }

    uint32_t index;
    if (threeColor)
        index = 2;
    else if (avg < 2)
        index = 0;
    else if (avg < 6)
        index = 2;
    else if (avg < 10)
        index = 3;
    else
        index = 1;

    ColorPart part;
    part.endpoints = (c0 & 0xFFFF) | ((c1 & 0xFFFF) << 16);
    part.indices = index * 0x55555555u;
    return part;
}

ExplicitAlphaBlock MirrorBlockHorizontally(const ExplicitAlphaBlock& block)
{
    ExplicitAlphaBlock out = block;
    PutWord(out, 0, ReverseNibblesPerRow(Word(block, 0)));
    PutWord(out, 4, ReverseNibblesPerRow(Word(block, 4)));
    PutWord(out, 12, ReversePairsPerByte(Word(block, 12)));
    return out;
}

ExplicitAlphaBlock MirrorBlockVertically(const ExplicitAlphaBlock& block)
{
    ExplicitAlphaBlock out = block;
    PutWord(out, 0, SwapHalves(Word(block, 4)));
    PutWord(out, 4, SwapHalves(Word(block, 0)));
    PutWord(out, 12, ReverseBytes(Word(block, 12)));
    return out;
}

namespace {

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
    uint32_t Endpoints(uint64_t i) const { return LoadLE32At(endpoints + 4 * i); }
    uint32_t Indices(uint64_t i) const { return LoadLE32At(indices + 4 * i); }
};

// One pass over the whole blocks in block order, each pixel written once.
template <BlockLayout layout, typename Source>
void DecodeBlocksInto(const Source& source, uint32_t blocksPerRow, uint32_t blockRows, size_t stride,
                      uint8_t* pixels)
{
    const uint64_t usable = source.Count();
    uint64_t index = 0;
    for (uint32_t r = 0; r < blockRows; ++r) {
        uint8_t* rowStart = pixels + size_t(4 * r) * stride;
        for (uint32_t c = 0; c < blocksPerRow; ++c, ++index) {
            if (index >= usable)
                return;
            const uint32_t endpoints = source.Endpoints(index);
            const uint32_t indices = source.Indices(index);
            auto palette = PaletteOf(uint16_t(endpoints), uint16_t(endpoints >> 16),
                                     layout != BlockLayout::ColorOnly);
            uint8_t* out = rowStart + size_t(16) * c;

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
                    StoreRow(out, palette[row & 3] | a[0], palette[(row >> 2) & 3] | a[1],
                             palette[(row >> 4) & 3] | a[2], palette[(row >> 6) & 3] | a[3]);
                }
            }
        }
    }
}

template <typename MakeSource>
std::optional<ByteBuffer> DecodeImage(BlockLayout layout, uint16_t width, uint16_t height, MakeSource makeSource)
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
    switch (layout) {
    case BlockLayout::ColorOnly:
        DecodeBlocksInto<BlockLayout::ColorOnly>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::ColorOnly> {}), blocksPerRow, blockRows,
            stride, buffer->data());
        break;
    case BlockLayout::ExplicitAlpha:
        DecodeBlocksInto<BlockLayout::ExplicitAlpha>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::ExplicitAlpha> {}), blocksPerRow,
            blockRows, stride, buffer->data());
        break;
    case BlockLayout::InterpolatedAlpha:
        DecodeBlocksInto<BlockLayout::InterpolatedAlpha>(
            makeSource(std::integral_constant<BlockLayout, BlockLayout::InterpolatedAlpha> {}), blocksPerRow,
            blockRows, stride, buffer->data());
        break;
    }
    return buffer;
}

} // namespace

std::optional<ByteBuffer> DecodeBlockImage(BlockLayout layout, std::span<const uint8_t> blocks,
                                           uint16_t width, uint16_t height)
{
    return DecodeImage(layout, width, height, [&](auto kind) {
        return InterleavedBlocks<decltype(kind)::value> {blocks};
    });
}

std::optional<ByteBuffer> DecodePlanarBlockImage(BlockLayout layout, std::span<const uint8_t> planes,
                                                 uint64_t blockCount, uint16_t width, uint16_t height)
{
    const uint64_t alphaBytes = layout == BlockLayout::ColorOnly ? 0 : 8 * blockCount;
    BlockPlanes source;
    if (blockCount <= planes.size() / 8 && planes.size() >= alphaBytes + 8 * blockCount) {
        source.alpha = planes.data();
        source.endpoints = planes.data() + alphaBytes;
        source.indices = planes.data() + alphaBytes + 4 * blockCount;
        source.count = blockCount;
    }
    return DecodeImage(layout, width, height, [&](auto) { return source; });
}

} // namespace vm
