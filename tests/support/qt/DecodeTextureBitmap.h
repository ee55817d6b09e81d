#pragma once
// A texture container decoded into the image the preview shows, as the
// window does it for a selected texture.

#include "platform/TextureBitmap.h"

#include <cstdint>
#include <span>

namespace vm::test {

// Empty when the container cannot be decoded (the decoder has written its
// message) or is 0 pixels wide or high.
DecodedTexture DecodeTextureBitmap(std::span<const uint8_t> entry);

} // namespace vm::test
