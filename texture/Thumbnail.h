#pragma once
// Thumbnails of decoded images: the size a picture is shown or written at
// when it must fit a square box (the gallery's cells, vellumark-cli
// thumbnails), and the reduction of its pixels to that size. The window and
// the command line both go through these two functions, so a thumbnail looks
// the same in both.

#include "texture/TextureDecoder.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vm {

// The box of the gallery's thumbnails and of vellumark-cli thumbnails
// without --size, in pixels.
constexpr uint32_t kDefaultThumbnailSize = 128;

struct ThumbnailExtent {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const ThumbnailExtent&) const = default;
};

// The largest thumbnail of a width x height picture that fits in box x box:
// the aspect ratio kept (rounded to the nearest pixel), never larger than
// the picture, and at least one pixel each way. An empty picture or box
// gives 0 x 0.
ThumbnailExtent ThumbnailExtentFor(uint32_t width, uint32_t height, uint32_t box);

// The picture (BGRA, straight alpha, stride width * 4) reduced to
// ThumbnailExtentFor(width, height, box): each thumbnail pixel is the
// average of the block of picture pixels it covers, its colour weighted by
// their alpha, so that the colour of transparent pixels does not bleed into
// the edges of what is drawn. A picture that already fits is copied.
// nullopt when the memory cannot be had or the sizes do not agree.
std::optional<TexturePixels> ScaleToThumbnail(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
    uint32_t box);

} // namespace vm
