// Decodes arbitrary entry bytes as a texture container.

#include "common/Diagnostics.h"
#include "texture/TextureDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        vm::SetDiagnosticSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    // Huge images are legal up to the decoder's limit but make every run
    // take a second; their allocation path has its own test. Keep the fuzzer
    // on the stream parsing.
    const vm::TextureHeader header = vm::ReadTextureHeader(std::span<const uint8_t>(data, size));
    if (uint64_t(header.width) * header.height > (uint64_t(1) << 18))
        return 0;
    auto texture = vm::DecodeTexture(std::span<const uint8_t>(data, size));
    if (texture.ok() && texture.image.pixels.size() != size_t(texture.image.width) * texture.image.height * 4)
        __builtin_trap();
    return 0;
}
