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

std::unique_ptr<QImage> CreateTextureBitmap(ByteBuffer pixels, uint16_t width, uint16_t height)
{
    if (pixels.data() == nullptr || width == 0 || height == 0 || pixels.size() < size_t(width) * height * 4)
        return nullptr;
    auto* owned = new (std::nothrow) ByteBuffer(std::move(pixels));
    if (owned == nullptr)
        return nullptr;
    // The image's shared data calls this once its last copy is gone.
    const QImageCleanupFunction release = [](void* memory) { delete static_cast<ByteBuffer*>(memory); };
    std::unique_ptr<QImage> image(new (std::nothrow)
            QImage(owned->data(), width, height, qsizetype(width) * 4, QImage::Format_ARGB32, release, owned));
    if (!image || image->isNull()) {
        // A null image never calls its cleanup function.
        image.reset();
        delete owned;
        return nullptr;
    }
    return image;
}

DecodedTexture& DecodedTexture::operator=(DecodedTexture&& other) noexcept
{
    if (this != &other) {
        Reset();
        bitmap = std::move(other.bitmap);
        pixels = other.pixels;
        other.pixels = {};
    }
    return *this;
}

void DecodedTexture::Reset()
{
    pixels = {};
    bitmap.reset();
}

DecodedTexture WrapTexturePixels(TexturePixels decoded)
{
    DecodedTexture result;
    result.bitmap = CreateTextureBitmap(std::move(decoded.pixels), decoded.width, decoded.height);
    if (result.bitmap)
        result.pixels = {result.bitmap->constBits(), size_t(result.bitmap->sizeInBytes())};
    return result;
}

} // namespace vm
