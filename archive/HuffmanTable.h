#pragma once
// Decoding table of one prefix code of the compressed entry stream.
//
// Codes are assigned like the canonical DEFLATE code of the same lengths
// (shorter codes first, ascending symbols get ascending codes within a
// length) and then complemented within their length, so the shortest codes
// start with 1 bits and within one length the smallest symbol has the
// largest code.
//
// The table is a 256-slot fast table indexed by the next 8 bits (codes of up
// to 8 bits), plus, for longer codes, one range per code length with the
// smallest code of that length left-aligned in 32 bits and the index of the
// length's last symbol in the array of long symbols.
//
// It is the format's reference table: the fixed code-length code is decoded
// through it, and the tests' plain decoder decodes every code with it. The
// decoder's own block tables (BlockCodes.h) give the same results.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace vm {

class HuffmanTable;

// Code lengths of the fixed code that transmits code lengths, by byte value.
const std::array<uint8_t, 256>& CodeLengthCodeLengths();
// The decoding table of that code, built once.
const HuffmanTable& CodeLengthCode();

// The code word of every symbol for the given lengths under the complemented
// canonical assignment; 0 for symbols of length 0. The lengths must not
// over-subscribe the code space (the encoder and test fixtures use this).
void AssignPrefixCodes(std::span<const uint8_t> lengths, std::span<uint32_t> codes);

// Per-decode working memory shared by the tables built during one decode:
// the code lengths of the alphabet being read and its symbols sorted by
// length. Grows to the largest alphabet seen.
class HuffmanScratch {
public:
    [[nodiscard]] bool Reserve(uint32_t symbols);
    uint8_t* lengths() { return lengths_.get(); }
    uint16_t* sorted() { return sorted_.get(); }

private:
    std::unique_ptr<uint8_t[]> lengths_;
    std::unique_ptr<uint16_t[]> sorted_;
    uint32_t capacity_ = 0;
};

struct HuffmanSlot {
    int32_t length = 0; // 0..8, or -1 for the 8-bit prefix of a longer code
    uint32_t symbol = 0;
};

struct HuffmanRange {
    uint32_t firstCode = 0; // smallest code of this length, left-aligned in 32 bits
    uint32_t lastIndex = 0; // index of the length's last symbol in the long symbols
    uint32_t length = 0;    // 9..31
};

struct HuffmanHit {
    uint32_t symbol = 0;
    uint32_t length = 0;
    bool found = false;
};

class HuffmanTable {
public:
    static constexpr unsigned kFastBits = 8;
    static constexpr unsigned kMaxRanges = 23; // lengths 9..31

    // Builds the table from the code lengths of symbols 0..N-1. When no
    // symbol has a code (a length above 0), symbol N-1 gets a code of length
    // 0 that is decoded without reading bits. Lengths that over-subscribe
    // the code space end construction at the first symbol that no longer
    // fits; the table keeps what was built until then.
    [[nodiscard]] bool Build(std::span<const uint8_t> lengths, HuffmanScratch& scratch);

    // Decodes the code at the start of `w`, the next 32 bits of the stream.
    // Not found when the bits lead to no code.
    HuffmanHit Lookup(uint32_t w) const
    {
        const HuffmanSlot& slot = fast_[w >> 24];
        if (slot.length >= 0)
            return {slot.symbol, uint32_t(slot.length), true};
        for (uint32_t i = 0; i < rangeCount_; ++i) {
            const HuffmanRange& range = ranges_[i];
            if (range.firstCode <= w) {
                // Within a length the last symbol has the smallest code.
                uint32_t index = range.lastIndex - ((w - range.firstCode) >> (32 - range.length));
                if (index >= longCount_)
                    return {};
                return {longSymbols_[index], range.length, true};
            }
        }
        return {};
    }

    const std::array<HuffmanSlot, 256>& fast() const { return fast_; }
    std::span<const HuffmanRange> ranges() const { return {ranges_.data(), rangeCount_}; }
    std::span<const uint16_t> longSymbols() const { return {longSymbols_.get(), longCount_}; }

private:
    std::array<HuffmanSlot, 256> fast_ {};
    std::array<HuffmanRange, kMaxRanges> ranges_ {};
    uint32_t rangeCount_ = 0;
    std::unique_ptr<uint16_t[]> longSymbols_;
    uint32_t longCount_ = 0;
    uint32_t longCapacity_ = 0;
};

} // namespace vm
