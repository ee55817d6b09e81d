#pragma once
// Bit reader over the run sub-streams of a texture container. The area is a
// sequence of little-endian 32-bit words; bits are taken from each word
// starting at its most significant bit. Past the last whole word every bit
// reads as 0, so a damaged stream cannot make the reader leave its area.

#include "common/ByteReader.h"

#include <array>
#include <cstdint>
#include <span>

namespace vm {

namespace detail {

// Run-length prefix code indexed by the next six bits: bits used, length - 1.
struct RunCode {
    uint8_t bits;
    uint8_t lengthMinusOne;
};

constexpr std::array<RunCode, 64> MakeRunCodes()
{
    std::array<RunCode, 64> codes {};
    for (unsigned i = 0; i < 64; ++i) {
        if (i & 0x20)
            codes[i] = {1, 0}; // 1      -> 1
        else if (i & 0x10)
            codes[i] = {2, 17}; // 01     -> 18
        else
            codes[i] = {6, uint8_t(16 - (i & 0xF))}; // 00nnnn -> 17 - n
    }
    return codes;
}

inline constexpr std::array<RunCode, 64> kRunCodes = MakeRunCodes();

} // namespace detail

class TextureBitReader {
public:
    // `area` may end in a partial word; those trailing bytes are not read.
    explicit TextureBitReader(std::span<const uint8_t> area)
        : TextureBitReader(area, area.size() / 4)
    {
    }
    // The first `words` words of a stream area that the entry may cut
    // short: a word the entry ends inside keeps its bytes that are there,
    // the rest read as zero.
    TextureBitReader(std::span<const uint8_t> area, uint64_t words)
        : area_(area)
        , end_(words * 4)
    {
        Refill();
    }

    // The next n bits (1..32) as a number, first bit most significant.
    uint32_t Read(int n)
    {
        const uint32_t value = Peek(n);
        Skip(n);
        return value;
    }

    // The next n bits (1..32) without consuming them.
    uint32_t Peek(int n) const { return uint32_t(held_ >> (64 - n)); }

    void Skip(int n)
    {
        held_ = n < 64 ? held_ << n : 0;
        count_ -= n;
        consumed_ += uint64_t(n);
        Refill();
    }

    // A run length of the run sub-streams' prefix code: 1 -> 1, 01 -> 18,
    // 00nnnn -> 17 - n. One look-up of the next six bits resolves it.
    uint32_t ReadRunLength()
    {
        const detail::RunCode code = detail::kRunCodes[Peek(6)];
        Skip(code.bits);
        return uint32_t(code.lengthMinusOne) + 1;
    }

    uint64_t BitsConsumed() const { return consumed_; }

private:
    // Keeps at least 33 bits held: the word being read and the next one.
    void Refill()
    {
        while (count_ <= 32) {
            const uint32_t word = next_ < end_ ? LoadLE32(area_, next_) : 0;
            next_ += 4;
            held_ |= uint64_t(word) << (32 - count_);
            count_ += 32;
        }
    }

    std::span<const uint8_t> area_;
    uint64_t end_ = 0;      // bytes of the whole words of the stream area
    uint64_t next_ = 0;     // byte offset of the next word to load
    uint64_t held_ = 0;     // unread bits, most significant first
    int count_ = 0;         // number of valid bits in held_
    uint64_t consumed_ = 0; // bits handed out so far
};

} // namespace vm
