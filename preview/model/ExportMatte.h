#pragma once
// What transparent pixels are composed over when an image is saved in a
// format without alpha (JPEG): the background the user chose for the view,
// so that the file looks like the preview rather than showing black.

#include <cstdint>
#include <span>

namespace vm {

struct ExportMatte {
    bool checkerboard = false;
    // 0xAARRGGBB of a solid matte (alpha ignored).
    uint32_t color = 0xFF000000u;
};

// The matte of a background choice (0 White, 1 Black, 2 Grey, 3 Check, any
// other: none, for which the view shows its button face `buttonFace`).
ExportMatte MatteForBackground(int32_t background, uint32_t buttonFace);

// The matte's colour at an image pixel; the checkerboard is the view's:
// 8-pixel squares, white at the image's top left, light grey (200) beside.
uint32_t MatteColorAt(const ExportMatte& matte, uint32_t x, uint32_t y);

// Composes straight-alpha BGRA pixels (bytes blue, green, red, alpha) over
// the matte into opaque BGRA pixels in `out`, rounding each channel to the
// nearest value. False when the sizes do not match width x height.
bool ComposeOverMatte(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ExportMatte& matte,
    std::span<uint8_t> out);

} // namespace vm
