/*
 * Builds the three-line text by plain concatenation, unpacking the channels from the packed
 * colour.
 */
#include "preview/model/PixelReadout.h"

namespace vm {

std::string PixelReadoutText(int x, int y, uint32_t argb, int width, int height, const std::string& variant,
    int zoomPercent)
{
    auto n = [](uint32_t v) { return std::to_string(v); };
    std::string text = "Pixel " + std::to_string(x) + ", " + std::to_string(y) + "\n";
    // argb is unsigned, so the shift by 24 leaves alpha alone without a mask.
    text += "R " + n((argb >> 16) & 0xFF) + "  G " + n((argb >> 8) & 0xFF) + "  B " + n(argb & 0xFF) + "  A "
        + n(argb >> 24) + "\n";
    text += std::to_string(width) + " x " + std::to_string(height);
    // An empty variant also drops its blank, giving "64 x 32, 400 %".
    if (!variant.empty())
        text += " " + variant;
    text += ", " + std::to_string(zoomPercent) + " %";
    return text;
}

} // namespace vm
