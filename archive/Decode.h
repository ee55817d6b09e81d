#pragma once
// Decompression of an entry's stored bytes (LZ77 with per-block prefix codes).

#include "common/ByteBuffer.h"

#include <cstdint>
#include <optional>
#include <span>

namespace vm {

struct DecodeResult {
    // The content, exactly declaredLength bytes; nullopt when decoding failed.
    std::optional<ByteBuffer> content;
    // The declared content length (the last whole 32-bit word of the stored
    // bytes). Set whenever there are at least 8 stored bytes, also on failure.
    uint32_t declaredLength = 0;
};

// Longest content a stream may declare (1 GiB). A few hundred stored bytes
// can legitimately expand to gigabytes, and a damaged length word claims up
// to 4 GiB; such a stream is refused (no content, declared length reported)
// rather than allowed to take that much memory and time.
constexpr uint32_t kMaxDeclaredLength = uint32_t(1) << 30;

// Decodes the stored bytes. Never reads outside `stored`; keeps no state.
DecodeResult Decode(std::span<const uint8_t> stored);

} // namespace vm
