#pragma once
// Decoded textures as Qt images that draw straight from the decoder's pixel
// memory. The image of a DecodedTexture owns that memory: it is released
// with the image and with the last copy made of it (copies share it rather
// than duplicate it), so the clipboard can hold the image without a second
// copy of its pixels.

#include "common/ByteBuffer.h"
#include "texture/TextureDecoder.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <span>

namespace vm {

// A 32-bit ARGB image of width x height over `pixels` (bytes blue, green,
// red, alpha; stride width * 4), without copying: the memory must outlive
// the image and every copy made of it. nullptr when either side is 0 or the
// image cannot be made.
std::unique_ptr<QImage> CreateTextureBitmap(uint8_t* pixels, uint16_t width, uint16_t height);

// The same image owning `pixels`: they go when the image and its last copy
// are gone. nullptr (and the pixels released) as above.
std::unique_ptr<QImage> CreateTextureBitmap(ByteBuffer pixels, uint16_t width, uint16_t height);

// An image and the pixel memory it draws from and owns; both empty when
// decoding failed.
class DecodedTexture {
public:
    DecodedTexture() = default;
    DecodedTexture(DecodedTexture&& other) noexcept { *this = std::move(other); }
    DecodedTexture& operator=(DecodedTexture&& other) noexcept;
    DecodedTexture(const DecodedTexture&) = delete;
    DecodedTexture& operator=(const DecodedTexture&) = delete;
    ~DecodedTexture() { Reset(); }

    bool empty() const { return !bitmap; }
    // Releases the image, and with it its pixel memory unless a copy of the
    // image still holds it.
    void Reset();

    std::unique_ptr<QImage> bitmap;
    // The pixel memory the image draws from, for reading.
    std::span<const uint8_t> pixels;
};

// Wraps decoded pixels; empty (and the pixels released) when the image
// cannot be made.
DecodedTexture WrapTexturePixels(TexturePixels decoded);

} // namespace vm
