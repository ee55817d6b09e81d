#pragma once
// The palettes of DXT blocks, shared by the single-block functions and the
// image decoder loops, which inline them.

#include <array>
#include <cstdint>

namespace vm::dxt {

constexpr uint32_t PackPixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

// The four palette entries of a colour part (see ColorPalette), inlined into
// the block loops.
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

// The eight alpha values of an interpolated alpha part.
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

} // namespace vm::dxt
