#pragma once
// The bytes of a compressed entry stream in reading order, a window at a
// time: the stream is a sequence of 32-bit little-endian words read from
// the most significant bit down, so each word's bytes are reversed. The bit
// reader (BitReader.h) can then refill its buffer with one unaligned load
// of whole bytes. Past the last word the window reads as zero bytes,
// without end. The window keeps the memory a decode needs independent of
// the entry's size.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vm {

class StreamWindow {
public:
    static constexpr size_t kBytes = 16384;
    // Bytes one load reads.
    static constexpr size_t kLoad = 8;
    // Zero bytes the window holds past the last word; a reader that reads
    // on past them slides the window, which makes more.
    static constexpr size_t kZeroTail = 1088;
    // Most bytes Reserve() can be asked for.
    static constexpr size_t kMaxReserve = kZeroTail - kLoad;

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
    Position Slide(const uint8_t* from);

    // The first stored byte not yet converted: the window never reads the
    // words before it again.
    const uint8_t* Unconverted() const { return rest_.data(); }

    // True when the last word has been converted and `at` lies at or past it.
    bool UsedUp(const uint8_t* at) const { return rest_.size() < 4 && at >= end_; }

private:
    std::span<const uint8_t> rest_; // whole words not yet converted
    uint8_t* end_ = bytes_;         // end of the converted bytes
    alignas(32) uint8_t bytes_[kBytes + kZeroTail];
};

// Writes the `words` 32-bit words at `in` to `out` with each word's bytes
// reversed (the buffers do not overlap).
void ReverseWordBytes(uint8_t* out, const uint8_t* in, size_t words);

} // namespace vm
