#pragma once
// TIFF files through libtiff, as the exports have always written them:
// uncompressed 8-bit red, green, blue and unassociated (straight) alpha,
// rows top to bottom, 100 pixels per inch. Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

// `bgra`: width * height pixels, bytes blue, green, red, alpha, rows top to
// bottom, stride width * 4. On failure `error` says why and `tiff` is empty.
[[nodiscard]] bool EncodeTiff(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
    std::vector<uint8_t>& tiff, std::string& error);

} // namespace vm
