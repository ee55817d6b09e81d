#pragma once
// Decompression of an entry's stored bytes (LZ77 with per-block prefix codes).

#include "common/ByteBuffer.h"

#include <cstdint>
#include <span>

namespace vm {

// How a decode ended.
enum class DecodeStatus {
    Decoded,
    NoLengthWord,  // fewer than 8 stored bytes: the stream declares no length
    LengthRefused, // the declared length is above kMaxDeclaredLength or more than the stored bytes can produce
    OutOfMemory,   // the content or a code table could not be allocated
    Damaged,       // the stream breaks its format: bits that lead to no code, a symbol outside its alphabet
    Stopped,       // the observer stopped it (DecodeInto)
};

struct [[nodiscard]] DecodeResult {
    DecodeStatus status = DecodeStatus::NoLengthWord;
    // The content, exactly declaredLength bytes, when decoded; empty
    // otherwise.
    ByteBuffer content;
    // The declared content length (the last whole 32-bit word of the stored
    // bytes). Set whenever there are at least 8 stored bytes, also on failure.
    uint32_t declaredLength = 0;

    bool ok() const { return status == DecodeStatus::Decoded; }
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

// Hears from a decode between its blocks: for a caller that shows the start
// of a content while the rest is decoded, or that reads the stored bytes in
// parts as the decoder takes them in.
class DecodeObserver {
public:
    virtual ~DecodeObserver() = default;
    // After each block that leaves the content incomplete: its first
    // `finalBytes` are written and do not change again, and the decoder has
    // taken in the first `storedTaken` stored bytes, which it never reads
    // again. Until the next call it reads no stored byte from storedTaken +
    // kDecodeLookahead on. Returns false to stop the decode, which then fails.
    virtual bool BlockDecoded(size_t finalBytes, size_t storedTaken) = 0;
};

// How far beyond the stored bytes taken in a decode may read before its
// observer hears from it again: more than one block can take (two code
// descriptions of 65,535 lengths at 16 bits each, 65,536 symbols of at most
// 31 + 5 + 31 + 13 bits: 918 KB) and the bit reader's window of stored
// bytes read ahead (16 KiB).
constexpr size_t kDecodeLookahead = size_t(1) << 20;

// Decode into the caller's memory: `content` holds exactly
// DeclaredLength(stored) zero bytes (false, with nothing written, when it
// does not, or when that length is refused as Decode refuses it). The
// stored bytes are read as Decode reads them; with an observer, only the
// last whole word and the first kDecodeLookahead bytes need to be in place
// when it starts, and the rest as BlockDecoded allows. False when decoding
// fails or the observer stops it; the content then holds what was written.
[[nodiscard]] bool DecodeInto(std::span<const uint8_t> stored, std::span<uint8_t> content,
    DecodeObserver* observer = nullptr);

// Decode() through the portable symbol loop alone, which processors without
// BMI2 run (Decode() takes the faster one where it can); the tests compare
// the two.
DecodeResult DecodeWithPortableLoop(std::span<const uint8_t> stored);

} // namespace vm
