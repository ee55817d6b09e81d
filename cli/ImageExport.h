#pragma once
// Texture entries written as image files, through the encoders the GUI's
// image export uses. Only available in builds with the Qt image writers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm::cli {

// ".png", ".bmp", ".jpg" or ".tiff" for a format name such as "png" or
// "JPEG"; nullopt for an unknown one.
std::optional<std::string> ImageExtensionForFormat(const std::string& format);

// Decodes the texture container and writes it to `path` with the encoder its
// extension names. On failure `error` says why: empty when the texture could
// not be decoded (the decoder has already written its message).
bool ExportTextureAsImage(std::span<const uint8_t> content, const std::string& path, std::string& error);

} // namespace vm::cli
