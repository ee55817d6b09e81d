#include "platform/TextureBitmap.h"

#include "texture/TextureDecoder.h"

#include <new>

namespace vm {

std::unique_ptr<QImage> CreateTextureBitmap(uint8_t* pixels, uint16_t width, uint16_t height)
{
    if (pixels == nullptr || width == 0 || height == 0)
        return nullptr;
    // From a non-const pointer, so that QImage uses the memory in place
    // instead of copying it on the first write.
    std::unique_ptr<QImage> image(
        new (std::nothrow) QImage(pixels, width, height, qsizetype(width) * 4, QImage::Format_ARGB32));
    if (!image || image->isNull())
        return nullptr;
    return image;
}

DecodedTexture& DecodedTexture::operator=(DecodedTexture&& other) noexcept
{
    if (this != &other) {
        Reset();
        pixels = std::move(other.pixels);
        bitmap = std::move(other.bitmap);
    }
    return *this;
}

void DecodedTexture::Reset()
{
    bitmap.reset();
    pixels = ByteBuffer();
}

DecodedTexture WrapTexturePixels(TexturePixels decoded)
{
    DecodedTexture result;
    std::unique_ptr<QImage> image = CreateTextureBitmap(decoded.pixels.data(), decoded.width, decoded.height);
    if (!image)
        return result; // the pixels go with `decoded`
    result.pixels = std::move(decoded.pixels);
    result.bitmap = std::move(image);
    return result;
}

DecodedTexture DecodeTextureBitmap(std::span<const uint8_t> entry)
{
    std::optional<TexturePixels> decoded = DecodeTexture(entry);
    if (!decoded)
        return {};
    return WrapTexturePixels(std::move(*decoded));
}

} // namespace vm
