#pragma once
// Encoding a decoded picture into the bytes of an image file, in memory: on
// Windows with the system's encoders (GDI+), elsewhere through Debian's
// general libraries (PNG through its own fast path). Every export, in the
// window and on the command line, encodes through this one call. Encoding
// in memory first means that a picture an encoder refuses, or one that does
// not fit in memory, never touches the destination: the file is written
// afterwards, in one piece, by WriteFileSafely. Qt-free.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

struct ImageExportFormat;

// `bgra`: width * height pixels, bytes blue, green, red, alpha (straight
// alpha), rows top to bottom, stride width * 4. On failure `error` says why
// and `encoded` is empty. `encoded` keeps its capacity where the encoder
// allows, so that a caller encoding many images may reuse one vector. May be
// called on several threads at once.
[[nodiscard]] bool EncodeImage(std::span<const uint8_t> bgra, uint32_t width, uint32_t height,
    const ImageExportFormat& format, std::vector<uint8_t>& encoded, std::string& error);

// False when the system's encoders cannot be started.
bool ImageEncodingAvailable();

} // namespace vm
