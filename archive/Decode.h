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

// The declared content length: the last whole 32-bit word of the stored
// bytes; 0 when there are fewer than 8.
uint32_t DeclaredLength(std::span<const uint8_t> stored);

// Longest content that `storedBytes` bytes of stream can produce; a longer
// declared length is refused like one above kMaxDeclaredLength.
//
// The bound follows from the format. Let S be the stream's bits (32 per whole
// word, the length word included). The header takes 8 of them. A symbol
// writes at most 271 bytes (the longest match: 258 - 2 + M, M <= 15).
//  - A symbol that consumes at least one bit (its code or extra bits) writes
//    at most 271 bytes per bit.
//  - A symbol that consumes no bits is a literal/length code of length 0 or
//    an unfilled slot of an incomplete code. An unfilled slot decodes as
//    literal 0: one byte. A length-0 code exists only when no symbol of the
//    description got a length, and it then belongs to symbol N - 1; for it
//    to be a match, N >= 257, so all 257 or more lengths are sent as 0. A
//    code-length symbol covers at most 8 lengths; the cheapest for a run of
//    8 zeros (byte 224) has 5 bits, any other run of zeros has at least 4
//    bits, so at least 32 * 5 + 4 = 164 bits, plus 16 for N. With the
//    distance description (16 bits at least) and the 4 bits of c, such a
//    block costs at least 200 bits and holds at most 16 * 4096 symbols:
//    65536 * 271 bytes. Any block costs at least 36 bits, so zero-bit
//    literals make at most 65536 / 36 bytes per bit.
// Every block that lies within the stored bits thus writes at most
// R = 65536 * 271 / 200 (about 88,800) bytes per bit it spends. Bits past
// the last word read as zero: the one block that starts inside the stream
// and runs past its end writes at most 65536 * 271 bytes, and blocks that
// start past the end write only zeros, which the zero-filled content
// already holds. Hence at most R * (S - 8) + 65536 * 271 bytes.
uint64_t MaxDecodableLength(size_t storedBytes);

// Decodes the stored bytes. Never reads outside `stored`; keeps no state.
DecodeResult Decode(std::span<const uint8_t> stored);

} // namespace vm
