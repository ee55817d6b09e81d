#pragma once
// PNG files written for speed: every row is filtered with Up (the
// difference to the row above, which suits decoded textures, whose 4 x 4
// blocks repeat colours down the rows) and the whole image is compressed in
// one call to libdeflate at a low level. Files come out about as large as a
// thorough encoder's, many times faster. The file holds exactly the given
// pixels: 8-bit RGBA, or RGB when every pixel is opaque. Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

// `bgra`: width * height pixels, bytes blue, green, red, alpha (straight
// alpha), rows top to bottom, stride width * 4. On failure `error` says why
// and `png` is empty. `png` keeps its capacity, so that a caller encoding
// many images can reuse one vector.
[[nodiscard]] bool EncodePng(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& png,
    std::string& error);

} // namespace vm
