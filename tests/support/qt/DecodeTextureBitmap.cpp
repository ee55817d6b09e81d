#include "tests/support/qt/DecodeTextureBitmap.h"

#include "texture/TextureDecoder.h"

#include <optional>
#include <utility>

namespace vm::test {

DecodedTexture DecodeTextureBitmap(std::span<const uint8_t> entry)
{
    std::optional<TexturePixels> decoded = DecodeTexture(entry);
    if (!decoded)
        return {};
    return WrapTexturePixels(std::move(*decoded));
}

} // namespace vm::test
