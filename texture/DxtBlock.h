#pragma once
// Operations on single 4x4 blocks of the three DXT block kinds that texture
// containers use.
//
// Pixels are 32-bit values 0xAARRGGBB; in a pixel buffer each one is stored
// little-endian, so the bytes are blue, green, red, alpha. Pixel p of a block
// is 4*y + x with row 0 at the top.

#include <array>
#include <cstdint>

namespace vm {

enum class BlockLayout {
    ColorOnly,         // 8 bytes: colour part (DXT1)
    ExplicitAlpha,     // 16 bytes: 4-bit alpha part, then colour part (DXT2, DXT3, DXTN)
    InterpolatedAlpha, // 16 bytes: interpolated alpha part, then colour part (DXT4, DXT5, DXTL)
};

constexpr uint32_t BlockSize(BlockLayout layout) { return layout == BlockLayout::ColorOnly ? 8 : 16; }

// The 8-byte colour part as its two little-endian words: `endpoints` holds
// color0 in the low 16 bits and color1 in the high 16 bits (RGB565 each);
// `indices` holds 2 bits per pixel, pixel p in bits 2p..2p+1.
struct ColorPart {
    uint32_t endpoints = 0;
    uint32_t indices = 0;

    uint16_t color0() const { return uint16_t(endpoints); }
    uint16_t color1() const { return uint16_t(endpoints >> 16); }
    friend bool operator==(const ColorPart&, const ColorPart&) = default;
};

using BlockPixels = std::array<uint32_t, 16>;
using BlockAlphas = std::array<uint8_t, 16>;
using ExplicitAlphaBlock = std::array<uint8_t, 16>;

// An RGB565 value expanded to 0xFFRRGGBB by shifting each field into the top
// of its byte; the low bits stay zero (no bit replication), so full intensity
// is 248 for red and blue and 252 for green.
constexpr uint32_t ExpandRgb565(uint16_t color)
{
    const uint32_t blue = uint32_t(color & 0x1F) << 3;
    const uint32_t green = uint32_t((color >> 5) & 0x3F) << 2;
    const uint32_t red = uint32_t(color >> 11) << 3;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// The four palette entries of a colour part. The four-colour palette is used
// when `fourColorOnly` is set (every 16-byte block) or color0 > color1;
// otherwise entry 2 is the midpoint and entry 3 transparent black. All
// interpolations drop the fraction.
std::array<uint32_t, 4> ColorPalette(uint16_t color0, uint16_t color1, bool fourColorOnly);

// The eight alpha values an interpolated alpha part can select from.
std::array<uint8_t, 8> InterpolatedAlphaPalette(uint8_t alpha0, uint8_t alpha1);

// 16 pixels of one colour part.
BlockPixels DecodeColorBlock(ColorPart part, bool fourColorOnly);

// 16 alphas of an explicit alpha part, read as a little-endian 64-bit value
// (pixel p in bits 4p..4p+3). A 4-bit value v becomes v << 4, so 15 is 240.
BlockAlphas DecodeExplicitAlpha(uint64_t alphaPart);

// 16 alphas of an interpolated alpha part, read as a little-endian 64-bit
// value: alpha0 in bits 0..7, alpha1 in bits 8..15, then 3 bits per pixel.
BlockAlphas DecodeInterpolatedAlpha(uint64_t alphaPart);

// The colour part that shows one solid colour: its endpoints and an index
// shared by all sixteen pixels. With `threeColorAllowed` the result may be a
// three-colour block (color0 <= color1, every index 2); otherwise it always
// has color0 > color1.
ColorPart SynthesizeSolidColorBlock(uint8_t red, uint8_t green, uint8_t blue, bool threeColorAllowed);

// Left-right and top-bottom mirror images of a 16-byte explicit alpha block.
// The endpoints word is kept as it is.
ExplicitAlphaBlock MirrorBlockHorizontally(const ExplicitAlphaBlock& block);
ExplicitAlphaBlock MirrorBlockVertically(const ExplicitAlphaBlock& block);

} // namespace vm
