/*
 * Draws one rectangle of a zoomed image by averaging the texels under each view pixel. The texel
 * positions are worked out first, once per column and once per row, and the pixel loop then
 * combines the two lists. Each sampled texel goes through the channel view, is premultiplied and
 * summed, and the rounded average is written out. Nothing is kept between calls.
 */
#include "preview/model/ImageRegion.h"

#include "common/ByteReader.h"

#include <algorithm>
#include <vector>

namespace vm {
namespace {

// The texels one view column (or row) averages: `count` positions from
// `first` in the list of positions.
struct Samples {
    std::vector<int> positions;
    // Running start indexes: columns with 3, 0 and 2 texels give 0, 3, 3, 5. Column i owns
    // first[i] up to first[i + 1], so one without texels has two equal neighbours.
    std::vector<uint32_t> first; // per view column, into positions; one more at the end
};

// The sample positions of view columns from..from + n - 1 of a side.
Samples SamplesFor(int from, int n, int size, int zoomedSize)
{
    Samples s;
    s.first.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        s.first.push_back(uint32_t(s.positions.size()));
        const int zoomed = from + i;
        if (zoomed < 0 || zoomed >= zoomedSize)
            continue; // outside the image: no texels
        const TexelSpan span = TexelsUnder(zoomed, size, zoomedSize);
        const int covered = span.end - span.first;
        // Up to 16 texels are all taken; of 32, k = 0, 1 and 15 pick offsets 1, 3 and 31.
        if (covered <= kMaxSamplesPerAxis) {
            for (int t = span.first; t < span.end; ++t)
                s.positions.push_back(t);
        } else {
            // Evenly spread, each at the middle of its share.
            for (int k = 0; k < kMaxSamplesPerAxis; ++k)
                s.positions.push_back(
                    span.first + int((int64_t(2 * k + 1) * covered) / (2 * int64_t(kMaxSamplesPerAxis))));
        }
    }
    s.first.push_back(uint32_t(s.positions.size()));
    return s;
}

} // namespace

TexelSpan TexelsUnder(int zoomed, int size, int zoomedSize)
{
    if (size <= 0 || zoomedSize <= 0)
        return {};
    const int first = int(int64_t(zoomed) * size / zoomedSize);
    const int end = int(int64_t(zoomed + 1) * size / zoomedSize);
    // When enlarging, both divisions can give the same texel: a side of 4 shown as 16 gives 1 and
    // 1 for column 5, widened here to [1, 2).
    return {first, std::max(end, first + 1)};
}

void RenderZoomedRegion(const PixelGrid& image, int zoomedWidth, int zoomedHeight, ImageChannels channels, int x, int y,
    int w, int h, uint32_t* out, size_t outStride)
{
    // Must come before SamplesFor, where a negative count would become a huge reserve.
    if (w <= 0 || h <= 0)
        return;
    const Samples columns = SamplesFor(x, w, image.width, zoomedWidth);
    const Samples rows = SamplesFor(y, h, image.height, zoomedHeight);
    for (int oy = 0; oy < h; ++oy) {
        uint32_t* line = out + size_t(oy) * outStride;
        const uint32_t r0 = rows.first[size_t(oy)], r1 = rows.first[size_t(oy) + 1];
        for (int ox = 0; ox < w; ++ox) {
            const uint32_t c0 = columns.first[size_t(ox)], c1 = columns.first[size_t(ox) + 1];
            const uint32_t count = (r1 - r0) * (c1 - c0);
            if (count == 0) {
                line[ox] = 0;
                continue;
            }
            uint32_t a = 0, r = 0, g = 0, b = 0;
            for (uint32_t ry = r0; ry < r1; ++ry) {
                const uint8_t* texels = image.bgra + size_t(rows.positions[ry]) * image.stride;
                for (uint32_t cx = c0; cx < c1; ++cx) {
                    // The channel view comes before premultiplying, so a view that makes pixels
                    // opaque also averages them with equal weight.
                    const uint32_t argb = MapChannels(LoadLE32At(texels + size_t(columns.positions[cx]) * 4), channels);
                    const uint32_t alpha = argb >> 24;
                    a += alpha;
                    if (alpha == 255) {
                        r += (argb >> 16) & 0xFF;
                        g += (argb >> 8) & 0xFF;
                        b += argb & 0xFF;
                    } else {
                        // Premultiplied, rounded to the nearest level.
                        r += (((argb >> 16) & 0xFF) * alpha + 127) / 255;
                        g += (((argb >> 8) & 0xFF) * alpha + 127) / 255;
                        b += ((argb & 0xFF) * alpha + 127) / 255;
                    }
                }
            }
            // Adding half rounds to nearest without passing 255: four full texels give (1020 + 2)
            // / 4 = 255, so no channel spills into its neighbour's bits.
            const uint32_t half = count / 2;
            line[ox] = ((a + half) / count) << 24 | ((r + half) / count) << 16 | ((g + half) / count) << 8
                | ((b + half) / count);
        }
    }
}

} // namespace vm
