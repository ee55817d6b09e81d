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

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#if defined(__GNUC__)
#define VM_ALWAYS_INLINE inline __attribute__((always_inline))
#define VM_NOINLINE_MEMBER __attribute__((noinline))
#else
#define VM_ALWAYS_INLINE inline
#define VM_NOINLINE_MEMBER
#endif

namespace vm {

// The stream's bytes in reading order, produced a window at a time from the
// stored words. Past the last word it reads as zero bytes, without end.
class StreamWindow {
public:
    static constexpr size_t kBytes = 16384;
    // Bytes one load reads.
    static constexpr size_t kLoad = 8;

    // `words` holds the whole words of the stream; trailing bytes are the
    // caller's to drop.
    explicit StreamWindow(std::span<const uint8_t> words)
        : rest_(words)
    {
    }

    struct Position {
        const uint8_t* next;  // where the byte asked for now is
        const uint8_t* limit; // the last position kLoad bytes may be loaded from
    };

    // Keeps the bytes from `from` on (fewer than kBytes / 2 of them remain
    // before the converted end), moves them to the front and converts the
    // next words behind them. Returned by value, so that the reader's
    // position never has its address taken and stays in registers.
    VM_NOINLINE_MEMBER Position Slide(const uint8_t* from)
    {
        uint8_t* const base = bytes_;
        size_t kept = from != nullptr && from < end_ ? size_t(end_ - from) : 0;
        if (kept > 0)
            std::memmove(base, from, kept);
        const size_t words = std::min(rest_.size() / 4, (kBytes - kept) / 4);
        uint8_t* out = base + kept;
        const uint8_t* in = rest_.data();
        // Each word's bytes reversed in memory, whatever the host's byte
        // order. Two words at a time: reversing all eight bytes reverses
        // each word and swaps the two, which the rotation undoes.
        size_t i = 0;
        for (; i + 2 <= words; i += 2) {
            uint64_t pair;
            std::memcpy(&pair, in + 4 * i, 8);
            pair = std::rotr(__builtin_bswap64(pair), 32);
            std::memcpy(out + 4 * i, &pair, 8);
        }
        for (; i < words; ++i) {
            uint32_t w;
            std::memcpy(&w, in + 4 * i, 4);
            w = __builtin_bswap32(w);
            std::memcpy(out + 4 * i, &w, 4);
        }
        rest_ = rest_.subspan(4 * words);
        end_ = out + 4 * words;
        if (rest_.size() < 4) {
            // The last word is in: everything after it reads as zero, and
            // the reader may load anywhere up to the window's end.
            std::memset(end_, 0, size_t(base + sizeof(bytes_) - end_));
            return {base, base + sizeof(bytes_) - kLoad};
        }
        return {base, end_ - kLoad};
    }

    // The first stored byte not yet converted: the window never reads the
    // words before it again.
    const uint8_t* Unconverted() const { return rest_.data(); }

    // True when the last word has been converted and `at` lies at or past it.
    bool UsedUp(const uint8_t* at) const { return rest_.size() < 4 && at >= end_; }

private:
    std::span<const uint8_t> rest_; // whole words not yet converted
    uint8_t* end_ = bytes_;         // end of the converted bytes
    alignas(8) uint8_t bytes_[kBytes + kLoad];
};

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

    // Moves the window on when fewer than `bytes` (at most kBytes / 4) can
    // be taken in before it must, so that that many can.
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
