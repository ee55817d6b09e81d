#pragma once
// JPEG files through libjpeg-turbo, set up as the exports have always
// written them: quality 75 with the standard tables, colour sampled at half
// the resolution both ways (4:2:0), baseline, and a JFIF header of 100
// pixels per inch. A JPEG has no alpha: the colours are encoded as they are
// (callers compose translucent pixels over a background first). Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

// `bgra`: width * height pixels, bytes blue, green, red, alpha, rows top to
// bottom, stride width * 4. On failure `error` says why and `jpeg` is empty;
// a side longer than the format's 65,500 pixels is refused.
[[nodiscard]] bool EncodeJpeg(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
    std::vector<uint8_t>& jpeg, std::string& error);

} // namespace vm
