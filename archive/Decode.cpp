#include "archive/Decode.h"

// Placeholder until the decoder lands: every stream fails to decode.
namespace vm {
DecodeResult Decode(std::span<const uint8_t> stored)
{
    DecodeResult r;
    if (stored.size() >= 8)
        r.declaredLength = uint32_t(stored[stored.size() / 4 * 4 - 4]) | uint32_t(stored[stored.size() / 4 * 4 - 3]) << 8
            | uint32_t(stored[stored.size() / 4 * 4 - 2]) << 16 | uint32_t(stored[stored.size() / 4 * 4 - 1]) << 24;
    return r;
}
} // namespace vm
