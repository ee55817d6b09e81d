#pragma once
// Bit reader of the compressed entry stream. The stream is a sequence of
// 32-bit little-endian words whose bits are taken from the most significant
// bit down; bits beyond the last word read as zero.
//
// StreamWindow turns the words, a window at a time, into bytes in reading
// order (each word's bytes reversed), so that the reader can take whole
// bytes and refill its 64-bit buffer to at least 56 valid bits with one
// unaligned load: a literal/length code, its extra bits, a distance code
// and its extra bits (at most 11 + 5 + 11 + 13 bits on the decoder's fast
// path) and the look-up of the next code all fit between two refills. The
// window keeps the memory a decode needs independent of the entry's size.
//
// The next bits sit most-significant-first in the buffer. Positions below
// the valid count hold either zero or the true stream bits that follow (a
// refill places a byte partly before it counts it), which lets the refill
// run without a branch on the count.

#include "archive/StreamWindow.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__)
#define VM_ALWAYS_INLINE inline __attribute__((always_inline))
#define VM_NOINLINE_MEMBER __attribute__((noinline))
#else
#define VM_ALWAYS_INLINE inline
#define VM_NOINLINE_MEMBER
#endif

namespace vm {

class BitReader {
public:
    explicit BitReader(StreamWindow& window)
        : window_(&window)
    {
        Slide();
        Refill();
    }

    // The next 32 bits, not consumed.
    uint32_t Peek32() const { return uint32_t(buffer_ >> 32); }
    // The next n bits (1..32), not consumed.
    uint32_t Peek(unsigned n) const { return uint32_t(buffer_ >> (64 - n)); }
    // The whole buffer; its top 56 bits are valid after a refill.
    uint64_t Buffer() const { return buffer_; }
    // True when every bit still to come is zero: the last word has been taken
    // in and nothing but zeros is left of it.
    bool OnlyZerosLeft() const { return buffer_ == 0 && window_->UsedUp(next_); }

    // Consumes n bits, 0..32.
    VM_ALWAYS_INLINE void Consume(unsigned n)
    {
        Drop(n);
        Refill();
    }

    // Consume() for a caller that has made sure, with Reserve(), that the
    // window holds the bytes (see RefillWithin()).
    VM_ALWAYS_INLINE void ConsumeWithin(unsigned n)
    {
        Drop(n);
        RefillWithin();
    }

    // Consumes n bits without refilling: n must not exceed the bits known
    // to be valid (56 after the last refill, less what was dropped since).
    // The leading bits that remain valid can be looked at before Refill(),
    // which only adds bits behind them. Refill() before the next Peek32().
    VM_ALWAYS_INLINE void Drop(unsigned n)
    {
        buffer_ <<= n;
        count_ -= n;
    }

    // Tops the valid bits up to 56 or more.
    VM_ALWAYS_INLINE void Refill()
    {
        if (next_ > limit_) [[unlikely]]
            Slide();
        RefillWithin();
    }

    // Bytes Refill() can take in before the window must move on.
    size_t BytesBeforeLimit() const { return next_ <= limit_ ? size_t(limit_ - next_) : 0; }

    // Moves the window on when fewer than `bytes` (at most
    // StreamWindow::kMaxReserve) can be taken in before it must, so that
    // that many can.
    void Reserve(size_t bytes)
    {
        if (BytesBeforeLimit() < bytes)
            Slide();
    }

    // Refill() for a caller that has made sure, with Reserve(), that the
    // window holds the bytes: each refill takes in at most 7.
    VM_ALWAYS_INLINE void RefillWithin()
    {
        uint64_t bytes;
        std::memcpy(&bytes, next_, 8);
        if constexpr (std::endian::native == std::endian::little)
            bytes = __builtin_bswap64(bytes);
        buffer_ |= bytes >> count_;
        // Whole bytes taken in: the count becomes 56..63 (count_ <= 63 always).
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }

    // The reader's state, for a loop that keeps it in registers (see
    // RefillWithin() for what the fields mean) and puts it back with Set().
    const uint8_t* Next() const { return next_; }
    unsigned Count() const { return count_; }
    void Set(uint64_t buffer, const uint8_t* next, unsigned count)
    {
        buffer_ = buffer;
        next_ = next;
        count_ = count;
    }

    // Reads an n-bit field (0..32 bits), first bit most significant.
    VM_ALWAYS_INLINE uint32_t Read(unsigned n)
    {
        uint32_t value = n == 0 ? 0 : Peek(n);
        Consume(n);
        return value;
    }

private:
    void Slide()
    {
        const StreamWindow::Position p = window_->Slide(next_);
        next_ = p.next;
        limit_ = p.limit;
    }

    StreamWindow* window_;
    const uint8_t* next_ = nullptr;  // next byte not yet counted
    const uint8_t* limit_ = nullptr; // last position Refill() may load from
    uint64_t buffer_ = 0;
    unsigned count_ = 0; // valid bits in buffer_, 56..63 after a refill
};

} // namespace vm
