/*
 * Passes an entry through the texture decoder and moves the decoded image into the bitmap wrapper;
 * failure gives an empty result.
 */
#include "tests/support/qt/DecodeTextureBitmap.h"

#include "texture/TextureDecoder.h"

#include <utility>

namespace vm::test {

DecodedTexture DecodeTextureBitmap(std::span<const uint8_t> entry)
{
    TextureDecodeResult decoded = DecodeTexture(entry);
    if (!decoded.ok())
        return {};
    return WrapTexturePixels(std::move(decoded.image));
}

} // namespace vm::test
