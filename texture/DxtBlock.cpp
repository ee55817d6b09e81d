#include "texture/DxtBlock.h"

#include "common/ByteReader.h"
#include "texture/DxtPalette.h"

#include <utility>

namespace vm {
namespace {

using dxt::PackPixel;

// Bit-replicating expansions: the code whose expansion does not exceed a value
// is what the solid-colour synthesis measures its position from.
constexpr int Expand5(int q) { return (q << 3) | (q >> 2); }
constexpr int Expand6(int q) { return (q << 2) | (q >> 4); }

struct SolidChannel {
    int q = 0;  // largest code whose expansion does not exceed the value
    int t = 0;  // position above that code, in twelfths of one code step
    int e0 = 0; // endpoint codes for color0 and color1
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
        const uint32_t reversed
            = ((half & 0x000F) << 12) | ((half & 0x00F0) << 4) | ((half & 0x0F00) >> 4) | ((half & 0xF000) >> 12);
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

uint32_t Word(const ExplicitAlphaBlock& block, int offset) { return LoadLE32(block, uint64_t(offset)); }

void PutWord(ExplicitAlphaBlock& block, int offset, uint32_t word) { StoreLE32(block.data() + offset, word); }

inline BlockPixels SelectColors(const std::array<uint32_t, 4>& palette, uint32_t indices)
{
    BlockPixels pixels;
    for (int p = 0; p < 16; ++p)
        pixels[p] = palette[(indices >> (2 * p)) & 3];
    return pixels;
}

} // namespace

std::array<uint32_t, 4> ColorPalette(uint16_t color0, uint16_t color1, bool fourColorOnly)
{
    return dxt::PaletteOf(color0, color1, fourColorOnly);
}

std::array<uint8_t, 8> InterpolatedAlphaPalette(uint8_t alpha0, uint8_t alpha1)
{
    return dxt::AlphaPaletteOf(alpha0, alpha1);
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

} // namespace vm
