/*
 * Compresses RGBA pictures into DXT blocks, one 4x4 block at a time. EncodeBlocks walks the block
 * grid, loads each block as packed pixels, and stores an optional 8-byte alpha part followed by
 * the 8-byte colour part. The colour part takes two real pixels as endpoints, quantizes them,
 * orders them where the layout reads a mode from their order, and only then picks indices against
 * the resulting palette. Blocks do not depend on each other, and no state outlives a call.
 */
#include "writer/DxtEncoder.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vm {
namespace {

int Red(uint32_t pixel) { return int((pixel >> 16) & 0xFF); }
int Green(uint32_t pixel) { return int((pixel >> 8) & 0xFF); }
int Blue(uint32_t pixel) { return int(pixel & 0xFF); }
int Alpha(uint32_t pixel) { return int(pixel >> 24); }

// Nearest RGB565 code for the decoder, which expands a code q to q << 3 (or
// q << 2 for green) without bit replication.
uint16_t QuantizeRgb565(int red, int green, int blue)
{
    // Adding half a step rounds to the nearest code: red 100 gives 104 >> 3 = 13, which decodes to
    // 104. The clamp is needed at the top, where 255 gives 259 >> 3 = 32, one more than five bits
    // hold.
    const int r = std::min(31, (red + 4) >> 3);
    const int g = std::min(63, (green + 2) >> 2);
    const int b = std::min(31, (blue + 4) >> 3);
    return uint16_t((r << 11) | (g << 5) | b);
}

int ColorDistance(uint32_t a, uint32_t b)
{
    // Squared distance over red, green and blue with equal weights; alpha plays no part.
    const int dr = Red(a) - Red(b);
    const int dg = Green(a) - Green(b);
    const int db = Blue(a) - Blue(b);
    return dr * dr + dg * dg + db * db;
}

// The two opaque pixels at the ends of the colours' principal axis (found by
// power iteration on the covariance matrix).
std::pair<uint32_t, uint32_t> PrincipalEndpoints(const RgbaBlock& pixels, const bool* used)
{
    double mean[3] = {0, 0, 0};
    int count = 0;
    for (int p = 0; p < 16; ++p) {
        if (!used[p])
            continue;
        mean[0] += Red(pixels[p]);
        mean[1] += Green(pixels[p]);
        mean[2] += Blue(pixels[p]);
        ++count;
    }
    // At least one pixel must be used, or this divides by zero. EncodeColorPart returns early for
    // a block without used pixels.
    for (double& m : mean)
        m /= count;

    // The sums are not divided by the count, because only the direction of the axis matters and
    // each iteration rescales it.
    double cov[3][3] = {};
    for (int p = 0; p < 16; ++p) {
        if (!used[p])
            continue;
        const double d[3] = {Red(pixels[p]) - mean[0], Green(pixels[p]) - mean[1], Blue(pixels[p]) - mean[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                cov[i][j] += d[i] * d[j];
    }
    double axis[3] = {1, 1, 1};
    for (int iteration = 0; iteration < 8; ++iteration) {
        double next[3];
        for (int i = 0; i < 3; ++i)
            next[i] = cov[i][0] * axis[0] + cov[i][1] * axis[1] + cov[i][2] * axis[2];
        const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        // When all used pixels share one colour, the matrix is zero and there is nothing to
        // normalize. The axis then keeps its last value, and both endpoints come out as that
        // colour.
        if (length < 1e-9)
            break;
        for (int i = 0; i < 3; ++i)
            axis[i] = next[i] / length;
    }

    double lowest = 1e30;
    double highest = -1e30;
    uint32_t low = 0;
    uint32_t high = 0;
    for (int p = 0; p < 16; ++p) {
        if (!used[p])
            continue;
        // The mean need not be subtracted here: it would shift every projection by the same amount
        // and leave the extremes where they are.
        const double t = Red(pixels[p]) * axis[0] + Green(pixels[p]) * axis[1] + Blue(pixels[p]) * axis[2];
        if (t < lowest) {
            lowest = t;
            low = pixels[p];
        }
        if (t > highest) {
            highest = t;
            high = pixels[p];
        }
    }
    return {low, high};
}

} // namespace

RgbaBlock LoadRgbaBlock(std::span<const uint8_t> rgba, uint16_t width, uint32_t bx, uint32_t by)
{
    RgbaBlock block;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // For width 8, bx 1, by 0, x 2 and y 1 this is pixel 1 * 8 + 4 + 2 = 14, so byte 56,
            // and it lands in block[6].
            const uint64_t offset = ((uint64_t(by) * 4 + y) * width + bx * 4 + x) * 4;
            const uint32_t r = LoadU8(rgba, offset);
            const uint32_t g = LoadU8(rgba, offset + 1);
            const uint32_t b = LoadU8(rgba, offset + 2);
            const uint32_t a = LoadU8(rgba, offset + 3);
            block[4 * y + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return block;
}

ColorPart EncodeColorPart(const RgbaBlock& pixels, bool colorOnly)
{
    bool used[16];
    bool anyTransparent = false;
    bool solid = true;
    int first = -1;
    for (int p = 0; p < 16; ++p) {
        // Outside the DXT1 rules every pixel counts as used, whatever its alpha, since the alpha
        // part carries transparency there.
        used[p] = !colorOnly || Alpha(pixels[p]) >= 128;
        anyTransparent |= !used[p];
        if (!used[p])
            continue;
        if (first < 0)
            first = p;
        else if ((pixels[p] & 0xFFFFFF) != (pixels[first] & 0xFFFFFF))
            solid = false;
    }
    // Reached only under the DXT1 rules, when all 16 pixels are below the alpha threshold.
    if (first < 0)
        return {0xFFFFFFFEu, 0xFFFFFFFFu};
    // A single colour mixed with transparent pixels must not take this path, because those pixels
    // need index 3 of a three-colour block.
    if (solid && !anyTransparent) {
        const uint32_t c = pixels[first];
        return SynthesizeSolidColorBlock(uint8_t(Red(c)), uint8_t(Green(c)), uint8_t(Blue(c)), colorOnly);
    }

    const auto [low, high] = PrincipalEndpoints(pixels, used);
    uint16_t c0 = QuantizeRgb565(Red(high), Green(high), Blue(high));
    uint16_t c1 = QuantizeRgb565(Red(low), Green(low), Blue(low));
    if (anyTransparent) {
        // Three-colour block: index 3 is transparent black.
        if (c0 > c1)
            std::swap(c0, c1);
    } else if (colorOnly) {
        // A DXT1 decoder reads the mode from the endpoint order, and c0 > c1 means four colours.
        // Swapping is harmless at this point because no index has been chosen yet.
        if (c0 < c1)
            std::swap(c0, c1);
        // Close colours can quantize to the same code, as reds 100 and 101 both give 13. Equal
        // endpoints would select the three-colour mode, so one is moved by a single step; code 0
        // has nothing below it, so there c0 goes up instead.
        if (c0 == c1) {
            if (c0 == 0)
                c0 = 1;
            else
                c1 = uint16_t(c0 - 1);
        }
    }

    // The palette must be built from the final endpoints, after any swap or step, or the indices
    // would refer to other colours.
    const auto palette = ColorPalette(c0, c1, !colorOnly);
    // In a three-colour block index 3 means transparent, so opaque pixels may only choose from the
    // first three entries.
    const int choices = anyTransparent ? 3 : 4;
    uint32_t indices = 0;
    for (int p = 0; p < 16; ++p) {
        // Unused pixels skip the search and keep index 3, the transparent entry.
        uint32_t best = 3;
        if (used[p]) {
            // Larger than any possible distance (3 * 255 * 255 = 195075), so the first entry is
            // always accepted. On a tie the lower index stays.
            int bestDistance = 1 << 30;
            for (int i = 0; i < choices; ++i) {
                const int distance = ColorDistance(pixels[p], palette[i]);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = uint32_t(i);
                }
            }
        }
        indices |= best << (2 * p);
    }
    return {uint32_t(c0) | (uint32_t(c1) << 16), indices};
}

uint64_t EncodeExplicitAlphaPart(const RgbaBlock& pixels)
{
    uint64_t part = 0;
    for (int p = 0; p < 16; ++p) {
        // Rounds to the nearest multiple of 16: alpha 100 gives 108 / 16 = 6, read back as 96.
        // Alpha 248 and above would give 16, so the result is held to four bits.
        const uint64_t v = uint64_t(std::min(15, (Alpha(pixels[p]) + 8) / 16));
        part |= v << (4 * p);
    }
    return part;
}

uint64_t EncodeInterpolatedAlphaPart(const RgbaBlock& pixels)
{
    int lowest = 255;
    int highest = 0;
    for (uint32_t pixel : pixels) {
        lowest = std::min(lowest, Alpha(pixel));
        highest = std::max(highest, Alpha(pixel));
    }
    // Equal endpoints would not satisfy alpha0 > alpha1, so this case leaves before the
    // eight-value palette is used. Index 0 everywhere selects alpha0, which is exact.
    if (lowest == highest)
        return uint64_t(lowest) | (uint64_t(lowest) << 8);

    // alpha0 > alpha1 selects the eight-value palette.
    const auto values = InterpolatedAlphaPalette(uint8_t(highest), uint8_t(lowest));
    uint64_t part = uint64_t(highest) | (uint64_t(lowest) << 8);
    for (int p = 0; p < 16; ++p) {
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < 8; ++i) {
            const int distance = std::abs(int(values[i]) - Alpha(pixels[p]));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        // The two endpoints fill the low 16 bits, and sixteen 3-bit indices fill the other 48; the
        // last one starts at bit 61.
        part |= uint64_t(best) << (16 + 3 * p);
    }
    return part;
}

std::vector<uint8_t> EncodeBlocks(BlockLayout layout, std::span<const uint8_t> rgba, uint16_t width, uint16_t height)
{
    const uint32_t blockSize = BlockSize(layout);
    // Counted from the area, not from the grid: 6x8 gives 3 blocks, while the loops below fill 1 *
    // 2 and leave the third zero.
    const uint64_t blockCount = uint64_t(width) * height / 16;
    std::vector<uint8_t> blocks(size_t(blockCount * blockSize), 0);
    const uint32_t blocksPerRow = width / 4u;
    const uint32_t blockRows = height / 4u;
    for (uint32_t by = 0; by < blockRows; ++by) {
        for (uint32_t bx = 0; bx < blocksPerRow; ++bx) {
            const RgbaBlock pixels = LoadRgbaBlock(rgba, width, bx, by);
            uint8_t* block = blocks.data() + (size_t(by) * blocksPerRow + bx) * blockSize;
            const ColorPart color = EncodeColorPart(pixels, layout == BlockLayout::ColorOnly);
            if (layout == BlockLayout::ExplicitAlpha)
                StoreLE64(block, EncodeExplicitAlphaPart(pixels));
            else if (layout == BlockLayout::InterpolatedAlpha)
                StoreLE64(block, EncodeInterpolatedAlphaPart(pixels));
            // The colour part is the last 8 bytes of a block: offset 0 in an 8-byte block, and
            // offset 8, behind the alpha part, in a 16-byte one.
            StoreLE32(block + blockSize - 8, color.endpoints);
            StoreLE32(block + blockSize - 4, color.indices);
        }
    }
    return blocks;
}

} // namespace vm
