#pragma once
// The image view's tooltip: the pixel under the pointer and the texture.

#include <cstdint>
#include <string>

namespace vm {

// "Pixel 12, 5\nR 255  G 128  B 0  A 255\n64 x 32 ATEXDXT5, 400 %": the
// pixel's position and its decoded channels (0xAARRGGBB, whatever channels
// the view shows), the texture's size and variant, and the zoom.
std::string PixelReadoutText(int x, int y, uint32_t argb, int width, int height, const std::string& variant,
    int zoomPercent);

} // namespace vm
