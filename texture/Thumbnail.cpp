/*
 * Shrinks a BGRA picture with a box filter whose size is worked out first. The extent splits the
 * picture into whole-pixel blocks, one per thumbnail pixel, and each band of rows is summed in one
 * pass before its output row is written. Integer arithmetic throughout keeps the results exact and
 * repeatable.
 */
#include "texture/Thumbnail.h"

#include <algorithm>
#include <vector>

namespace vm {

ThumbnailExtent ThumbnailExtentFor(uint32_t width, uint32_t height, uint32_t box)
{
    if (width == 0 || height == 0 || box == 0)
        return {};
    if (width <= box && height <= box)
        return {width, height};
    // The longer side becomes the box; the shorter one follows, rounded.
    if (width >= height) {
        // Adding half the divisor rounds to nearest: 300 x 200 in a box of 128 gives (25600 + 150)
        // / 300 = 85. A 1000 x 2 strip would round to 0, hence the minimum of 1.
        const uint64_t h = (uint64_t(height) * box + width / 2) / width;
        return {box, uint32_t(std::max<uint64_t>(h, 1))};
    }
    const uint64_t w = (uint64_t(width) * box + height / 2) / height;
    return {uint32_t(std::max<uint64_t>(w, 1)), box};
}

std::optional<TexturePixels> ScaleToThumbnail(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
    uint32_t box)
{
    const ThumbnailExtent extent = ThumbnailExtentFor(width, height, box);
    // The size check keeps the raw pointer reads below inside `bgra`; the 0xFFFF limit is what
    // TexturePixels' 16-bit sides can hold.
    if (extent.width == 0 || bgra.size() != size_t(width) * height * 4 || extent.width > 0xFFFF
        || extent.height > 0xFFFF)
        return std::nullopt;
    std::optional<ByteBuffer> out = ByteBuffer::Zeroed(size_t(extent.width) * extent.height * 4);
    if (!out)
        return std::nullopt;
    TexturePixels thumb {std::move(*out), uint16_t(extent.width), uint16_t(extent.height)};
    if (extent.width == width && extent.height == height) {
        std::copy(bgra.begin(), bgra.end(), thumb.pixels.data());
        return thumb;
    }
    // Thumbnail column x covers picture columns [x * width / w, (x + 1) * width / w),
    // never empty since w <= width; the same for rows.
    const uint32_t w = extent.width, h = extent.height;
    std::vector<uint32_t> columnStart(w + 1);
    // The extra last entry equals width, so neighbouring entries bound each column: 5 pixels into
    // 2 columns gives 0, 2, 5.
    for (uint32_t x = 0; x <= w; ++x)
        columnStart[x] = uint32_t(uint64_t(x) * width / w);
    // Per thumbnail column of the band being summed: alpha-weighted blue,
    // green and red, alpha, and the pixel count.
    struct Sums {
        uint64_t b, g, r, a, n;
    };
    std::vector<Sums> sums(w);
    uint8_t* dst = thumb.pixels.data();
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), Sums {});
        const uint32_t rowEnd = uint32_t(uint64_t(y + 1) * height / h);
        for (uint32_t row = uint32_t(uint64_t(y) * height / h); row < rowEnd; ++row) {
            const uint8_t* src = bgra.data() + size_t(row) * width * 4;
            for (uint32_t x = 0; x < w; ++x) {
                Sums& s = sums[x];
                for (uint32_t c = columnStart[x]; c < columnStart[x + 1]; ++c) {
                    const uint8_t* p = src + size_t(c) * 4;
                    const uint32_t a = p[3];
                    s.b += p[0] * a;
                    s.g += p[1] * a;
                    s.r += p[2] * a;
                    s.a += a;
                }
                s.n += columnStart[x + 1] - columnStart[x];
            }
        }
        for (uint32_t x = 0; x < w; ++x, dst += 4) {
            const Sums& s = sums[x];
            // A fully transparent block keeps the zeroed buffer's black and avoids dividing by
            // zero. One opaque and one clear pixel keep the opaque colour, with alpha (255 + 1) /
            // 2 = 128.
            if (s.a != 0) {
                dst[0] = uint8_t((s.b + s.a / 2) / s.a);
                dst[1] = uint8_t((s.g + s.a / 2) / s.a);
                dst[2] = uint8_t((s.r + s.a / 2) / s.a);
            }
            dst[3] = uint8_t((s.a + s.n / 2) / s.n);
        }
    }
    return thumb;
}

} // namespace vm
