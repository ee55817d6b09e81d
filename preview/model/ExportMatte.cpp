/*
 * Maps a background choice to a solid colour or checkerboard, then blends an image over it pixel
 * by pixel. ComposeOverMatte asks MatteColorAt for the colour under each pixel, so both kinds of
 * matte share one blending loop.
 */
#include "preview/model/ExportMatte.h"

#include "preview/model/PreviewMenuTable.h"

namespace vm {

ExportMatte MatteForBackground(int32_t background, uint32_t buttonFace)
{
    switch (background) {
    case int32_t(PreviewBackground::White):
        return {false, 0xFFFFFFFFu};
    case int32_t(PreviewBackground::Black):
        return {false, 0xFF000000u};
    case int32_t(PreviewBackground::Grey):
        return {false, 0xFF808080u};
    case int32_t(PreviewBackground::Check):
        return {true, 0};
    default:
        return {false, buttonFace | 0xFF000000u};
    }
}

uint32_t MatteColorAt(const ExportMatte& matte, uint32_t x, uint32_t y)
{
    if (!matte.checkerboard)
        return matte.color | 0xFF000000u;
    // Equal halves give white: (0,0) and (8,8) are white, (8,0) is grey.
    return ((x % 16 < 8) == (y % 16 < 8)) ? 0xFFFFFFFFu : 0xFFC8C8C8u;
}

bool ComposeOverMatte(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ExportMatte& matte,
    std::span<uint8_t> out)
{
    // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits and let the size
    // check pass on empty buffers.
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (bgra.size() != bytes || out.size() != bytes)
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t i = (size_t(y) * width + x) * 4;
            const uint32_t alpha = bgra[i + 3];
            const uint32_t under = MatteColorAt(matte, x, y);
            for (int c = 0; c < 3; ++c) {
                const uint32_t back = (under >> (8 * c)) & 0xFF;
                // Adding 127 rounds to nearest: 150 at alpha 100 over black is 15000 / 255 = 58.8,
                // stored as 59 rather than 58.
                out[i + c] = uint8_t((bgra[i + c] * alpha + back * (255 - alpha) + 127) / 255);
            }
            out[i + 3] = 255;
        }
    }
    return true;
}

} // namespace vm
