#pragma once
// The pixels the image view shows for the part of a zoomed image in view,
// worked out from the texels under that part alone: zooming out and the
// channel views never make a copy of the whole image, and their cost
// follows the view's size rather than the image's.

#include "preview/model/ImageChannels.h"

#include <cstddef>
#include <cstdint>

namespace vm {

// Decoded pixels: width x height of 4 bytes (blue, green, red, alpha), rows
// `stride` bytes apart.
struct PixelGrid {
    const uint8_t* bgra = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0;
};

// A reduced view pixel averages at most this many texels along each axis,
// spread evenly over those it covers (all of them down to 1/16).
constexpr int kMaxSamplesPerAxis = 16;

// The texel column (or row) range that zoomed column `zoomed` covers, for an
// image side of `size` texels shown as `zoomedSize` columns: [first, end),
// one texel at least; an enlarged image repeats each texel over several
// columns.
struct TexelSpan {
    int first = 0;
    int end = 0;
};
TexelSpan TexelsUnder(int zoomed, int size, int zoomedSize);

// Writes the view rectangle at (x, y), w x h, of the image zoomed to
// zoomedWidth x zoomedHeight (ZoomedExtent of each side) and shown through
// `channels`, as premultiplied 0xAARRGGBB pixels into `out`, rows
// `outStride` pixels apart. Each view pixel is the average, in premultiplied
// colour, of the texels under it (the channel view applied to each texel
// first); points outside the zoomed image are transparent.
void RenderZoomedRegion(const PixelGrid& image, int zoomedWidth, int zoomedHeight, ImageChannels channels, int x, int y,
    int w, int h, uint32_t* out, size_t outStride);

} // namespace vm
