#pragma once
// Bit reader of the compressed entry stream. The stream is a sequence of
// 32-bit little-endian words whose bits are taken from the most significant
// bit down; bits beyond the last word read as zero.
//
// The next bits sit most-significant-first in a 64-bit buffer. After every
// step at least 32 of them are valid, so a code of up to 31 bits can be
// looked up from Peek32() without a check. Positions below the valid count
// hold either zero or the true stream bits that follow (a refill may place a
// word partly before it counts it), which lets the refill run without a
// branch: it always ORs the next two words in below the valid bits and counts
// one more word only when fewer than 32 bits were valid. The two words are
// read in one bounds-checked load while 8 bytes remain, and through
// ByteReader's loads (zero past the end) for the last ones.

#include "common/ByteReader.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__GNUC__)
#define VM_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VM_ALWAYS_INLINE inline
#endif

namespace vm {

class BitReader {
public:
    // `words` holds the whole words of the stream; trailing bytes are the
    // caller's to drop.
    explicit BitReader(std::span<const uint8_t> words)
        : next_(reinterpret_cast<uintptr_t>(words.data()))
        , end_(next_ + words.size())
    {
        Refill();
    }

    // The next 32 bits, not consumed.
    uint32_t Peek32() const { return uint32_t(buffer_ >> 32); }
    // The next n bits (1..32), not consumed.
    uint32_t Peek(unsigned n) const { return uint32_t(buffer_ >> (64 - n)); }
    // The whole buffer; its top 32 bits are always valid.
    uint64_t Buffer() const { return buffer_; }
    // True when every bit still to come is zero: the last word has been taken
    // in and nothing but zeros is left of it.
    bool OnlyZerosLeft() const { return next_ >= end_ && buffer_ == 0; }

    // Consumes n bits, 0..32.
    VM_ALWAYS_INLINE void Consume(unsigned n)
    {
        Drop(n);
        Refill();
    }

    // Consumes n bits without refilling: n must not exceed the bits known
    // to be valid (32 after the last refill, less what was dropped since).
    // The leading bits that remain valid can be looked at before Refill(),
    // which only adds bits behind them. Refill() before the next Peek32().
    VM_ALWAYS_INLINE void Drop(unsigned n)
    {
        buffer_ <<= n;
        count_ -= n;
    }

    // Tops the valid bits up to 32 or more.
    VM_ALWAYS_INLINE void Refill()
    {
        // The two words at the read offset, the first in the upper half.
        uint64_t next;
        if (std::endian::native == std::endian::little && next_ + 8 <= end_) [[likely]] {
            uint64_t pair;
            std::memcpy(&pair, reinterpret_cast<const uint8_t*>(next_), 8);
            next = pair << 32 | pair >> 32;
        } else {
            next = TailWords();
        }
        buffer_ |= next >> count_;
        // One whole word more is valid when fewer than 32 bits were (count_ <= 63 always).
        unsigned words = (63 - count_) >> 5;
        next_ += 4 * words;
        count_ += 32 * words;
    }

    // Reads an n-bit field (0..32 bits), first bit most significant.
    VM_ALWAYS_INLINE uint32_t Read(unsigned n)
    {
        uint32_t value = n == 0 ? 0 : Peek(n);
        Consume(n);
        return value;
    }

private:
    // The two words at next_ as Refill() takes them, zero past the end.
    uint64_t TailWords() const
    {
        const std::span<const uint8_t> rest(reinterpret_cast<const uint8_t*>(next_ < end_ ? next_ : end_),
            next_ < end_ ? end_ - next_ : 0);
        return (uint64_t(LoadLE32(rest, 0)) << 32) | LoadLE32(rest, 4);
    }

    // The read position as an address: the next word not yet counted, which
    // runs on past end_ (as zero words) once the stream is used up. Held as
    // a number, not a pointer, since it may point past the stream; one
    // register fewer than a span and an offset, which the decoding loop
    // needs.
    uintptr_t next_;
    uintptr_t end_;
    uint64_t buffer_ = 0;
    unsigned count_ = 0; // valid bits in buffer_, 32..63 between calls
};

} // namespace vm
