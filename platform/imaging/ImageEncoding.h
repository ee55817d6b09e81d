#pragma once
// Encoding a decoded picture into the bytes of an image file, in memory, with
// the system's encoders (Qt's image writers; GDI+ in Windows builds without
// Qt). Encoding in memory first means that a picture an encoder refuses, or
// one that does not fit in memory, never touches the destination: the file
// is written afterwards, in one piece, by WriteFileSafely.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {

struct ImageExportFormat;

// `bgra`: width * height pixels, bytes blue, green, red, alpha (straight
// alpha), rows top to bottom, stride width * 4. On failure `error` says why
// and `encoded` is empty.
bool EncodeImage(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error);

// False in a build without any image encoder.
bool ImageEncodingAvailable();

} // namespace vm
