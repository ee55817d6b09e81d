#pragma once
// Windows bitmaps as the exports have always written them: 24 bits per
// pixel (a bitmap of this kind has no alpha, so it is dropped and the
// colours are kept as they are), rows bottom up, 100 pixels per inch.
// Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

// `bgra`: width * height pixels, bytes blue, green, red, alpha, rows top to
// bottom, stride width * 4. On failure `error` says why and `bmp` is empty.
[[nodiscard]] bool EncodeBmp(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& bmp,
    std::string& error);

} // namespace vm
