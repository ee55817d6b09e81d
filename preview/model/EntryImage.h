#pragma once
// Which entries are shown and exported as images, and how their content
// becomes pixels: ATEX / ATTX texture containers through the texture
// decoder, plain DDS files through the DDS decoder. Shared by the window's
// selection and the command line's exports.

#include "texture/TextureDecoder.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vm {

// The texture container kinds (1 to 14) and DDS files.
bool IsImageEntryType(int32_t contentType);

// Decodes an image entry. On failure `why` says why for a DDS file whose
// pixel format is not one that is decoded; it is empty when a damaged
// texture or DDS header was the cause (a diagnostic line has then been
// written, as the texture decoder does).
// A set `stop` ends the decode early: nullopt, `why` empty, nothing written.
[[nodiscard]] std::optional<TexturePixels> DecodeEntryImage(std::span<const uint8_t> content, int32_t contentType,
    std::string& why, const std::atomic<bool>* stop = nullptr);

// DecodeEntryImage reduced to fit a box x box square (texture/Thumbnail.h):
// the picture the gallery shows and vellumark-cli thumbnails writes.
std::optional<TexturePixels> DecodeEntryThumbnail(std::span<const uint8_t> content, int32_t contentType, uint32_t box,
    std::string& why, const std::atomic<bool>* stop = nullptr);

// An image entry's width and height as its header gives them; 0 x 0 for
// any other entry.
struct ImageExtent {
    uint32_t width = 0;
    uint32_t height = 0;
};
ImageExtent ImageExtentOf(std::span<const uint8_t> content, int32_t contentType);

// The pixel memory an image entry's header asks for (width x height x 4
// bytes), read from the content's first bytes; 0 for any other entry.
uint64_t ImagePixelBytes(std::span<const uint8_t> content, int32_t contentType);

// Whether an entry whose content begins with `head` may turn out to be an
// image: one of the image types, or not classified yet and starting like a
// texture container or a DDS file.
bool MayBeImage(std::span<const uint8_t> head, int32_t contentType);

// What kind of texture an image entry holds, for the pixel inspector: the
// type's name for a container ("ATEXDXT5"), "DDS" and the pixel format for a
// DDS file ("DDS DXT1", "DDS A8R8G8B8").
std::string ImageVariantText(std::span<const uint8_t> content, int32_t contentType);

} // namespace vm
