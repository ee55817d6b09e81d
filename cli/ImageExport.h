#pragma once
// Image entries (texture containers and DDS files) as image files: decoded,
// then encoded in memory with the system's encoders (the same the window's image export uses), so that a
// failure never touches the destination.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {
struct ImageExportFormat;
}

namespace vm::cli {

// Decodes an image entry of `contentType` and encodes it in `format`. On
// failure `error` says why: empty when the texture could not be decoded (the
// decoder has already written its message).
bool EncodeEntryImage(std::span<const uint8_t> content, int32_t contentType, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error);

} // namespace vm::cli
