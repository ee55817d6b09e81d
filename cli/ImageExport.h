#pragma once
// Texture entries as image files: decoded, then encoded in memory with the
// system's encoders (the same the window's image export uses), so that a
// failure never touches the destination.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vm {
struct ImageExportFormat;
}

namespace vm::cli {

// Decodes the texture container and encodes it in `format`. On failure
// `error` says why: empty when the texture could not be decoded (the
// decoder has already written its message).
bool EncodeTextureImage(std::span<const uint8_t> content, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error);

} // namespace vm::cli
