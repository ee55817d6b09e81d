#pragma once
// Decoded textures as Qt images that draw straight from the decoder's pixel
// memory. The image does not own or copy that memory, so the two travel
// together in DecodedTexture, which always destroys the image first.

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

// An image and the pixel memory it wraps; both empty when decoding failed.
class DecodedTexture {
public:
    DecodedTexture() = default;
    DecodedTexture(DecodedTexture&& other) noexcept = default;
    DecodedTexture& operator=(DecodedTexture&& other) noexcept;
    DecodedTexture(const DecodedTexture&) = delete;
    DecodedTexture& operator=(const DecodedTexture&) = delete;
    ~DecodedTexture() { Reset(); }

    bool empty() const { return !bitmap; }
    // Releases the image, then its pixel memory.
    void Reset();

    // Declared before the image, so that it is destroyed after it.
    ByteBuffer pixels;
    std::unique_ptr<QImage> bitmap;
};

// Wraps decoded pixels; empty (and the pixels released) when the image
// cannot be made.
DecodedTexture WrapTexturePixels(TexturePixels decoded);

// Decodes a texture container entry into an image. Empty when the container
// cannot be decoded (the decoder has written its message) or is 0 pixels wide
// or high.
DecodedTexture DecodeTextureBitmap(std::span<const uint8_t> entry);

} // namespace vm
