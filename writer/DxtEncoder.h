#pragma once
// A plain DXT block encoder for test pictures and the sample archive. It fits
// the endpoints along the colours' principal axis and picks each index by the
// decoder's own palette, so what it writes decodes as close as this simple
// fit allows. Not meant to rival production encoders.
//
// Input pixels are bytes red, green, blue, alpha per pixel, rows top to
// bottom, stride width * 4.

#include "texture/DxtBlock.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vm {

// 16 pixels of one block as 0xAARRGGBB values, pixel p = 4 * y + x.
using RgbaBlock = std::array<uint32_t, 16>;

// The colour part for a block. `colorOnly` selects the DXT1 rules: pixels
// with alpha below 128 become transparent (three-colour block, index 3) and
// an opaque block is always a four-colour block (color0 > color1). Blocks of
// one colour use SynthesizeSolidColorBlock, so that they can be coded as
// solid-colour runs; a DXT1 block with no opaque pixel is the transparent
// block 0xFFFE / 0xFFFF with every index 3.
ColorPart EncodeColorPart(const RgbaBlock& pixels, bool colorOnly);

// Explicit alpha part (4 bits per pixel, rounded to the nearest v << 4).
uint64_t EncodeExplicitAlphaPart(const RgbaBlock& pixels);

// Interpolated alpha part; a block of one alpha k is alpha0 = alpha1 = k with
// every index 0.
uint64_t EncodeInterpolatedAlphaPart(const RgbaBlock& pixels);

// The block array for an image: (width * height) / 16 blocks in row-major
// order with width / 4 blocks per row. Block positions that hold no whole
// block of the image (the array can be longer than (width / 4) * (height / 4))
// are zero.
std::vector<uint8_t> EncodeBlocks(BlockLayout layout, std::span<const uint8_t> rgba, uint16_t width, uint16_t height);

// The 4x4 block at block column bx, block row by of an RGBA image.
RgbaBlock LoadRgbaBlock(std::span<const uint8_t> rgba, uint16_t width, uint32_t bx, uint32_t by);

} // namespace vm
